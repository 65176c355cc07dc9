#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>

#include "gui_test_support.h"
#include "ui/application.h"
#include "ui/messages.h"
#include "ui/spin_edit.h"
#include "ui/widgets.h"
#include "windows_fixture.h"

namespace {

using guitest::click;
using guitest::ModalAnswerer;

QByteArray patternBytes(int size) {
  QByteArray bytes(size, '\0');
  for (int i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
  return bytes;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class OperationsTest : public WindowsTest {
 protected:
  void SetUp() override {
    WindowsTest::SetUp();
    ASSERT_TRUE(dir.isValid());
    QObject::connect(mainWindow->progressBar, &QProgressBar::valueChanged, mainWindow.get(),
                     [this](int v) { highest = std::max(highest, v); });
  }

  // Runs "Go !" and returns the message boxes it showed, with the progress bar's
  // position while each was up.
  std::vector<guitest::SeenBox> go() {
    ModalAnswerer answerer;
    answerer.onBox = [this](const guitest::SeenBox&) {
      progressAtBox.push_back(mainWindow->progressBar->value());
    };
    click(mainWindow->goButton);
    return answerer.boxes;
  }

  QTemporaryDir dir;
  int highest = 0;
  std::vector<int> progressAtBox;
};

TEST_F(OperationsTest, SplitsAndJoinsThroughTheWindow) {
  const QString source = dir.filePath(QStringLiteral("movie.avi"));
  const QByteArray original = patternBytes(5 * 1024 + 300);
  ASSERT_TRUE(writeFile(source, original));

  // Split in 2 KB segments, chosen with the custom size.
  click(mainWindow->customSizeCheck);
  mainWindow->customSizeSpin->setText(QStringLiteral("2"));
  mainWindow->fileNameEdit->setText(source);
  std::vector<guitest::SeenBox> boxes = go();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, QStringLiteral("Information"));
  EXPECT_EQ(boxes[0].text, QStringLiteral("Done!!"));
  EXPECT_EQ(boxes[0].icon, QMessageBox::Information);
  EXPECT_EQ(progressAtBox.at(0), 100);
  EXPECT_EQ(highest, 100);
  EXPECT_EQ(mainWindow->progressBar->value(), 0);
  EXPECT_TRUE(mainWindow->fileNameEdit->text().isEmpty());
  EXPECT_EQ(mainWindow->SegmentSizeKB, 2);
  for (const char* name :
       {"movie.avi.1.fss", "movie.avi.2.fss", "movie.avi.3.fss", "movie.avi.fsm"}) {
    EXPECT_TRUE(QFile::exists(dir.filePath(QString::fromLatin1(name)))) << name;
  }
  EXPECT_EQ(readFile(dir.filePath(QStringLiteral("movie.avi.1.fss"))), original.left(2048));

  // Join it back from the main file.
  ASSERT_TRUE(QFile::remove(source));
  highest = 0;
  progressAtBox.clear();
  click(mainWindow->modeGroup->button(1));
  mainWindow->fileNameEdit->setText(dir.filePath(QStringLiteral("movie.avi.fsm")));
  boxes = go();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, QStringLiteral("Information"));
  EXPECT_EQ(boxes[0].text, QStringLiteral("Complete!"));
  EXPECT_EQ(progressAtBox.at(0), 100);
  EXPECT_EQ(highest, 100);
  EXPECT_EQ(mainWindow->progressBar->value(), 0);
  EXPECT_TRUE(mainWindow->fileNameEdit->text().isEmpty());
  EXPECT_EQ(readFile(source), original);
}

TEST_F(OperationsTest, TheNameReachesTheOperationUntrimmed) {
  // Both "data" and "data " exist; the split is given "data " and refuses it (its set
  // could never be joined), naming the untrimmed main file.
  const QString plain = dir.filePath(QStringLiteral("data"));
  const QString blank = dir.filePath(QStringLiteral("data "));
  ASSERT_TRUE(writeFile(plain, "plain"));
  ASSERT_TRUE(writeFile(blank, "with a blank"));
  mainWindow->fileNameEdit->setText(blank);
  auto boxes = go();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text,
            QStringLiteral("Cannot create file \"%1.fsm\". A main file cannot record a name "
                           "that begins or ends with a blank or a control character.")
                .arg(QDir(dir.path()).absoluteFilePath(QStringLiteral("data "))));
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("data.fsm"))));
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("data .1.fss"))));
  EXPECT_EQ(mainWindow->fileNameEdit->text(), blank);

  // A join is given "set.fsm " as typed: only that main file names "from-blank".
  ASSERT_TRUE(
      writeFile(dir.filePath(QStringLiteral("set.fsm")),
                "Dado Dezevira\r\nVersion 1.00\r\n*Warning* Don't modify!\r\nfrom-plain\r\n1\r\n"));
  ASSERT_TRUE(
      writeFile(dir.filePath(QStringLiteral("set.fsm ")),
                "Dado Dezevira\r\nVersion 1.00\r\n*Warning* Don't modify!\r\nfrom-blank\r\n1\r\n"));
  ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("from-blank.1.fss")), "joined"));
  click(mainWindow->modeGroup->button(1));
  mainWindow->fileNameEdit->setText(dir.filePath(QStringLiteral("set.fsm ")));
  boxes = go();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, QStringLiteral("Complete!"));
  EXPECT_EQ(readFile(dir.filePath(QStringLiteral("from-blank"))), QByteArray("joined"));
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("from-plain"))));
}

TEST_F(OperationsTest, AnErrorLeavingAHandlerIsReportedAndTheWindowGoesOn) {
  // A main file for two segments with the second one missing: opening it fails
  // inside the join and nothing there catches that.
  const QString mainFile = dir.filePath(QStringLiteral("set.bin.fsm"));
  ASSERT_TRUE(writeFile(
      mainFile, "Dado Dezevira\r\nVersion 1.00\r\n*Warning* Don't modify!\r\nset.bin\r\n2\r\n"));
  ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("set.bin.1.fss")), "one"));
  click(mainWindow->modeGroup->button(1));
  ui::Application::instance()->setTitle("Branded title");
  mainWindow->fileNameEdit->setText(mainFile);
  const auto boxes = go();
  ui::Application::instance()->setTitle("Dado Dezevira");
  ASSERT_EQ(boxes.size(), 1u);
  const QString missing = QDir(dir.path()).absoluteFilePath(QStringLiteral("set.bin.2.fss"));
  EXPECT_EQ(boxes[0].caption, QStringLiteral("Branded title"));
  EXPECT_EQ(boxes[0].text, QStringLiteral("Cannot open file \"%1\". %2.")
                               .arg(missing, QString::fromLocal8Bit(std::strerror(ENOENT))));
  EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
  EXPECT_FALSE(mainWindow->isBusy());
  EXPECT_EQ(mainWindow->fileNameEdit->text(), mainFile);
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("set.bin"))));

  // The window goes on working.
  ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("set.bin.2.fss")), "two"));
  const auto again = go();
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].text, QStringLiteral("Complete!"));
  EXPECT_EQ(readFile(dir.filePath(QStringLiteral("set.bin"))), QByteArray("onetwo"));
}

TEST_F(OperationsTest, GeneralReportAddsTheFullStopRule) {
  const struct {
    const char* message;
    const char* shown;
  } cases[] = {
      {"Disk full", "Disk full."}, {"Really?", "Really?."}, {"Stop!", "Stop!"},
      {"(twice)", "(twice)"},      {"Done.", "Done."},       {"7", "7."},
  };
  for (const auto& c : cases) {
    ModalAnswerer answerer;
    ui::runHandler([&c] { throw std::runtime_error(c.message); });
    ASSERT_EQ(answerer.boxes.size(), 1u) << c.message;
    EXPECT_EQ(answerer.boxes[0].caption, QStringLiteral("Dado Dezevira"));
    EXPECT_EQ(answerer.boxes[0].text, QString::fromLatin1(c.shown)) << c.message;
    EXPECT_EQ(answerer.boxes[0].buttonCount, 1);
  }
}

// A close asked for while an operation runs waits for its end, as all other input
// does; then the window closes.
TEST_F(OperationsTest, CloseDuringAnOperationWaitsForItsEnd) {
  const QString source = dir.filePath(QStringLiteral("big.bin"));
  ASSERT_TRUE(writeFile(source, patternBytes(8 * 1024)));
  click(mainWindow->customSizeCheck);
  mainWindow->customSizeSpin->setText(QStringLiteral("1"));
  mainWindow->fileNameEdit->setText(source);
  bool visibleAfterClose = false;
  bool askedOnce = false;
  QObject::connect(mainWindow->progressBar, &QProgressBar::valueChanged, mainWindow.get(),
                   [&](int v) {
                     if (v > 0 && !askedOnce) {
                       askedOnce = true;
                       mainWindow->close();
                       visibleAfterClose = mainWindow->isVisible();
                     }
                   });
  const auto boxes = go();
  ASSERT_TRUE(askedOnce);
  EXPECT_TRUE(visibleAfterClose);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, QStringLiteral("Done!!"));
  EXPECT_TRUE(QTest::qWaitFor([this] { return !mainWindow->isVisible(); }, 2000));
}

}  // namespace
