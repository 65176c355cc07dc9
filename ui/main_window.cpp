#include "ui/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QFileDialog>
#include <QGroupBox>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMetaObject>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QToolButton>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <utility>

#include "exemod/branding.h"
#include "exemod/exe_mod.h"
#include "frontend/layout.h"
#include "frontend/segment_size.h"
#include "platform/file_access.h"
#include "ui/about_window.h"
#include "ui/application.h"
#include "ui/desktop_bus.h"
#include "ui/layout_controls.h"
#include "ui/messages.h"
#include "ui/segment_size_dialog.h"
#include "ui/spin_edit.h"
#include "ui/widgets.h"

namespace ui {

namespace {

// The file dialog's filters as Qt takes them. Qt reads the patterns from the last
// parentheses of a filter and, with its details hidden, shows the rest: "All Files
// (*.*) (*)" shows "All Files (*.*)" and selects with "*". "*.*" means every file
// to the user; on Linux that pattern would skip names without a dot, so the entry
// keeps the text and selects with "*" instead.
QStringList qtFilters(const std::vector<frontend::FileFilter>& filters) {
  QStringList list;
  for (const frontend::FileFilter& f : filters) {
    const QLatin1String pattern(std::strcmp(f.pattern, "*.*") == 0 ? "*" : f.pattern);
    list << QStringLiteral("%1 (%2)").arg(QLatin1String(f.text), pattern);
  }
  return list;
}

// The position of the dialog's selected filter, which Qt gives either as set or,
// with the details hidden, as shown.
int filterPosition(const QStringList& filters, const QString& selected) {
  for (int i = 0; i < filters.size(); ++i) {
    if (filters.at(i) == selected || filters.at(i).startsWith(selected + QLatin1String(" ("))) {
      return i;
    }
  }
  return 0;
}

// A window title as Qt must be given it to show text exactly: Qt takes "[*]" as
// the place of the "modified" mark and hides it, and shows "[*][*]" as "[*]".
QString literalWindowTitle(const QString& text) {
  QString title = text;
  return title.replace(QLatin1String("[*]"), QLatin1String("[*][*]"));
}

// A decoded banner as a picture of its own: the rows are copied, since Qt pads
// each row of an RGB888 image to a multiple of four bytes.
QImage bannerImage(const exemod::Picture& picture) {
  const std::size_t rowBytes = static_cast<std::size_t>(std::max(picture.width, 0)) * 3;
  if (picture.rgb.size() < rowBytes * static_cast<std::size_t>(std::max(picture.height, 0))) {
    return QImage();
  }
  QImage image(picture.width, picture.height, QImage::Format_RGB888);
  if (image.isNull()) return image;
  for (int y = 0; y < picture.height; ++y) {
    std::memcpy(image.scanLine(y), picture.rgb.data() + static_cast<std::size_t>(y) * rowBytes,
                rowBytes);
  }
  return image;
}

// A local file URL's path as the file system's bytes. The URL carries them
// percent-encoded; decoding it to text first would turn bytes that are not UTF-8
// into U+FFFD and name another file.
std::string localFileBytes(const QUrl& url) {
  if (!url.host().isEmpty()) return toBytes(url.toLocalFile());
  const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// The one entry of folder whose name reads as `wanted`, as the entry's own bytes;
// nothing when none or several do, or the folder cannot be read to its end.
std::optional<std::string> entryReadingAs(const std::string& folder, const QString& wanted) {
  std::optional<std::string> found;
  int matches = 0;
  const bool listed = platform::forEachDirectoryEntry(folder, [&](const std::string& entry) {
    if (fromBytes(entry) == wanted) {
      found = entry;
      ++matches;
    }
  });
  return listed && matches == 1 ? found : std::nullopt;
}

// The bytes of a name that Qt gives as text. A name that is not UTF-8 reaches Qt's
// file dialog as text with U+FFFD in it; the bytes of each such part of the path, a
// folder's as well as the file's, are found again in the folder above it when
// exactly one entry there reads the same. Otherwise the text's own bytes.
std::string storedName(const QString& name) {
  const std::string bytes = toBytes(name);
  if (!name.contains(QChar::ReplacementCharacter) || platform::fileFacts(bytes, platform::Links::Follow)) return bytes;
  std::string found = name.startsWith(QLatin1Char('/')) ? "/" : "";
  const auto append = [&found](const std::string& entry) {
    if (!found.empty() && found.back() != '/') found += '/';
    found += entry;
  };
  for (const QString& part : name.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    if (!part.contains(QChar::ReplacementCharacter)) {
      append(toBytes(part));
      continue;
    }
    const std::optional<std::string> entry = entryReadingAs(found.empty() ? "." : found, part);
    if (!entry) return bytes;
    append(*entry);
  }
  return found;
}

// The bytes of a file the dialog gave. A desktop's dialog hands over the name in
// a URL, percent-encoded, so that a name which is not UTF-8 arrives whole; Qt's
// own dialog gives text, in which such a name has U+FFFD (storedName).
std::string pickedName(const QUrl& url) {
  const std::string bytes = localFileBytes(url);
  if (toBytes(fromBytes(bytes)) != bytes) return bytes;  // not UTF-8: exact as it came
  return storedName(fromBytes(bytes));
}

template <typename Handler>
auto handlerSlot(MainWindow* window, Handler handler) {
  return [window, handler] { runHandler([window, handler] { (window->*handler)(); }); };
}

}  // namespace

MainWindow::MainWindow() : FormWindow(Qt::Window, clientSize(frontend::mainWindowLayout())) {
  setObjectName(QStringLiteral("Form1"));
  // Every box and the other windows belong to this one. Hidden for the About
  // window, it comes back where the user left it.
  setOwnerWindow(this);
  keepPlaceWhenShownAgain();
  m_desktopBus = std::make_unique<DesktopBus>();
  // The worker's calls come back through the event queue, each inside the general
  // error report as an event handler runs.
  m_model = std::make_unique<frontend::WindowModel>(
      static_cast<frontend::WindowView&>(*this), [this](std::function<void()> call) {
        QMetaObject::invokeMethod(
            this, [call = std::move(call)] { runHandler(call); }, Qt::QueuedConnection);
      });
  m_model->setDigitGrouping(localeDigitGrouping(QLocale()));
  buildLayout();
  followControls();
  runHandler([this] { onCreate(); });
  changed(frontend::Part::LinkCaption);  // a link only with an address, branded or not
  m_aboutWindow = std::make_unique<AboutWindow>(*this);
  m_segmentSizeDialog =
      std::make_unique<SegmentSizeDialog>([this] { return m_model->segmentSizeShown(); });
}

MainWindow::~MainWindow() {
  // A running operation stops at its next safe point and cleans up before the
  // window goes; then the two windows it made go, in the order they came.
  m_model.reset();
  m_aboutWindow.reset();
  m_segmentSizeDialog.reset();
  if (ownerWindow() == this) setOwnerWindow(nullptr);
}

void MainWindow::buildLayout() {
  setWindowIcon(programIcon());
  const LayoutControls controls(this, frontend::mainWindowLayout());
  m_modeGroup = controls.get<RadioGroup>("RadioGroup1");
  m_fileNameEdit = controls.get<QLineEdit>("Edit1");
  m_fileNameLabel = controls.get<QLabel>("Label1");
  m_browseButton = controls.get<QToolButton>("SpeedButton1");
  m_goButton = controls.get<QPushButton>("Button1");
  m_progressBar = controls.get<QProgressBar>("ProgressBar1");
  m_closeButton = controls.get<QPushButton>("Button2");
  m_segmentSizeGroup = controls.get<QGroupBox>("GroupBox1");
  m_predefinedSizeCombo = controls.get<CompletingComboBox>("ComboBox1");
  m_predefinedLabel = controls.get<QLabel>("Label2");
  m_customSizeCheck = controls.get<QCheckBox>("CheckBox1");
  m_customSizeLabel = controls.get<QLabel>("Label3");
  m_customSizeSpin = controls.get<SpinEdit>("SpinEdit1");
  m_customSizeUnitLabel = controls.get<QLabel>("Label4");
  m_linkLabel = controls.get<ClickableLabel>("lblTextLink");
  m_bannerView = controls.get<ImageView>("imgSBIMG");
  widenForDropDown();

  connect(m_browseButton, &QToolButton::clicked, this,
          handlerSlot(this, &MainWindow::onBrowseClicked));
  connect(m_goButton, &QPushButton::clicked, this, handlerSlot(this, &MainWindow::onGoClicked));
  connect(m_closeButton, &QPushButton::clicked, this,
          handlerSlot(this, &MainWindow::onCloseClicked));
  connect(m_customSizeCheck, &QCheckBox::toggled, this,
          handlerSlot(this, &MainWindow::onCustomSizeToggled));
  connect(m_linkLabel, &ClickableLabel::clicked, this,
          handlerSlot(this, &MainWindow::onLinkClicked));
  // Enter in the file name presses "Go !".
  connect(m_fileNameEdit, &QLineEdit::returnPressed, m_goButton, &QPushButton::click);

  // "..." has no letter of its own to underline: Alt+B (browse) presses it.
  auto* browseShortcut = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_B), this);
  connect(browseShortcut, &QShortcut::activated, m_browseButton, &QToolButton::click);
  // While an operation runs, Alt+G, which started it, presses "&Stop" too; only
  // then, as "&Go !" answers Alt+G itself.
  m_stopShortcut = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_G), this);
  m_stopShortcut->setEnabled(false);
  connect(m_stopShortcut, &QShortcut::activated, m_goButton, &QPushButton::click);
  // Ctrl+Q closes the window as "Close" does, stopping a running operation first.
  auto* quitShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
  connect(quitShortcut, &QShortcut::activated, this, &QWidget::close);
  // Shift+F10 and the Menu key open the right-click menu from whichever control has
  // the focus, also from the fields, which have menus of their own for the mouse.
  // In the file-name field the Menu key opens the field's own menu (cut, copy,
  // paste...), as it does in the text fields of every desktop program; Shift+F10
  // still opens the window's there.
  for (const QKeySequence& keys :
       {QKeySequence(Qt::SHIFT | Qt::Key_F10), QKeySequence(Qt::Key_Menu)}) {
    auto* menuShortcut = new QShortcut(keys, this);
    const bool menuKey = keys == QKeySequence(Qt::Key_Menu);
    connect(menuShortcut, &QShortcut::activated, this, [this, menuKey] {
      QWidget* focused = QApplication::focusWidget();
      QWidget* at = focused != nullptr && isAncestorOf(focused) ? focused : this;
      const QPoint centre = at->rect().center();
      if (menuKey && at == m_fileNameEdit) {
        QContextMenuEvent fieldMenu(QContextMenuEvent::Keyboard, centre, at->mapToGlobal(centre));
        QApplication::sendEvent(at, &fieldMenu);
        return;
      }
      showWindowMenu(at->mapToGlobal(centre));
    });
  }

  // The two secondary windows are reached by F1 (About) and by the window's
  // right-click menu (contextMenuEvent).
  m_helpShortcut = new QShortcut(QKeySequence(Qt::Key_F1), this);
  connect(m_helpShortcut, &QShortcut::activated, this, handlerSlot(this, &MainWindow::onAboutChosen));
}

void MainWindow::widenForDropDown() {
  // The layout's 153 pixels show "2.8 MB - Common Email Size" whole only in a
  // narrow font; where the window's font needs more, the window grows to the right.
  const frontend::WindowLayout& layout = frontend::mainWindowLayout();
  moveControls(this, layout,
               frontend::widenedForDropDown(layout, m_predefinedSizeCombo->widthShowingEveryItem()));
}

void MainWindow::followControls() {
  // Each call checks for the model: a control may still say something (the size
  // field, losing the focus) while the window goes, after its model.
  for (int i = 0; i < m_modeGroup->count(); ++i) {
    connect(m_modeGroup->button(i), &QRadioButton::toggled, this, [this, i](bool checked) {
      if (m_model && checked) m_model->chooseMode(i == 0 ? frontend::Mode::Split : frontend::Mode::Join);
    });
  }
  connect(m_fileNameEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (m_model) m_model->editFileName(toBytes(text));
  });
  for (auto textChanged : {&QComboBox::editTextChanged, &QComboBox::currentTextChanged}) {
    connect(m_predefinedSizeCombo, textChanged, this, [this](const QString& text) {
      if (m_model) m_model->editPredefinedText(toBytes(text));
    });
  }
  connect(m_customSizeSpin, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (m_model) m_model->editCustomSizeText(toBytes(text));
  });
  // What the layout starts with.
  m_model->chooseMode(m_modeGroup->itemIndex() == 0 ? frontend::Mode::Split : frontend::Mode::Join);
  m_model->editFileName(toBytes(m_fileNameEdit->text()));
  m_model->editPredefinedText(toBytes(m_predefinedSizeCombo->currentText()));
  m_model->tickCustomSize(m_customSizeCheck->isChecked());
  m_model->editCustomSizeText(toBytes(m_customSizeSpin->text()));
}

// The trailer of the program file brands the window. The texts come first and
// never report anything; a banner that cannot be decoded raises, which ends
// onCreate in the general error report, captioned with the title just set.
// The texts are the trailer's bytes, shown as plain text: a title or caption is
// never read as markup.
void MainWindow::onCreate() {
  m_linkLabel->setTextFormat(Qt::PlainText);
  m_model->create();
}

frontend::Answer MainWindow::showMessage(const frontend::Message& message) {
  return ui::showMessage(message);
}

void MainWindow::changed(frontend::Part part) {
  using frontend::Part;
  switch (part) {
    case Part::Mode: {
      const int item = m_model->mode() == frontend::Mode::Split ? 0 : 1;
      if (m_modeGroup->itemIndex() != item) m_modeGroup->setItemIndex(item);
      break;
    }
    case Part::FileName: {
      const QString shown = QString::fromUtf8(m_model->fileNameText());
      if (m_fileNameEdit->text() != shown) m_fileNameEdit->setText(shown);
      break;
    }
    case Part::SegmentSize: {
      const QString text = fromBytes(m_model->customSizeText());
      if (m_customSizeSpin->text() != text) m_customSizeSpin->setText(text);
      // Its toggled handler enables the controls that go with it.
      m_customSizeCheck->setChecked(m_model->customSize());
      showUsable();
      break;
    }
    case Part::Busy:
      showUsable();
      m_goButton->setText(QString::fromLatin1(m_model->goText()));
      m_stopShortcut->setEnabled(m_model->stopOffered());
      // The share done, as a figure too, until the outcome has been told.
      m_progressBar->setTextVisible(m_model->percentShown());
      showProgressOnDesktop();
      break;
    case Part::Progress:
      m_progressBar->setValue(m_model->progress());
      showProgressOnDesktop();
      break;
    case Part::Title:
      // The application title is the title itself, without the share done.
      if (Application* app = Application::instance(); app != nullptr && m_model->title() != m_titleGiven) {
        m_titleGiven = m_model->title();
        app->setTitle(m_titleGiven);
      }
      setWindowTitle(literalWindowTitle(fromBytes(m_model->windowTitle())));
      showProgressOnDesktop();  // the share done is shown, or no longer
      break;
    case Part::LinkCaption:
      m_linkLabel->setText(fromBytes(m_model->linkCaption()));
      m_linkLabel->setUsable(m_model->linkUsable());
      // Read out after the caption: where the link leads.
      m_linkLabel->setAccessibleDescription(fromBytes(m_model->linkUrl()));
      break;
    case Part::Banner:
      if (m_model->banner()) m_bannerView->setImage(bannerImage(*m_model->banner()));
      break;
  }
}

void MainWindow::showUsable() {
  const frontend::Usable usable = m_model->usable();
  // In the order Label2, ComboBox1, Label3, Label4, SpinEdit1.
  m_predefinedLabel->setEnabled(usable.predefined);
  m_predefinedSizeCombo->setEnabled(usable.predefined);
  m_customSizeLabel->setEnabled(usable.custom);
  m_customSizeUnitLabel->setEnabled(usable.custom);
  m_customSizeSpin->setEnabled(usable.custom);
  m_modeGroup->setEnabled(usable.mode);
  m_fileNameEdit->setEnabled(usable.fileName);
  m_browseButton->setEnabled(usable.browse);
  m_segmentSizeGroup->setEnabled(usable.segmentSizes);
  m_helpShortcut->setEnabled(usable.help);
  m_goButton->setEnabled(usable.go);
  setAcceptDrops(usable.drops);
}

void MainWindow::showProgressOnDesktop() {
  if (!m_model) return;
  m_desktopBus->showProgress(m_model->shareShown());
}

bool MainWindow::windowActive() const { return isActiveWindow(); }

void MainWindow::notify(const frontend::Notice& notice) { m_desktopBus->notify(notice); }

void MainWindow::setDesktopBus(std::unique_ptr<DesktopBus> bus) {
  m_desktopBus = std::move(bus);
  showProgressOnDesktop();
}

void MainWindow::closeWindow() { close(); }

void MainWindow::outcomeTold() { emit operationEnded(); }

std::optional<std::string> MainWindow::askSaveName(const std::string& startFolder,
                                                   const std::string& name) {
  const QString folder = startFolder.empty() ? QDir::homePath() : fromBytes(startFolder);
  // The platform's own save dialog where it has one; it asks before it replaces a file.
  const QString chosen = QFileDialog::getSaveFileName(
      this, QString::fromLatin1(frontend::kSaveJoinedFileCaption), QDir(folder).filePath(fromBytes(name)));
  if (chosen.isEmpty()) return std::nullopt;
  return toBytes(chosen);
}

void MainWindow::onCustomSizeToggled() {
  if (m_model) m_model->tickCustomSize(m_customSizeCheck->isChecked());
}

void MainWindow::onBrowseClicked() {
  const QStringList filters = qtFilters(m_model->browseFilters());
  const int filterIndex = m_lastFilterIndex < filters.size() ? m_lastFilterIndex : 0;
  const std::optional<std::string> chosen = pickFile(filters, filterIndex);
  if (!chosen) return;
  m_lastFilterIndex = filterPosition(filters, m_openDialog->selectedNameFilter());
  takeChosenFile(*chosen);
}

// Made at its first use, not with the window: a file dialog settles at its creation
// whether it is the desktop's or Qt's own, and the portal's theme offers the
// desktop's only once the portal has answered, which it does after start-up.
QFileDialog* MainWindow::fileDialog() {
  if (m_openDialog == nullptr) {
    m_openDialog = new QFileDialog(this);
    m_openDialog->setObjectName(QStringLiteral("OpenDialog1"));
    m_openDialog->setOption(QFileDialog::HideNameFilterDetails);
    m_openDialog->setFileMode(QFileDialog::AnyFile);
    m_openDialog->setAcceptMode(QFileDialog::AcceptOpen);
    m_openDialog->setSizeGripEnabled(true);
  }
  return m_openDialog;
}

std::optional<std::string> MainWindow::pickFile(const QStringList& filters, int filterIndex,
                                                 const QString& startFile) {
  QFileDialog* dialog = fileDialog();
  dialog->setNameFilters(filters);
  dialog->selectNameFilter(filters.at(filterIndex));
  // The home folder at first, as a dialog without a folder of its own opens on the
  // desktop; the program's folder, the current one, is no place for the user's
  // files. Afterwards the folder of the last accepted file.
  const QString selected = startFile.isEmpty() ? m_lastFileName : startFile;
  dialog->setDirectory(selected.isEmpty() ? QDir::homePath()
                                              : QFileInfo(selected).absolutePath());
  dialog->selectFile(selected);
  if (selected.isEmpty()) {
    // selectFile passes over an empty name, and Qt's own dialog would show the name
    // of its previous showing, even a cancelled one.
    if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
      name->clear();
    }
  }
  if (dialog->exec() != QDialog::Accepted) return std::nullopt;
  const QList<QUrl> chosen = dialog->selectedUrls();
  if (chosen.isEmpty() || !chosen.first().isLocalFile()) return std::nullopt;
  m_lastFileName = chosen.first().toLocalFile();
  return pickedName(chosen.first());
}

void MainWindow::onVerifyChosen() {
  const std::optional<std::string> mainFile = pickFile(
      qtFilters(frontend::WindowModel::mainFileFilters()), 0, fromBytes(m_model->verifyStartFile()));
  if (!mainFile) return;
  startVerify(*mainFile);
}

void MainWindow::startVerify(const std::string& mainFile) { m_model->verify(mainFile); }

void MainWindow::takeChosenFile(const std::string& bytes) { m_model->takeChosenFile(bytes); }

void MainWindow::setStartFolder(const std::string& folder) {
  m_model->setStartFolder(folder, toBytes(QDir::homePath()), exemod::programDirectory());
}

void MainWindow::onGoClicked() { m_model->go(); }

void MainWindow::onCloseClicked() { close(); }

void MainWindow::onLinkClicked() { m_model->linkClicked(); }

void MainWindow::onAboutChosen() {
  hide();
  m_aboutWindow->showModal();
}

void MainWindow::onSegmentSizeChosen() {
  if (const std::optional<std::int32_t> size = m_segmentSizeDialog->choose()) {
    m_model->useCustomSize(*size);
  }
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // Close, the close box and SIGTERM stop a running operation the way Stop does;
  // the window closes once it has stopped and cleaned up.
  if (!m_model->closeRequested()) {
    event->ignore();
    return;
  }
  FormWindow::closeEvent(event);
  if (Application* app = Application::instance()) app->requestQuit();
}

void MainWindow::contextMenuEvent(QContextMenuEvent* event) { showWindowMenu(event->globalPos()); }

void MainWindow::showWindowMenu(const QPoint& globalPos) {
  const std::vector<frontend::MenuItem> items = m_model->menu();
  if (items.empty()) return;
  QMenu menu(this);
  std::vector<std::pair<QAction*, frontend::MenuEntry>> actions;
  for (const frontend::MenuItem& item : items) {
    QAction* action = menu.addAction(QString::fromLatin1(item.text));
    if (item.entry == frontend::MenuEntry::About) {
      action->setShortcut(QKeySequence(Qt::Key_F1));  // shown as a hint; the window's F1 does it
    }
    actions.emplace_back(action, item.entry);
  }
  QAction* chosen = menu.exec(globalPos);
  for (const auto& [action, entry] : actions) {
    if (action != chosen) continue;
    switch (entry) {
      case frontend::MenuEntry::About:
        runHandler([this] { onAboutChosen(); });
        break;
      case frontend::MenuEntry::SegmentSize:
        runHandler([this] { onSegmentSizeChosen(); });
        break;
      case frontend::MenuEntry::VerifySet:
        runHandler([this] { onVerifyChosen(); });
        break;
    }
  }
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (!m_model->usable().drops) return;  // the name of the running operation stays
  const QMimeData* mime = event->mimeData();
  if (mime->hasUrls() && !mime->urls().isEmpty() && mime->urls().first().isLocalFile()) {
    event->acceptProposedAction();
  }
}

void MainWindow::dropEvent(QDropEvent* event) {
  if (!m_model->usable().drops) return;
  const QList<QUrl> urls = event->mimeData()->urls();
  if (urls.isEmpty() || !urls.first().isLocalFile()) return;
  takeChosenFile(localFileBytes(urls.first()));
  event->acceptProposedAction();
}

}  // namespace ui
