#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// The three windows' controls as data: what each control is, where it sits, what
// it says and how the keyboard reaches it. Every front end builds its windows from
// these tables and measures text in its own font; the rules below turn what it
// measured into places, so that the windows look the same whoever draws them.
//
// Sizes and positions are pixels at 96 dpi; a control's place is within its
// parent, and a window's size is its client area.
namespace frontend {

enum class ControlKind {
  RadioGroup,        // a captioned group of radio buttons, read as one item index
  GroupBox,          // a captioned frame holding other controls
  Label,
  LinkLabel,         // a label that opens an address when clicked
  Edit,              // a single-line text field
  EditableDropDown,  // a text field with a list of entries to choose from
  SpinEdit,          // a number field with up and down buttons
  CheckBox,
  PushButton,
  SpeedButton,       // a small button beside a field
  ProgressBar,
  Image,
  Panel,             // a frame with a raised outer and a lowered inner bevel
};

struct Rect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;

  // The first column to the right of it, and the first row below it.
  int right() const { return left + width; }
  int bottom() const { return top + height; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// How a control's size follows its text (or picture) in the font in use; the
// table's place is where it starts from.
enum class Fit {
  None,            // as the table says
  GrowsRight,      // a label as wide as its text: wider text grows it to the right
  GrowsBothSides,  // a centred label as wide as its text: it grows on both sides
  EndsBefore,      // a label that ends `gap` pixels before the control `before`:
                   // it may grow up to there, and a text that would not fit there
                   // gets a narrower font
  CaptionWidth,    // at least as wide as its caption needs (the check box)
  FontFitsWidth,   // a button whose text gets a font that fits inside it
  PictureSize,     // an image as large as its picture
};

// How a control follows the window when the window grows to the right.
enum class Anchor {
  Left,        // keeps its place and its width
  Spans,       // grows by as much, keeping its right margin
  Right,       // moves by as much, keeping its width and its right margin
  LeftShare,   // grows by half as much: the left one of two that share a row
  RightShare,  // grows by the other half and keeps its right margin
};

enum class TextAlign { Left, Centre };

inline constexpr int kNoTabStop = -1;

struct Control {
  // The control's name in the window's control list (Button1, Edit1, ...), which
  // front ends give it as its object name.
  std::string_view name{};
  ControlKind kind = ControlKind::Label;
  // The control that holds it; empty for the window itself.
  std::string_view parent{};
  Rect rect{};
  // The caption or starting text; "&" marks the letter that Alt reaches it with.
  std::string_view text{};
  // Its place in the window's keyboard round, counted from 0 over the whole
  // window; kNoTabStop when Tab never stops on it.
  int tabOrder = kNoTabStop;
  bool enabled = true;
  // What assistive technology calls it where its caption does not tell (empty:
  // its caption, or nothing).
  std::string_view accessibleName{};
  // A radio group's buttons or a drop-down's entries, in order.
  std::vector<std::string_view> items{};
  // A radio group's columns and the item chosen at the start.
  int columns = 1;
  int selected = 0;
  // A spin edit's or a progress bar's range and starting value.
  std::int64_t minimum = 0;
  std::int64_t maximum = 0;
  std::int64_t value = 0;
  Fit fit = Fit::None;
  // For Fit::EndsBefore: the control the label ends before, and the gap kept to it.
  std::string_view before{};
  int gap = 0;
  // The control a label names (it tells assistive technology what that one is for).
  std::string_view buddy{};
  TextAlign align = TextAlign::Left;
  bool bold = false;
  Anchor anchor = Anchor::Left;
  // An image's picture (a file of the program's assets), and whether it is
  // stretched over the control, proportions not kept.
  std::string_view picture{};
  bool stretched = false;

  bool tabStop() const { return tabOrder != kNoTabStop; }
};

struct WindowLayout {
  std::string_view caption{};
  int width = 0;
  int height = 0;
  // A file dropped anywhere on the window is the window's (its text fields take
  // no drops of their own).
  bool takesDroppedFiles = false;
  // In declared order, which is the order they are made in: a parent comes before
  // what it holds.
  std::vector<Control> controls{};

  // The control of that name; nullptr when there is none.
  const Control* find(std::string_view name) const;
};

// The main window ("Dado Dezevira"), the About window and the segment-size dialog.
const WindowLayout& mainWindowLayout();
const WindowLayout& aboutWindowLayout();
const WindowLayout& segmentSizeDialogLayout();

// The layout with its drop-down list dropDownWidth wide, for a font in which the
// table's width does not show the longest entry whole: the window grows to the
// right by the extra, and each control follows it as its anchor says. Nothing
// moves down. A width the table already gives changes nothing.
WindowLayout widenedForDropDown(const WindowLayout& layout, int dropDownWidth);

// The widest a text may be in control: for Fit::EndsBefore up to the gap before
// its neighbour, for Fit::FontFitsWidth the control's width less kButtonTextMargin,
// for a spin edit its width less its buttons and kEditTextMargins; its own width
// otherwise.
int textRoom(const WindowLayout& layout, const Control& control);

// The place of control once its text (or picture) has been measured in the font
// in use: textWidth and textHeight are what it needs, a check box's indicator
// included. Controls with Fit::None or Fit::FontFitsWidth keep the table's place.
Rect fittedRect(const WindowLayout& layout, const Control& control, int textWidth,
                int textHeight);

// The margin a push button keeps on both sides of its text together.
inline constexpr int kButtonTextMargin = 12;

// A spin edit's up and down buttons, one above the other at its right edge.
inline constexpr int kSpinButtonWidth = 15;
// What a text field keeps beside its text: a frame of 2 and a margin of 2 on either
// side, and 1 for the cursor after the last figure.
inline constexpr int kEditTextMargins = 2 + 2 + 2 + 2 + 1;
// The widest a figure is in the sans-serif fonts the windows are drawn in at 11
// pixels (DejaVu Sans; MS Sans Serif and Liberation Sans need 6): a spin edit shows
// its largest value whole in digits of this width.
inline constexpr int kDigitWidth = 7;

}  // namespace frontend
