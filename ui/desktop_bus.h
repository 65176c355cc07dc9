#pragma once

#include <QDBusConnection>
#include <QTimer>

#include <optional>

#include "frontend/window_model.h"

namespace ui {

// What the window shows of itself outside the window, through the desktop's
// session bus:
// - the share done of a running operation on the program's button in the task bar
//   or dock, by the launcher-entry signal that KDE Plasma, Ubuntu's dock and other
//   docks read (com.canonical.Unity.LauncherEntry.Update, for the program's
//   desktop entry);
// - a notification (org.freedesktop.Notifications), sent without waiting for an
//   answer.
// Without a bus, or with nobody on it who listens, nothing happens and nothing is
// said. Everything runs on the event thread.
class DesktopBus {
 public:
  // On the given connection; by default the session bus, connected to only once
  // there is something to say (not while the window starts).
  explicit DesktopBus(std::optional<QDBusConnection> connection = std::nullopt);
  // A share still shown is taken off the dock.
  ~DesktopBus();
  DesktopBus(const DesktopBus&) = delete;
  DesktopBus& operator=(const DesktopBus&) = delete;

  // The share done to show, 0 to 100, or none. The dock hears of it once the
  // current event has been handled, and only of a change: a figure that is replaced
  // within one event (the bar set back to 0 just before it goes) never shows.
  void showProgress(std::optional<int> percent);
  // Tells the desktop of notice in a notification: an error's is urgent.
  void notify(const frontend::Notice& notice);

 private:
  // Sends the share wanted when the dock shows another.
  void sendProgress();
  QDBusConnection& connection();

  std::optional<QDBusConnection> m_connection;
  std::optional<int> m_wanted;
  std::optional<int> m_shown;
  QTimer m_pending;
};

}  // namespace ui
