#include "ui/stop_signal_closer.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include "ui/main_window.h"

namespace ui {

StopSignalCloser::StopSignalCloser()
    : m_signals{platform::StopSignal::Terminate, platform::StopSignal::HangUp},
      m_notifier(m_signals.notifier(), QSocketNotifier::Read) {
  connect(&m_notifier, &QSocketNotifier::activated, this, &StopSignalCloser::closeEverything);
}

StopSignalCloser::~StopSignalCloser() = default;

int StopSignalCloser::exitStatus() const { return platform::exitStatusFor(platform::stopSignal()); }

void StopSignalCloser::closeEverything() {
  // Once is enough; the pipe is not drained.
  m_notifier.setEnabled(false);
  // Innermost first. A box that will not close (none does) must not hold us here.
  for (int i = 0; i < 16; ++i) {
    const QPointer<QWidget> modal = QApplication::activeModalWidget();
    if (modal.isNull()) break;
    modal->close();
    if (!modal.isNull() && modal->isVisible()) break;
  }
  // While an operation runs, this waits for its end, which the signal brings soon.
  if (mainWindow != nullptr) mainWindow->close();
}

}  // namespace ui
