#pragma once

#include <QObject>

class QWidget;

#include "platform/stop_signals.h"

namespace ui {

// SIGTERM (a desktop logging out, a kill) and SIGHUP (the terminal the program was
// started from closed) end the program as closing its main window does, instead of
// on the spot: an operation that runs stops at its next safe point as a failure (a
// split removes its segments, a join writes nothing), every modal window and box
// is closed, then the main window. While this object lives both are caught.
class StopSignalCloser : public QObject {
  Q_OBJECT

 public:
  // mainWindow is the window to close; it outlives this object.
  explicit StopSignalCloser(QWidget& mainWindow);
  ~StopSignalCloser() override;

  // 143 once SIGTERM has arrived, 129 once SIGHUP has, else 0: the exit status the
  // program then ends with.
  int exitStatus() const;

 private:
  void closeEverything();

  QWidget& m_mainWindow;
  platform::StopSignals m_signals;
};

}  // namespace ui
