#pragma once

#include <cstdint>
#include <string>

// The window program's application object on Windows: the common controls, the
// program's title, the quit request and the message loop, over the system's own
// window calls (no toolkit).
namespace ui_win32 {

class MainWindow;

// What a message box shows beside its text.
enum class MessageIcon { Error, Information };

// A modal message box with one "OK" button (it answers Enter and Esc), centred on
// the screen, over owner (or over nothing); waits until the user closes it. The
// caption and the text are UTF-8; a byte that is no UTF-8 shows as U+FFFD.
void showMessageBox(const std::string& caption, const std::string& text, MessageIcon icon,
                    void* owner = nullptr);

// The quit request is a flag. Asked before the message loop runs (as the start-up
// step may), it cannot be lost to the message pumping that runs meanwhile: run()
// reads it when the loop starts, after the main window has been shown. Asked
// while the loop runs, it ends the loop.
class Application {
 public:
  // Registers the common controls' window classes (version 6, by the program's
  // manifest).
  Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // The application title: the caption of the general error report.
  const std::string& title() const { return m_title; }
  void setTitle(const std::string& title) { m_title = title; }

  void requestQuit();
  bool quitRequested() const { return m_quitRequested; }

  // Handles the pending messages of this thread, then waits at most maxWaitMs for
  // more and handles those. A quit message met here becomes the quit request.
  void handleMessages(std::uint32_t maxWaitMs);

  // The message loop: shows mainWindow centred on the screen and handles messages
  // until the quit request or the main window's end. A request made before the
  // call ends the loop as soon as the window has been shown and painted. Returns 0.
  int run(MainWindow& mainWindow);

 private:
  std::string m_title;
  bool m_quitRequested = false;
  bool m_inLoop = false;
};

}  // namespace ui_win32
