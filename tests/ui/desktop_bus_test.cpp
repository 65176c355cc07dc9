// The main window on the desktop's session bus: the share done of an operation on
// the task bar or dock (the launcher-entry signal), and the notification that tells
// the end of a long operation the user did not watch. The program runs a bus of its
// own (dbus-daemon with a configuration that activates no service), started before
// the application object, on which a second connection stands in for the
// notification server and listens to the dock's signals.
#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantMap>
#include <QWidget>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui_test_support.h"
#include "held_copy.h"
#include "injected_calls.h"
#include "ui/desktop_bus.h"
#include "ui/spin_edit.h"
#include "windows_fixture.h"

extern char** environ;

namespace {

using guitest::click;
using guitest::patternBytes;
using guitest::writeFile;

const QString kDesktopId = QStringLiteral(DEZEVIRA_DESKTOP_ID);

// A session bus of the test program's own: dbus-daemon, in the foreground, with a
// configuration that lets every connection own any name and has no service to
// start on demand (a notification server installed on the machine never answers
// in place of the stand-in). Stopped when the object goes.
class PrivateBus {
 public:
  PrivateBus() {
    if (!m_dir.isValid()) {
      m_error = "no temporary folder";
      return;
    }
    const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
    const QByteArray text =
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig>\n"
        "  <type>session</type>\n"
        "  <listen>unix:dir=" + QFile::encodeName(m_dir.path()) + "</listen>\n"
        "  <auth>EXTERNAL</auth>\n"
        "  <policy context=\"default\">\n"
        "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
        "    <allow eavesdrop=\"true\"/>\n"
        "    <allow own=\"*\"/>\n"
        "  </policy>\n"
        "</busconfig>\n";
    if (!guitest::writeFile(config, text)) {
      m_error = "cannot write " + config.toStdString();
      return;
    }
    int out[2];
    if (pipe(out) != 0) {
      m_error = "no pipe";
      return;
    }
    const std::string configArgument = "--config-file=" + config.toStdString();
    const std::string printArgument = "--print-address=" + std::to_string(out[1]);
    const char* arguments[] = {"dbus-daemon", configArgument.c_str(), "--nofork",
                               printArgument.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // What it says goes to a log, told only when it did not start.
    const QByteArray log = QFile::encodeName(m_dir.filePath(QStringLiteral("bus.log")));
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.constData(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    const int spawned = posix_spawnp(&m_pid, "dbus-daemon", &actions, nullptr,
                                     const_cast<char* const*>(arguments), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
      m_pid = -1;
      close(out[0]);
      m_error = "cannot start dbus-daemon: " + std::string(std::strerror(spawned));
      return;
    }
    // Its address, on one line, once it listens.
    std::string line;
    pollfd waiting{out[0], POLLIN, 0};
    char c = 0;
    while (poll(&waiting, 1, 10'000) > 0 && read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    if (c != '\n' || line.empty()) {
      m_error = "dbus-daemon gave no address: " +
                guitest::readFile(m_dir.filePath(QStringLiteral("bus.log"))).toStdString();
      return;
    }
    m_address = line;
  }
  ~PrivateBus() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);
    int status = 0;
    waitpid(m_pid, &status, 0);
  }
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  // "" when it did not start; error() says why.
  const std::string& address() const { return m_address; }
  const std::string& error() const { return m_error; }

 private:
  QTemporaryDir m_dir;
  pid_t m_pid = -1;
  std::string m_address;
  std::string m_error;
};

// One Notify call as the server received it.
struct NotifyCall {
  QString signature;
  QString appName;
  uint replacesId = 0;
  QString icon;
  QString summary;
  QString body;
  QStringList actions;
  QVariantMap hints;
  int expire = 0;
};

// The notification server, as far as Notify goes: records each call and answers
// with a new id.
class NotificationServer : public QDBusVirtualObject {
 public:
  QString introspect(const QString&) const override { return {}; }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.interface() != QLatin1String("org.freedesktop.Notifications") ||
        message.member() != QLatin1String("Notify")) {
      return false;
    }
    NotifyCall call;
    call.signature = message.signature();
    const QList<QVariant> a = message.arguments();
    if (a.size() == 8) {
      call.appName = a[0].toString();
      call.replacesId = a[1].toUInt();
      call.icon = a[2].toString();
      call.summary = a[3].toString();
      call.body = a[4].toString();
      call.actions = a[5].toStringList();
      call.hints = qdbus_cast<QVariantMap>(a[6]);
      call.expire = a[7].toInt();
    }
    calls.push_back(call);
    connection.send(message.createReply(QVariant::fromValue(static_cast<uint>(calls.size()))));
    return true;
  }

  std::vector<NotifyCall> calls;
};

// One launcher-entry signal as the dock received it.
struct DockUpdate {
  QString member;  // "Update", or "Mark" for the test's own mark
  QString path;
  QString signature;
  QString appUri;
  QVariantMap properties;

  bool visible() const { return properties.value(QStringLiteral("progress-visible")).toBool(); }
  double progress() const { return properties.value(QStringLiteral("progress")).toDouble(); }
};

// The interface of the test's own mark signal.
const QString kMarkInterface = QStringLiteral("io.github.dezevira.Test");

// The dock: records every launcher-entry signal on the bus, and the test's marks.
class DockListener : public QObject {
  Q_OBJECT

 public:
  std::vector<DockUpdate> updates;

 public slots:
  void update(const QDBusMessage& message) {
    DockUpdate u{message.member(), message.path(), message.signature(), {}, {}};
    const QList<QVariant> a = message.arguments();
    if (a.size() == 2) {
      u.appUri = a[0].toString();
      u.properties = qdbus_cast<QVariantMap>(a[1]);
    }
    updates.push_back(u);
  }
};

// Stands in for the desktop's side on a connection of its own: the dock always,
// the notification server while `serve` says so.
class Desktop {
 public:
  explicit Desktop(bool serve)
      : m_connection(QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                   QStringLiteral("desktop-stand-in"))) {
    m_listening =
        m_connection.connect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                             QStringLiteral("Update"), &m_dock, SLOT(update(QDBusMessage))) &&
        m_connection.connect(QString(), QString(), kMarkInterface, QStringLiteral("Mark"), &m_dock,
                             SLOT(update(QDBusMessage)));
    if (serve) {
      m_serving = m_connection.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"),
                                                     &m_server) &&
                  m_connection.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }
  }
  ~Desktop() {
    m_connection.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    m_connection.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    m_connection.disconnect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                            QStringLiteral("Update"), &m_dock, SLOT(update(QDBusMessage)));
    m_connection.disconnect(QString(), QString(), kMarkInterface, QStringLiteral("Mark"), &m_dock,
                            SLOT(update(QDBusMessage)));
    QDBusConnection::disconnectFromBus(QStringLiteral("desktop-stand-in"));
  }
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  bool ready(bool serve) const { return m_connection.isConnected() && m_listening && m_serving == serve; }

  // The launcher-entry signals the window sent on the session bus so far. A mark
  // sent after them on the same connection arrives after them.
  std::vector<DockUpdate> dockUpdates() {
    QTest::qWait(10);  // the window sends what it has to say once its event has been handled
    QDBusConnection::sessionBus().send(
        QDBusMessage::createSignal(QStringLiteral("/mark"), kMarkInterface, QStringLiteral("Mark")));
    std::vector<DockUpdate>& got = m_dock.updates;
    const auto isMark = [](const DockUpdate& u) { return u.member == QLatin1String("Mark"); };
    EXPECT_TRUE(QTest::qWaitFor([&] { return !got.empty() && isMark(got.back()); }, 10'000));
    std::vector<DockUpdate> sent(got.begin(), std::find_if(got.begin(), got.end(), isMark));
    got.clear();
    return sent;
  }
  // The same for the notifications, with a notification as the mark.
  std::vector<NotifyCall> notifications() {
    ui::DesktopBus().notify({"mark", "", false});
    const auto isMark = [](const NotifyCall& c) { return c.summary == QLatin1String("mark"); };
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !m_server.calls.empty() && isMark(m_server.calls.back()); }, 10'000));
    std::vector<NotifyCall> sent;
    for (const NotifyCall& c : m_server.calls) {
      if (!isMark(c)) sent.push_back(c);
    }
    m_server.calls.clear();
    return sent;
  }

 private:
  QDBusConnection m_connection;
  DockListener m_dock;
  NotificationServer m_server;
  bool m_listening = false;
  bool m_serving = false;
};

// The rest of each file whose name ends with `ending` cannot be read (a disk
// sector that fails), by the kernel's copy and by a plain read alike.
void failReading(const char* ending) {
  fault_injection::Faults& faults = fault_injection::faults();
  faults.copyRangeError = EIO;
  faults.readErrorName = ending;
  faults.readErrorAfter = 0;
  faults.readError = EIO;
}

// How a split that the dock shows ends.
enum class Ending { Done, Failed, Stopped, Closed };

const char* endingName(Ending ending) {
  switch (ending) {
    case Ending::Done: return "Done";
    case Ending::Failed: return "Failed";
    case Ending::Stopped: return "Stopped";
    case Ending::Closed: return "Closed";
  }
  return "?";
}

class DockProgressTest : public OperationWindowsTest, public ::testing::WithParamInterface<Ending> {};

// From "Go !" the dock shows the share done, rising, and once the operation has
// ended, however it ended, it is taken off the dock once.
TEST_P(DockProgressTest, TheDockShowsTheShareDoneUntilTheOperationEnds) {
  Desktop desktop(false);
  ASSERT_TRUE(desktop.ready(false));
  const QString source = dir.filePath(QStringLiteral("film.bin"));
  ASSERT_TRUE(writeFile(source, patternBytes(64 * 1024)));
  prepareSplit(source, 1);
  HeldCopy held;  // kept, with the faults it arms, until the operation has ended
  guitest::ModalAnswerer answerer;
  click(form.goButton);
  ASSERT_TRUE(held.waitUntilHeld());
  switch (GetParam()) {
    case Ending::Done:
      break;
    case Ending::Failed:
      failReading(".bin");
      break;
    case Ending::Stopped:
      click(form.goButton);
      break;
    case Ending::Closed:
      mainWindow->close();
      break;
  }
  held.release();
  waitForTheEnd();
  if (GetParam() == Ending::Failed) {
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_EQ(answerer.boxes[0].icon, QMessageBox::Critical) << answerer.boxes[0].details.toStdString();
  }
  const std::vector<DockUpdate> updates = desktop.dockUpdates();

  ASSERT_GE(updates.size(), 2u);
  for (const DockUpdate& u : updates) {
    EXPECT_EQ(u.signature, QStringLiteral("sa{sv}"));
    EXPECT_EQ(u.appUri, QStringLiteral("application://%1.desktop").arg(kDesktopId));
    EXPECT_EQ(u.path, QStringLiteral("/io/github/dezevira/dezevira/LauncherEntry"));
    EXPECT_EQ(u.properties.value(QStringLiteral("progress")).metaType(), QMetaType::fromType<double>());
    EXPECT_EQ(u.properties.value(QStringLiteral("progress-visible")).metaType(), QMetaType::fromType<bool>());
  }
  // Shown from 0 until the end, then taken off once.
  EXPECT_TRUE(updates.front().visible());
  EXPECT_EQ(updates.front().progress(), 0.0);
  for (std::size_t i = 0; i + 1 < updates.size(); ++i) {
    EXPECT_TRUE(updates[i].visible()) << "update " << i;
    EXPECT_LE(updates[i].progress(), 1.0) << "update " << i;
  }
  EXPECT_FALSE(updates.back().visible());
  if (GetParam() == Ending::Done) {
    // The share rose, to the whole while the outcome was told.
    for (std::size_t i = 1; i + 1 < updates.size(); ++i) {
      EXPECT_GT(updates[i].progress(), updates[i - 1].progress()) << "update " << i;
    }
    EXPECT_GT(updates.size(), 2u);
    EXPECT_EQ(updates[updates.size() - 2].progress(), 1.0);
  }
  if (GetParam() == Ending::Closed) {
    EXPECT_FALSE(mainWindow->isVisible());
  }
}

INSTANTIATE_TEST_SUITE_P(Endings, DockProgressTest,
                         ::testing::Values(Ending::Done, Ending::Failed, Ending::Stopped, Ending::Closed),
                         [](const ::testing::TestParamInfo<Ending>& ending) { return endingName(ending.param); });

class DesktopNoticeTest : public OperationWindowsTest {
 protected:
  // Each reading of the operations' clock is 11 s after the one before: every step
  // runs longer than the 10 s after which its end is told on the desktop.
  void makeOperationsLong() {
    mainWindow->model().setClock([now = std::make_shared<std::chrono::steady_clock::time_point>()] {
      return *now += std::chrono::seconds(11);
    });
  }
};

// A split that ran long ends while the user works in another window: the desktop
// shows what the box that follows says. Watched, it shows nothing.
TEST_F(DesktopNoticeTest, ALongSplitThatEndsUnwatchedIsToldInANotification) {
  const struct {
    const char* name;
    bool watched;
    bool fails;
  } cases[] = {
      {"done, unwatched", false, false},
      {"failed, unwatched", false, true},
      {"done, watched", true, false},
  };
  Desktop desktop(true);
  ASSERT_TRUE(desktop.ready(true));
  makeOperationsLong();
  int run = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A name the notification server would take for markup as it stands; a new one
    // each time, so that no set is there already.
    const QString source = dir.filePath(QStringLiteral("Tom & <Jerry> %1.bin").arg(++run));
    ASSERT_TRUE(writeFile(source, patternBytes(3 * 1024)));
    prepareSplit(source, 1);
    QWidget elsewhere;
    QWidget* active = mainWindow.get();
    if (!c.watched) {
      elsewhere.show();
      active = &elsewhere;
    }
    active->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(active));
    ASSERT_EQ(mainWindow->isActiveWindow(), c.watched);
    fault_injection::ArmedFaults faults;
    if (c.fails) failReading(".bin");
    const std::vector<guitest::SeenBox> boxes = go();
    ASSERT_EQ(boxes.size(), 1u);
    ASSERT_EQ(boxes[0].icon, c.fails ? QMessageBox::Critical : QMessageBox::Information)
        << boxes[0].text.toStdString();
    const std::vector<NotifyCall> sent = desktop.notifications();
    if (c.watched) {
      EXPECT_TRUE(sent.empty());
      continue;
    }
    ASSERT_EQ(sent.size(), 1u);
    const NotifyCall& n = sent.front();
    EXPECT_EQ(n.signature, QStringLiteral("susssasa{sv}i"));
    EXPECT_EQ(n.appName, QStringLiteral("Dado Dezevira"));
    EXPECT_EQ(n.replacesId, 0u);
    EXPECT_EQ(n.icon, QStringLiteral("dezevira"));
    EXPECT_EQ(n.summary, QStringLiteral("Dado Dezevira"));
    QString told = boxes[0].text;
    if (!boxes[0].details.isEmpty()) told += QLatin1Char('\n') + boxes[0].details;
    EXPECT_TRUE(told.contains(QStringLiteral("Tom & <Jerry>")) || c.fails) << told.toStdString();
    told.replace(QLatin1Char('&'), QStringLiteral("&amp;"))
        .replace(QLatin1Char('<'), QStringLiteral("&lt;"))
        .replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    EXPECT_EQ(n.body, told);
    EXPECT_TRUE(n.actions.isEmpty());
    EXPECT_EQ(n.expire, -1);
    EXPECT_EQ(n.hints.value(QStringLiteral("desktop-entry")).toString(), kDesktopId);
    const QVariant urgency = n.hints.value(QStringLiteral("urgency"));
    EXPECT_EQ(urgency.metaType(), QMetaType::fromType<uchar>());
    EXPECT_EQ(urgency.value<uchar>(), c.fails ? 2 : 1);
  }
}

// What the program writes to its standard error while alive.
class CapturedErrors {
 public:
  CapturedErrors() {
    std::fflush(stderr);
    m_saved = dup(STDERR_FILENO);
    std::FILE* file = std::tmpfile();
    m_file = file;
    if (file != nullptr) dup2(fileno(file), STDERR_FILENO);
  }
  ~CapturedErrors() { restore(); }
  CapturedErrors(const CapturedErrors&) = delete;
  CapturedErrors& operator=(const CapturedErrors&) = delete;

  // Ends the capture and returns what was written.
  std::string text() {
    restore();
    std::string all;
    if (m_file == nullptr) return "<no capture>";
    std::rewind(m_file);
    for (int c = std::fgetc(m_file); c != EOF; c = std::fgetc(m_file)) all += static_cast<char>(c);
    return all;
  }

 private:
  void restore() {
    if (m_saved < 0) return;
    std::fflush(stderr);
    dup2(m_saved, STDERR_FILENO);
    close(m_saved);
    m_saved = -1;
  }

  int m_saved = -1;
  std::FILE* m_file = nullptr;
};

// text without the offscreen platform's note on each window it shows, which has
// nothing to do with the bus.
std::string withoutPlatformNotes(const std::string& text) {
  const std::string note = "This plugin does not support propagateSizeHints()\n";
  std::string rest = text;
  for (std::size_t at = rest.find(note); at != std::string::npos; at = rest.find(note)) {
    rest.erase(at, note.size());
  }
  return rest;
}

// With no notification server on the bus, or no bus at all, a long split that ends
// unwatched ends as any other, at once and without a word on standard error.
TEST_F(DesktopNoticeTest, WithoutAServerOrABusTheEndIsToldAsUsual) {
  const struct {
    const char* name;
    bool bus;
  } cases[] = {{"no notification server", true}, {"no session bus", false}};
  makeOperationsLong();
  int run = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.bus) {
      mainWindow->setDesktopBus(std::make_unique<ui::DesktopBus>(QDBusConnection::connectToBus(
          QStringLiteral("unix:path=") + dir.filePath(QStringLiteral("no-bus")), QStringLiteral("no-bus"))));
    }
    const QString source = dir.filePath(QStringLiteral("source %1.bin").arg(++run));
    ASSERT_TRUE(writeFile(source, patternBytes(3 * 1024)));
    prepareSplit(source, 1);
    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    ASSERT_FALSE(mainWindow->isActiveWindow());
    CapturedErrors errors;  // from here: the offscreen platform has its say on a show
    QElapsedTimer clock;
    clock.start();
    const std::vector<guitest::SeenBox> boxes = go();
    EXPECT_LT(clock.elapsed(), 10'000);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Done!!"));
    EXPECT_FALSE(mainWindow->isBusy());
    // Whatever comes back from the bus comes back meanwhile.
    QTest::qWait(200);
    EXPECT_EQ(withoutPlatformNotes(errors.text()), "");
  }
  QDBusConnection::disconnectFromBus(QStringLiteral("no-bus"));
}

}  // namespace

int main(int argc, char** argv) {
  // The bus is the program's own, or the test fails: it never runs on the
  // developer's desktop, nor is it skipped where no bus runs.
  std::optional<PrivateBus> bus;
  return guitest::runWindowTests(argc, argv, [&bus] {
    bus.emplace();
    if (bus->address().empty()) {
      std::fprintf(stderr, "FAIL: no session bus of the test's own: %s\n", bus->error().c_str());
      return false;
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray::fromStdString(bus->address()));
    return true;
  });
}

#include "desktop_bus_test.moc"
