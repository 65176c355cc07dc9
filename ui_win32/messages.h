#pragma once

#include <windows.h>

#include <functional>

#include "frontend/window_model.h"

// Every message box of the window program on Windows goes through one place, so
// that its tests can answer the boxes instead of a user.
namespace ui_win32 {

// Shows message in a modal box over owner (or over nothing) and returns once the
// user has closed it, with the button that closed it. The caption, text and
// details are UTF-8; the details follow the text after a blank line. An error has
// the error icon, an information the information icon, each with one "OK" that
// answers Enter and Esc; a question has "Yes" and "No", "No" being the default
// (Enter, Esc and the close box answer no); one that may be cancelled has "Yes",
// "No" and "Cancel", "Yes" being the default (Esc and the close box cancel).
frontend::Answer showMessage(const frontend::Message& message, HWND owner);

// What shows the boxes instead of the system's message box: a test's answerer.
// An empty one brings the system's box back.
using MessageShower = std::function<frontend::Answer(const frontend::Message& message, HWND owner)>;
void setMessageShower(MessageShower shower);

}  // namespace ui_win32
