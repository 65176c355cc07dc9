/*
 * Drives the main window's split and join operations through its widgets and checks the message
 * boxes, the progress bar and the files left on disk. Many tests put files in the fixture's
 * temporary folder, fill the form with prepareSplit() or pick mode button 1 for a join, run go()
 * and compare the boxes it returns. Tests that must act while a box or dialog is open make their
 * own ModalAnswerer, click the go button and call waitForTheEnd(). A join often reads the set that
 * a split made earlier in the same test, so the order of steps inside a test matters. The folder
 * opener, the application title and HOME outlive a test, so whoever changes them puts them back.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>


#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QScreen>
#include <QUrl>

#include <sys/mount.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <QScopeGuard>

#include "exemod/exe_mod.h"
#include "frontend/digit_grouping.h"
#include "gui_test_support.h"
#include "ui/application.h"
#include "ui/messages.h"
#include "ui/spin_edit.h"
#include "ui/widgets.h"
#include "windows_fixture.h"

namespace {

using guitest::click;
using guitest::ModalAnswerer;

using guitest::patternBytes;

using guitest::readFile;
using guitest::writeFile;

// Adds nothing to its base. It gives these tests their own suite name, while the form, the
// temporary folder, go() and the progress records come from the base fixture.
class OperationsTest : public OperationWindowsTest {};

// A round trip with a size that does not divide evenly: 5 * 1024 + 300 = 5420 bytes in segments of
// 2048 make 2048 + 2048 + 1324, so three segments and a main file are expected.
TEST_F(OperationsTest, SplitsAndJoinsThroughTheWindow) {
  const QString source = dir.filePath(QStringLiteral("movie.avi"));
  const QByteArray original = patternBytes(5 * 1024 + 300);
  ASSERT_TRUE(writeFile(source, original));

  // Split in 2 KB segments, chosen with the custom size.
  prepareSplit(source, 2);
  std::vector<guitest::SeenBox> boxes = go();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, QStringLiteral("Information"));
  EXPECT_EQ(boxes[0].text, QStringLiteral("Done!!"));
  EXPECT_EQ(boxes[0].icon, QMessageBox::Information);
  // The bar must still be full while the box is up and go back to 0 only afterwards. progressAtBox
  // has the value at the box, and the bar itself is read once go() has returned.
  EXPECT_EQ(progressAtBox.at(0), 100);
  EXPECT_EQ(highest, 100);
  EXPECT_EQ(form.progressBar->value(), 0);
  EXPECT_TRUE(form.fileNameEdit->text().isEmpty());
  EXPECT_EQ(mainWindow->model().SegmentSizeKB(), 2);
  for (const char* name :
       {"movie.avi.1.fss", "movie.avi.2.fss", "movie.avi.3.fss", "movie.avi.fsm"}) {
    EXPECT_TRUE(QFile::exists(dir.filePath(QString::fromLatin1(name)))) << name;
  }
  // A segment is a plain slice of the source with no header of its own, so the first one equals
  // the first 2048 bytes.
  EXPECT_EQ(readFile(dir.filePath(QStringLiteral("movie.avi.1.fss"))), original.left(2048));

  // Join it back from the main file.
  ASSERT_TRUE(QFile::remove(source));
  // Both records still hold the split's values. Left alone, at(0) would read the split's 100 and
  // highest would already be 100, and the checks on the join would prove nothing.
  highest = 0;
  progressAtBox.clear();
  click(form.modeGroup->button(1));
  form.fileNameEdit->setText(dir.filePath(QStringLiteral("movie.avi.fsm")));
  boxes = go();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, QStringLiteral("Information"));
  EXPECT_EQ(boxes[0].text, QStringLiteral("Complete!"));
  EXPECT_EQ(progressAtBox.at(0), 100);
  EXPECT_EQ(highest, 100);
  EXPECT_EQ(form.progressBar->value(), 0);
  EXPECT_TRUE(form.fileNameEdit->text().isEmpty());
  // The source was removed before the join, so these bytes can only have come from the segments.
  EXPECT_EQ(readFile(source), original);
}

// "Done!!" and "Complete!" say in their details what was written and where, and
// offer "Open Folder", which hands the folder's file URL to the desktop's opener.
TEST_F(OperationsTest, DoneAndCompleteTellWhatWasWrittenAndOpenItsFolder) {
  std::vector<QUrl> opened;
  ui::setFolderOpener([&opened](const QUrl& url) { opened.push_back(url); });
  // Declared after the vector, so it runs before the vector is destroyed: the opener, which holds
  // a reference to the vector, is gone first. It also runs when an ASSERT leaves the test early.
  const auto restore = qScopeGuard([] { ui::setFolderOpener({}); });
  const QString source = dir.filePath(QStringLiteral("movie.avi"));
  ASSERT_TRUE(writeFile(source, patternBytes(5 * 1024 + 300)));
  const QString folder = QDir(dir.path()).absolutePath();

  prepareSplit(source, 2);
  {
    // The block ends this answerer before the join below, so it cannot press "Open Folder" there,
    // where nothing may be opened.
    ModalAnswerer pressing;
    pressing.press = QStringLiteral("Open Folder");
    click(form.goButton);
    waitForTheEnd();
    ASSERT_EQ(pressing.boxes.size(), 1u);
    const guitest::SeenBox& done = pressing.boxes[0];
    EXPECT_EQ(done.text, QStringLiteral("Done!!"));
    // 5420 bytes at 2 KB each are 2.6 segments, which counts as 3. The details name the checksum
    // file as well as the main file.
    EXPECT_EQ(done.details,
              QStringLiteral("movie.avi: 3 segments of 2 KB, movie.avi.sha256sums and movie.avi.fsm in ") + folder);
    EXPECT_EQ(done.otherButtons, QStringList{QStringLiteral("Open Folder")});
    // Enter and Esc both mean OK, so the folder opens only when its own button is pressed.
    EXPECT_EQ(done.defaultButton, QMessageBox::Ok);
    EXPECT_TRUE(done.okIsEscape);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].scheme(), QStringLiteral("file"));
    EXPECT_EQ(opened[0].toLocalFile(), folder);
    EXPECT_TRUE(form.fileNameEdit->text().isEmpty()) << "done as with OK";
  }

  // OK opens nothing.
  ASSERT_TRUE(QFile::remove(source));
  click(form.modeGroup->button(1));
  form.fileNameEdit->setText(source + QStringLiteral(".fsm"));
  const auto boxes = go();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, QStringLiteral("Complete!"));
  // 5420 / 1024 is 5.29, and the details say 5.2: the last digit is cut off, where ordinary
  // rounding would give 5.3.
  EXPECT_EQ(boxes[0].details, QStringLiteral("movie.avi, 5.2 KB, in ") + folder);
  EXPECT_EQ(boxes[0].otherButtons, QStringList{QStringLiteral("Open Folder")});
  // Still the one URL from the split, so the join's box, which offers the same button, added none.
  EXPECT_EQ(opened.size(), 1u);

  // An error offers no folder.
  form.fileNameEdit->setText(dir.filePath(QStringLiteral("missing.fsm")));
  const auto failed = go();
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_TRUE(failed[0].otherButtons.isEmpty());
}

// The URL handed to the opener names the folder's exact bytes, whatever they hold.
TEST(OpenFolderTest, TheUrlCarriesTheFoldersBytes) {
  std::vector<QUrl> opened;
  ui::setFolderOpener([&opened](const QUrl& url) { opened.push_back(url); });
  const auto restore = qScopeGuard([] { ui::setFolderOpener({}); });
  // A raw "#" would start a fragment, "?" a query and "%" an escape, so each has to be
  // percent-encoded for the path to stay whole. The two "caf" rows differ in bytes only: the UTF-8
  // pair C3 A9 and the single byte E9 must each come out as they went in.
  const struct {
    const char* folder;
    const char* url;
  } cases[] = {
      {"/home/u/Downloads", "file:///home/u/Downloads"},
      {"/", "file:///"},
      {"/data/a b#c?d%e", "file:///data/a%20b%23c%3Fd%25e"},
      {"/data/caf\xC3\xA9", "file:///data/caf%C3%A9"},
      {"/data/caf\xE9", "file:///data/caf%E9"},
      {"/data/-x", "file:///data/-x"},
  };
  for (const auto& c : cases) {
    opened.clear();
    ui::openFolder(c.folder);
    ASSERT_EQ(opened.size(), 1u) << c.folder;
    // The encoded form is compared because a lone E9 byte is not valid UTF-8 and has no faithful
    // decoded text.
    EXPECT_EQ(opened[0].toEncoded(), QByteArray(c.url)) << c.folder;
    EXPECT_EQ(opened[0].isLocalFile(), true) << c.folder;
  }
}

// The window groups the digits in its messages as Qt's locale writes numbers.
TEST(LocaleGroupingTest, FollowsQtsLocale) {
  // The C locale leaves group separators out by default in Qt, which is why its row expects the
  // digits in one run.
  const struct {
    QLocale locale;
    const char* shown;  // 3000000
  } cases[] = {
      {QLocale(QLocale::English, QLocale::UnitedStates), "3,000,000"},
      {QLocale(QLocale::German, QLocale::Germany), "3.000.000"},
      {QLocale::c(), "3000000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(frontend::groupedNumber(3000000, ui::localeDigitGrouping(c.locale)), c.shown)
        << c.locale.name().toStdString();
  }
  // Where Qt groups as India does, so does the window.
  const QLocale india(QLocale::English, QLocale::India);
  // The expected text is taken from Qt and not written out, so the check holds whether this Qt
  // writes 30,00,000 or 3,000,000 for India.
  EXPECT_EQ(QString::fromStdString(frontend::groupedNumber(3000000, ui::localeDigitGrouping(india))),
            india.toString(3000000));
  QLocale omitting(QLocale::English, QLocale::UnitedStates);
  omitting.setNumberOptions(QLocale::OmitGroupSeparator);
  // The number option counts as well as the locale: US English has a separator, but a locale told
  // to omit it must give plain digits.
  EXPECT_EQ(frontend::groupedNumber(3000000, ui::localeDigitGrouping(omitting)), "3000000");
}

// Both halves use a decoy whose name differs by the final blank alone. Code that trimmed the name
// would pick the decoy, and the files it left would show it.
TEST_F(OperationsTest, TheNameReachesTheOperationUntrimmed) {
  // Both "data" and "data " exist; the split is given "data " and refuses it (its set
  // could never be joined), naming the untrimmed main file.
  const QString plain = dir.filePath(QStringLiteral("data"));
  const QString blank = dir.filePath(QStringLiteral("data "));
  ASSERT_TRUE(writeFile(plain, "plain"));
  ASSERT_TRUE(writeFile(blank, "with a blank"));
  form.fileNameEdit->setText(blank);
  auto boxes = go();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text,
            QStringLiteral("Cannot create file \"%1.fsm\". A main file cannot record a name "
                           "that begins or ends with a blank or a control character.")
                .arg(QDir(dir.path()).absoluteFilePath(QStringLiteral("data "))));
  // "data.fsm" would mean that the blank was trimmed and the decoy split. "data .1.fss" would mean
  // that the refusal came only after a segment had been written.
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("data.fsm"))));
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("data .1.fss"))));
  EXPECT_EQ(form.fileNameEdit->text(), blank);

  // A join is given "set.fsm " as typed: only that main file names "from-blank".
  ASSERT_TRUE(
      writeFile(dir.filePath(QStringLiteral("set.fsm")),
                "Dado Dezevira\r\nVersion 1.00\r\n*Warning* Don't modify!\r\nfrom-plain\r\n1\r\n"));
  ASSERT_TRUE(
      writeFile(dir.filePath(QStringLiteral("set.fsm ")),
                "Dado Dezevira\r\nVersion 1.00\r\n*Warning* Don't modify!\r\nfrom-blank\r\n1\r\n"));
  // Only this set gets its segment. A join of the trimmed name would look for "from-plain.1.fss",
  // which does not exist.
  ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("from-blank.1.fss")), "joined"));
  click(form.modeGroup->button(1));
  form.fileNameEdit->setText(dir.filePath(QStringLiteral("set.fsm ")));
  boxes = go();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, QStringLiteral("Complete!"));
  EXPECT_EQ(readFile(dir.filePath(QStringLiteral("from-blank"))), QByteArray("joined"));
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("from-plain"))));
}

// Follows an exception from inside the join to the general report, then checks that the window is
// idle, keeps its input and can run the same join again.
TEST_F(OperationsTest, AnErrorLeavingAHandlerIsReportedAndTheWindowGoesOn) {
  // A main file for two segments with the second one missing: opening it fails
  // inside the join and nothing there catches that.
  const QString mainFile = dir.filePath(QStringLiteral("set.bin.fsm"));
  ASSERT_TRUE(writeFile(
      mainFile, "Dado Dezevira\r\nVersion 1.00\r\n*Warning* Don't modify!\r\nset.bin\r\n2\r\n"));
  ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("set.bin.1.fss")), "one"));
  click(form.modeGroup->button(1));
  // A changed title shows that the report's caption is read from the application and is not a
  // fixed text.
  ui::Application::instance()->setTitle("Branded title");
  form.fileNameEdit->setText(mainFile);
  const auto boxes = go();
  // Put back before the first ASSERT, which would return from the test and leave the changed title
  // to later tests that expect the usual caption.
  ui::Application::instance()->setTitle("Dado Dezevira");
  ASSERT_EQ(boxes.size(), 1u);
  const QString missing = QDir(dir.path()).absoluteFilePath(QStringLiteral("set.bin.2.fss"));
  EXPECT_EQ(boxes[0].caption, QStringLiteral("Branded title"));
  // The reason is built from strerror(ENOENT), as the system's wording can depend on the platform
  // and the locale.
  EXPECT_EQ(boxes[0].text, QStringLiteral("Cannot open file \"%1\". %2.")
                               .arg(missing, QString::fromLocal8Bit(std::strerror(ENOENT))));
  EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
  EXPECT_FALSE(mainWindow->isBusy());
  EXPECT_EQ(form.fileNameEdit->text(), mainFile);
  // The first segment was present and readable, yet a join that fails on the second must not leave
  // a partial output under the final name.
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("set.bin"))));

  // The window goes on working.
  ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("set.bin.2.fss")), "two"));
  // Neither the name nor the mode is set again: the failed join left both in the form, so
  // supplying the segment and pressing the button is enough.
  const auto again = go();
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].text, QStringLiteral("Complete!"));
  EXPECT_EQ(readFile(dir.filePath(QStringLiteral("set.bin"))), QByteArray("onetwo"));
}

// Shows where the general report adds a full stop. In these cases a message ending in ".", "!" or
// ")" stays as it is, while one ending in a letter, a digit or "?" gets one.
TEST_F(OperationsTest, GeneralReportAddsTheFullStopRule) {
  const struct {
    const char* message;
    const char* shown;
  } cases[] = {
      {"Disk full", "Disk full."}, {"Really?", "Really?."}, {"Stop!", "Stop!"},
      {"(twice)", "(twice)"},      {"Done.", "Done."},       {"7", "7."},
  };
  for (const auto& c : cases) {
    // A new answerer for each case, so that the count below covers the one box of this case.
    ModalAnswerer answerer;
    // The exception must not get past runHandler(), which turns it into a message box. This calls
    // the report directly, with no file operation behind it.
    ui::runHandler([&c] { throw std::runtime_error(c.message); });
    ASSERT_EQ(answerer.boxes.size(), 1u) << c.message;
    EXPECT_EQ(answerer.boxes[0].caption, QStringLiteral("Dado Dezevira"));
    EXPECT_EQ(answerer.boxes[0].text, QString::fromLatin1(c.shown)) << c.message;
    EXPECT_EQ(answerer.boxes[0].buttonCount, 1);
  }
}

// A source of `segments` segments of 1 KB, split with the custom size 1.
QString splitSource(const QTemporaryDir& dir, int segments) {
  const QString source = dir.filePath(QStringLiteral("big.bin"));
  // EXPECT and not ASSERT, because ASSERT does a bare return, which does not compile in a function
  // that returns a value.
  EXPECT_TRUE(writeFile(source, patternBytes(segments * 1024)));
  return source;
}

// While an operation runs, the window takes no input: a file dropped on it, a click
// or a key changes nothing.
TEST_F(OperationsTest, InputDuringAnOperationIsDropped) {
  const QString source = splitSource(dir, 8);
  prepareSplit(source);
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/dropped meanwhile.bin"))});
  // The starting values are the opposite of what is expected, or impossible, so a probe that did
  // not fill them in makes the checks fail.
  struct Seen {
    bool enterAccepted = true;
    bool dropAccepted = true;
    int mode = -1;
    bool customTicked = false;
  } seen;
  bool done = false;
  // The bar's signal is the way into the middle of a running operation: the slot is called while
  // the split is at work, so the input it sends arrives when the window should refuse it.
  QObject::connect(form.progressBar, &QProgressBar::valueChanged, mainWindow.get(),
                   [&](int v) {
                     // Probes once, at the first value above 0. With 8 equal segments that is 100
                     // / 8 = 12. Skipping 0 also leaves out the reset after the outcome.
                     if (v == 0 || done) return;
                     done = true;
                     const QPoint at(100, 190);
                     QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                     // sendEvent() delivers the event before it returns, so the accepted flag can
                     // be read right away.
                     QApplication::sendEvent(mainWindow.get(), &enter);
                     seen.enterAccepted = enter.isAccepted();
                     QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                     QApplication::sendEvent(mainWindow.get(), &drop);
                     seen.dropAccepted = drop.isAccepted();
                     // Each of these would show if it were let through: the first would switch to
                     // the join mode, the second would clear the tick that prepareSplit() set, and
                     // the typed text would end up in the name.
                     click(form.modeGroup->button(1));
                     click(form.customSizeCheck);
                     QTest::keyClicks(form.fileNameEdit, QStringLiteral("typed"));
                     seen.mode = form.modeGroup->itemIndex();
                     seen.customTicked = form.customSizeCheck->isChecked();
                   });
  QString nameDuring;
  ModalAnswerer answerer;
  // The name is read while the box is open because a successful operation empties the field
  // afterwards. By the time waitForTheEnd() returns, a changed name could no longer be seen.
  answerer.onBox = [&](const guitest::SeenBox&) { nameDuring = form.fileNameEdit->text(); };
  click(form.goButton);
  waitForTheEnd();
  ASSERT_TRUE(done);
  EXPECT_FALSE(seen.enterAccepted);
  EXPECT_FALSE(seen.dropAccepted);
  EXPECT_EQ(seen.mode, 0);
  EXPECT_TRUE(seen.customTicked);
  ASSERT_EQ(answerer.boxes.size(), 1u);
  EXPECT_EQ(answerer.boxes[0].text, QStringLiteral("Done!!"));
  EXPECT_EQ(nameDuring, source) << "the name changed during the split";
  EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("big.bin.fsm"))));
  // Afterwards a drop works again.
  QDragEnterEvent enterAfter(QPoint(100, 190), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  // The same data that was refused during the split is now taken. The dropped file was never
  // created, so what is checked is the name reaching the field and not the file's contents.
  QApplication::sendEvent(mainWindow.get(), &enterAfter);
  QDropEvent after(QPointF(100, 190), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(mainWindow.get(), &after);
  EXPECT_EQ(form.fileNameEdit->text(), QStringLiteral("/tmp/dropped meanwhile.bin"));
}

// The bar shows the share of bytes written, of a split as of a join: on 150 equal
// segments it rises by 100/150 per segment and is full only with the last one.
TEST_F(OperationsTest, ProgressFollowsTheBytes) {
  const QString source = splitSource(dir, 150);
  prepareSplit(source);
  // valueChanged reports changes only: the positions n * 100 / 150, without repeats,
  // then 0 once the outcome has been told.
  std::vector<int> expected;
  for (int n = 1; n <= 150; ++n) {
    // Integer division rounds down: n = 1 gives 0, which is no change for a bar already at 0, n =
    // 2 gives 1, and n = 3 and n = 4 both give 2, which is reported once.
    const int position = n * 100 / 150;
    if (position != 0 && (expected.empty() || expected.back() != position)) expected.push_back(position);
  }
  expected.push_back(0);
  std::vector<int> splitSteps;
  std::vector<int> joinSteps;
  // One connection serves both runs and writes through this pointer. A second connection for the
  // join would leave the first one still adding the join's values to the split's list.
  std::vector<int>* recording = &splitSteps;
  QObject::connect(form.progressBar, &QProgressBar::valueChanged, mainWindow.get(),
                   [&](int v) { recording->push_back(v); });
  auto boxes = go();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, QStringLiteral("Done!!"));
  EXPECT_EQ(splitSteps, expected);
  EXPECT_EQ(progressAtBox.back(), 100);

  ASSERT_TRUE(QFile::remove(source));
  // Safe to switch here because go() has returned, so the split's closing 0 is already in its own
  // list. Switching later would put the join's first steps there.
  recording = &joinSteps;
  click(form.modeGroup->button(1));
  form.fileNameEdit->setText(dir.filePath(QStringLiteral("big.bin.fsm")));
  boxes = go();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, QStringLiteral("Complete!"));
  EXPECT_EQ(joinSteps, expected);
  EXPECT_EQ(progressAtBox.back(), 100);
  EXPECT_EQ(readFile(source), patternBytes(150 * 1024));
}

// A custom size that is not a whole number from 1 to 1000000000, and a drop-down
// text that names no size, are refused before the split writes anything.
TEST_F(OperationsTest, ARefusedSizeWritesNothing) {
  const QString source = splitSource(dir, 3);
  form.fileNameEdit->setText(source);
  // The rows are near misses as well as nonsense: "2.5" is a number but not a whole one,
  // "12345678901234" is whole but above the limit, "700 apples" begins like a size, and "0 KB" has
  // the right form but is zero.
  const struct {
    bool custom;
    const char* text;
  } cases[] = {
      {true, "2.5"}, {true, ""},     {true, "-5"},   {true, "12345678901234"},
      {false, "700 apples"}, {false, "5 mb - good email size"}, {false, ""}, {false, "0 KB"},
  };
  for (const auto& c : cases) {
    // A click flips the box, so it is clicked only when its state differs from what the case
    // needs.
    if (form.customSizeCheck->isChecked() != c.custom) click(form.customSizeCheck);
    if (c.custom) {
      form.customSizeSpin->setText(guitest::localDecimal(c.text));
    } else {
      form.predefinedSizeCombo->setEditText(QString::fromLatin1(c.text));
    }
    const auto boxes = go();
    ASSERT_EQ(boxes.size(), 1u) << c.text;
    // The two messages differ, so this also proves which of the two inputs was read for the size.
    EXPECT_EQ(boxes[0].text, QString::fromLatin1(c.custom ? frontend::kSegmentSizeRangeText
                                                          : frontend::kDropDownSizeText))
        << c.text;
    // The exact file list is compared, so a segment, a checksum file or a main file left behind
    // would each fail the case.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("big.bin")}) << c.text;
    EXPECT_EQ(form.fileNameEdit->text(), source);
  }
}

// The segment-size dialog's "OK" makes its size the one the next split cuts with.
TEST_F(OperationsTest, TheDialogsSizeSplitsTheNextFile) {
  const QString source = dir.filePath(QStringLiteral("five.bin"));
  ASSERT_TRUE(writeFile(source, patternBytes(5 * 1024)));
  {
    ModalAnswerer answerer;
    // Set before the dialog opens, because the handler below does not return until the dialog is
    // closed. The callback fills in the size and presses OK from inside that wait.
    answerer.onModal = [this](QWidget*) {
      sizeForm.sizeSpin->setText(QStringLiteral("2"));
      click(sizeForm.okButton);
    };
    ui::runHandler([this] { mainWindow->onSegmentSizeChosen(); });
  }
  // The name is set directly and not with prepareSplit(), which would choose a custom size and so
  // hide whether the dialog's size was used.
  form.fileNameEdit->setText(source);
  const auto boxes = go();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, QStringLiteral("Done!!"));
  EXPECT_EQ(readFile(dir.filePath(QStringLiteral("five.bin.1.fss"))), patternBytes(5 * 1024).left(2048));
  // 5 KB cut at 2 KB leaves 2048 + 2048 + 1024, so the third segment is the short one and there is
  // no fourth.
  EXPECT_EQ(readFile(dir.filePath(QStringLiteral("five.bin.3.fss"))).size(), 1024);
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("five.bin.4.fss"))));
}

// A relative name typed in the window is taken from the folder the program was
// started in, or from the home folder when that is the program's own folder or "/".
TEST_F(OperationsTest, ARelativeNameIsTakenFromTheStartFolder) {
  QTemporaryDir started;
  QTemporaryDir home;
  ASSERT_TRUE(started.isValid() && home.isValid());
  const QByteArray previousHome = qgetenv("HOME");
  qputenv("HOME", QFile::encodeName(home.path()));
  // HOME belongs to the whole process, so it is restored even when an ASSERT ends the test early.
  const auto restoreHome = qScopeGuard([&previousHome] { qputenv("HOME", previousHome); });
  const std::string startedPath = ui::toBytes(started.path());
  // Each row gives a start folder and the folder in which a relative name must then be found. The
  // last two rows must fall back to the replaced HOME.
  const struct {
    const char* name;
    std::string startFolder;
    const QTemporaryDir& expected;
  } cases[] = {
      {"a folder of the user's", startedPath, started},
      {"the same with a final slash", startedPath + "/", started},
      {"the root", "/", home},
      {"the program's own folder", exemod::programDirectory(), home},
  };
  // Sets up the split and its size once, with an empty name. The loop then changes only the name
  // and the start folder.
  prepareSplit(QString());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The case's name makes each file name unique, so no case can find a file or an earlier set
    // left by another, which would also bring up a question.
    const QString typed = QStringLiteral("typed %1.bin").arg(QLatin1String(c.name));
    // The file is put in the expected folder alone, so a name resolved against the wrong folder
    // finds nothing and the split cannot succeed.
    ASSERT_TRUE(writeFile(c.expected.filePath(typed), patternBytes(3 * 1024)));
    mainWindow->setStartFolder(c.startFolder);
    form.fileNameEdit->setText(typed);
    const auto boxes = go();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Done!!"));
    EXPECT_TRUE(QFile::exists(c.expected.filePath(typed + QStringLiteral(".fsm"))));
    EXPECT_EQ(readFile(c.expected.filePath(typed + QStringLiteral(".3.fss"))),
              patternBytes(3 * 1024).mid(2048));
  }
}

// A join of a file that is not a main file says "File is corrupted." and, in the
// box's details, why, and which file.
TEST_F(OperationsTest, ACorruptedMainFileSaysWhyInTheDetails) {
  const struct {
    const char* bytes;
    const char* details;
  } cases[] = {
      {"not a main file\r\n", "Its first line is not \"Dado Dezevira\"."},
      {"", "It is empty."},
      {"Dado Dezevira\r\nVersion 1.00\r\n*\r\nname\r\n", "It has only 4 lines, not 5."},
      {"Dado Dezevira\r\nVersion 1.00\r\n*\r\nname\r\nmany\r\n", "Line 5 is not a segment count."},
      {"Dado Dezevira\r\nVersion 1.00\r\n*\r\n../up\r\n1\r\n",
       "Line 4 names no file in the main file's directory."},
  };
  const QString mainFile = dir.filePath(QStringLiteral("set.fsm"));
  click(form.modeGroup->button(1));
  for (const auto& c : cases) {
    ASSERT_TRUE(writeFile(mainFile, c.bytes));
    form.fileNameEdit->setText(mainFile);
    QString details;
    ModalAnswerer answerer;
    // The details are copied from the live QMessageBox while it is the active modal widget,
    // because it is closed by the time waitForTheEnd() returns.
    answerer.onBox = [&details](const guitest::SeenBox&) {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        details = box->detailedText();
      }
    };
    click(form.goButton);
    waitForTheEnd();
    ASSERT_EQ(answerer.boxes.size(), 1u) << c.details;
    EXPECT_EQ(answerer.boxes[0].text, QStringLiteral("File is corrupted."));
    EXPECT_EQ(details, QString::fromLatin1(c.details) + QStringLiteral("\n\nFile: ") + mainFile);
  }
  // None of the refused joins may create an output. The main file, rewritten for each case, is
  // still the only file there.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("set.fsm")});
}

// A join whose output is there already and newer than the main file, or not the
// set's size, asks "Replace it?" first: No writes nothing and shows nothing more,
// Yes joins. An output that is older and of the set's size is replaced unasked.
TEST_F(OperationsTest, AJoinAsksBeforeReplacingAnotherFile) {
  const QString source = dir.filePath(QStringLiteral("movie.avi"));
  const QString mainFile = source + QStringLiteral(".fsm");
  const QByteArray original = patternBytes(5 * 1024);
  ASSERT_TRUE(writeFile(source, original));
  prepareSplit(source, 2);
  ASSERT_EQ(go().size(), 1u);
  // The main file's own time is the reference. Ages are set relative to it and not to the clock,
  // so the cases do not depend on how fast the test runs.
  const QDateTime made = QFileInfo(mainFile).lastModified();
  // The same length as the original but with byte 100 overwritten, so the size check passes while
  // the contents can tell a kept output from a joined one.
  QByteArray sameSize = original;
  sameSize[100] = 'X';
  // The output is dated one hour to either side of the main file. "previous" is 8 bytes against
  // the set's 5120, and it is dated older so that only its size can raise the question. A reason
  // ending in a blank gets the set's size added below.
  const struct {
    const char* name;
    QByteArray before;
    int ageSeconds;  // against the main file: negative is older
    const char* why;  // nullptr: not asked
    QMessageBox::StandardButton answer;
  } cases[] = {
      {"newer, answered no", sameSize, 3600, "it is newer than the set's main file", QMessageBox::No},
      {"newer, answered yes", sameSize, 3600, "it is newer than the set's main file", QMessageBox::Yes},
      {"another size, answered no", "previous", -3600, "it holds 8 bytes, the set ", QMessageBox::No},
      {"another size, answered yes", "previous", -3600, "it holds 8 bytes, the set ", QMessageBox::Yes},
      {"older and of the set's size", sameSize, -3600, nullptr, QMessageBox::No},
  };
  click(form.modeGroup->button(1));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(writeFile(source, c.before));
    {
      QFile output(source);
      // ReadWrite opens the file without truncating it, so the bytes just written stay while its
      // time is changed.
      ASSERT_TRUE(output.open(QIODevice::ReadWrite));
      ASSERT_TRUE(output.setFileTime(made.addSecs(c.ageSeconds), QFileDevice::FileModificationTime));
    }
    // Hidden files are listed too, so a temporary file left by a declined join would show up in
    // the comparison below.
    const QStringList before = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    form.fileNameEdit->setText(mainFile);
    const auto boxes = go(c.answer);
    const bool asks = c.why != nullptr;
    const bool replaced = !asks || c.answer == QMessageBox::Yes;
    // One box for the question and one for the outcome: asked and declined gives 1, asked and
    // accepted gives 2, not asked gives 1. The last row's "No" is never needed, and a question
    // there would fail the text check on the last box.
    ASSERT_EQ(boxes.size(), (asks ? 1u : 0u) + (replaced ? 1u : 0u));
    if (asks) {
      EXPECT_EQ(boxes[0].caption, QStringLiteral("Confirm"));
      EXPECT_EQ(boxes[0].icon, QMessageBox::Question);
      EXPECT_EQ(boxes[0].buttons, QMessageBox::Yes | QMessageBox::No);
      // "No" is both the default and the Esc button, so neither key can replace the file by
      // accident.
      EXPECT_EQ(boxes[0].defaultButton, QMessageBox::No);
      EXPECT_TRUE(boxes[0].defaultIsEscape);
      // The set's size as the user's locale writes numbers ("5,120" in English).
      QString why = QString::fromLatin1(c.why);
      if (why.endsWith(QLatin1Char(' '))) {
        why += QString::fromStdString(frontend::groupedNumber(5120, ui::localeDigitGrouping(QLocale())));
      }
      EXPECT_EQ(boxes[0].text, QStringLiteral("File \"%1\" already exists: %2.\n\nReplace it?").arg(source, why));
    }
    if (replaced) {
      EXPECT_EQ(boxes.back().text, QStringLiteral("Complete!"));
      EXPECT_EQ(readFile(source), original);
    } else {
      EXPECT_EQ(readFile(source), c.before);
      EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), before);
      EXPECT_EQ(form.fileNameEdit->text(), mainFile) << "the name stays for another try";
    }
  }
}

// A set on a read-only mount (a CD, say): "Go !" for a join opens the save dialog
// in the home folder with line 4's name in it. Cancel writes and shows nothing;
// a name chosen there gets the joined file.
TEST_F(OperationsTest, AJoinFromAReadOnlyFolderAsksWhereToSave) {
  // The folder has to be writable while the split fills it and read-only for the join, so a tmpfs
  // is mounted on it, filled and then remounted.
  const QString cd = dir.filePath(QStringLiteral("cd"));
  const QString home = dir.filePath(QStringLiteral("home"));
  ASSERT_TRUE(QDir().mkpath(cd));
  ASSERT_TRUE(QDir().mkpath(home));
  // Mounting needs privileges that an ordinary test run may not have. The test is then skipped and
  // not failed.
  if (::mount("tmpfs", QFile::encodeName(cd).constData(), "tmpfs", 0, "size=1m") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs: " << std::strerror(errno);
  }
  // Runs when the test body ends, before the fixture's temporary folder is removed, and also after
  // an early return. MNT_DETACH unmounts even when something still holds the folder open.
  const auto unmount = qScopeGuard([&] { ::umount2(QFile::encodeName(cd).constData(), MNT_DETACH); });
  const QString source = cd + QStringLiteral("/movie.avi");
  const QByteArray original = patternBytes(3 * 1024);
  ASSERT_TRUE(writeFile(source, original));
  prepareSplit(source, 1);
  ASSERT_EQ(go().size(), 1u);
  ASSERT_TRUE(QFile::remove(source));
  ASSERT_EQ(::mount("tmpfs", QFile::encodeName(cd).constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr), 0)
      << std::strerror(errno);

  const QByteArray oldHome = qgetenv("HOME");
  const auto restoreHome = qScopeGuard([&] { qputenv("HOME", oldHome); });
  qputenv("HOME", QFile::encodeName(home));
  // The start folder is writable too but is not the home folder, so the check on the dialog's
  // folder can tell the two apart.
  mainWindow->setStartFolder(dir.path().toStdString());
  click(form.modeGroup->button(1));

  // The cancelled case has to come first, because it checks that the home folder is still empty
  // and the second case saves a file there.
  const struct {
    const char* name;
    QString answer;  // empty: Cancel
    QStringList shown;
  } cases[] = {
      {"cancelled", {}, {}},
      {"saved in home", home + QStringLiteral("/movie.avi"), {QStringLiteral("Complete!")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    form.fileNameEdit->setText(source + QStringLiteral(".fsm"));
    QString caption;
    QString folder;
    QString name;
    bool saves = false;
    ModalAnswerer answerer;
    // The callback records how the save dialog was set up before answering it, as the values
    // cannot be read once it has closed. Both cases must see the same caption, folder and
    // suggested name.
    answerer.onModal = guitest::answeringFileDialogs([&](QFileDialog* dialog) {
      caption = dialog->windowTitle();
      folder = dialog->directory().absolutePath();
      saves = dialog->acceptMode() == QFileDialog::AcceptSave;
      // "fileNameEdit" is the object name that Qt's own file dialog gives its name field. It is
      // looked up inside the dialog and is not the main window's field.
      if (auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name = field->text();
      if (c.answer.isEmpty()) {
        dialog->reject();
      } else {
        EXPECT_TRUE(guitest::answerFileDialog(dialog, c.answer));
      }
    });
    click(form.goButton);
    waitForTheEnd();
    QStringList shown;
    for (const guitest::SeenBox& box : answerer.boxes) shown << box.text;
    // Only message boxes are counted here, so a cancelled join must give an empty list: no error
    // and no "Complete!".
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(caption, QStringLiteral("Save Joined File As"));
    EXPECT_TRUE(saves);
    EXPECT_EQ(folder, QDir(home).absolutePath());
    EXPECT_EQ(name, QStringLiteral("movie.avi"));
    if (c.answer.isEmpty()) {
      EXPECT_EQ(QDir(home).entryList(QDir::Files | QDir::Hidden), QStringList{});
      EXPECT_EQ(form.fileNameEdit->text(), source + QStringLiteral(".fsm")) << "the name stays";
    } else {
      EXPECT_EQ(readFile(c.answer), original);
      EXPECT_EQ(form.fileNameEdit->text(), QString());
    }
  }
}

// A split over an earlier set of that name asks before it replaces it: No writes
// nothing and shows nothing more, Yes replaces the set whole (its higher segments
// too). A split where no set is asks nothing.
TEST_F(OperationsTest, ASplitAsksBeforeReplacingAnEarlierSet) {
  const QString source = dir.filePath(QStringLiteral("movie.avi"));
  const QByteArray earlier = patternBytes(5 * 1024);
  ASSERT_TRUE(writeFile(source, earlier));
  prepareSplit(source, 1);
  auto boxes = go();
  ASSERT_EQ(boxes.size(), 1u) << "no question where no set is";
  EXPECT_EQ(boxes[0].text, QStringLiteral("Done!!"));
  // The state before the question, hidden files included. After "No" the folder must match it
  // exactly.
  const QStringList earlierNames = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
  const QByteArray earlierMain = readFile(source + QStringLiteral(".fsm"));

  // 2 * 1024 - 7 = 2041 bytes make two segments of 1024 and 1017, fewer than the earlier five, so
  // segments 3 to 5 would be left over if the old set were not removed.
  const QByteArray smaller = patternBytes(2 * 1024 - 7);
  // "No" goes first because it needs the five-segment set untouched, and the "Yes" pass then still
  // finds that same set to replace.
  for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
    SCOPED_TRACE(answer == QMessageBox::Yes ? "yes" : "no");
    ASSERT_TRUE(writeFile(source, smaller));
    prepareSplit(source, 1);
    boxes = go(answer);
    ASSERT_EQ(boxes.size(), answer == QMessageBox::Yes ? 2u : 1u);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Confirm"));
    EXPECT_EQ(boxes[0].icon, QMessageBox::Question);
    EXPECT_EQ(boxes[0].buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(boxes[0].defaultButton, QMessageBox::No);
    EXPECT_EQ(boxes[0].text,
              QStringLiteral("A set named \"%1\" is there already (5 segments).\n\nReplace it?").arg(source));
    if (answer == QMessageBox::No) {
      // The list can stay equal although the source was rewritten, since only its contents
      // changed. The main file is compared by its bytes for the same reason.
      EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), earlierNames);
      EXPECT_EQ(readFile(source + QStringLiteral(".fsm")), earlierMain);
      EXPECT_EQ(form.fileNameEdit->text(), source) << "the name stays for another try";
    } else {
      EXPECT_EQ(boxes[1].text, QStringLiteral("Done!!"));
      // The segments .3 to .5 of the earlier set must be gone. The extra parentheses keep the
      // macro from taking the commas in the braces as separators of its arguments.
      EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                (QStringList{QStringLiteral("movie.avi"), QStringLiteral("movie.avi.1.fss"),
                             QStringLiteral("movie.avi.2.fss"), QStringLiteral("movie.avi.fsm"),
                             QStringLiteral("movie.avi.sha256sums")}));
    }
  }
}

// A renamed main file, dropped, opens in "Join Files". Split all the same, it
// asks whether to join it instead, with Yes, No and Cancel; Esc cancels and Yes
// joins it in "Join Files".
TEST_F(OperationsTest, ARenamedMainFileIsJoinedOrTheUserIsAsked) {
  const QString source = dir.filePath(QStringLiteral("h.bin"));
  const QByteArray original = patternBytes(3 * 1024);
  ASSERT_TRUE(writeFile(source, original));
  prepareSplit(source, 1);
  ASSERT_EQ(go().size(), 1u);
  // The new name has no ".fsm" ending, so the file can be recognised as a main file only by its
  // contents.
  const QString mainFile = dir.filePath(QStringLiteral("h.bin main"));
  ASSERT_TRUE(QFile::rename(source + QStringLiteral(".fsm"), mainFile));
  // With the output gone, the later join has nothing to ask about replacing, and the bytes it is
  // checked against must come from the segments.
  ASSERT_TRUE(QFile::remove(source));

  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(mainFile)});
  QDragEnterEvent enter(QPoint(100, 190), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(mainWindow.get(), &enter);
  QDropEvent drop(QPointF(100, 190), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(mainWindow.get(), &drop);
  EXPECT_EQ(form.fileNameEdit->text(), mainFile);
  EXPECT_TRUE(form.modeGroup->button(1)->isChecked());

  // The drop switched the form to joining, so the split mode has to be chosen again to bring up
  // the question.
  click(form.modeGroup->button(0));
  const QStringList before = QDir(dir.path()).entryList(QDir::Files);
  auto boxes = go();  // closed with Esc
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, QStringLiteral("Confirm"));
  EXPECT_EQ(boxes[0].icon, QMessageBox::Question);
  EXPECT_EQ(boxes[0].text, QStringLiteral("\"%1\" is the main file of a set. Join it instead?").arg(mainFile));
  EXPECT_EQ(boxes[0].buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  // Here "Yes" is the default, unlike in the questions about replacing files, where it is "No".
  EXPECT_EQ(boxes[0].defaultButton, QMessageBox::Yes);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), before);
  // Esc leaves the mode alone as well as the files, so the next go() meets the same question
  // again.
  EXPECT_TRUE(form.modeGroup->button(0)->isChecked());

  boxes = go(QMessageBox::Yes);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].text, QStringLiteral("Complete!"));
  EXPECT_EQ(readFile(source), original);
  // Accepting moves the form to the join mode for good, as if the user had picked it before
  // pressing the button.
  EXPECT_TRUE(form.modeGroup->button(1)->isChecked());
}

// Names are bytes: a dropped name that is not UTF-8 is split under its own name; a
// name that would turn the text around shows its direction marks as escapes; a long
// name keeps the box within the screen and is whole in the details.
TEST_F(OperationsTest, NamesAreShownAndUsedAsTheyAre) {
  const QByteArray folder = QFile::encodeName(dir.path()) + '/';
  // A lone E9 byte is a valid file name on Linux but not valid UTF-8, so it cannot simply be
  // written as a QString.
  const QByteArray latin1 = folder + "caf\xE9.bin";
  ASSERT_TRUE(writeFile(QFile::decodeName(folder) + QStringLiteral("x"), "x"));  // the folder is ours
  {
    QFile f;
    // fopen() takes the raw bytes, while a QFile name would first have to pass through a QString.
    // AutoCloseHandle makes the QFile close the FILE it was given.
    ASSERT_TRUE(f.open(std::fopen(latin1.constData(), "wb"), QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
    ASSERT_EQ(f.write("non-UTF-8 name"), 14);
  }
  QMimeData data;
  // Percent-encoding carries the raw byte through the URL as %E9. "/" is left out of the encoding
  // so that the path keeps its separators.
  data.setUrls({QUrl(QStringLiteral("file://") + QString::fromLatin1(latin1.toPercentEncoding("/")))});
  QDragEnterEvent enter(QPoint(100, 190), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(mainWindow.get(), &enter);
  QDropEvent drop(QPointF(100, 190), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(mainWindow.get(), &drop);
  // The field shows the byte as the four characters \xE9. The split that follows must turn them
  // back into the byte, which the segment opened below by its raw name proves.
  EXPECT_EQ(form.fileNameEdit->text(), QFile::decodeName(folder) + QStringLiteral("caf\\xE9.bin"));
  auto boxes = go();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, QStringLiteral("Done!!"));
  QFile segment;
  ASSERT_TRUE(segment.open(std::fopen((latin1 + ".1.fss").constData(), "rb"), QIODevice::ReadOnly,
                           QFileDevice::AutoCloseHandle));
  EXPECT_EQ(segment.readAll(), QByteArray("non-UTF-8 name"));
  segment.close();

  // U+202E in a name that cannot be read: the box shows it as an escape.
  const QString reversing = QStringLiteral("evil\u202Etxt.exe");
  // This file is never created. The split's message names no file, so the escape can only be
  // checked on the join's report further down.
  form.fileNameEdit->setText(dir.filePath(reversing));
  boxes = go();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, QStringLiteral("Can't read file specified.  Try again."));
  click(form.modeGroup->button(1));
  boxes = go();  // the join names the missing main file in the general report
  ASSERT_EQ(boxes.size(), 1u);
  // Two checks, since dropping the mark would pass the first one alone: the character itself must
  // be absent and its written-out escape must be present.
  EXPECT_FALSE(boxes[0].text.contains(QChar(0x202E))) << boxes[0].text.toStdString();
  EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("evil\\u202Etxt.exe"))) << boxes[0].text.toStdString();

  // A 204-character name.
  const QString longName = QString(200, QLatin1Char('n')) + QStringLiteral(".fsm");
  // The form is still in the join mode from the step above, and this file does not exist either,
  // so the general report has to show the long path.
  form.fileNameEdit->setText(dir.filePath(longName));
  QRect boxFrame;
  QRect screen;
  QString details;
  ModalAnswerer answerer;
  answerer.onBox = [&](const guitest::SeenBox&) {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // Inside a lambda ASSERT returns from the lambda only. The rectangles then stay empty, and the
    // test goes on to its own checks.
    ASSERT_NE(box, nullptr);
    // The frame is measured while the box is open and includes the window's border, so the whole
    // box and not just its contents has to fit the screen.
    boxFrame = box->frameGeometry();
    screen = box->screen()->availableGeometry();
    details = box->detailedText();
  };
  click(form.goButton);
  waitForTheEnd();
  ASSERT_EQ(answerer.boxes.size(), 1u);
  EXPECT_TRUE(screen.contains(boxFrame)) << "box " << boxFrame.width() << " wide";
  // U+2026 is the ellipsis: the box's text was shortened to keep it narrow, so the details are
  // where the full path must still be found.
  EXPECT_TRUE(answerer.boxes[0].text.contains(QChar(0x2026))) << answerer.boxes[0].text.toStdString();
  EXPECT_TRUE(details.contains(dir.filePath(longName))) << details.toStdString();
}

}  // namespace
