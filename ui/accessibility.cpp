#include "ui/accessibility.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QLineEdit>
#include <QStringList>

#include "ui/form_window.h"
#include "ui/widgets.h"

namespace ui {

namespace {

// Whether className is the very class of T (the factory is asked for each class
// from the object's own up to QObject; the first answer counts).
template <typename T>
bool isClass(const QString& className) {
  return className == QLatin1String(T::staticMetaObject.className());
}

// A top-level window of the program: Qt reads a plain widget as a client area.
class AccessibleFormWindow : public QAccessibleWidget {
 public:
  explicit AccessibleFormWindow(QWidget* window)
      : QAccessibleWidget(window, window->windowType() == Qt::Dialog ? QAccessible::Dialog
                                                                     : QAccessible::Window) {}
};

// The editable drop-down. Qt's own reading names it by its text on X11, which
// tells nothing of what the field is for; here the name is its label's (which
// QAccessibleWidget finds through the buddy) and the text is the value.
class AccessibleDropDown : public QAccessibleWidget {
 public:
  explicit AccessibleDropDown(CompletingComboBox* combo) : QAccessibleWidget(combo, QAccessible::ComboBox) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return combo()->currentText();
    return QAccessibleWidget::text(t);
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.expandable = true;
    s.expanded = combo()->view() != nullptr && combo()->view()->isVisible();
    s.editable = combo()->isEditable();
    return s;
  }

  QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }

  void doAction(const QString& actionName) override {
    if (actionName != showMenuAction() && actionName != pressAction()) return;
    if (combo()->view() != nullptr && combo()->view()->isVisible()) {
      combo()->hidePopup();
    } else {
      combo()->showPopup();
    }
  }

 private:
  CompletingComboBox* combo() const { return static_cast<CompletingComboBox*>(widget()); }
};

// The link label: a link while it has an address to open, plain text without.
class AccessibleLinkLabel : public QAccessibleWidget {
 public:
  explicit AccessibleLinkLabel(ClickableLabel* label) : QAccessibleWidget(label, QAccessible::Link) {}

  QAccessible::Role role() const override {
    return label()->isUsable() ? QAccessible::Link : QAccessible::StaticText;
  }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name && label()->accessibleName().isEmpty()) return label()->text();
    return QAccessibleWidget::text(t);
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.linked = label()->isUsable();
    s.readOnly = true;
    return s;
  }

  QStringList actionNames() const override {
    if (!label()->isUsable()) return {};
    return {pressAction()};
  }

  void doAction(const QString& actionName) override {
    if (actionName == pressAction() && label()->isUsable()) emit label()->clicked();
  }

 private:
  ClickableLabel* label() const { return static_cast<ClickableLabel*>(widget()); }
};

QAccessibleInterface* accessibleFor(const QString& className, QObject* object) {
  if (isClass<FormWindow>(className)) return new AccessibleFormWindow(static_cast<QWidget*>(object));
  if (isClass<CompletingComboBox>(className)) {
    return new AccessibleDropDown(static_cast<CompletingComboBox*>(object));
  }
  if (isClass<ClickableLabel>(className)) return new AccessibleLinkLabel(static_cast<ClickableLabel*>(object));
  return nullptr;
}

}  // namespace

void installAccessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(&accessibleFor);
    return true;
  }();
  (void)installed;
}

}  // namespace ui
