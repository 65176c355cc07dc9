#include "ui/form_window.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QPointer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QShortcut>
#include <QWindow>

#include "ui/accessibility.h"
#include "ui/messages.h"


// Q_INIT_RESOURCE must be used outside any namespace.
static void initAssetsResource() { Q_INIT_RESOURCE(assets); }

namespace ui {

void initResources() {
  static const bool done = [] {
    initAssetsResource();
    return true;
  }();
  (void)done;
}

QIcon programIcon() {
  initResources();
  QIcon icon;
  icon.addFile(QStringLiteral(":/dezevira/dezevira.png"));
  icon.addFile(QStringLiteral(":/dezevira/dezevira-256.png"));
  return icon;
}

QFont formFont() {
  QFont font(QStringLiteral("Sans Serif"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(11);
  return font;
}

namespace {
QPointer<QWidget> g_owner;
}  // namespace

void setOwnerWindow(QWidget* owner) { g_owner = owner; }

QWidget* ownerWindow() { return g_owner.data(); }

void belongToOwner(QWidget& window) {
  QWidget* owner = g_owner.data();
  if (owner == nullptr || owner == &window || !window.isWindow()) return;
  // Both need their platform windows for that; a widget makes its own at its first
  // showing otherwise.
  owner->winId();
  window.winId();
  if (QWindow* handle = window.windowHandle()) handle->setTransientParent(owner->windowHandle());
}

void pressOnEscape(QWidget* window, QAbstractButton* button) {
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
  QObject::connect(escape, &QShortcut::activated, button, &QAbstractButton::click);
}

FormWindow::FormWindow(Qt::WindowType kind, QSize clientSize)
    : QWidget(nullptr, kind | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  initResources();
  installAccessibility();
  setFont(formFont());
  useButtonFace();
  setAutoFillBackground(true);
  setFixedSize(clientSize);
}

FormWindow::~FormWindow() {
  if (m_loop != nullptr) m_loop->exit(0);
}

FormWindow::ModalResult FormWindow::showModal() {
  m_modalResult = ModalResult::None;
  setWindowModality(Qt::ApplicationModal);
  belongToOwner(*this);
  QEventLoop loop;
  m_loop = &loop;
  // The window may be destroyed while its loop runs (its destructor ends the loop);
  // nothing of it may be touched after that.
  const QPointer<FormWindow> self(this);
  show();
  if (isVisible()) loop.exec(QEventLoop::DialogExec);
  if (self.isNull()) return ModalResult::Cancel;
  m_loop = nullptr;
  setWindowModality(Qt::NonModal);
  return m_modalResult;
}

void FormWindow::setModalResult(ModalResult result) {
  m_modalResult = result;
  if (m_loop != nullptr && result != ModalResult::None) hide();
}

void FormWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (event->spontaneous()) return;
  if (m_keepsPlace && m_lastPlace) {
    move(*m_lastPlace);
  } else {
    centreOnScreen();
  }
  runHandler([this] { formShow(); });
}

void FormWindow::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (event->spontaneous()) return;
  m_lastPlace = pos();
  if (m_loop != nullptr) m_loop->exit(0);
}

void FormWindow::closeEvent(QCloseEvent* event) {
  if (m_loop != nullptr && m_modalResult == ModalResult::None) {
    m_modalResult = ModalResult::Cancel;
  }
  event->accept();
}

void FormWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // A new application palette reaches a window as a change of its own palette.
  if (event->type() == QEvent::PaletteChange) useButtonFace();
}

void FormWindow::useButtonFace() {
  const QColor face = palette().color(QPalette::Button);
  if (palette().isBrushSet(QPalette::Active, QPalette::Window) &&
      palette().color(QPalette::Window) == face) {
    return;  // as it is: setting it again would change the palette once more
  }
  QPalette pal;  // no role of its own but the background; the rest follows the application's
  pal.setColor(QPalette::Window, face);
  setPalette(pal);
}

void FormWindow::centreOnScreen() {
  const QScreen* scr = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
  if (scr == nullptr) return;
  const QRect area = scr->availableGeometry();
  // The frame is not known before the first showing; centring the client area is
  // close enough then and exact afterwards.
  const QSize outer = frameGeometry().size().expandedTo(size());
  move(area.center() - QPoint(outer.width() / 2, outer.height() / 2));
}

}  // namespace ui
