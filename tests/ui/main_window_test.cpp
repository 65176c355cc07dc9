#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFontInfo>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <filesystem>
#include <fstream>

#include "gui_test_support.h"
#include "ui/spin_edit.h"
#include "ui/widgets.h"
#include "windows_fixture.h"

namespace {

using guitest::click;
using guitest::ModalAnswerer;

// Whether the drop-down's field shows text whole: with the cursor after the last
// letter, the first is still in view, and the cursor (1 pixel) is inside the field's
// margin of 2 pixels.
bool showsWhole(QLineEdit* field, const QString& text) {
  field->setText(text);
  field->end(false);
  field->repaint();  // the field scrolls its text as it paints
  return field->cursorPositionAt(QPoint(0, field->height() / 2)) == 0 &&
         field->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x() <=
             field->width() - 3 - field->textMargins().right();
}

bool showsWhole(ui::CompletingComboBox* combo, const QString& text) {
  combo->setEditText(text);
  return showsWhole(combo->lineEdit(), text);
}

class MainWindowTest : public WindowsTest {
 protected:
  // Presses "Go !" with a blank file name: step 1 stores the size, then the click
  // ends with one error box, "No File Selected!" unless the size is refused first.
  void goWithoutFile(const QString& box = QStringLiteral("No File Selected!")) {
    ModalAnswerer answerer;
    form.fileNameEdit->setText(QStringLiteral(" "));
    click(form.goButton);  // the click on "Go !" takes the focus from the spin edit
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_EQ(answerer.boxes[0].text, box);
    EXPECT_EQ(answerer.boxes[0].caption, QStringLiteral("Error"));
  }

  void retypeSpin(const QString& text) {
    // Focus moves, and leaving the spin edit is seen, only in the active window; a
    // closed message box leaves the activation to the desktop.
    mainWindow->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(mainWindow.get()));
    click(form.customSizeSpin);
    ASSERT_TRUE(form.customSizeSpin->hasFocus());
    form.customSizeSpin->selectAll();
    QTest::keyClick(form.customSizeSpin, Qt::Key_Backspace);
    QTest::keyClicks(form.customSizeSpin, text);
  }
};

TEST_F(MainWindowTest, StartsAsDescribed) {
  ui::MainWindow& f = *mainWindow;
  EXPECT_EQ(guitest::findMainWindow(), &f);
  EXPECT_EQ(f.windowTitle(), QStringLiteral("Dado Dezevira"));
  // As wide as the layout, or wider where the drop-down's entries need it (below).
  EXPECT_EQ(f.height(), 357);
  EXPECT_GE(f.width(), 258);
  EXPECT_LE(guitest::distanceFromScreenCentre(&f), 2);
  EXPECT_EQ(f.minimumSize(), f.maximumSize()) << "the window must not be resizable";
  EXPECT_FALSE(f.windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(f.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(f.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_EQ(mainWindow->model().SegmentSizeKB(), 1400);
  EXPECT_EQ(form.modeGroup->itemIndex(), 0);
  // The shown texts: an "&" marks the letter Alt reaches the control with.
  EXPECT_EQ(form.modeGroup->button(0)->text().remove(QLatin1Char('&')), QStringLiteral("Split Files"));
  EXPECT_EQ(form.modeGroup->button(1)->text().remove(QLatin1Char('&')), QStringLiteral("Join Files"));
  EXPECT_TRUE(form.fileNameEdit->text().isEmpty());
  EXPECT_EQ(form.predefinedSizeCombo->currentText(), QStringLiteral("1.4 MB - Floppy Disk"));
  QStringList entries;
  for (int i = 0; i < form.predefinedSizeCombo->count(); ++i) entries << form.predefinedSizeCombo->itemText(i);
  EXPECT_EQ(entries, (QStringList{"1.4 MB - Floppy Disk", "2.8 MB - Common Email Size", "5 MB - Good Email Size",
                                  "10 MB - Good For Large Files", "700 MB - CD", "4 GB - FAT32 Limit",
                                  "4.7 GB - DVD"}));
  EXPECT_FALSE(form.customSizeCheck->isChecked());
  EXPECT_EQ(form.customSizeSpin->text(), QStringLiteral("1"));
  EXPECT_EQ(form.progressBar->value(), 0);
  EXPECT_EQ(form.linkLabel->text(), QStringLiteral("Visit my website"));
  EXPECT_TRUE(form.bannerView->image().isNull());
  EXPECT_FALSE(aboutWindow->isVisible());
  EXPECT_FALSE(sizeDialog->isVisible());
  EXPECT_EQ(form.progressBar->focusPolicy(), Qt::NoFocus);
}

// The drop-down's entries name a size, and so does a size typed as people type
// one. Any other text is refused by a split, and left alone by a join, which has no
// use for it: the size stays where the previous click put it.
TEST_F(MainWindowTest, DropDownTextChoosesTheSize) {
  const QString refused = QString::fromLatin1(frontend::kDropDownSizeText);
  const QString noFile = QStringLiteral("No File Selected!");
  const struct {
    const char* text;
    int mode;  // 0 split, 1 join
    const QString& box;
    std::int32_t size;
  } cases[] = {
      {"1.4 MB - Floppy Disk", 0, noFile, 1400},
      {"2.8 MB - Common Email Size", 0, noFile, 2800},
      {"5 MB - Good Email Size", 1, noFile, 5120},
      {"10 MB - Good For Large Files", 0, noFile, 10240},
      {"5 mb - good email size", 0, refused, 10240},
      {"5 MB - Good Email Size ", 0, refused, 10240},
      {" 2.8 MB - Common Email Size", 0, refused, 10240},
      {"", 0, refused, 10240},
      {"700 KB", 1, noFile, 700},
      {"5 MB", 0, noFile, 5120},
      {"4.7 GB - DVD", 0, noFile, 4587520},
      {"1.4 mb", 1, noFile, 1434},
      {"1.5 KB", 0, refused, 1434},
      {"lots", 1, noFile, 1434},
  };
  for (const auto& c : cases) {
    click(form.modeGroup->button(c.mode));
    form.predefinedSizeCombo->setEditText(QString::fromLatin1(c.text));
    {
      SCOPED_TRACE('"' + std::string(c.text) + '"');
      goWithoutFile(c.box);
    }
    EXPECT_EQ(mainWindow->model().SegmentSizeKB(), c.size) << '"' << c.text << '"';
  }
}

TEST_F(MainWindowTest, TypingCompletesToTheFirstItemIgnoringCase) {
  QLineEdit* edit = form.predefinedSizeCombo->lineEdit();
  const struct {
    const char* typed;
    const char* text;
  } cases[] = {
      {"5", "5 MB - Good Email Size"},
      {"10 mb", "10 MB - Good For Large Files"},
      {"1", "1.4 MB - Floppy Disk"},  // the first of "1.4 ..." and "10 ..."
      {"2.8 MB - COMMON", "2.8 MB - Common Email Size"},
      {"7", "700 MB - CD"},
      {"4.", "4.7 GB - DVD"},
      {"8", "8"},
  };
  for (const auto& c : cases) {
    click(form.predefinedSizeCombo);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, QString::fromLatin1(c.typed));
    EXPECT_EQ(form.predefinedSizeCombo->currentText(), QString::fromLatin1(c.text))
        << c.typed;
  }
  // Typing on replaces the completed part; a blank after a whole item is kept.
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Backspace);
  QTest::keyClicks(edit, QStringLiteral("5 MB - Good Email Size "));
  EXPECT_EQ(form.predefinedSizeCombo->currentText(),
            QStringLiteral("5 MB - Good Email Size "));
  goWithoutFile(QString::fromLatin1(frontend::kDropDownSizeText));
  EXPECT_EQ(mainWindow->model().SegmentSizeKB(), 1400);
  // Deleting does not complete again.
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Backspace);
  QTest::keyClicks(edit, QStringLiteral("5 MB"));
  QTest::keyClick(edit, Qt::Key_Delete);
  EXPECT_EQ(form.predefinedSizeCombo->currentText(), QStringLiteral("5 MB"));
  // Enter adds nothing to the list.
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(form.predefinedSizeCombo->count(), 7);
}

// A split refuses a custom size that is not a whole number from 1 to 1000000000
// (it would read as 1 KB); a join, which has no use for it, stores it as the window
// always has.
TEST_F(MainWindowTest, CustomSizeComesFromTheSpinEdit) {
  const QString refused = QString::fromLatin1(frontend::kSegmentSizeRangeText);
  const QString noFile = QStringLiteral("No File Selected!");
  const struct {
    const char* typed;
    int mode;  // 0 split, 1 join
    const QString& box;
    std::int32_t size;  // 777: left as it was
    const char* textAfter;
  } cases[] = {
      {"2000", 0, noFile, 2000, "2000"},
      {"2.5", 0, refused, 777, "2.5"},
      {"1400.5", 0, refused, 777, "1400.5"},
      {"", 0, refused, 777, ""},
      {"0", 0, refused, 777, "0"},
      {"-5", 0, refused, 777, "-5"},
      {"12345678901234", 0, refused, 777, "12345678901234"},
      {"2000000000", 0, noFile, 1000000000, "1000000000"},  // leaving clamps it
      {"3.5", 1, noFile, 1, "3.5"},
      {"-5", 1, noFile, 1, "-5"},
      {"2000", 1, noFile, 2000, "2000"},
  };
  click(form.customSizeCheck);
  ASSERT_TRUE(form.customSizeCheck->isChecked());
  form.predefinedSizeCombo->setEditText(QStringLiteral("10 MB - Good For Large Files"));
  for (const auto& c : cases) {
    click(form.modeGroup->button(c.mode));
    mainWindow->model().setSegmentSizeKB(777);
    retypeSpin(guitest::localDecimal(c.typed));
    {
      SCOPED_TRACE('"' + std::string(c.typed) + '"');
      goWithoutFile(c.box);
    }
    EXPECT_EQ(mainWindow->model().SegmentSizeKB(), c.size) << '"' << c.typed << '"';
    EXPECT_EQ(form.customSizeSpin->text(), guitest::localDecimal(c.textAfter))
        << '"' << c.typed << '"';
  }
}

TEST_F(MainWindowTest, BlankFileNameIsRefused) {
  const char* names[] = {"", " ", "\t  \t", "   "};
  for (const char* name : names) {
    ModalAnswerer answerer;
    form.fileNameEdit->setText(QString::fromLatin1(name));
    click(form.goButton);
    ASSERT_EQ(answerer.boxes.size(), 1u) << '"' << name << '"';
    const guitest::SeenBox& box = answerer.boxes[0];
    EXPECT_EQ(box.caption, QStringLiteral("Error"));
    EXPECT_EQ(box.text, QStringLiteral("No File Selected!"));
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_EQ(box.buttonCount, 1);
    EXPECT_TRUE(box.okIsDefault);
    EXPECT_TRUE(box.okIsEscape);
    EXPECT_LE(box.offCentre, 2);
    EXPECT_EQ(form.fileNameEdit->text(), QString::fromLatin1(name));
  }
}

TEST_F(MainWindowTest, JoinModeStillStoresTheSize) {
  click(form.modeGroup->button(1));
  ASSERT_EQ(form.modeGroup->itemIndex(), 1);
  form.predefinedSizeCombo->setEditText(QStringLiteral("2.8 MB - Common Email Size"));
  goWithoutFile();
  EXPECT_EQ(mainWindow->model().SegmentSizeKB(), 2800);
}

TEST_F(MainWindowTest, MessageBoxAnswersEnterAndEsc) {
  for (int key : {int(Qt::Key_Return), int(Qt::Key_Escape)}) {
    ModalAnswerer answerer;
    answerer.closeKey = key;
    form.fileNameEdit->clear();
    click(form.goButton);
    EXPECT_EQ(answerer.boxes.size(), 1u) << key;  // returning at all means the key closed it
  }
}

TEST_F(MainWindowTest, CheckBoxSwitchesTheEnabledStates) {
  const auto expectCustom = [this](bool custom) {
    EXPECT_EQ(form.customSizeCheck->isChecked(), custom);
    EXPECT_EQ(form.predefinedLabel->isEnabled(), !custom);
    EXPECT_EQ(form.predefinedSizeCombo->isEnabled(), !custom);
    EXPECT_EQ(form.customSizeLabel->isEnabled(), custom);
    EXPECT_EQ(form.customSizeSpin->isEnabled(), custom);
    EXPECT_EQ(form.customSizeUnitLabel->isEnabled(), custom);
  };
  expectCustom(false);
  click(form.customSizeCheck);
  expectCustom(true);
  click(form.customSizeCheck);
  expectCustom(false);
  form.customSizeCheck->setFocus(Qt::TabFocusReason);
  QTest::keyClick(form.customSizeCheck, Qt::Key_Space);
  expectCustom(true);
}

// The file dialog, driven as a user would: read its filter list, type a name and
// press Enter, or cancel.
struct DialogVisit {
  QStringList filters;
  QString filter;     // the entry selected when it opened
  QString fileName;   // the name in its edit when it opened
  QString folder;     // the folder it opened in
  QStringList listed; // the names its list showed (when waited for)
  bool accepted = false;
};

class FileDialogTest : public MainWindowTest {
 protected:
  // Opens the dialog with "..." and answers it: enters `typed` and presses Enter, or
  // cancels when typed is null. waitFor: a name to wait for in the list first.
  //
  // The machine may be busy (ctest runs tests side by side), so nothing here waits
  // for a fixed time: the folder's listing, which Qt reads in a thread of its own,
  // and the dialog's closing are each waited for with a generous deadline. The name
  // is put in the edit whole, as a paste does: typed key by key, the edit's
  // completer may open its list midway and take the Enter for itself.
  DialogVisit useDialog(const QString& typed, const QString& waitFor = {}, int chooseFilter = -1) {
    DialogVisit visit;
    ModalAnswerer answerer;
    answerer.onModal = [&](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      ASSERT_NE(dialog, nullptr);
      auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
      auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      ASSERT_NE(types, nullptr);
      ASSERT_NE(name, nullptr);
      for (int i = 0; i < types->count(); ++i) visit.filters << types->itemText(i);
      visit.filter = types->currentText();
      visit.fileName = name->text();
      visit.folder = dialog->directory().absolutePath();
      if (chooseFilter >= 0) {
        types->setCurrentIndex(chooseFilter);
        emit types->activated(chooseFilter);
      }
      if (!waitFor.isEmpty()) {
        auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
        ASSERT_NE(list, nullptr);
        const auto names = [list] {
          QStringList all;
          const QAbstractItemModel* m = list->model();
          for (int r = 0; r < m->rowCount(list->rootIndex()); ++r) {
            all << m->index(r, 0, list->rootIndex()).data().toString();
          }
          return all;
        };
        EXPECT_TRUE(QTest::qWaitFor([&] { return names().contains(waitFor); }, 30000));
        visit.listed = names();
      }
      if (typed.isNull()) {
        dialog->reject();
        return;
      }
      visit.accepted = guitest::answerFileDialog(dialog, typed);
    };
    click(form.browseButton);
    return visit;
  }
};

// It opens in the home folder, not in the program's (the current one), then in
// the folder of the file last accepted; a cancelled use changes nothing.
TEST_F(FileDialogTest, OpensAtHomeThenWhereTheLastFileWas) {
  QTemporaryDir home;
  QTemporaryDir elsewhere;
  ASSERT_TRUE(home.isValid() && elsewhere.isValid());
  const QByteArray oldHome = qgetenv("HOME");
  const auto restoreHome = qScopeGuard([&oldHome] { qputenv("HOME", oldHome); });
  qputenv("HOME", QFile::encodeName(home.path()));
  const QString picked = elsewhere.filePath(QStringLiteral("picked.bin"));
  const struct {
    const char* name;
    bool joinMode;
    QString typed;  // null: cancel
    QString folder;
  } cases[] = {
      {"the first time", false, QString(), home.path()},
      {"after a cancel", false, picked, home.path()},
      {"after a file was accepted", false, QString(), elsewhere.path()},
      {"in join mode too", true, QString(), elsewhere.path()},
  };
  for (const auto& c : cases) {
    click(form.modeGroup->button(c.joinMode ? 1 : 0));
    const DialogVisit visit = useDialog(c.typed);
    EXPECT_EQ(QDir(visit.folder).canonicalPath(), QDir(c.folder).canonicalPath()) << c.name;
    EXPECT_NE(QDir(visit.folder).canonicalPath(), QDir::current().canonicalPath()) << c.name;
  }
  EXPECT_EQ(form.fileNameEdit->text(), picked);
}

// A pick leaves nothing in the user's configuration folder (the test run's own):
// Qt's file dialog would write the folder it was used in, its history and its
// view to QtProject.conf there when it is destroyed.
TEST_F(FileDialogTest, KeepsNoSettings) {
  const QDir config(qEnvironmentVariable("XDG_CONFIG_HOME"));
  ASSERT_TRUE(config.exists()) << config.path().toStdString();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  EXPECT_TRUE(useDialog(dir.filePath(QStringLiteral("picked.bin"))).accepted);
  mainWindow.reset();  // the dialog goes with its window
  EXPECT_EQ(config.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList());
}

TEST_F(FileDialogTest, FiltersFollowTheMode) {
  const DialogVisit split = useDialog(QString());
  // One dialog, kept from its first use on, under its layout name.
  QFileDialog* dialog = guitest::openDialog(*mainWindow);
  EXPECT_EQ(mainWindow->findChildren<QFileDialog*>(QStringLiteral("OpenDialog1")),
            QList<QFileDialog*>{dialog});
  EXPECT_EQ(split.filters, (QStringList{QStringLiteral("All Files (*.*)"),
                                        QStringLiteral("Programs (*.exe)"),
                                        QStringLiteral("Zip Files (*.zip)")}));
  EXPECT_EQ(split.filter, QStringLiteral("All Files (*.*)"));
  click(form.modeGroup->button(1));
  const DialogVisit join = useDialog(QString());
  EXPECT_EQ(join.filters, QStringList{QStringLiteral("File Split Main (*.fsm)")});
  EXPECT_EQ(guitest::openDialog(*mainWindow), dialog);
}

TEST_F(FileDialogTest, CancelLeavesTheName) {
  form.fileNameEdit->setText(QStringLiteral("typed by hand"));
  useDialog(QString());
  EXPECT_EQ(form.fileNameEdit->text(), QStringLiteral("typed by hand"));
}

TEST_F(FileDialogTest, AcceptsANameThatDoesNotExistAndRemembersIt) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString wanted = dir.filePath(QStringLiteral("not there yet.bin"));
  EXPECT_TRUE(useDialog(wanted).accepted);
  EXPECT_EQ(form.fileNameEdit->text(), wanted);
  // The next use starts with that name; a cancelled use changes nothing.
  form.fileNameEdit->clear();
  const DialogVisit again = useDialog(QString());
  EXPECT_EQ(QDir(dir.path()).filePath(again.fileName), wanted);
  EXPECT_TRUE(form.fileNameEdit->text().isEmpty());
}

// Qt shows a name that is not UTF-8 with U+FFFD in it; the file's own bytes are
// found again, also inside a folder whose name is not UTF-8.
TEST_F(FileDialogTest, NamesThatAreNotUtf8AreFoundAgain) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string base = QFile::encodeName(dir.path()).toStdString();
  const struct {
    const char* name;
    std::string folder;  // inside dir, as bytes ("" for dir itself)
    std::string file;
    QString typed;       // what the dialog gives, relative to dir
    QString shown;       // what the name field then shows, relative to dir
  } cases[] = {
      {"the file's name", "", "caf\xE9.bin", QStringLiteral("caf\uFFFD.bin"), QStringLiteral("caf\\xE9.bin")},
      {"its folder's name", "d\xE9j\xE0", "x.bin", QStringLiteral("d\uFFFDj\uFFFD/x.bin"),
       QStringLiteral("d\\xE9j\\xE0/x.bin")},
      {"both", "f\xF6", "\xFC.bin", QStringLiteral("f\uFFFD/\uFFFD.bin"), QStringLiteral("f\\xF6/\\xFC.bin")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = c.folder.empty() ? base : base + "/" + c.folder;
    std::filesystem::create_directories(folder);
    { std::ofstream(folder + "/" + c.file) << "data"; }
    EXPECT_TRUE(useDialog(dir.path() + QLatin1Char('/') + c.typed).accepted);
    EXPECT_EQ(form.fileNameEdit->text(), dir.path() + QLatin1Char('/') + c.shown);
  }
}

// A picked main file switches to "Join Files", any other file to "Split Files".
TEST_F(FileDialogTest, APickedFileChoosesTheMode) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const struct {
    const char* name;
    int modeAfter;
  } cases[] = {{"set.bin.fsm", 1}, {"set.bin", 0}, {"SET.FSM", 1}, {"set.bin.1.fss", 0}};
  for (const auto& c : cases) {
    const QString picked = dir.filePath(QString::fromLatin1(c.name));
    EXPECT_TRUE(useDialog(picked).accepted) << c.name;
    EXPECT_EQ(form.fileNameEdit->text(), picked);
    EXPECT_EQ(form.modeGroup->itemIndex(), c.modeAfter) << c.name;
  }
  // A cancelled dialog leaves the mode.
  useDialog(QString());
  EXPECT_EQ(form.modeGroup->itemIndex(), 0);
}

TEST_F(FileDialogTest, AllFilesShowsNamesWithoutADot) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const char* name : {"README", "movie.avi", "tool.exe"}) {
    QFile f(dir.filePath(QString::fromLatin1(name)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  const QString start = dir.filePath(QStringLiteral("movie.avi"));
  useDialog(start);  // remember a name in that directory
  const DialogVisit visit = useDialog(QString(), QStringLiteral("README"));
  EXPECT_TRUE(visit.listed.contains(QStringLiteral("README")))
      << visit.listed.join(',').toStdString();
  EXPECT_TRUE(visit.listed.contains(QStringLiteral("movie.avi")));
}

TEST_F(FileDialogTest, RemembersTheFilterOfTheLastAcceptedUse) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString zip = dir.filePath(QStringLiteral("a.zip"));
  useDialog(zip, {}, 2);
  EXPECT_EQ(form.fileNameEdit->text(), zip);
  EXPECT_EQ(useDialog(QString()).filter, QStringLiteral("Zip Files (*.zip)"));
  // A cancelled use with another filter is forgotten.
  useDialog(QString(), {}, 1);
  EXPECT_EQ(useDialog(QString()).filter, QStringLiteral("Zip Files (*.zip)"));
  // Join mode has one entry: it starts there.
  click(form.modeGroup->button(1));
  EXPECT_EQ(useDialog(QString()).filter, QStringLiteral("File Split Main (*.fsm)"));
}

// A dropped name chooses the mode: a main file is joined, anything else split.
TEST_F(MainWindowTest, ADroppedFileChoosesTheMode) {
  const struct {
    const char* name;
    int modeBefore;  // 0 split, 1 join
    int modeAfter;
  } cases[] = {
      {"/tmp/set/movie.avi.fsm", 0, 1},
      {"/tmp/set/MOVIE.AVI.Fsm", 0, 1},
      {"/tmp/set/movie.avi.fsm", 1, 1},
      {"/tmp/movie.avi", 1, 0},
      {"/tmp/movie.fsm.avi", 1, 0},
      {"/tmp/movie.fsm.1.fss", 1, 0},
      {"/tmp/fsm", 1, 0},
      {"/tmp/movie.avi", 0, 0},
  };
  for (const auto& c : cases) {
    click(form.modeGroup->button(c.modeBefore));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromLatin1(c.name))});
    QDragEnterEvent enter(QPoint(100, 190), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(mainWindow.get(), &enter);
    QDropEvent drop(QPointF(100, 190), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(mainWindow.get(), &drop);
    EXPECT_EQ(form.fileNameEdit->text(), QString::fromLatin1(c.name));
    EXPECT_EQ(form.modeGroup->itemIndex(), c.modeAfter) << c.name << " from " << c.modeBefore;
  }
}

TEST_F(MainWindowTest, DroppedFileNamesTheFile) {
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/some dir/dropped file.txt"))});
  QDragEnterEvent enter(QPoint(100, 190), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(mainWindow.get(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(100, 190), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(mainWindow.get(), &drop);
  EXPECT_EQ(form.fileNameEdit->text(), QStringLiteral("/tmp/some dir/dropped file.txt"));

  QMimeData web;
  web.setUrls({QUrl(QStringLiteral("https://example.org/x"))});
  QDragEnterEvent refused(QPoint(100, 190), Qt::CopyAction, &web, Qt::LeftButton, Qt::NoModifier);
  refused.ignore();
  QApplication::sendEvent(mainWindow.get(), &refused);
  EXPECT_FALSE(refused.isAccepted());
}

// The right-click menu of the window offers the two secondary windows.
TEST_F(MainWindowTest, ContextMenuOpensTheSecondaryWindows) {
  const struct {
    int entry;
    ui::FormWindow* window;
  } cases[] = {{0, aboutWindow}, {1, sizeDialog}};
  for (const auto& c : cases) {
    QWidget* shown = nullptr;
    ModalAnswerer answerer;
    answerer.onModal = [&](QWidget* modal) {
      shown = modal;
      modal->close();
    };
    const QStringList entries = guitest::chooseFromContextMenu(mainWindow.get(), c.entry);
    EXPECT_EQ(entries, (QStringList{QStringLiteral("About..."), QStringLiteral("Segment Size..."),
                                    QStringLiteral("Verify Set...")}));
    EXPECT_EQ(shown, c.window) << c.entry;
    EXPECT_TRUE(mainWindow->isVisible());
  }
}

TEST_F(MainWindowTest, F1ShowsAbout) {
  QWidget* shown = nullptr;
  bool mainHidden = false;
  ModalAnswerer answerer;
  answerer.onModal = [&](QWidget* modal) {
    shown = modal;
    mainHidden = !mainWindow->isVisible();
    click(aboutForm.closeButton);
  };
  QTest::keyClick(mainWindow.get(), Qt::Key_F1);
  EXPECT_EQ(shown, aboutWindow);
  EXPECT_TRUE(mainHidden);
  EXPECT_TRUE(mainWindow->isVisible());
}

// Each control is found under its layout name, and no other object of its window
// carries that name.
TEST_F(MainWindowTest, ControlsAreFoundByTheirLayoutNames) {
  const struct {
    QWidget* window;
    const char* name;
    QObject* control;
  } cases[] = {
      {mainWindow.get(), "RadioGroup1", form.modeGroup},
      {mainWindow.get(), "Edit1", form.fileNameEdit},
      {mainWindow.get(), "Label1", form.fileNameLabel},
      {mainWindow.get(), "SpeedButton1", form.browseButton},
      {mainWindow.get(), "Button1", form.goButton},
      {mainWindow.get(), "ProgressBar1", form.progressBar},
      {mainWindow.get(), "Button2", form.closeButton},
      {mainWindow.get(), "GroupBox1", form.segmentSizeGroup},
      {mainWindow.get(), "ComboBox1", form.predefinedSizeCombo},
      {mainWindow.get(), "Label2", form.predefinedLabel},
      {mainWindow.get(), "CheckBox1", form.customSizeCheck},
      {mainWindow.get(), "Label3", form.customSizeLabel},
      {mainWindow.get(), "SpinEdit1", form.customSizeSpin},
      {mainWindow.get(), "Label4", form.customSizeUnitLabel},
      {mainWindow.get(), "lblTextLink", form.linkLabel},
      {mainWindow.get(), "imgSBIMG", form.bannerView},
      {aboutWindow, "Panel1", aboutForm.picturePanel},
      {aboutWindow, "Image1", aboutForm.pictureLabel},
      {aboutWindow, "Label1", aboutForm.titleLabel},
      {aboutWindow, "Label2", aboutForm.yearLabel},
      {aboutWindow, "Label3", aboutForm.taglineLabel},
      {aboutWindow, "Button1", aboutForm.closeButton},
      {aboutWindow, "Label4", aboutForm.authorsLabel},
      {sizeDialog, "SpinEdit1", sizeForm.sizeSpin},
      {sizeDialog, "Label1", sizeForm.unitLabel},
      {sizeDialog, "Label2", sizeForm.sizeLabel},
      {sizeDialog, "Button1", sizeForm.okButton},
      {sizeDialog, "Button2", sizeForm.cancelButton},
  };
  for (const auto& c : cases) {
    const QList<QObject*> found = c.window->findChildren<QObject*>(QLatin1String(c.name));
    EXPECT_EQ(found.size(), 1) << c.name;
    EXPECT_EQ(found.value(0), c.control) << c.name;
  }
}

// The link has the palette's link colour, also in a dark palette set while the
// window is up, and is drawn in it: the ink farthest from the background is close
// to that colour.
TEST_F(MainWindowTest, LinkHasThePalettesLinkColour) {
  const QPalette saved = QApplication::palette();
  const auto restore = qScopeGuard([&saved] { QApplication::setPalette(saved); });
  QPalette dark = saved;
  dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
  dark.setColor(QPalette::Button, QColor(0x30, 0x30, 0x30));
  dark.setColor(QPalette::WindowText, Qt::white);
  dark.setColor(QPalette::Link, QColor(0x8a, 0xb4, 0xf8));
  const struct {
    const char* name;
    QPalette palette;
  } cases[] = {{"default", saved}, {"dark", dark}};
  for (const auto& c : cases) {
    QApplication::setPalette(c.palette);
    QCoreApplication::processEvents();
    const QColor link = c.palette.color(QPalette::Link);
    ui::ClickableLabel* label = form.linkLabel;
    EXPECT_EQ(label->palette().color(QPalette::WindowText), link) << c.name;
    // The window's background follows too, in the palette's button face: at the
    // left margin, between the two group boxes.
    EXPECT_EQ(mainWindow->grab().toImage().pixelColor(3, 52), c.palette.color(QPalette::Button))
        << c.name;
    const QImage image = label->grab().toImage();
    const QColor background = image.pixelColor(0, 0);
    const auto distance = [](const QColor& a, const QColor& b) {
      return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
             std::abs(a.blue() - b.blue());
    };
    QColor ink = background;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        if (distance(image.pixelColor(x, y), background) > distance(ink, background)) {
          ink = image.pixelColor(x, y);
        }
      }
    }
    EXPECT_LE(distance(ink, link), 90) << c.name << ": " << ink.name().toStdString();
  }
}

// Every caption is whole inside its control in the program's font. The test runs
// twice: with the system's fonts, and with a wider family put in the place of the
// sans-serif one by a fontconfig file (DEZEVIRA_TEST_FONT_FAMILY names it).
TEST_F(MainWindowTest, EveryTextFitsItsControl) {
  const QString family = qEnvironmentVariable("DEZEVIRA_TEST_FONT_FAMILY");
  if (!family.isEmpty()) {
    ASSERT_EQ(QFontInfo(mainWindow->font()).family(), family) << "the font was not substituted";
  }
  const std::vector<QWidget*> windows{mainWindow.get(), aboutWindow, sizeDialog};
  // A button's caption as shown: the "&" before the letter Alt reaches it with is not.
  const auto shown = [](const QAbstractButton* button) {
    return button->text().remove(QLatin1Char('&'));
  };
  for (QWidget* window : windows) {
    for (QLabel* label : window->findChildren<QLabel*>()) {
      if (label->window() != window || label->text().isEmpty()) continue;
      EXPECT_LE(guitest::textWidth(label, label->text()), label->width())
          << label->text().toStdString();
      EXPECT_LE(label->fontMetrics().height(), label->height()) << label->text().toStdString();
    }
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
      if (button->window() != window) continue;
      EXPECT_LE(guitest::textWidth(button, shown(button)) + 8, button->width())
          << button->text().toStdString();
    }
    for (QAbstractButton* box : window->findChildren<QAbstractButton*>()) {
      if (box->window() != window || (qobject_cast<QCheckBox*>(box) == nullptr &&
                                      qobject_cast<QRadioButton*>(box) == nullptr)) {
        continue;
      }
      const int indicator =
          box->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box) +
          box->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, box);
      EXPECT_LE(guitest::textWidth(box, shown(box)) + indicator, box->width())
          << box->text().toStdString();
    }
    for (QGroupBox* group : window->findChildren<QGroupBox*>()) {
      if (group->window() != window) continue;
      EXPECT_LE(guitest::textWidth(group, group->title()) + 16, group->width())
          << group->title().toStdString();
    }
  }
  // Labels beside other controls end before them.
  EXPECT_LE(form.customSizeLabel->geometry().right(), form.customSizeSpin->x());
  EXPECT_LE(form.predefinedLabel->geometry().right(), form.predefinedSizeCombo->x());
  // The segment-size dialog's caption keeps a gap to its field.
  EXPECT_LE(sizeForm.sizeLabel->geometry().right() + 5, sizeForm.sizeSpin->x());
  // Both size fields show the largest size whole, beside their "KB".
  for (ui::SpinEdit* spin : {form.customSizeSpin, sizeForm.sizeSpin}) {
    const QString saved = spin->text();
    EXPECT_TRUE(showsWhole(spin, QStringLiteral("1000000000"))) << spin->window()->objectName().toStdString();
    spin->setText(saved);
  }
  EXPECT_LT(form.customSizeSpin->geometry().right(), form.customSizeUnitLabel->x());
  EXPECT_LT(sizeForm.sizeSpin->geometry().right(), sizeForm.unitLabel->x());
  // Every entry of the drop-down shows whole in the window's font: in the field, its
  // first letter is still in view with the cursor after its last one, and in the
  // open list each entry is as wide as it asks to be.
  ui::CompletingComboBox* combo = form.predefinedSizeCombo;
  EXPECT_EQ(combo->lineEdit()->font(), mainWindow->font());
  for (int i = 0; i < combo->count(); ++i) {
    EXPECT_TRUE(showsWhole(combo, combo->itemText(i))) << combo->itemText(i).toStdString();
  }
  combo->showPopup();
  ASSERT_TRUE(QTest::qWaitFor([combo] { return combo->view()->isVisible(); }, 5000));
  for (int i = 0; i < combo->count(); ++i) {
    const QModelIndex item = combo->model()->index(i, 0);
    EXPECT_LE(combo->view()->sizeHintForIndex(item).width(), combo->view()->visualRect(item).width())
        << combo->itemText(i).toStdString();
  }
  combo->hidePopup();
}

// The drop-down gets the room its entries need by the window growing to the right,
// no more than they need; every control keeps its place in the layout, and those
// that reach the right edge still end 9 pixels before it.
TEST_F(MainWindowTest, TheDropDownsRoomKeepsTheLayout) {
  ui::MainWindow& f = *mainWindow;
  const struct {
    const char* name;
    QWidget* control;
    QRect layout;
    bool reachesRightEdge;
  } cases[] = {
      {"RadioGroup1", form.modeGroup, {8, 0, 241, 49}, true},
      {"GroupBox1", form.segmentSizeGroup, {8, 56, 241, 105}, true},
      {"Edit1", form.fileNameEdit, {8, 184, 213, 21}, false},
      {"SpeedButton1", form.browseButton, {224, 184, 25, 21}, true},
      {"Button1", form.goButton, {8, 220, 113, 29}, false},
      {"Button2", form.closeButton, {136, 220, 113, 29}, true},
      {"ProgressBar1", form.progressBar, {8, 256, 241, 16}, true},
      {"imgSBIMG", form.bannerView, {8, 280, 241, 57}, true},
      {"lblTextLink", form.linkLabel, {9, 340, 240, 13}, true},
      {"ComboBox1", form.predefinedSizeCombo, {80, 24, 153, 21}, false},
      {"CheckBox1", form.customSizeCheck, {8, 50, 129, 17}, false},
      {"SpinEdit1", form.customSizeSpin, {124, 72, 96, 22}, false},
  };
  const int grown = f.width() - 258;
  for (const auto& c : cases) {
    const QRect at = c.control->geometry();
    EXPECT_EQ(at.top(), c.layout.top()) << c.name;
    EXPECT_EQ(at.height(), c.layout.height()) << c.name;
    EXPECT_GE(at.width(), c.layout.width()) << c.name;
    if (c.reachesRightEdge) {
      EXPECT_EQ(at.right(), f.width() - 10) << c.name;
    } else {
      EXPECT_EQ(at.left(), c.layout.left()) << c.name;
    }
  }
  EXPECT_EQ(form.predefinedSizeCombo->geometry().right(), form.segmentSizeGroup->width() - 9);
  EXPECT_LT(form.fileNameEdit->geometry().right(), form.browseButton->x());
  EXPECT_LT(form.goButton->geometry().right(), form.closeButton->x());

  // No wider than the longest entry needs: the room is reckoned from the font's
  // advance widths, which a line edit may lay out a few pixels narrower, but a
  // little less and the field would scroll the entry.
  constexpr int kRoomToSpare = 10;
  if (grown > 0) {
    ui::CompletingComboBox* combo = form.predefinedSizeCombo;
    QLineEdit* field = combo->lineEdit();
    QString longest;
    for (int i = 0; i < combo->count(); ++i) {
      if (guitest::textWidth(field, combo->itemText(i)) > guitest::textWidth(field, longest)) {
        longest = combo->itemText(i);
      }
    }
    combo->resize(combo->width() - kRoomToSpare, combo->height());
    EXPECT_FALSE(showsWhole(combo, longest)) << longest.toStdString();
  }
}

}  // namespace
