#pragma once

#include "app/command_line.h"

namespace app {

// Asks the running system: connects to the X server and to the compositor's
// socket (and closes the connections again), and looks for Qt's Wayland plugin
// among Qt's platform plugins.
DisplayProbes systemDisplayProbes();

}  // namespace app
