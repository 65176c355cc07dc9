/*
 * Pumps the thread's messages in two ways: handleMessages empties the queue during work outside
 * the loop, and run() is the main loop itself. handleMessages turns a quit message into
 * m_quitRequested, which run() reads at its start. m_inLoop decides whether a request also posts a
 * quit message, so one made early waits as a flag until the window is shown.
 */
#include "ui_win32/application.h"

#include <windows.h>
#include <commctrl.h>

#include "ui_win32/main_window.h"
#include "ui_win32/messages.h"

namespace ui_win32 {

namespace {

// Takes and dispatches every pending message; true when one of them was the quit
// message.
bool dispatchPending() {
  bool quit = false;
  MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != 0) {
    if (message.message == WM_QUIT) {
      quit = true;
      // Goes on until the queue is empty; the result tells the caller about the quit message.
      continue;
    }
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  return quit;
}

}  // namespace

void showMessageBox(const std::string& caption, const std::string& text, MessageIcon icon, void* owner) {
  const auto kind = icon == MessageIcon::Error ? frontend::Message::Kind::Error : frontend::Message::Kind::Information;
  showMessage({kind, caption, text, {}}, static_cast<HWND>(owner));
}

Application::Application() {
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof controls;
  controls.dwICC = ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES | ICC_PROGRESS_CLASS | ICC_UPDOWN_CLASS |
                   ICC_LINK_CLASS;
  ::InitCommonControlsEx(&controls);
}

void Application::requestQuit() {
  m_quitRequested = true;
  if (m_inLoop) ::PostQuitMessage(0);
}

void Application::handleMessages(std::uint32_t maxWaitMs) {
  if (dispatchPending()) m_quitRequested = true;
  if (maxWaitMs == 0) return;
  ::MsgWaitForMultipleObjectsEx(0, nullptr, maxWaitMs, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  if (dispatchPending()) m_quitRequested = true;
}

int Application::run(MainWindow& mainWindow) {
  mainWindow.show();
  m_inLoop = true;
  if (m_quitRequested) ::PostQuitMessage(0);
  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    // A message that translateKeys took is finished; dispatching it as well would handle it twice.
    if (mainWindow.translateKeys(message)) continue;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  m_inLoop = false;
  return 0;
}

}  // namespace ui_win32
