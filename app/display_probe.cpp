#include "app/display_probe.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QDir>
#include <QLibraryInfo>
#include <QString>
#include <QStringList>
#include <cstring>

namespace app {

namespace {

// The connection that found the X server answering. It stays open while the
// program runs: a server that resets when its last client leaves (Xvfb, a bare
// xinit) would otherwise be resetting just when Qt connects.
struct XConnection {
  xcb_connection_t* connection = nullptr;
  ~XConnection() {
    if (connection != nullptr) xcb_disconnect(connection);
  }
};
XConnection g_xConnection;

bool xServerAnswers(const std::string& display) {
  // xcb does what Qt's X platform will do: the same socket, host and
  // authorisation rules.
  xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
  if (xcb_connection_has_error(connection) != 0) {
    xcb_disconnect(connection);
    return false;
  }
  if (g_xConnection.connection != nullptr) xcb_disconnect(g_xConnection.connection);
  g_xConnection.connection = connection;
  return true;
}

bool compositorListens(const std::string& name, const std::string& runtimeDir) {
  std::string path = name;
  if (!name.starts_with('/')) {
    if (runtimeDir.empty()) return false;
    path = runtimeDir + "/" + name;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket < 0) return false;
  const bool reached = ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(socket);
  return reached;
}

bool waylandPluginInstalled() {
  // QT_PLUGIN_PATH adds folders Qt looks in too.
  QStringList folders = QString::fromLocal8Bit(qgetenv("QT_PLUGIN_PATH")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
  folders.append(QLibraryInfo::path(QLibraryInfo::PluginsPath));
  for (const QString& folder : folders) {
    const QDir platforms(folder + QStringLiteral("/platforms"));
    if (!platforms.entryList({QStringLiteral("libqwayland*.so")}, QDir::Files).isEmpty()) return true;
  }
  return false;
}

}  // namespace

DisplayProbes systemDisplayProbes() { return {xServerAnswers, compositorListens, waylandPluginInstalled}; }

}  // namespace app
