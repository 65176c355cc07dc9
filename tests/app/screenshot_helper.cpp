// Runs the program and saves a picture of each of its three windows, as they look
// after start-up, and of the screen with the boxes a damaged set brings up, to the
// directory given as the only argument:
//   main-window.png, main-window-dark.png (under a dark palette), about-window.png,
//   segment-size-dialog.png,
//   damaged-join.png (the join's error box), verify-set.png ("Verify Set..."'s box)
// Used by scripts/screenshots.sh under Xvfb.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <string>

#include "app/app_core.h"
#include "ui/about_window.h"
#include "ui/main_window.h"
#include "ui/segment_size_dialog.h"
#include "ui/spin_edit.h"
#include "ui/widgets.h"

namespace {

// The program's main window.
ui::MainWindow* mainWindow() {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (auto* main = qobject_cast<ui::MainWindow*>(window)) return main;
  }
  return nullptr;
}

// The main window's control whose layout name is name.
template <typename T>
T* control(const char* name) {
  return mainWindow()->findChild<T*>(QLatin1String(name));
}

// Once a message box is up, saves the whole screen to path (unless it is empty),
// then closes the box.
void saveScreenWithBox(const QString& path, bool& saved) {
  auto* poll = new QTimer;
  poll->setInterval(50);
  QObject::connect(poll, &QTimer::timeout, [poll, path, &saved] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return;
    poll->stop();
    poll->deleteLater();
    QTimer::singleShot(300, box, [box, path, &saved] {
      // The part of the screen that holds the main window and the box.
      const QRect area = mainWindow()->frameGeometry().united(box->frameGeometry()).adjusted(-8, -8, 8, 8);
      if (!path.isEmpty()) {
        saved = QApplication::primaryScreen()
                    ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                    .save(path) &&
                saved;
      }
      box->accept();
    });
  });
  poll->start();
}

// A dark palette such as a desktop's dark theme hands to Qt programs.
QPalette darkPalette() {
  QPalette dark;
  const QColor window(0x35, 0x35, 0x35);
  const QColor base(0x23, 0x23, 0x23);
  const QColor text(0xe6, 0xe6, 0xe6);
  const QColor disabledText(0x80, 0x80, 0x80);
  dark.setColor(QPalette::Window, window);
  dark.setColor(QPalette::WindowText, text);
  dark.setColor(QPalette::Base, base);
  dark.setColor(QPalette::AlternateBase, window);
  dark.setColor(QPalette::ToolTipBase, base);
  dark.setColor(QPalette::ToolTipText, text);
  dark.setColor(QPalette::Text, text);
  dark.setColor(QPalette::Button, window);
  dark.setColor(QPalette::ButtonText, text);
  dark.setColor(QPalette::BrightText, Qt::red);
  dark.setColor(QPalette::Light, QColor(0x4a, 0x4a, 0x4a));
  dark.setColor(QPalette::Midlight, QColor(0x42, 0x42, 0x42));
  dark.setColor(QPalette::Mid, QColor(0x28, 0x28, 0x28));
  dark.setColor(QPalette::Dark, QColor(0x1e, 0x1e, 0x1e));
  dark.setColor(QPalette::Shadow, QColor(0x14, 0x14, 0x14));
  dark.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
  dark.setColor(QPalette::HighlightedText, Qt::white);
  dark.setColor(QPalette::Link, QColor(0x8a, 0xb4, 0xf8));
  dark.setColor(QPalette::PlaceholderText, disabledText);
  for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    dark.setColor(QPalette::Disabled, role, disabledText);
  }
  return dark;
}

// Starts what goes (a click on "Go !", a check) and returns once its outcome has
// been shown: operations run on the window's worker thread.
void runToTheEnd(const std::function<void()>& go) {
  QEventLoop loop;
  const QMetaObject::Connection ended =
      QObject::connect(mainWindow(), &ui::MainWindow::operationEnded, &loop, &QEventLoop::quit);
  go();
  if (mainWindow()->isBusy()) loop.exec();
  QObject::disconnect(ended);
}

}  // namespace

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
      ui::MainWindow* window = mainWindow();
      saved = window->grab().save(out + QStringLiteral("/main-window.png")) && saved;
      {
        // The same window under a dark desktop theme.
        const QPalette light = QApplication::palette();
        QApplication::setPalette(darkPalette());
        QCoreApplication::processEvents();  // the windows take the new palette
        window->repaint();
        saved = window->grab().save(out + QStringLiteral("/main-window-dark.png")) && saved;
        QApplication::setPalette(light);
        QCoreApplication::processEvents();
      }
      save(&window->aboutWindow(), "about-window.png");
      save(&window->segmentSizeDialog(), "segment-size-dialog.png");

      // A set whose second segment was damaged on the way: the join through the
      // window, then "Verify Set..." on it.
      QTemporaryDir dir;
      const QString source = dir.filePath(QStringLiteral("holiday-video.mkv"));
      QFile file(source);
      saved = file.open(QIODevice::WriteOnly) && saved;
      for (int i = 0; i < 5000; ++i) file.putChar(static_cast<char>(i * 7));
      file.close();
      auto* goButton = control<QPushButton>("Button1");
      auto* fileNameEdit = control<QLineEdit>("Edit1");
      control<QCheckBox>("CheckBox1")->setChecked(true);
      control<ui::SpinEdit>("SpinEdit1")->setText(QStringLiteral("1"));
      fileNameEdit->setText(source);
      saveScreenWithBox(QString(), saved);  // "Done!!"
      runToTheEnd([goButton] { goButton->click(); });
      QFile segment(source + QStringLiteral(".2.fss"));
      saved = segment.open(QIODevice::ReadWrite) && segment.seek(100) && segment.putChar('!') && saved;
      segment.close();
      control<ui::RadioGroup>("RadioGroup1")->setItemIndex(1);
      fileNameEdit->setText(source + QStringLiteral(".fsm"));
      saveScreenWithBox(out + QStringLiteral("/damaged-join.png"), saved);
      runToTheEnd([goButton] { goButton->click(); });
      saveScreenWithBox(out + QStringLiteral("/verify-set.png"), saved);
      runToTheEnd([window, &source] {
        window->startVerify(QFile::encodeName(source + QStringLiteral(".fsm")).toStdString());
      });
      window->close();
    });
  };
  const int code = app::runProgram(1, argv, hooks);
  if (!saved) std::fprintf(stderr, "could not save the pictures to %s\n", argv[1]);
  return code != 0 ? code : (saved ? 0 : 1);
}
