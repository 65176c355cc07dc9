// The main window branded from its program file's trailer, and the link label.
// Each case brands a copy of this test program (or appends hand-made trailers to
// it), points the ExeMod module at the copy and creates the main window as the
// program does.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "exemod/branding.h"
#include "exemod/exe_mod.h"
#include "exemod/trailer_writer.h"
#include "gui_test_support.h"
#include "tests/exemod/jpeg_fixtures.h"
#include "tests/exemod/process_harness.h"
#include "ui/application.h"
#include "ui/main_window.h"
#include "ui/widgets.h"

namespace {

using exemod::TrailerContent;

const char kBuiltInTitle[] = "Dado Dezevira";
const char kBuiltInLinkCaption[] = "Visit my website";

std::string bytesOf(const QByteArray& data) {
  return std::string(data.constData(), static_cast<std::size_t>(data.size()));
}

// A JPEG file of width x height pixels: the left half red, the right half blue,
// so that a wrong channel order or a wrong row length shows in the decoded banner.
std::string twoColourJpeg(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::blue);
  QPainter(&image).fillRect(0, 0, width / 2, height, Qt::red);
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(95);
  if (!writer.write(image)) return {};
  return bytesOf(data);
}

std::string xorBytes(std::string data, unsigned char key) {
  for (char& c : data) c = static_cast<char>(static_cast<unsigned char>(c) ^ key);
  return data;
}

std::string readWholeFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return bytesOf(file.readAll());
}

bool writeWholeFile(const QString& path, const std::string& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
         file.write(bytes.data(), static_cast<qint64>(bytes.size())) ==
             static_cast<qint64>(bytes.size());
}

bool isReddish(QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; }
bool isBluish(QRgb c) { return qBlue(c) > 200 && qRed(c) < 60 && qGreen(c) < 60; }

class BrandedWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_dir.isValid());
    exemod::setProgramFile("");
    m_program = readWholeFile(QString::fromStdString(exemod::programFile()));
    ASSERT_FALSE(m_program.empty());
    m_programEnd = exemod::elfImageEnd(m_program);
    m_jpeg = twoColourJpeg(kBannerWidth, kBannerHeight);
    ASSERT_FALSE(m_jpeg.empty()) << "Qt cannot write JPEG files here";
  }

  void TearDown() override {
    m_form.reset();
    exemod::setProgramFile("");
    ui::Application::instance()->setTitle(kBuiltInTitle);
  }

  // This program's ELF image followed by trailer.
  std::string programWith(const std::string& trailer) const {
    return m_program.substr(0, m_programEnd) + trailer;
  }

  // The trailer the writer makes for content.
  std::string writtenTrailer(const TrailerContent& content) const {
    return exemod::brandedImage(m_program, content).substr(m_programEnd);
  }

  std::string bannerBlock(const std::string& scrambled) const {
    return exemod::startMarker(exemod::kBannerTag) + scrambled +
           exemod::endMarker(exemod::kBannerTag);
  }

  // Writes a program file carrying trailer and makes it the module's program file
  // (which drops any program image loaded before).
  void useTrailer(const std::string& trailer) {
    const QString path = m_dir.filePath(QStringLiteral("dezevira"));
    ASSERT_TRUE(writeWholeFile(path, programWith(trailer)));
    exemod::setProgramFile(path.toStdString());
  }

  // The main window created as the program creates it: the built-in title is set
  // first, and onCreate runs inside the constructor (a ModalAnswerer armed by the
  // caller answers the boxes it shows). The window is then shown and made active.
  void createWindow() {
    m_form.reset();
    ui::Application::instance()->setTitle(kBuiltInTitle);
    m_form = std::make_unique<ui::MainWindow>();
    m_controls = guitest::MainWindowControls(*m_form);
    m_form->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_form.get()));
  }

  static constexpr int kBannerWidth = 61;  // rows of 183 bytes: Qt pads them
  static constexpr int kBannerHeight = 21;

  QTemporaryDir m_dir;
  std::string m_program;
  std::uint64_t m_programEnd = 0;
  std::string m_jpeg;
  std::unique_ptr<ui::MainWindow> m_form;
  guitest::MainWindowControls m_controls;
};

TEST_F(BrandedWindowTest, TrailerBrandsTheWindow) {
  const QString jpegError = QStringLiteral("JPEG error #%1.");
  const std::string wrongKey = xorBytes(m_jpeg, exemod::scrambleKey() ^ 0x5A);
  const std::string truncated =
      exemod::ScrambleBytes(m_jpeg.substr(0, m_jpeg.size() * 2 / 3));
  const std::string record = exemod::trailerRecord({"Acme", "Go to Acme", "https://acme.test/"});
  const QSize banner(kBannerWidth, kBannerHeight);

  const struct {
    const char* name;
    std::string trailer;
    std::string title;
    std::string linkCaption;
    std::string linkUrl;
    QSize bannerSize;  // invalid: no banner
    QStringList boxTexts;
  } cases[] = {
      {"no trailer", "", kBuiltInTitle, kBuiltInLinkCaption, "", QSize(), {}},
      {"full trailer",
       writtenTrailer({"Acme Splitter", "Visit acme.test", "https://acme.test/tools?x=1&y=2", m_jpeg}),
       "Acme Splitter", "Visit acme.test", "https://acme.test/tools?x=1&y=2", banner, {}},
      {"banner only", writtenTrailer({std::nullopt, std::nullopt, std::nullopt, m_jpeg}),
       kBuiltInTitle, kBuiltInLinkCaption, "", banner, {}},
      {"record only", writtenTrailer({"Acme", "Go to Acme", "https://acme.test/", std::nullopt}),
       "Acme", "Go to Acme", "https://acme.test/", QSize(), {}},
      {"one field", writtenTrailer({"Only a title", std::nullopt, std::nullopt, std::nullopt}),
       "Only a title", kBuiltInLinkCaption, "", QSize(), {}},
      {"two fields", writtenTrailer({"Title", "Caption", std::nullopt, std::nullopt}), "Title",
       "Caption", "", QSize(), {}},
      // Texts are bytes from the file, shown as they are: no markup, no "[*]" mark.
      {"markup and UTF-8 shown as text",
       writtenTrailer({"<b>Tom & Jerry</b> [*] Z\xC3\xBCrich", "<a href=\"x\">here</a> &amp;",
                       "https://acme.test/", std::nullopt}),
       "<b>Tom & Jerry</b> [*] Z\xC3\xBCrich", "<a href=\"x\">here</a> &amp;",
       "https://acme.test/", QSize(), {}},
      {"banner scrambled with another key", bannerBlock(wrongKey) + record, "Acme", "Go to Acme",
       "https://acme.test/", QSize(), {jpegError.arg(JERR_NO_SOI)}},
      {"truncated picture data", bannerBlock(truncated) + record, "Acme", "Go to Acme",
       "https://acme.test/", QSize(), {jpegError.arg(JWRN_JPEG_EOF)}},
      {"not a JPEG and no record", bannerBlock(exemod::ScrambleBytes("not a picture at all")),
       kBuiltInTitle, kBuiltInLinkCaption, "", QSize(), {jpegError.arg(JERR_NO_SOI)}},
      // A progressive picture that sends its scan 20000 times is stopped at
      // once: the window comes up without it, after one error box.
      {"banner repeating its scans",
       bannerBlock(exemod::ScrambleBytes(exemod_test::repeatedScanJpeg(1024, 1024, 20000))) + record,
       "Acme", "Go to Acme", "https://acme.test/", QSize(),
       {QStringLiteral("JPEG picture with more than 100 scans.")}},
      // Texts from someone else's file: no control byte reaches the window title
      // or the label, and a title as long as the record allows is cut.
      {"control bytes and a long title",
       exemod::trailerRecord({"\x1b]0;pwned\x07" "Acme\tTools" + std::string(60000, '!'),
                              "Go\x1b[2J to Acme", "https://acme.test/"}),
       "]0;pwnedAcmeTools" + std::string(256 - 17, '!'), "Go[2J to Acme", "https://acme.test/", QSize(), {}},
      {"end marker missing",
       exemod::startMarker(exemod::kBannerTag) + exemod::ScrambleBytes(m_jpeg) + record, "Acme",
       "Go to Acme", "https://acme.test/", QSize(), {}},
  };

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    useTrailer(c.trailer);
    guitest::ModalAnswerer answerer;
    createWindow();
    if (HasFatalFailure()) return;

    // The error report: one box per failure, captioned with the title in force
    // when it was shown, which is the trailer's when its record has one.
    ASSERT_EQ(answerer.boxes.size(), static_cast<std::size_t>(c.boxTexts.size()));
    for (qsizetype i = 0; i < c.boxTexts.size(); ++i) {
      const guitest::SeenBox& box = answerer.boxes[static_cast<std::size_t>(i)];
      EXPECT_EQ(box.caption, QString::fromUtf8(c.title));
      EXPECT_EQ(box.text, c.boxTexts[i]);
      EXPECT_EQ(box.icon, QMessageBox::Critical);
    }

    EXPECT_EQ(ui::Application::instance()->title(), c.title);
    EXPECT_EQ(m_form->windowHandle()->title(), QString::fromUtf8(c.title));
    EXPECT_EQ(m_controls.linkLabel->text(), QString::fromUtf8(c.linkCaption));
    EXPECT_EQ(m_controls.linkLabel->textFormat(), Qt::PlainText);
    EXPECT_EQ(m_form->model().linkUrl(), c.linkUrl);
    EXPECT_EQ(m_form->model().SegmentSizeKB(), 1400);

    const QImage& shown = m_controls.bannerView->image();
    if (!c.bannerSize.isValid()) {
      EXPECT_TRUE(shown.isNull());
      continue;
    }
    ASSERT_EQ(shown.size(), c.bannerSize);
    // Unscrambled and copied row by row in the right channel order: the halves
    // keep their colours down to the last row.
    const int lastRow = kBannerHeight - 2;
    EXPECT_TRUE(isReddish(shown.pixel(3, 1))) << QColor(shown.pixel(3, 1)).name().toStdString();
    EXPECT_TRUE(isReddish(shown.pixel(3, lastRow)));
    EXPECT_TRUE(isBluish(shown.pixel(kBannerWidth - 4, 1)));
    EXPECT_TRUE(isBluish(shown.pixel(kBannerWidth - 4, lastRow)))
        << QColor(shown.pixel(kBannerWidth - 4, lastRow)).name().toStdString();
    // And it is drawn stretched over the banner's area.
    const QImage drawn = m_controls.bannerView->grab().toImage();
    EXPECT_TRUE(isReddish(drawn.pixel(10, drawn.height() / 2)));
    EXPECT_TRUE(isBluish(drawn.pixel(drawn.width() - 10, drawn.height() / 2)));
  }
}

// After a banner error the window is created and answers as usual.
TEST_F(BrandedWindowTest, WindowWorksAfterABannerError) {
  useTrailer(bannerBlock(exemod::ScrambleBytes("garbage")) +
             exemod::trailerRecord({"Acme", "Go to Acme", "https://acme.test/"}));
  guitest::ModalAnswerer answerer;
  createWindow();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(answerer.boxes.size(), 1u);
  EXPECT_EQ(guitest::findMainWindow(), m_form.get());

  // "Go !" without a file name still gives its message.
  m_controls.fileNameEdit->clear();
  guitest::click(m_controls.goButton);
  ASSERT_EQ(answerer.boxes.size(), 2u);
  EXPECT_EQ(answerer.boxes[1].text, QStringLiteral("No File Selected!"));
  guitest::click(m_controls.closeButton);
  EXPECT_FALSE(m_form->isVisible());
}

class LinkClickTest : public BrandedWindowTest {
 protected:
  void SetUp() override {
    BrandedWindowTest::SetUp();
    m_recorder = m_dir.filePath(QStringLiteral("opener"));
    m_record = m_dir.filePath(QStringLiteral("record"));
    // The opener writes how many arguments it got and the first one; the record
    // appears whole (renamed into place) once it is complete.
    const std::string tmp = (m_record + QStringLiteral(".tmp")).toStdString();
    ASSERT_TRUE(writeWholeFile(m_recorder,
                               "#!/bin/sh\nprintf '%s\\n%s' \"$#\" \"$1\" > '" + tmp + "'\nmv '" +
                                   tmp + "' '" + m_record.toStdString() + "'\n"));
    QFile::setPermissions(m_recorder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_savedOpener = qgetenv("DEZEVIRA_URL_OPENER");
    m_hadOpener = qEnvironmentVariableIsSet("DEZEVIRA_URL_OPENER");
    qputenv("DEZEVIRA_URL_OPENER", m_recorder.toLocal8Bit());
  }

  void TearDown() override {
    if (m_hadOpener) {
      qputenv("DEZEVIRA_URL_OPENER", m_savedOpener);
    } else {
      qunsetenv("DEZEVIRA_URL_OPENER");
    }
    BrandedWindowTest::TearDown();
  }

  // Clicks the link label and returns what the opener recorded (nothing when it
  // did not run within five seconds). Every process started meanwhile has ended
  // when it returns.
  std::optional<std::string> clickAndRecord() {
    QFile::remove(m_record);
    guitest::click(m_controls.linkLabel);
    for (int i = 0; i < 500 && !QFile::exists(m_record); ++i) QTest::qWait(10);
    EXPECT_TRUE(m_processes.waitAll(5000)) << "the opener did not end";
    if (!QFile::exists(m_record)) return std::nullopt;
    return readWholeFile(m_record);
  }

  exemod_test::ProcessTree m_processes;
  QString m_recorder;
  QString m_record;
  QByteArray m_savedOpener;
  bool m_hadOpener = false;
};

TEST_F(LinkClickTest, OpenerGetsLinkUrlAsItsOnlyArgument) {
  const std::string pwned = m_dir.filePath(QStringLiteral("pwned")).toStdString();
  const struct {
    const char* name;
    std::string url;
  } cases[] = {
      {"plain address", "https://acme.test/tools"},
      {"shell syntax stays text",
       "http://x/a b?q=\"1\"&r='2'; touch " + pwned + " $(touch " + pwned + ") `touch " + pwned +
           "` | -new "},
      {"leading and trailing blanks kept", "  http://acme.test/  "},
  };
  // An address that an opener could take for an option opens nothing, and without
  // an address the label is no link: the opener is not started with an empty one.
  for (const std::vector<std::string>& fields :
       {std::vector<std::string>{"Title", "Caption", "--help"},
        std::vector<std::string>{"Title", "Caption"}, std::vector<std::string>{"Title", "Caption", ""}}) {
    SCOPED_TRACE(fields.size() == 3 ? fields[2] : "no address");
    useTrailer(exemod::trailerRecord(fields));
    guitest::ModalAnswerer answerer;
    createWindow();
    ASSERT_FALSE(HasFatalFailure());
    QFile::remove(m_record);
    guitest::click(m_controls.linkLabel);
    QTest::qWait(200);
    EXPECT_TRUE(m_processes.waitAll(5000));
    EXPECT_FALSE(QFile::exists(m_record));
    EXPECT_TRUE(answerer.boxes.empty());
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    useTrailer(exemod::trailerRecord({"Title", "Caption", c.url}));
    guitest::ModalAnswerer answerer;
    createWindow();
    if (HasFatalFailure()) return;

    const std::optional<std::string> recorded = clickAndRecord();
    ASSERT_TRUE(recorded.has_value()) << "the opener was not started";
    EXPECT_EQ(*recorded, "1\n" + c.url);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(pwned)));
    EXPECT_TRUE(answerer.boxes.empty());
  }
}

TEST_F(LinkClickTest, OpenerThatCannotStartIsNotReported) {
  qputenv("DEZEVIRA_URL_OPENER", m_dir.filePath(QStringLiteral("no-such-opener")).toLocal8Bit());
  useTrailer(exemod::trailerRecord({"Title", "Caption", "https://acme.test/"}));
  guitest::ModalAnswerer answerer;
  createWindow();
  ASSERT_FALSE(HasFatalFailure());
  guitest::click(m_controls.linkLabel);
  QTest::qWait(100);
  EXPECT_TRUE(m_processes.waitAll(5000));
  EXPECT_TRUE(answerer.boxes.empty());
  EXPECT_TRUE(m_form->isVisible());
}

}  // namespace
