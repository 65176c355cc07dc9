// Runs the program and saves a picture of each of its three windows, as they look
// after start-up, to the directory given as the only argument:
//   main-window.png, about-window.png, segment-size-dialog.png
// Used by scripts/screenshots.sh under Xvfb.
#include <QDir>
#include <QPixmap>
#include <QString>
#include <QTimer>

#include <cstdio>

#include "app/app_core.h"
#include "ui/about_window.h"
#include "ui/main_window.h"
#include "ui/segment_size_dialog.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT-DIRECTORY\n", argv[0]);
    return 2;
  }
  // Taken before start-up, which makes the program's directory the current one.
  const QString out = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
  bool saved = true;
  app::Hooks hooks;
  hooks.loopStarted = [&] {
    // Let the window system map and paint the main window first.
    QTimer::singleShot(300, [&] {
      const auto save = [&](QWidget* window, const char* name) {
        window->show();
        window->repaint();
        saved = window->grab().save(out + QLatin1Char('/') + QLatin1String(name)) && saved;
        window->hide();
      };
      saved = ui::mainWindow->grab().save(out + QStringLiteral("/main-window.png")) && saved;
      save(ui::aboutWindow, "about-window.png");
      save(ui::segmentSizeDialog, "segment-size-dialog.png");
      ui::mainWindow->close();
    });
  };
  const int code = app::runProgram(1, argv, hooks);
  if (!saved) std::fprintf(stderr, "could not save the pictures to %s\n", argv[1]);
  return code != 0 ? code : (saved ? 0 : 1);
}
