// "..." through the desktop's own file dialog, as xdg-desktop-portal offers it to Qt
// programs: Qt's portal theme asks the portal's file chooser on the session bus, and
// a stand-in for the portal (this program, started with --portal-stand-in URI)
// answers with the URI of a file whose name is not UTF-8. portal_test.sh runs both
// on a bus of their own.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QFileDialog>
#include <QLineEdit>
#include <QToolButton>
#include <QTimer>
#include <QTest>
#include <QUrl>

#include <cstdio>
#include <string>

#include "gui_test_support.h"
#include "ui/application.h"
#include "ui/main_window.h"

namespace {

constexpr const char* kPortalService = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";

// The portal's file chooser, as far as Qt's portal dialog uses it: its version, and
// OpenFile, which gives a request handle and then the request's Response with `uri`
// as the chosen file. Each OpenFile is told on standard output.
class FileChooserStandIn : public QDBusVirtualObject {
 public:
  explicit FileChooserStandIn(QString uri) : m_uri(std::move(uri)) {}

  QString introspect(const QString&) const override { return {}; }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    // Qt's portal theme asks for the file chooser's version once, when it starts,
    // and offers the portal's dialog only when the portal answered.
    if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties") &&
        message.member() == QLatin1String("Get")) {
      connection.send(message.createReply(QVariant::fromValue(QDBusVariant(3u))));
      return true;
    }
    if (message.interface() != QLatin1String("org.freedesktop.portal.FileChooser") ||
        message.member() != QLatin1String("OpenFile")) {
      return false;
    }
    std::printf("OpenFile\n");
    std::fflush(stdout);
    const QString handle = QStringLiteral("/org/freedesktop/portal/desktop/request/%1").arg(++m_requests);
    connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(handle))));
    // Qt listens on the handle only once it has the reply, so the answer comes a
    // moment later, and again every half second while the test runs, in case a
    // busy machine kept Qt from listening in time.
    auto* answer = new QTimer(&m_owner);
    QObject::connect(answer, &QTimer::timeout, [connection, handle, uri = m_uri] {
      QDBusMessage response = QDBusMessage::createSignal(
          handle, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
      response << 0u << QVariantMap{{QStringLiteral("uris"), QStringList{uri}}};
      QDBusConnection(connection).send(response);
    });
    answer->start(500);
    return true;
  }

 private:
  QString m_uri;
  int m_requests = 0;
  QObject m_owner;  // of the answer timers
};

int runStandIn(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QDBusConnection bus = QDBusConnection::sessionBus();
  FileChooserStandIn chooser(QString::fromLatin1(argv[2]));
  if (!bus.registerVirtualObject(QLatin1String(kPortalPath), &chooser) ||
      !bus.registerService(QLatin1String(kPortalService))) {
    std::fprintf(stderr, "portal stand-in: cannot register on the session bus\n");
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  return QCoreApplication::exec();
}

// A picked file whose name is not UTF-8 arrives with its exact bytes.
TEST(PortalDialogTest, PicksANameThatIsNotUtf8) {
  // The file the stand-in answers with, and where it tells its calls.
  const QByteArray picked = qgetenv("DEZEVIRA_TEST_PICKED");
  const QString log = qEnvironmentVariable("DEZEVIRA_TEST_PORTAL_LOG");
  ASSERT_FALSE(picked.isEmpty() || log.isEmpty()) << "run by portal_test.sh";
  {
    ui::MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Qt's own dialog, should it come instead, is closed: the test fails rather
    // than waits. The desktop's leaves Qt's object hidden from the screen.
    guitest::ModalAnswerer answerer;
    answerer.onModal = [](QWidget* modal) {
      if (!modal->testAttribute(Qt::WA_DontShowOnScreen)) modal->close();
    };
    const guitest::MainWindowControls form(window);
    guitest::click(form.browseButton);  // returns once the portal has answered
    // The desktop's dialog was used: Qt never built the widgets of its own.
    EXPECT_EQ(guitest::openDialog(window)->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")),
              nullptr);
    EXPECT_EQ(window.fileNameBytes(), picked.toStdString());
    EXPECT_TRUE(form.fileNameEdit->text().endsWith(QStringLiteral("/caf\\xE9 au lait.bin")))
        << form.fileNameEdit->text().toStdString();
  }
  EXPECT_EQ(guitest::readFile(log), QByteArray("ready\nOpenFile\n"));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--portal-stand-in") return runStandIn(argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Qt's portal theme: the desktop's file dialog through xdg-desktop-portal.
  qputenv("QT_QPA_PLATFORMTHEME", "xdgdesktopportal");
  ::testing::InitGoogleTest(&argc, argv);
  ui::Application application(argc, argv);
  application.setTitle("Dado Dezevira");
  return RUN_ALL_TESTS();
}
