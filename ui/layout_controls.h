#pragma once

#include <QSize>
#include <QString>
#include <QWidget>

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frontend/layout.h"

namespace ui {

// A window's client size as its table gives it.
inline QSize clientSize(const frontend::WindowLayout& layout) { return {layout.width, layout.height}; }

// Makes the controls of window from its table: each a widget of the kind the
// table says, in the table's order, placed (its text measured in its own font,
// as the control's fit says), named with its layout name (Button1, Edit1, ...) as
// its Qt object name, enabled or not, with the table's keyboard round. The window
// gets the table's caption.
class LayoutControls {
 public:
  LayoutControls(QWidget* window, const frontend::WindowLayout& layout);

  // The control of that layout name, as the widget class its kind is made as.
  template <typename Widget>
  Widget* get(std::string_view name) const {
    auto* widget = qobject_cast<Widget*>(find(name));
    if (widget == nullptr) throw std::logic_error("no control " + std::string(name) + " of that class");
    return widget;
  }

 private:
  QWidget* find(std::string_view name) const;

  std::vector<std::pair<std::string_view, QWidget*>> m_widgets;
};

// Moves window's controls from the places of `from` to those of `to` (the same
// table, adjusted) and gives the window the size of `to`. Only controls whose place
// the adjustment changed move, so places fitted to a text stay.
void moveControls(QWidget* window, const frontend::WindowLayout& from,
                  const frontend::WindowLayout& to);

}  // namespace ui
