/*
 * Holds the windows' control tables and the arithmetic that adapts them to a font. Each table is
 * built once, on first use, and handed out as a constant reference. A front end that needs a wider
 * drop-down takes a copy from widenedForDropDown, which moves the controls by their anchors.
 * textRoom then tells how wide a text may be, and fittedRect turns the measured text into the
 * control's final place. Both look up neighbours by name in the layout they are given, so a
 * control should be passed together with the layout it came from.
 */
#include "frontend/layout.h"

#include <algorithm>

#include "frontend/segment_size.h"

namespace frontend {

namespace {

using enum ControlKind;

// The entries keep the order of kPredefinedSizes, so item 0 is the same text that
// makeMainWindowLayout puts in the drop-down at the start.
std::vector<std::string_view> predefinedSizeTexts() {
  std::vector<std::string_view> texts;
  for (const PredefinedSize& size : kPredefinedSizes) texts.emplace_back(size.text);
  return texts;
}

// Tab order is set apart from the declared order: Edit1 is declared second but comes fifth, after
// the controls inside GroupBox1. Places inside GroupBox1 count from the group's corner, so moving
// the group takes its controls along without any change to their numbers.
WindowLayout makeMainWindowLayout() {
  return WindowLayout{
      .caption = "Dado Dezevira",
      .width = 258,
      .height = 357,
      .takesDroppedFiles = true,
      .controls = {
          {.name = "RadioGroup1",
           .kind = RadioGroup,
           .rect = {8, 0, 241, 49},
           .text = " What do you want to do? ",
           .tabOrder = 0,
           .items = {"&Split Files", "&Join Files"},
           .columns = 2,
           .selected = 0,
           .anchor = Anchor::Spans},
          {.name = "Edit1",
           .kind = Edit,
           .rect = {8, 184, 213, 21},
           .tabOrder = 4,
           .accessibleName = "File Name",
           .anchor = Anchor::Spans},
          {.name = "Label1",
           .kind = Label,
           .rect = {8, 168, 50, 13},
           .text = "File Name:",
           .fit = Fit::GrowsRight},
          {.name = "SpeedButton1",
           .kind = SpeedButton,
           .rect = {224, 184, 25, 21},
           .text = "...",
           .tabOrder = 5,
           .accessibleName = "Browse for a file",
           .anchor = Anchor::Right},
          {.name = "Button1",
           .kind = PushButton,
           .rect = {8, 220, 113, 29},
           .text = "&Go !",
           .tabOrder = 6,
           .fit = Fit::FontFitsWidth,
           .anchor = Anchor::LeftShare},
          {.name = "ProgressBar1",
           .kind = ProgressBar,
           .rect = {8, 256, 241, 16},
           .accessibleName = "Progress",
           .minimum = 0,
           .maximum = 100,
           .value = 0,
           .anchor = Anchor::Spans},
          {.name = "Button2",
           .kind = PushButton,
           .rect = {136, 220, 113, 29},
           .text = "C&lose",
           .tabOrder = 7,
           .fit = Fit::FontFitsWidth,
           .anchor = Anchor::RightShare},
          {.name = "GroupBox1",
           .kind = GroupBox,
           .rect = {8, 56, 241, 105},
           .text = "Segment Sizes",
           .anchor = Anchor::Spans},
          {.name = "ComboBox1",
           .kind = EditableDropDown,
           .parent = "GroupBox1",
           .rect = {80, 24, 153, 21},
           .text = kPredefinedSizes[0].text,
           .tabOrder = 1,
           .items = predefinedSizeTexts(),
           .anchor = Anchor::Spans},
          {.name = "Label2",
           .kind = Label,
           .parent = "GroupBox1",
           .rect = {8, 28, 51, 13},
           .text = "Predefined",
           .fit = Fit::EndsBefore,
           .before = "ComboBox1",
           .gap = 2,
           .buddy = "ComboBox1"},
          {.name = "CheckBox1",
           .kind = CheckBox,
           .parent = "GroupBox1",
           .rect = {8, 50, 129, 17},
           .text = "&Custom Segment Size",
           .tabOrder = 2,
           .fit = Fit::CaptionWidth},
          {.name = "Label3",
           .kind = Label,
           .parent = "GroupBox1",
           .rect = {8, 76, 87, 13},
           .text = "File Segment Size:",
           .enabled = false,
           .fit = Fit::EndsBefore,
           .before = "SpinEdit1",
           .gap = 2},
          // Wide enough for 1000000000 whole.
          {.name = "SpinEdit1",
           .kind = SpinEdit,
           .parent = "GroupBox1",
           .rect = {124, 72, 96, 22},
           .text = "1",
           .tabOrder = 3,
           .enabled = false,
           .accessibleName = "File segment size in KB",
           .minimum = 1,
           .maximum = 1'000'000'000,
           .value = 1},
          {.name = "Label4",
           .kind = Label,
           .parent = "GroupBox1",
           .rect = {224, 76, 14, 13},
           .text = "KB",
           .enabled = false,
           .fit = Fit::GrowsRight},
          {.name = "lblTextLink",
           .kind = LinkLabel,
           .rect = {9, 340, 240, 13},
           .text = "Visit my website",
           .tabOrder = 8,
           .align = TextAlign::Centre,
           .anchor = Anchor::Spans},
          {.name = "imgSBIMG",
           .kind = Image,
           .rect = {8, 280, 241, 57},
           .accessibleName = "Banner",
           .anchor = Anchor::Spans,
           .stretched = true},
      }};
}

// The credit lines share one shape: centred labels that grow on both sides, so a wider font leaves
// them centred where they are. The table sets no anchors and has no drop-down, so
// widenedForDropDown would return it unchanged.
WindowLayout makeAboutWindowLayout() {
  const auto creditLine = [](std::string_view name, Rect rect, std::string_view text) {
    return Control{.name = name,
                   .kind = Label,
                   .rect = rect,
                   .text = text,
                   .fit = Fit::GrowsBothSides,
                   .align = TextAlign::Centre};
  };
  // Made ahead of the list because creditLine has no parameter for bold; the finished control is
  // then copied into its place in the order.
  Control tagline = creditLine("Label3", {76, 160, 118, 13}, "Kitty kitty kitty ... :-P");
  tagline.bold = true;
  return WindowLayout{
      .caption = "About ...",
      .width = 260,
      .height = 222,
      .controls = {
          {.name = "Panel1", .kind = Panel, .rect = {84, 8, 99, 80}},
          {.name = "Image1",
           .kind = Image,
           .parent = "Panel1",
           .rect = {3, 3, 92, 73},
           .fit = Fit::PictureSize,
           .picture = "about.png"},
          creditLine("Label1", {76, 96, 114, 13}, "Dado Dezevira 1.0"),
          creditLine("Label2", {124, 128, 24, 13}, "2026"),
          tagline,
          {.name = "Button1",
           .kind = PushButton,
           .rect = {72, 180, 129, 29},
           .text = "Let me out of here!!!",
           .tabOrder = 0,
           .fit = Fit::FontFitsWidth},
          creditLine("Label4", {84, 112, 101, 13}, "Dezevira authors"),
      }};
}

// The spin edit's 96 pixels leave 96 - 15 - 9 = 72 for figures, and the ten digits of the maximum
// need 10 * kDigitWidth = 70. A larger maximum or a narrower field has to keep to that sum.
WindowLayout makeSegmentSizeDialogLayout() {
  return WindowLayout{
      .caption = "File Segment Size",
      .width = 224,
      .height = 81,
      .controls = {
          // Wide enough for 1000000000 whole; the dialog is as much wider, its
          // buttons centred in it.
          {.name = "SpinEdit1",
           .kind = SpinEdit,
           .rect = {100, 8, 96, 22},
           .text = "1",
           .tabOrder = 0,
           .minimum = 1,
           .maximum = 1'000'000'000,
           .value = 1},
          {.name = "Label1", .kind = Label, .rect = {200, 12, 14, 13}, .text = "KB", .fit = Fit::GrowsRight},
          // The caption has 86 pixels before the spin edit, leaving a gap of 6 to
          // it; in most fonts it needs a little more, so its letters sit a bit
          // closer together (or it gets smaller).
          {.name = "Label2",
           .kind = Label,
           .rect = {8, 12, 87, 13},
           .text = "File Segment Size:",
           .fit = Fit::EndsBefore,
           .before = "SpinEdit1",
           .gap = 6},
          // Enter presses "OK" and Esc "Cancel" wherever the focus is, except that
          // Enter on a button presses that button.
          {.name = "Button1",
           .kind = PushButton,
           .rect = {28, 48, 75, 25},
           .text = "&OK",
           .tabOrder = 1,
           .fit = Fit::FontFitsWidth},
          {.name = "Button2",
           .kind = PushButton,
           .rect = {120, 48, 75, 25},
           .text = "&Cancel",
           .tabOrder = 2,
           .fit = Fit::FontFitsWidth},
      }};
}

// The new place of a control whose window grew by extra to the right.
Rect anchored(const Rect& rect, Anchor anchor, int extra) {
  Rect r = rect;
  switch (anchor) {
    case Anchor::Left:
      break;
    case Anchor::Spans:
      r.width += extra;
      break;
    case Anchor::Right:
      r.left += extra;
      break;
    case Anchor::LeftShare:
      r.width += extra / 2;
      break;
    case Anchor::RightShare:
      // Both shares grow by the rounded-down half, and an odd pixel goes into the gap between
      // them. With extra 7, Button2 goes from left 136, width 113 to left 140, width 116, so its
      // right edge moves by the full 7, from 249 to 256.
      r.width += extra / 2;
      r.left += extra - extra / 2;
      break;
  }
  return r;
}

}  // namespace

// Names are unique only within one window: each table has its own Button1. The pointer leads into
// controls, so it lasts only as long as this layout and its unchanged vector.
const Control* WindowLayout::find(std::string_view name) const {
  const auto it = std::find_if(controls.begin(), controls.end(),
                               [name](const Control& c) { return c.name == name; });
  return it == controls.end() ? nullptr : &*it;
}

// The table is made on the first call and lives until the program ends, so callers may keep the
// reference and pointers into it.
const WindowLayout& mainWindowLayout() {
  static const WindowLayout layout = makeMainWindowLayout();
  return layout;
}

const WindowLayout& aboutWindowLayout() {
  static const WindowLayout layout = makeAboutWindowLayout();
  return layout;
}

const WindowLayout& segmentSizeDialogLayout() {
  static const WindowLayout layout = makeSegmentSizeDialogLayout();
  return layout;
}

WindowLayout widenedForDropDown(const WindowLayout& layout, int dropDownWidth) {
  WindowLayout widened = layout;
  const auto dropDown = std::find_if(layout.controls.begin(), layout.controls.end(), [](const Control& c) {
    return c.kind == ControlKind::EditableDropDown;
  });
  if (dropDown == layout.controls.end()) return widened;
  // Clamped at 0, so a font that needs less than the table's width never shrinks the window.
  const int extra = std::max(0, dropDownWidth - dropDown->rect.width);
  if (extra == 0) return widened;
  widened.width += extra;
  // The same extra serves controls at both levels, since places are relative to the parent. For a
  // width of 173, extra is 20: ComboBox1 grows from 153 to 173, GroupBox1 around it from 241 to
  // 261, and the window from 258 to 278.
  for (Control& control : widened.controls) control.rect = anchored(control.rect, control.anchor, extra);
  return widened;
}

int textRoom(const WindowLayout& layout, const Control& control) {
  switch (control.fit) {
    // The two left edges are subtracted directly, so the label and its neighbour must have the
    // same parent. Label3 of the main window gets 124 - 2 - 8 = 114 pixels. If no control has the
    // name in before, the label's own width is the limit.
    case Fit::EndsBefore: {
      const Control* next = layout.find(control.before);
      return next == nullptr ? control.rect.width : next->rect.left - control.gap - control.rect.left;
    }
    case Fit::FontFitsWidth:
      return control.rect.width - kButtonTextMargin;
    default:
      if (control.kind == ControlKind::SpinEdit) {
        return control.rect.width - kSpinButtonWidth - kEditTextMargins;
      }
      return control.rect.width;
  }
}

// Works from the table's place, not from an earlier result, so it can be run again with new
// measurements after a font change without the growth adding up.
Rect fittedRect(const WindowLayout& layout, const Control& control, int textWidth, int textHeight) {
  Rect r = control.rect;
  switch (control.fit) {
    case Fit::None:
    case Fit::FontFitsWidth:
      break;
    case Fit::GrowsRight:
      r.width = std::max(r.width, textWidth);
      break;
    case Fit::GrowsBothSides:
      // An odd pixel goes to the right: a text of 35 in the 24 wide Label2 of the About window
      // moves left from 124 to 119 and the right edge from 148 to 154.
      if (textWidth > r.width) {
        r.left -= (textWidth - r.width) / 2;
        r.width = textWidth;
      }
      break;
    // The room can be smaller than the table's width, as in the segment-size dialog with 86
    // against 87, so the two cannot serve as the bounds of a std::clamp. There a text of 80 keeps
    // 87, and one of 90 gets 86.
    case Fit::EndsBefore:
      // Never narrower than the table's place, nor wider than the room before its
      // neighbour once the text needs more than that place.
      r.width = textWidth < r.width ? r.width : std::min(textWidth, textRoom(layout, control));
      r.height = std::max(r.height, textHeight);
      break;
    case Fit::CaptionWidth:
      r.width = std::max(r.width, textWidth);
      break;
    // Here the measurements are the picture's, and they replace the table's size outright, so the
    // image can also become smaller; its top left corner stays.
    case Fit::PictureSize:
      r.width = textWidth;
      r.height = textHeight;
      break;
  }
  return r;
}

}  // namespace frontend
