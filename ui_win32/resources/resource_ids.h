#pragma once

// The numbers of the program's own resources, read by the resource script and by
// the windows. Macros, since the resource compiler reads no C++.
#define DEZEVIRA_ICON_PROGRAM 1
