#pragma once

namespace ui {

// Teaches Qt's accessibility how the program's own widgets read to assistive
// technology (a screen reader):
// - a window is a window (a dialog a dialog) named by its title;
// - the editable drop-down is named by its label (or its accessible name), its
//   text being its value;
// - the link label is a link named by its caption, described by its address;
//   without an address it is plain text.
// Safe to call more than once; the windows call it as they are made.
void installAccessibility();

}  // namespace ui
