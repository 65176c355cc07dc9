// "Verify Set..." in the window's right-click menu, and a damaged set joined through
// the window.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QScopeGuard>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include "gui_test_support.h"
#include "ui/spin_edit.h"
#include "ui/widgets.h"
#include "windows_fixture.h"

namespace {

using guitest::ModalAnswerer;

using guitest::readFile;
using guitest::writeFile;

// Each test starts from a set that the window itself has just split, so the segments, main file
// and checksum list come from the program and not from a hand-made sample. A test then damages or
// removes files in the temporary folder, drives the window through verifyFromMenu() or the base
// class's go(), and compares the message boxes and files left behind. original keeps the unsplit
// bytes for comparing a joined file, and filters keeps what the last file dialog offered.
class VerifySetTest : public OperationWindowsTest {
 protected:
  void SetUp() override {
    OperationWindowsTest::SetUp();
    // A failed ASSERT in the base SetUp only returns from that function, so it has to be checked
    // here before the window is used.
    if (HasFatalFailure()) return;
    // A set of three segments of 1 KB, split through the window, with its list.
    QByteArray bytes;
    // 2500 bytes at 1 KB each give segments of 1024, 1024 and 452 bytes. The content is all
    // lower-case letters, so an upper-case 'Z' written by a test always changes a byte.
    for (int i = 0; i < 2500; ++i) bytes.append(static_cast<char>('a' + i % 26));
    original = bytes;
    ASSERT_TRUE(writeFile(file("data.bin"), bytes));
    prepareSplit(file("data.bin"));
    ASSERT_EQ(go().size(), 1u);
    ASSERT_TRUE(QFile::exists(file("data.bin.sha256sums")));
  }

  QString file(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
  // The messages name files by absolute path, so expected texts are built with this one.
  QString full(const char* name) const { return QDir(dir.path()).absoluteFilePath(QString::fromLatin1(name)); }

  // Right-clicks the window, picks "Verify Set...", answers the file dialog with
  // mainFile and returns the boxes shown.
  std::vector<guitest::SeenBox> verifyFromMenu(const QString& mainFile) {
    // The answerer has to outlive the wait below, as it handles the file dialog and also collects
    // the result box that comes later.
    ModalAnswerer answerer;
    answerer.onModal = guitest::answeringFileDialogs([&](QFileDialog* dialog) {
      filters = dialog->nameFilters();
      EXPECT_TRUE(guitest::answerFileDialog(dialog, mainFile));
    });
    // Entries are counted from 0, so 2 is the third. value(2) gives an empty string for a shorter
    // menu, which fails the comparison instead of reading out of range.
    const QStringList entries = guitest::chooseFromContextMenu(mainWindow.get(), 2);
    EXPECT_EQ(entries.value(2), QStringLiteral("Verify Set..."));
    waitForTheEnd();
    return answerer.boxes;
  }

  QByteArray original;
  QStringList filters;
};

TEST_F(VerifySetTest, VerifySetShowsTheResultInOneBox) {
  // The split in SetUp has already moved the bar, so the recorded maximum must be cleared for the
  // 100 below to come from the verification.
  highest = 0;
  auto boxes = verifyFromMenu(file("data.bin.fsm"));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(filters, QStringList{QStringLiteral("File Split Main (*.fsm) (*.fsm)")});
  EXPECT_EQ(boxes[0].caption, QStringLiteral("Information"));
  EXPECT_EQ(boxes[0].icon, QMessageBox::Information);
  EXPECT_EQ(boxes[0].text, QStringLiteral("All 3 segment files are intact."));
  EXPECT_EQ(highest, 100) << "the progress bar ran";
  EXPECT_EQ(form.progressBar->value(), 0);

  QFile::remove(file("data.bin.3.fss"));
  QByteArray second = readFile(file("data.bin.2.fss"));
  // Byte 0 of segment 2 is byte 1024 of the data, a 'k' (1024 % 26 = 10). The length stays the
  // same, so only the checksum can reveal the change.
  second[0] = 'Z';
  ASSERT_TRUE(writeFile(file("data.bin.2.fss"), second));
  boxes = verifyFromMenu(file("data.bin.fsm"));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, QStringLiteral("Error"));
  EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
  // One box reports both problems in segment order, then the total; the intact first segment is
  // not listed.
  EXPECT_EQ(boxes[0].text,
            QStringLiteral("Segment file \"%1\" is damaged: its SHA-256 checksum does not match \"%2\"\n"
                           "Segment file \"%3\" is missing.\n\n"
                           "2 of 3 segment files are missing, unreadable or damaged.")
                .arg(full("data.bin.2.fss"), full("data.bin.sha256sums"), full("data.bin.3.fss")));
}

// The dialog starts at the main file named in the file-name field, given in full or
// relative to the start folder, with that file selected; any other name leaves it
// where it opens anyway, in the home folder.
TEST_F(VerifySetTest, TheDialogStartsAtTheMainFileInTheField) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  const QByteArray oldHome = qgetenv("HOME");
  // Declared after home, so HOME is put back before that folder is deleted, also when an ASSERT
  // leaves the test early.
  const auto restoreHome = qScopeGuard([&oldHome] { qputenv("HOME", oldHome); });
  qputenv("HOME", QFile::encodeName(home.path()));
  mainWindow->setStartFolder(QFile::encodeName(dir.path()).toStdString());
  const struct {
    const char* name;
    QString field;
    QString folder;
    QString selected;  // the name in the dialog's field
  } cases[] = {
      {"its full name", file("data.bin.fsm"), dir.path(), QStringLiteral("data.bin.fsm")},
      {"a relative name", QStringLiteral("data.bin.fsm"), dir.path(), QStringLiteral("data.bin.fsm")},
      {"a file that is not a main file", file("data.bin"), home.path(), QString()},
      {"a main file that is not there", file("other.fsm"), home.path(), QString()},
      {"a folder named like one", file("folder.fsm"), home.path(), QString()},
      {"nothing", QString(), home.path(), QString()},
  };
  // Without this folder the "folder named like one" row would merely repeat the row for a missing
  // file.
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.fsm")));
  for (const auto& c : cases) {
    form.fileNameEdit->setText(c.field);
    QString folder;
    QString selected;
    // Stays false if no file dialog opens, which tells that apart from a dialog with an empty
    // name.
    bool seen = false;
    {
      ModalAnswerer answerer;
      answerer.onModal = [&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (dialog != nullptr) {
          seen = true;
          folder = dialog->directory().absolutePath();
          // This is the object name of the field inside Qt's own file dialog; if it is not found,
          // selected stays empty.
          if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
            selected = name->text();
          }
        }
        // Closing cancels the dialog, so no verification starts and the field must keep its text.
        // It is done for any modal window, so that an unexpected one does not block the test.
        modal->close();
      };
      guitest::chooseFromContextMenu(mainWindow.get(), 2);
    }
    EXPECT_TRUE(seen) << c.name;
    // Canonical paths are compared because a temporary folder may be reached through a symbolic
    // link.
    EXPECT_EQ(QDir(folder).canonicalPath(), QDir(c.folder).canonicalPath()) << c.name;
    EXPECT_EQ(selected, c.selected) << c.name;
    EXPECT_EQ(form.fileNameEdit->text(), c.field) << c.name;
    EXPECT_FALSE(mainWindow->isBusy()) << c.name;
  }
}

TEST_F(VerifySetTest, ASetWithoutAListIsReportedByTheGeneralReport) {
  QFile::remove(file("data.bin.sha256sums"));
  const auto boxes = verifyFromMenu(file("data.bin.fsm"));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, QStringLiteral("Dado Dezevira"));
  EXPECT_EQ(boxes[0].text, QStringLiteral("Cannot verify the set of \"%1\": it has no checksum list \"%2\"")
                               .arg(full("data.bin.fsm"), full("data.bin.sha256sums")));
}

// The set is joined twice with the same damage: first with the checksum list, which stops the
// join, then without it, which lets the damage through.
TEST_F(VerifySetTest, ADamagedJoinNamesTheSegmentAndKeepsThePreviousFile) {
  ASSERT_TRUE(writeFile(file("data.bin"), "previous"));
  QByteArray second = readFile(file("data.bin.2.fss"));
  second[10] = 'Z';
  ASSERT_TRUE(writeFile(file("data.bin.2.fss"), second));
  // Button 1 of the mode group switches the window to joining.
  form.modeGroup->button(1)->click();
  form.fileNameEdit->setText(file("data.bin.fsm"));
  {
    // "previous" is not the set's size: the window asks first.
    const auto boxes = go(QMessageBox::Yes);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Confirm"));
    EXPECT_EQ(boxes[1].caption, QStringLiteral("Error"));
    EXPECT_EQ(boxes[1].icon, QMessageBox::Critical);
    EXPECT_EQ(boxes[1].text,
              QStringLiteral("Segment file \"%1\" is damaged: its SHA-256 checksum does not match \"%2\"\n\n"
                             "Get this segment file again from where the set came from, then join again. "
                             "Without the checksum list the join would not check the segments, "
                             "and the joined file would be damaged.")
                  .arg(full("data.bin.2.fss"), full("data.bin.sha256sums")));
  }
  // The old 8 bytes survive although the question was answered with Yes: a failed join leaves the
  // existing file alone.
  EXPECT_EQ(readFile(file("data.bin")), QByteArray("previous"));
  EXPECT_EQ(form.fileNameEdit->text(), file("data.bin.fsm"));

  // Without the list the same set joins, as it is.
  ASSERT_TRUE(QFile::remove(file("data.bin.sha256sums")));
  // The mode and the main file's name are still set from the first attempt, and "previous" is
  // still there, so the question comes up again before the result.
  const auto again = go(QMessageBox::Yes);
  ASSERT_EQ(again.size(), 2u);
  EXPECT_EQ(again[1].text, QStringLiteral("Complete!"));
  QByteArray expected = original;
  // Byte 10 of segment 2 follows the 1024 bytes of segment 1, so it lands at 1034 in the joined
  // file; every other byte must equal the original.
  expected[1024 + 10] = 'Z';
  EXPECT_EQ(readFile(file("data.bin")), expected);
}

}  // namespace
