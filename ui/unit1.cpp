#include "ui/unit1.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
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

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "exemod/branding.h"
#include "splitset/main_file.h"
#include "splitset/split_set.h"
#include "ui/application.h"
#include "ui/messages.h"
#include "ui/spin_edit.h"
#include "ui/unit2.h"
#include "ui/unit3.h"
#include "ui/verify_set.h"
#include "ui/widgets.h"

namespace ui {

TForm1* Form1 = nullptr;
std::string LinkURL;

void Unit1Shutdown() { std::string().swap(LinkURL); }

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

bool isBlank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), splitset::isControlOrBlank);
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

template <typename Handler>
auto handlerSlot(TForm1* form, Handler handler) {
  return [form, handler] { runHandler([form, handler] { (form->*handler)(form); }); };
}

}  // namespace

TForm1::TForm1() : FormWindow(Qt::Window, QSize(258, 357)) {
  Form1 = this;
  buildLayout();
  runHandler([this] { FormCreate(this); });
}

TForm1::~TForm1() {
  if (Form1 == this) Form1 = nullptr;
}

void TForm1::buildLayout() {
  setWindowTitle(QStringLiteral("Dado Dezevira"));
  setWindowIcon(programIcon());
  setAcceptDrops(true);

  RadioGroup1 = new RadioGroup(QStringLiteral(" What do you want to do? "),
                               {QStringLiteral("Split Files"), QStringLiteral("Join Files")}, 2,
                               this);
  RadioGroup1->setGeometry(8, 0, 241, 49);
  RadioGroup1->setItemIndex(0);

  Edit1 = new QLineEdit(this);
  Edit1->setGeometry(8, 184, 213, 21);
  Edit1->setAcceptDrops(false);  // a dropped file goes to the window, which takes its path

  Label1 = new QLabel(QStringLiteral("File Name:"), this);
  placeLabel(Label1, QRect(8, 168, 50, 13));

  SpeedButton1 = new QToolButton(this);
  SpeedButton1->setText(QStringLiteral("..."));
  SpeedButton1->setFocusPolicy(Qt::NoFocus);
  SpeedButton1->setGeometry(224, 184, 25, 21);

  Button1 = new QPushButton(QStringLiteral("Go !"), this);
  Button1->setGeometry(8, 220, 113, 29);
  Button1->setAutoDefault(true);  // Enter presses the button that has the focus

  OpenDialog1 = new QFileDialog(this);
  // Qt's own dialog: it behaves the same on every desktop and honours the modes below.
  OpenDialog1->setOption(QFileDialog::DontUseNativeDialog);
  OpenDialog1->setOption(QFileDialog::HideNameFilterDetails);
  OpenDialog1->setFileMode(QFileDialog::AnyFile);
  OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
  OpenDialog1->setSizeGripEnabled(true);

  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setGeometry(8, 256, 241, 16);
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  ProgressBar1->setTextVisible(false);
  ProgressBar1->setFocusPolicy(Qt::NoFocus);

  Button2 = new QPushButton(QStringLiteral("Close"), this);
  Button2->setGeometry(136, 220, 113, 29);
  Button2->setAutoDefault(true);

  GroupBox1 = new QGroupBox(QStringLiteral("Segment Sizes"), this);
  GroupBox1->setGeometry(8, 56, 241, 105);

  ComboBox1 = new CompletingComboBox(GroupBox1);
  for (const PredefinedSize& size : kPredefinedSizes) {
    ComboBox1->addItem(QString::fromLatin1(size.text));
  }
  ComboBox1->setGeometry(80, 24, 153, 21);
  ComboBox1->setEditText(QString::fromLatin1(kPredefinedSizes[0].text));
  ComboBox1->lineEdit()->setCursorPosition(0);
  ComboBox1->lineEdit()->setAcceptDrops(false);
  ComboBox1->fitPopupToItems();

  Label2 = new QLabel(QStringLiteral("Predefined"), GroupBox1);
  placeLabel(Label2, QRect(8, 28, 51, 13));

  CheckBox1 = new QCheckBox(QStringLiteral("Custom Segment Size"), GroupBox1);
  // As wide as its caption needs: nothing lies to its right.
  CheckBox1->setGeometry(8, 50, std::max(129, CheckBox1->sizeHint().width()), 17);

  Label3 = new QLabel(QStringLiteral("File Segment Size:"), GroupBox1);
  placeLabel(Label3, QRect(8, 76, 87, 13));
  Label3->setEnabled(false);

  SpinEdit1 = new SpinEdit(GroupBox1);
  SpinEdit1->setGeometry(124, 72, 77, 22);
  SpinEdit1->setAcceptDrops(false);
  SpinEdit1->setEnabled(false);

  Label4 = new QLabel(QStringLiteral("KB"), GroupBox1);
  placeLabel(Label4, QRect(208, 76, 14, 13));
  Label4->setEnabled(false);

  lblTextLink = new ClickableLabel(QStringLiteral("Visit my website"), this);
  lblTextLink->setGeometry(9, 340, 240, 13);
  lblTextLink->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  lblTextLink->setCursor(Qt::PointingHandCursor);
  QPalette linkPalette = lblTextLink->palette();
  linkPalette.setColor(QPalette::WindowText, Qt::blue);
  lblTextLink->setPalette(linkPalette);

  imgSBIMG = new ImageView(this);
  imgSBIMG->setGeometry(8, 280, 241, 57);

  // Tab order: the radio group, the file name, "Go !", "Close", then inside the
  // group box the drop-down list, the check box and the spin edit.
  setTabOrder(RadioGroup1->button(0), RadioGroup1->button(1));
  setTabOrder(RadioGroup1->button(1), Edit1);
  setTabOrder(Edit1, Button1);
  setTabOrder(Button1, Button2);
  setTabOrder(Button2, ComboBox1);
  setTabOrder(ComboBox1, CheckBox1);
  setTabOrder(CheckBox1, SpinEdit1);

  connect(SpeedButton1, &QToolButton::clicked, this, handlerSlot(this, &TForm1::SpeedButton1Click));
  connect(Button1, &QPushButton::clicked, this, handlerSlot(this, &TForm1::Button1Click));
  connect(Button2, &QPushButton::clicked, this, handlerSlot(this, &TForm1::Button2Click));
  connect(CheckBox1, &QCheckBox::toggled, this, handlerSlot(this, &TForm1::CheckBox1Click));
  connect(lblTextLink, &ClickableLabel::clicked, this, handlerSlot(this, &TForm1::lblTextLinkClick));

  // The two secondary windows are reached by F1 (About) and by the window's
  // right-click menu (contextMenuEvent).
  auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
  connect(help, &QShortcut::activated, this, handlerSlot(this, &TForm1::About2Click));
}

void TForm1::FormCreate(QObject* /*sender*/) {
  SegmentSizeKB = kStartSegmentSizeKB;
  applyBranding();
}

// The trailer of the program file brands the window. The texts come first and
// never report anything; a banner that cannot be decoded raises, which ends
// FormCreate in the general error report, captioned with the title just set.
// The texts are the trailer's bytes, shown as plain text: a title or caption is
// never read as markup.
void TForm1::applyBranding() {
  lblTextLink->setTextFormat(Qt::PlainText);
  const std::vector<std::string> fields = exemod::brandingTexts();
  if (!fields.empty()) {
    if (Application* app = Application::instance()) app->setTitle(fields[0]);
    setWindowTitle(literalWindowTitle(fromBytes(fields[0])));
  }
  if (fields.size() >= 2) lblTextLink->setText(fromBytes(fields[1]));
  if (fields.size() >= 3) LinkURL = fields[2];

  if (const std::optional<exemod::Picture> banner = exemod::brandingBanner()) {
    imgSBIMG->setImage(bannerImage(*banner));
  }
}

void TForm1::CheckBox1Click(QObject* /*sender*/) {
  const bool custom = CheckBox1->isChecked();
  Label2->setEnabled(!custom);
  ComboBox1->setEnabled(!custom);
  Label3->setEnabled(custom);
  Label4->setEnabled(custom);
  SpinEdit1->setEnabled(custom);
}

void TForm1::SpeedButton1Click(QObject* /*sender*/) {
  const QStringList filters =
      RadioGroup1->itemIndex() == 0 ? qtFilters(kSplitFilters) : qtFilters(kJoinFilters);
  OpenDialog1->setNameFilters(filters);
  const int filterIndex = m_lastFilterIndex < filters.size() ? m_lastFilterIndex : 0;
  OpenDialog1->selectNameFilter(filters.at(filterIndex));
  OpenDialog1->selectFile(m_lastFileName);
  if (OpenDialog1->exec() != QDialog::Accepted) return;
  const QStringList chosen = OpenDialog1->selectedFiles();
  if (chosen.isEmpty()) return;
  m_lastFileName = chosen.first();
  m_lastFilterIndex = filterPosition(filters, OpenDialog1->selectedNameFilter());
  Edit1->setText(m_lastFileName);
}

void TForm1::Button1Click(QObject* /*sender*/) {
  // 1. The size is chosen on every click, whatever the mode and the file name.
  if (CheckBox1->isChecked()) {
    SegmentSizeKB = SpinEdit1->value();
  } else {
    const QString text = ComboBox1->currentText();
    for (const PredefinedSize& size : kPredefinedSizes) {
      if (text == QLatin1String(size.text)) {
        SegmentSizeKB = size.kilobytes;
        break;
      }
    }
  }

  // 2. The trimmed copy is only a test; the name goes on as typed.
  const std::string fileName = toBytes(Edit1->text());
  if (isBlank(fileName)) {
    errorMessage("No File Selected!");
    return;
  }

  // 3. The operation runs to its end inside the click. A close asked for meanwhile
  // waits until it is over, as all other input does.
  struct BusyScope {
    TForm1* form;
    explicit BusyScope(TForm1* f) : form(f) { form->m_busy = true; }
    ~BusyScope() {
      form->m_busy = false;
      if (std::exchange(form->m_closePending, false)) {
        QMetaObject::invokeMethod(form, &QWidget::close, Qt::QueuedConnection);
      }
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
  } busy(this);
  if (RadioGroup1->itemIndex() == 0) {
    splitset::SplitFile(fileName, SegmentSizeKB, *this);
  } else {
    joinVerified(fileName, *this);
  }
}

void TForm1::Button2Click(QObject* /*sender*/) { close(); }

// Hands LinkURL to the desktop's URL opener as it is, also when it is empty (no
// address in the trailer): what an empty address opens is the opener's choice,
// and xdg-open just refuses it. Whether the opener starts is not looked at.
void TForm1::lblTextLinkClick(QObject* /*sender*/) { exemod::openLink(LinkURL); }

void TForm1::About2Click(QObject* /*sender*/) {
  hide();
  Form2->showModal();
}

void TForm1::SegmentSize1Click(QObject* /*sender*/) { Form3->showModal(); }

void TForm1::errorMessage(const std::string& text) { showErrorMessage(text); }

void TForm1::infoMessage(const std::string& text) { showInfoMessage(text); }

int TForm1::progress() const { return ProgressBar1->value(); }

void TForm1::setProgress(int position) {
  // QProgressBar ignores a value outside its range; the bar clamps instead.
  ProgressBar1->setValue(std::clamp(position, 0, 100));
}

void TForm1::repaintProgress() {
  ProgressBar1->repaint();
  // Keep the window painted and answering the desktop during a long operation,
  // without taking the user's input: that waits in the queue until the end.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TForm1::clearFileName() { Edit1->clear(); }

void TForm1::closeEvent(QCloseEvent* event) {
  if (m_busy) {
    event->ignore();
    m_closePending = true;
    return;
  }
  FormWindow::closeEvent(event);
  if (Application* app = Application::instance()) app->requestQuit();
}

void TForm1::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  QAction* about = menu.addAction(QStringLiteral("About..."));
  about->setShortcut(QKeySequence(Qt::Key_F1));  // shown as a hint; the window's F1 does it
  QAction* segmentSize = menu.addAction(QStringLiteral("Segment Size..."));
  QAction* verify = menu.addAction(QStringLiteral("Verify Set..."));
  QAction* chosen = menu.exec(event->globalPos());
  if (chosen == about) {
    runHandler([this] { About2Click(this); });
  } else if (chosen == segmentSize) {
    runHandler([this] { SegmentSize1Click(this); });
  } else if (chosen == verify) {
    runHandler([this] { VerifySetFromMenu(this, *this); });
  }
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  const QMimeData* mime = event->mimeData();
  if (mime->hasUrls() && !mime->urls().isEmpty() && mime->urls().first().isLocalFile()) {
    event->acceptProposedAction();
  }
}

void TForm1::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  if (urls.isEmpty() || !urls.first().isLocalFile()) return;
  Edit1->setText(urls.first().toLocalFile());
  event->acceptProposedAction();
}

}  // namespace ui
