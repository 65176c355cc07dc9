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
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QToolButton>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "exemod/branding.h"
#include "exemod/exe_mod.h"
#include "frontend/layout.h"
#include "frontend/outcome_texts.h"
#include "platform/ascii.h"
#include "platform/error.h"
#include "platform/file.h"
#include "platform/file_access.h"
#include "platform/path.h"
#include "platform/stop_signals.h"
#include "splitset/split_set.h"
#include "ui/about_window.h"
#include "ui/application.h"
#include "ui/layout_controls.h"
#include "ui/messages.h"
#include "ui/segment_size_dialog.h"
#include "ui/set_checks.h"
#include "ui/spin_edit.h"
#include "ui/widgets.h"

namespace ui {

MainWindow* mainWindow = nullptr;
std::string LinkURL;

void releaseLinkUrl() { std::string().swap(LinkURL); }

namespace {

constexpr std::int32_t kStartSegmentSizeKB = 1400;

// The predefined sizes, in the order the drop-down text is compared with them.
struct PredefinedSize {
  const char* text;
  std::int32_t kilobytes;
};
constexpr std::array<PredefinedSize, 4> kPredefinedSizes{{
    {"1.4 MB - Floppy Disk", 1400},
    {"2.8 MB - Common Email Size", 2800},
    {"5 MB - Good Email Size", 5120},
    {"10 MB - Good For Large Files", 10240},
}};

// A filter entry: the text the user reads, and the patterns that select files.
// "*.*" means every file to the user; on Linux that pattern would skip names
// without a dot, so the entry keeps the text and selects with "*" instead.
struct FilterEntry {
  const char* text;
  const char* patterns;
};
constexpr std::array<FilterEntry, 3> kSplitFilters{{
    {"All Files (*.*)", "*"},
    {"Programs (*.exe)", "*.exe"},
    {"Zip Files (*.zip)", "*.zip"},
}};
constexpr std::array<FilterEntry, 1> kJoinFilters{{
    {"File Split Main (*.fsm)", "*.fsm"},
}};

// Qt reads the patterns from the last parentheses of a filter and, with its
// details hidden, shows the rest: "All Files (*.*) (*)" shows "All Files (*.*)"
// and selects with "*".
template <std::size_t N>
QStringList qtFilters(const std::array<FilterEntry, N>& entries) {
  QStringList list;
  for (const FilterEntry& e : entries) {
    list << QStringLiteral("%1 (%2)").arg(QLatin1String(e.text), QLatin1String(e.patterns));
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
  if (!name.contains(QChar::ReplacementCharacter) || platform::fileAttributes(bytes)) return bytes;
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

// folder as fullPath gives it, without a final "/" unless it is "/".
std::string withoutFinalSlash(const std::string& folder) {
  std::string full = platform::fullPath(folder);
  while (full.size() > 1 && full.back() == '/') full.pop_back();
  return full;
}

template <typename Handler>
auto handlerSlot(MainWindow* window, Handler handler) {
  return [window, handler] { runHandler([window, handler] { (window->*handler)(window); }); };
}

}  // namespace

MainWindow::MainWindow()
    : FormWindow(Qt::Window, clientSize(frontend::mainWindowLayout())), m_runner(new OperationRunner(this)) {
  mainWindow = this;
  buildLayout();
  connect(m_runner, &OperationRunner::progressChanged, progressBar, &QProgressBar::setValue);
  connect(m_runner, &OperationRunner::finished, this, [this](std::exception_ptr error) {
    runHandler([this, error] { operationFinished(error); });
  });
  runHandler([this] { onCreate(this); });
}

MainWindow::~MainWindow() {
  // A running operation stops at its next safe point and cleans up before the
  // window goes.
  delete std::exchange(m_runner, nullptr);
  if (mainWindow == this) mainWindow = nullptr;
}

void MainWindow::buildLayout() {
  setWindowIcon(programIcon());
  const LayoutControls controls(this, frontend::mainWindowLayout());
  modeGroup = controls.get<RadioGroup>("RadioGroup1");
  fileNameEdit = controls.get<QLineEdit>("Edit1");
  fileNameLabel = controls.get<QLabel>("Label1");
  browseButton = controls.get<QToolButton>("SpeedButton1");
  goButton = controls.get<QPushButton>("Button1");
  progressBar = controls.get<QProgressBar>("ProgressBar1");
  closeButton = controls.get<QPushButton>("Button2");
  segmentSizeGroup = controls.get<QGroupBox>("GroupBox1");
  predefinedSizeCombo = controls.get<CompletingComboBox>("ComboBox1");
  predefinedLabel = controls.get<QLabel>("Label2");
  customSizeCheck = controls.get<QCheckBox>("CheckBox1");
  customSizeLabel = controls.get<QLabel>("Label3");
  customSizeSpin = controls.get<SpinEdit>("SpinEdit1");
  customSizeUnitLabel = controls.get<QLabel>("Label4");
  linkLabel = controls.get<ClickableLabel>("lblTextLink");
  bannerView = controls.get<ImageView>("imgSBIMG");
  widenForDropDown();

  connect(browseButton, &QToolButton::clicked, this,
          handlerSlot(this, &MainWindow::onBrowseClicked));
  connect(goButton, &QPushButton::clicked, this, handlerSlot(this, &MainWindow::onGoClicked));
  connect(closeButton, &QPushButton::clicked, this,
          handlerSlot(this, &MainWindow::onCloseClicked));
  connect(customSizeCheck, &QCheckBox::toggled, this,
          handlerSlot(this, &MainWindow::onCustomSizeToggled));
  connect(linkLabel, &ClickableLabel::clicked, this,
          handlerSlot(this, &MainWindow::onLinkClicked));
  // Enter in the file name presses "Go !".
  connect(fileNameEdit, &QLineEdit::returnPressed, goButton, &QPushButton::click);

  // "..." has no letter of its own to underline: Alt+B (browse) presses it.
  auto* browseShortcut = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_B), this);
  connect(browseShortcut, &QShortcut::activated, browseButton, &QToolButton::click);
  // Ctrl+Q closes the window as "Close" does, stopping a running operation first.
  auto* quitShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
  connect(quitShortcut, &QShortcut::activated, this, &QWidget::close);
  // Shift+F10 and the Menu key open the right-click menu from whichever control has
  // the focus, also from the fields, which have menus of their own for the mouse.
  for (const QKeySequence& keys :
       {QKeySequence(Qt::SHIFT | Qt::Key_F10), QKeySequence(Qt::Key_Menu)}) {
    auto* menuShortcut = new QShortcut(keys, this);
    connect(menuShortcut, &QShortcut::activated, this, [this] {
      const QWidget* focused = QApplication::focusWidget();
      const QWidget* at = focused != nullptr && isAncestorOf(focused) ? focused : this;
      showWindowMenu(at->mapToGlobal(at->rect().center()));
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
               frontend::widenedForDropDown(layout, predefinedSizeCombo->widthShowingEveryItem()));
}

void MainWindow::onCreate(QObject* /*sender*/) {
  SegmentSizeKB = kStartSegmentSizeKB;
  applyBranding();
}

// The trailer of the program file brands the window. The texts come first and
// never report anything; a banner that cannot be decoded raises, which ends
// onCreate in the general error report, captioned with the title just set.
// The texts are the trailer's bytes, shown as plain text: a title or caption is
// never read as markup.
void MainWindow::applyBranding() {
  linkLabel->setTextFormat(Qt::PlainText);
  const std::vector<std::string> fields = exemod::brandingTexts();
  if (!fields.empty()) {
    if (Application* app = Application::instance()) app->setTitle(fields[0]);
    setWindowTitle(literalWindowTitle(fromBytes(fields[0])));
  }
  if (fields.size() >= 2) linkLabel->setText(fromBytes(fields[1]));
  if (fields.size() >= 3) LinkURL = fields[2];

  if (const std::optional<exemod::Picture> banner = exemod::brandingBanner()) {
    bannerView->setImage(bannerImage(*banner));
  }
}

void MainWindow::onCustomSizeToggled(QObject* /*sender*/) {
  const bool custom = customSizeCheck->isChecked();
  predefinedLabel->setEnabled(!custom);
  predefinedSizeCombo->setEnabled(!custom);
  customSizeLabel->setEnabled(custom);
  customSizeUnitLabel->setEnabled(custom);
  customSizeSpin->setEnabled(custom);
}

void MainWindow::onBrowseClicked(QObject* /*sender*/) {
  const QStringList filters =
      modeGroup->itemIndex() == 0 ? qtFilters(kSplitFilters) : qtFilters(kJoinFilters);
  const int filterIndex = m_lastFilterIndex < filters.size() ? m_lastFilterIndex : 0;
  const std::optional<std::string> chosen = pickFile(filters, filterIndex);
  if (!chosen) return;
  m_lastFilterIndex = filterPosition(filters, openDialog->selectedNameFilter());
  takeChosenFile(*chosen);
}

QFileDialog* MainWindow::fileDialog() {
  // Made at its first use, not with the window: a file dialog settles at its
  // creation whether it is the desktop's or Qt's own, and the portal's theme offers
  // the desktop's only once the portal has answered, which it does after start-up.
  if (openDialog == nullptr) {
    openDialog = new QFileDialog(this);
    openDialog->setObjectName(QStringLiteral("OpenDialog1"));
    openDialog->setOption(QFileDialog::HideNameFilterDetails);
    openDialog->setFileMode(QFileDialog::AnyFile);
    openDialog->setAcceptMode(QFileDialog::AcceptOpen);
    openDialog->setSizeGripEnabled(true);
  }
  return openDialog;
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

void MainWindow::onVerifyChosen(QObject* /*sender*/) {
  // The set named in the field, if it is a main file that is there: the dialog
  // starts in its folder with it selected.
  QString inField;
  const std::string typed = fileNameBytes();
  if (!platform::isAllControlOrSpace(typed)) {
    const std::string named = platform::pathFrom(m_nameFolder, typed);
    const std::optional<platform::FileKind> kind = platform::fileKind(named);
    if (splitset::looksLikeMainFileName(named) && kind && *kind != platform::FileKind::Directory) {
      inField = fromBytes(platform::fullPath(named));
    }
  }
  const std::optional<std::string> mainFile = pickFile(qtFilters(kJoinFilters), 0, inField);
  if (!mainFile) return;
  startVerify(*mainFile);
}

void MainWindow::startVerify(const std::string& mainFile) {
  auto report = std::make_shared<splitset::VerifyReport>();
  runOperation([mainFile, report](splitset::Host& host) { *report = splitset::VerifySet(mainFile, host); },
               [this, report] {
                 progressBar->setValue(100);
                 showVerifyReport(*report);
                 progressBar->setValue(0);
               });
}

void MainWindow::setExactFileName(const std::string& bytes) {
  m_exactName = bytes;
  fileNameEdit->setText(displayText(bytes));
}

void MainWindow::takeChosenFile(const std::string& bytes) {
  setExactFileName(bytes);
  modeGroup->setItemIndex(splitset::looksLikeMainFileName(bytes) ? 1 : 0);
}

std::string MainWindow::fileNameBytes() const {
  const QString text = fileNameEdit->text();
  return !m_exactName.empty() && text == displayText(m_exactName) ? m_exactName : toBytes(text);
}

void MainWindow::setStartFolder(const std::string& folder) {
  const std::string start = folder.empty() ? std::string() : withoutFinalSlash(folder);
  const bool launched = start.empty() || start == "/" ||
                        start == withoutFinalSlash(exemod::programDirectory());
  m_nameFolder = launched ? toBytes(QDir::homePath()) : start;
}

void MainWindow::onGoClicked(QObject* /*sender*/) {
  // While an operation runs the button reads "Stop".
  if (m_busy) {
    m_runner->requestStop();
    goButton->setEnabled(false);  // until the operation has stopped
    return;
  }

  // 1. The size is chosen on every click, whatever the mode and the file name. A
  // custom size that is not a whole number in range would read as 1 KB, and a
  // drop-down text that is none of its entries names no size at all: a split
  // refuses both rather than cut the file into segments of another size than the
  // one typed. A join has no use for the size and leaves it as it was.
  const bool splitting = modeGroup->itemIndex() == 0;
  if (customSizeCheck->isChecked()) {
    const std::optional<std::int32_t> custom = customSizeSpin->validValue();
    if (!custom && splitting) {
      errorMessage(kSegmentSizeRangeText);
      return;
    }
    SegmentSizeKB = custom.value_or(customSizeSpin->value());
  } else {
    const QString text = predefinedSizeCombo->currentText();
    const auto* chosen = std::find_if(kPredefinedSizes.begin(), kPredefinedSizes.end(),
                                      [&text](const PredefinedSize& size) {
                                        return text == QLatin1String(size.text);
                                      });
    if (chosen != kPredefinedSizes.end()) {
      SegmentSizeKB = chosen->kilobytes;
    } else if (splitting) {
      errorMessage(kSegmentSizeRangeText);
      return;
    }
  }

  // 2. The trimmed copy is only a test; the name goes on as typed (or, while the
  // edit shows a dropped or picked name unchanged, as that name's own bytes), a
  // relative one taken from the folder the program was started in.
  const std::string typedName = fileNameBytes();
  if (platform::isAllControlOrSpace(typedName)) {
    errorMessage("No File Selected!");
    return;
  }
  const std::string fileName = platform::pathFrom(m_nameFolder, typedName);

  // 3. The operation runs on the worker thread; its outcome comes back later.
  if (splitting) {
    // An earlier set of that name is replaced whole: asked first, as a join asks
    // before it replaces a file.
    auto question = std::make_shared<std::string>();
    runOperation([fileName, question](splitset::Host&) {
                   *question = frontend::splitReplaceQuestion(fileName);
                 },
                 [this, fileName, question, size = SegmentSizeKB] {
                   if (question->empty() || askYesNo(*question)) startSplit(fileName, size);
                 });
  } else {
    // First a look at what the join would replace, off the event thread too (a set
    // may have 100,000 segments, on a network disk); the question, if any, comes
    // before the join starts.
    auto question = std::make_shared<std::string>();
    runOperation([fileName, question](splitset::Host&) { *question = frontend::joinReplaceQuestion(fileName); },
                 [this, fileName, question] {
                   if (question->empty() || askYesNo(*question)) startJoin(fileName);
                 });
  }
}

void MainWindow::startSplit(const std::string& source, std::int32_t sizeKB) {
  runOperation([source, sizeKB](splitset::Host& host) { splitset::SplitFile(source, sizeKB, host); },
               [this] { showDone(frontend::kSplitDone); });
}

void MainWindow::startJoin(const std::string& mainFile) {
  runOperation([mainFile](splitset::Host& host) { splitset::JoinFile(mainFile, host); },
               [this] { showDone(frontend::kJoinDone); });
}

void MainWindow::showDone(const char* text) {
  infoMessage(text);
  fileNameEdit->clear();
  progressBar->setValue(0);
}

void MainWindow::runOperation(OperationRunner::Work work, std::function<void()> onSuccess) {
  m_onSuccess = std::move(onSuccess);
  m_runner->start(std::move(work));
  showBusy(true);
  m_busy = true;
}

void MainWindow::operationFinished(std::exception_ptr error) {
  // However the outcome is told (a failure raises into the general report), the
  // window is usable again afterwards, or closes when that was asked for.
  showBusy(false);  // it is over: the window says so while the outcome is shown
  struct EndScope {
    MainWindow* form;
    ~EndScope() {
      if (form->m_runner->running()) return;  // the outcome started the next step
      form->progressBar->setTextVisible(false);
      form->m_busy = false;
      if (form->m_closePending) {
        form->m_closePending = false;
        form->close();
      }
      emit form->operationEnded();
    }
  } end{this};
  const std::function<void()> onSuccess = std::exchange(m_onSuccess, nullptr);
  if (closing()) return;
  if (!error) {
    onSuccess();
    return;
  }
  try {
    std::rethrow_exception(error);
  } catch (const splitset::Interrupted&) {
    if (!m_runner->stopAsked()) throw;
    progressBar->setValue(0);
    infoMessage("Stopped.");
  } catch (const splitset::RefusedError& refused) {
    // A main file that is none says why in the details: the text stays the one
    // the user knows.
    errorMessage(frontend::refusalText(refused.refusal()),
                 refused.refusal() == splitset::Refusal::MainFileCorrupted
                     ? frontend::reasonSentence(refused.reason())
                     : std::string());
  } catch (const splitset::DamagedSegmentError& damaged) {
    errorMessage(frontend::damagedJoinText(damaged));
  }
}

void MainWindow::showBusy(bool busy) {
  // What cannot be used while an operation runs is disabled, so the user sees that
  // it is busy; Close and the link stay, and "Go !" becomes "Stop".
  for (QWidget* control : std::initializer_list<QWidget*>{modeGroup, fileNameEdit, browseButton,
                                                          segmentSizeGroup}) {
    control->setEnabled(!busy);
  }
  m_helpShortcut->setEnabled(!busy);
  goButton->setText(busy ? QStringLiteral("Stop") : QStringLiteral("&Go !"));
  goButton->setEnabled(true);
  // The share done, as a figure too, until the outcome has been told.
  if (busy) progressBar->setTextVisible(true);
  setAcceptDrops(!busy);
}

bool MainWindow::closing() const {
  return m_closePending || platform::stopSignal() != platform::StopSignal::None;
}

void MainWindow::onCloseClicked(QObject* /*sender*/) { close(); }

// Hands LinkURL to the desktop's URL opener as it is, also when it is empty (no
// address in the trailer): what an empty address opens is the opener's choice,
// and xdg-open just refuses it. Whether the opener starts is not looked at.
void MainWindow::onLinkClicked(QObject* /*sender*/) { exemod::openLink(LinkURL); }

void MainWindow::onAboutChosen(QObject* /*sender*/) {
  hide();
  aboutWindow->showModal();
}

void MainWindow::onSegmentSizeChosen(QObject* /*sender*/) { segmentSizeDialog->showModal(); }

void MainWindow::useCustomSize(std::int32_t kilobytes) {
  SegmentSizeKB = kilobytes;
  customSizeSpin->setValue(kilobytes);
  customSizeCheck->setChecked(true);  // its toggled handler enables the spin edit
}

// After SIGTERM or SIGHUP the window is closing: no box may keep a desktop that logs
// out waiting, also when the operation ended after its last safe point.
void MainWindow::errorMessage(const std::string& text, const std::string& details) {
  if (!closing()) showErrorMessage(text, details);
}

void MainWindow::infoMessage(const std::string& text) {
  if (!closing()) showInfoMessage(text);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // Close, the close box and SIGTERM stop a running operation the way Stop does;
  // the window closes once it has stopped and cleaned up.
  if (m_busy) {
    event->ignore();
    m_closePending = true;
    m_runner->requestStop();
    return;
  }
  FormWindow::closeEvent(event);
  if (Application* app = Application::instance()) app->requestQuit();
}

void MainWindow::contextMenuEvent(QContextMenuEvent* event) { showWindowMenu(event->globalPos()); }

void MainWindow::showWindowMenu(const QPoint& globalPos) {
  if (m_busy) return;  // its entries open windows that an operation must not meet
  QMenu menu(this);
  QAction* about = menu.addAction(QStringLiteral("About..."));
  about->setShortcut(QKeySequence(Qt::Key_F1));  // shown as a hint; the window's F1 does it
  QAction* segmentSize = menu.addAction(QStringLiteral("Segment Size..."));
  QAction* verify = menu.addAction(QStringLiteral("Verify Set..."));
  QAction* chosen = menu.exec(globalPos);
  if (chosen == about) {
    runHandler([this] { onAboutChosen(this); });
  } else if (chosen == segmentSize) {
    runHandler([this] { onSegmentSizeChosen(this); });
  } else if (chosen == verify) {
    runHandler([this] { onVerifyChosen(this); });
  }
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (m_busy) return;  // the name of the running operation stays
  const QMimeData* mime = event->mimeData();
  if (mime->hasUrls() && !mime->urls().isEmpty() && mime->urls().first().isLocalFile()) {
    event->acceptProposedAction();
  }
}

void MainWindow::dropEvent(QDropEvent* event) {
  if (m_busy) return;
  const QList<QUrl> urls = event->mimeData()->urls();
  if (urls.isEmpty() || !urls.first().isLocalFile()) return;
  takeChosenFile(localFileBytes(urls.first()));
  event->acceptProposedAction();
}

}  // namespace ui
