#include "ui/stop_signal_closer.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>


namespace ui {

StopSignalCloser::StopSignalCloser(QWidget& mainWindow)
    : m_mainWindow(mainWindow),
      m_signals{platform::StopSignal::Terminate, platform::StopSignal::HangUp} {
  // Told on the watcher's thread; the windows are closed on their own.
  m_signals.onSignal([this](platform::StopSignal) {
    QMetaObject::invokeMethod(this, &StopSignalCloser::closeEverything, Qt::QueuedConnection);
  });
}

StopSignalCloser::~StopSignalCloser() = default;

int StopSignalCloser::exitStatus() const { return platform::exitStatusFor(platform::stopSignal()); }

void StopSignalCloser::closeEverything() {
  // Innermost first. A box that will not close (none does) must not hold us here.
  for (int i = 0; i < 16; ++i) {
    const QPointer<QWidget> modal = QApplication::activeModalWidget();
    if (modal.isNull()) break;
    modal->close();
    if (!modal.isNull() && modal->isVisible()) break;
  }
  // While an operation runs, this waits for its end, which the signal brings soon.
  m_mainWindow.close();
}

}  // namespace ui
