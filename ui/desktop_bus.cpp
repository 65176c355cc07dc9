#include "ui/desktop_bus.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <utility>

#include "ui/messages.h"

namespace ui {

namespace {

// The program's desktop entry, "<id>.desktop", by which docks and notification
// servers find its name and icon.
const QString kDesktopId = QStringLiteral(DEZEVIRA_DESKTOP_ID);
// The icon that desktop entry names, in the icon theme.
const QString kIconName = QStringLiteral("dezevira");

// Where the launcher-entry signal comes from: the program's own path, made of the
// desktop entry's id (letters and dots only).
QString launcherEntryPath() {
  return QLatin1Char('/') + QString(kDesktopId).replace(QLatin1Char('.'), QLatin1Char('/')) +
         QStringLiteral("/LauncherEntry");
}

// A notification's body may be read as markup: what looks like markup in a file
// name is shown as written.
QString markupEscaped(QString text) {
  return text.replace(QLatin1Char('&'), QStringLiteral("&amp;"))
      .replace(QLatin1Char('<'), QStringLiteral("&lt;"))
      .replace(QLatin1Char('>'), QStringLiteral("&gt;"));
}

}  // namespace

DesktopBus::DesktopBus(std::optional<QDBusConnection> connection) : m_connection(std::move(connection)) {
  m_pending.setSingleShot(true);
  m_pending.setInterval(0);
  m_pending.callOnTimeout([this] { sendProgress(); });
}

DesktopBus::~DesktopBus() {
  m_wanted.reset();
  sendProgress();
}

void DesktopBus::showProgress(std::optional<int> percent) {
  m_wanted = percent;
  if (!m_pending.isActive()) m_pending.start();
}

void DesktopBus::sendProgress() {
  m_pending.stop();
  if (m_wanted == m_shown) return;
  m_shown = m_wanted;
  QDBusConnection& bus = connection();
  if (!bus.isConnected()) return;
  QDBusMessage update = QDBusMessage::createSignal(
      launcherEntryPath(), QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"));
  update << QStringLiteral("application://%1.desktop").arg(kDesktopId)
         << QVariantMap{{QStringLiteral("progress"), m_shown.value_or(0) / 100.0},
                        {QStringLiteral("progress-visible"), m_shown.has_value()}};
  bus.send(update);
}

QDBusConnection& DesktopBus::connection() {
  if (!m_connection) m_connection = QDBusConnection::sessionBus();
  return *m_connection;
}

void DesktopBus::notify(const frontend::Notice& notice) {
  QDBusConnection& bus = connection();
  if (!bus.isConnected()) return;
  const QString title = fromBytes(notice.summary);
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
  call << title << 0u << kIconName << title << markupEscaped(displayText(notice.body))
       << QStringList()
       << QVariantMap{{QStringLiteral("desktop-entry"), kDesktopId},
                      {QStringLiteral("urgency"), QVariant::fromValue<uchar>(notice.error ? 2 : 1)}}
       << -1;
  // Nobody waits for the answer: a server that is slow, or none at all, holds up
  // nothing, and an error that comes back goes unread.
  bus.asyncCall(call);
}

}  // namespace ui
