#pragma once

namespace platform {

// True when the process's standard error goes to a terminal.
bool standardErrorIsTerminal();

}  // namespace platform
