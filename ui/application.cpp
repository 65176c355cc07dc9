#include "ui/application.h"

#include "ui/form_window.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QSettings>
#include <QWidget>

namespace ui {

namespace {
Application* g_instance = nullptr;
}

Application::Application(int& argc, char** argv) : m_app(argc, argv) {
  // Only the main window ends the program; closing the About window or the
  // segment-size dialog never does.
  QApplication::setQuitOnLastWindowClosed(false);
  // The desktop entry names the icon the desktop shows for our windows; on
  // Wayland its name is the windows' app id. On X the window's class is the
  // application name ("dezevira", the desktop entry's StartupWMClass),
  // whatever the program file is called.
  QGuiApplication::setDesktopFileName(QStringLiteral(DEZEVIRA_DESKTOP_ID));
  QCoreApplication::setApplicationName(QStringLiteral("dezevira"));
  QApplication::setWindowIcon(programIcon());
  // The program keeps no settings. Qt's file dialog reads and writes its own in the
  // user's QtProject.conf, which every Qt program shares (last folder, history,
  // view), whenever one is destroyed, and nothing turns that off; user-scope
  // settings in the native format are therefore sent to a folder that cannot exist.
  // Nothing of ours uses QSettings.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
  g_instance = this;
}

Application::~Application() {
  if (g_instance == this) g_instance = nullptr;
}

Application* Application::instance() { return g_instance; }

void Application::requestQuit() {
  m_quitRequested = true;
  // Outside the loop the flag alone is enough; telling Qt to quit then would also
  // end the next modal box's loop the moment it starts.
  if (m_inLoop) QCoreApplication::exit(0);
}

int Application::run(QWidget& mainWindow) {
  mainWindow.show();
  if (m_quitRequested) {
    // Show the window for a moment, as a normal start would, then end.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return 0;
  }
  m_inLoop = true;
  QApplication::exec();
  m_inLoop = false;
  return 0;
}

}  // namespace ui
