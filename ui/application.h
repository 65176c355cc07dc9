#pragma once

#include <QApplication>

#include <string>

class QWidget;

namespace ui {

// The program's application object: Qt's QApplication plus what the program itself
// keeps about the run, its title and the quit request.
//
// The title is ours and is not handed to Qt as the application display name: on
// X11 Qt appends that name to every window caption, which would change the
// captions the windows show.
//
// The quit request is a flag. Asking for it before the message loop runs (as the
// start-up step may) cannot be lost to an event pump that runs meanwhile: run()
// reads the flag when the loop starts. Asked while the loop runs, it ends the loop.
//
// Exactly one object exists at a time; instance() returns it (nullptr when none).
class Application {
 public:
  Application(int& argc, char** argv);
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;
  ~Application();

  static Application* instance();

  // The application title: the caption of the general error report.
  const std::string& title() const { return m_title; }
  void setTitle(const std::string& title) { m_title = title; }

  void requestQuit();
  bool quitRequested() const { return m_quitRequested; }

  // The message loop: shows mainWindow centred on the screen and handles events
  // until the quit request. A request made before the call ends the loop as soon as
  // the window has been shown and painted once. Returns 0.
  int run(QWidget& mainWindow);

 private:
  QApplication m_app;
  std::string m_title;
  bool m_quitRequested = false;
  bool m_inLoop = false;
};

}  // namespace ui
