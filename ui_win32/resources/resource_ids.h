#pragma once

// The numbers of the program's own resources, read by the resource script and by
// the windows. Macros, since the resource compiler reads no C++.
#define DEZEVIRA_ICON_PROGRAM 1
// The About window's and the segment-size dialog's icon.
#define DEZEVIRA_ICON_DIALOG 2
// The About window's picture.
#define DEZEVIRA_BITMAP_ABOUT 3
