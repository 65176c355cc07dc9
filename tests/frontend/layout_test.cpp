#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/layout.h"

namespace {

using frontend::Control;
using frontend::Rect;
using frontend::WindowLayout;

const Control& control(const WindowLayout& layout, std::string_view name) {
  const Control* found = layout.find(name);
  if (found == nullptr) throw std::runtime_error("no control " + std::string(name));
  return *found;
}

// The width of what holds control: its parent control or the window.
int parentWidth(const WindowLayout& layout, const Control& c) {
  return c.parent.empty() ? layout.width : control(layout, c.parent).rect.width;
}

int rightMargin(const WindowLayout& layout, std::string_view name) {
  const Control& c = control(layout, name);
  return parentWidth(layout, c) - c.rect.right();
}

// Where a control is within the window, whatever holds it.
Rect inWindow(const WindowLayout& layout, const Control& c) {
  Rect r = c.rect;
  for (const Control* p = layout.find(c.parent); p != nullptr; p = layout.find(p->parent)) {
    r.left += p->rect.left;
    r.top += p->rect.top;
  }
  return r;
}

struct NamedLayout {
  const char* name;
  const WindowLayout* layout;
};

std::vector<NamedLayout> allWindows() {
  return {{"main window", &frontend::mainWindowLayout()},
          {"About window", &frontend::aboutWindowLayout()},
          {"segment-size dialog", &frontend::segmentSizeDialogLayout()}};
}

TEST(WindowLayouts, WindowsHaveTheirCaptionsAndSizes) {
  const struct {
    const WindowLayout& layout;
    std::string_view caption;
    int width;
    int height;
  } cases[] = {
      {frontend::mainWindowLayout(), "Dado Dezevira", 258, 357},
      {frontend::aboutWindowLayout(), "About ...", 260, 222},
      {frontend::segmentSizeDialogLayout(), "File Segment Size", 224, 81},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.layout.caption, c.caption);
    EXPECT_EQ(c.layout.width, c.width) << c.caption;
    EXPECT_EQ(c.layout.height, c.height) << c.caption;
  }
}

// Each name once; a parent is made before what it holds, and everything lies
// inside what holds it.
TEST(WindowLayouts, EveryControlLiesInsideItsParent) {
  for (const auto& [window, layout] : allWindows()) {
    std::set<std::string_view> made;
    for (const Control& c : layout->controls) {
      SCOPED_TRACE(std::string(window) + ": " + std::string(c.name));
      EXPECT_TRUE(made.insert(c.name).second) << "named twice";
      if (!c.parent.empty()) {
        EXPECT_TRUE(made.contains(c.parent)) << "parent made later or not at all";
        if (!made.contains(c.parent)) continue;
      }
      const Control* parent = layout->find(c.parent);
      const int width = parent != nullptr ? parent->rect.width : layout->width;
      const int height = parent != nullptr ? parent->rect.height : layout->height;
      EXPECT_GE(c.rect.left, 0);
      EXPECT_GE(c.rect.top, 0);
      EXPECT_GT(c.rect.width, 0);
      EXPECT_GT(c.rect.height, 0);
      EXPECT_LE(c.rect.right(), width);
      EXPECT_LE(c.rect.bottom(), height);
    }
  }
}

// The keyboard round numbers every tab stop once, from 0 without a gap, and goes
// through the window top to bottom, left to right within a row.
TEST(WindowLayouts, TabOrderIsUniqueCompleteAndTopToBottom) {
  for (const auto& [window, layout] : allWindows()) {
    SCOPED_TRACE(window);
    std::vector<const Control*> round;
    for (const Control& c : layout->controls) {
      if (c.tabStop()) round.push_back(&c);
    }
    ASSERT_FALSE(round.empty());
    std::sort(round.begin(), round.end(),
              [](const Control* a, const Control* b) { return a->tabOrder < b->tabOrder; });
    for (std::size_t i = 0; i < round.size(); ++i) {
      EXPECT_EQ(round[i]->tabOrder, static_cast<int>(i)) << round[i]->name;
      EXPECT_NE(round[i]->kind, frontend::ControlKind::Label) << round[i]->name;
      if (i == 0) continue;
      const Rect before = inWindow(*layout, *round[i - 1]);
      const Rect here = inWindow(*layout, *round[i]);
      EXPECT_TRUE(here.top > before.top || (here.top == before.top && here.left > before.left))
          << round[i - 1]->name << " then " << round[i]->name;
    }
  }
}

// What a control refers to is there: a label's buddy, the neighbour a label ends
// before (to its right, in the same parent), a list's entries and the starting
// choice among them, a spin edit's value inside its range.
TEST(WindowLayouts, ReferencesAndStartingValuesHold) {
  for (const auto& [window, layout] : allWindows()) {
    for (const Control& c : layout->controls) {
      SCOPED_TRACE(std::string(window) + ": " + std::string(c.name));
      if (!c.buddy.empty()) {
        EXPECT_NE(layout->find(c.buddy), nullptr);
      }
      if (c.fit == frontend::Fit::EndsBefore) {
        const Control* next = layout->find(c.before);
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->parent, c.parent);
        EXPECT_GT(next->rect.left, c.rect.left);
        EXPECT_TRUE(next->rect.top < c.rect.bottom() && c.rect.top < next->rect.bottom())
            << "on the same row";
      }
      switch (c.kind) {
        case frontend::ControlKind::RadioGroup:
          ASSERT_FALSE(c.items.empty());
          EXPECT_GE(c.selected, 0);
          EXPECT_LT(c.selected, static_cast<int>(c.items.size()));
          break;
        case frontend::ControlKind::EditableDropDown:
          EXPECT_NE(std::find(c.items.begin(), c.items.end(), c.text), c.items.end());
          break;
        case frontend::ControlKind::SpinEdit:
        case frontend::ControlKind::ProgressBar:
          EXPECT_LT(c.minimum, c.maximum);
          EXPECT_GE(c.value, c.minimum);
          EXPECT_LE(c.value, c.maximum);
          break;
        default:
          break;
      }
    }
  }
}

// The drop-down's room for a font that needs more than the table's 153 pixels:
// the window grows to the right by the extra and nothing moves down.
TEST(WidenedForDropDown, GrowsTheWindowToTheRightByTheExtra) {
  const WindowLayout& table = frontend::mainWindowLayout();
  const int tableWidth = control(table, "ComboBox1").rect.width;
  const std::vector<std::string_view> spanning{"RadioGroup1", "GroupBox1",  "ComboBox1",  "Edit1",
                                               "ProgressBar1", "imgSBIMG", "lblTextLink"};
  const std::vector<std::string_view> keepingToTheRight{"SpeedButton1", "Button2"};
  const struct {
    const char* name;
    int needed;
    int extra;
  } cases[] = {
      {"narrower than the table", tableWidth - 40, 0},
      {"as the table", tableWidth, 0},
      {"one more", tableWidth + 1, 1},
      {"an odd extra", tableWidth + 7, 7},
      {"33 more", tableWidth + 33, 33},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const WindowLayout widened = frontend::widenedForDropDown(table, c.needed);
    EXPECT_EQ(widened.width, table.width + c.extra);
    EXPECT_EQ(widened.height, table.height);
    EXPECT_EQ(control(widened, "ComboBox1").rect.width, std::max(tableWidth, c.needed));
    ASSERT_EQ(widened.controls.size(), table.controls.size());
    for (std::size_t i = 0; i < table.controls.size(); ++i) {
      const Control& before = table.controls[i];
      const Control& after = widened.controls[i];
      SCOPED_TRACE(std::string(before.name));
      ASSERT_EQ(after.name, before.name);
      // Nothing moves down or changes height.
      EXPECT_EQ(after.rect.top, before.rect.top);
      EXPECT_EQ(after.rect.height, before.rect.height);
      const bool spans = std::find(spanning.begin(), spanning.end(), before.name) != spanning.end();
      const bool keepsRight = std::find(keepingToTheRight.begin(), keepingToTheRight.end(),
                                        before.name) != keepingToTheRight.end();
      if (spans) {
        EXPECT_EQ(after.rect.left, before.rect.left);
        EXPECT_EQ(after.rect.width, before.rect.width + c.extra);
      }
      if (spans || keepsRight) {
        EXPECT_EQ(rightMargin(widened, before.name), rightMargin(table, before.name));
      }
      if (!spans && !keepsRight && before.name != "Button1") {
        EXPECT_EQ(after.rect, before.rect) << "stays as it is";
      }
    }
    // "..." keeps its width beside the grown file name, at the same gap.
    EXPECT_EQ(control(widened, "SpeedButton1").rect.width, control(table, "SpeedButton1").rect.width);
    EXPECT_EQ(control(widened, "SpeedButton1").rect.left - control(widened, "Edit1").rect.right(),
              control(table, "SpeedButton1").rect.left - control(table, "Edit1").rect.right());
    // "Go !" and "Close" share the extra: the same width each, the gap between them
    // as in the table but for the odd pixel of an odd extra.
    const Rect go = control(widened, "Button1").rect;
    const Rect close = control(widened, "Button2").rect;
    const int tableGap = control(table, "Button2").rect.left - control(table, "Button1").rect.right();
    EXPECT_EQ(go.left, control(table, "Button1").rect.left);
    EXPECT_EQ(go.width, close.width);
    EXPECT_EQ(go.width, control(table, "Button1").rect.width + c.extra / 2);
    EXPECT_EQ(close.left - go.right(), tableGap + c.extra % 2);
  }
}

TEST(WidenedForDropDown, AWindowWithoutADropDownKeepsItsLayout) {
  for (const WindowLayout* layout : {&frontend::aboutWindowLayout(), &frontend::segmentSizeDialogLayout()}) {
    const WindowLayout widened = frontend::widenedForDropDown(*layout, 1000);
    EXPECT_EQ(widened.width, layout->width);
    for (std::size_t i = 0; i < layout->controls.size(); ++i) {
      EXPECT_EQ(widened.controls[i].rect, layout->controls[i].rect) << layout->controls[i].name;
    }
  }
}

// A control's place once its text has been measured, for each way it fits.
TEST(FittedRect, FollowsTheMeasuredText) {
  const WindowLayout& main = frontend::mainWindowLayout();
  const WindowLayout& about = frontend::aboutWindowLayout();
  const WindowLayout& dialog = frontend::segmentSizeDialogLayout();
  const struct {
    const char* name;
    const WindowLayout& layout;
    std::string_view control;
    int textWidth;
    int textHeight;
    Rect expected;
  } cases[] = {
      // "File Name:" grows to the right when its text needs it, never shrinks.
      {"grows right, narrower text", main, "Label1", 40, 13, {8, 168, 50, 13}},
      {"grows right, wider text", main, "Label1", 61, 13, {8, 168, 61, 13}},
      // A centred credit line grows on both sides, the odd pixel to the right.
      {"centred, wider by 6", about, "Label2", 30, 13, {121, 128, 30, 13}},
      {"centred, wider by 1", about, "Label2", 25, 13, {124, 128, 25, 13}},
      {"centred, narrower", about, "Label2", 20, 13, {124, 128, 24, 13}},
      // "Predefined" may reach 2 pixels before the drop-down at 80, and gets taller
      // for a taller font.
      {"before its neighbour, narrower", main, "Label2", 40, 13, {8, 28, 51, 13}},
      {"before its neighbour, wider", main, "Label2", 60, 15, {8, 28, 60, 15}},
      {"before its neighbour, too wide", main, "Label2", 90, 13, {8, 28, 70, 13}},
      {"dialog's caption, narrower", dialog, "Label2", 80, 13, {8, 12, 87, 13}},
      // The check box is as wide as its caption needs, at least the table's width.
      {"check box, narrower", main, "CheckBox1", 100, 20, {8, 50, 129, 17}},
      {"check box, wider", main, "CheckBox1", 150, 20, {8, 50, 150, 17}},
      // The About window's picture sets its size.
      {"picture", about, "Image1", 92, 73, {3, 3, 92, 73}},
      // Buttons keep their place (their font fits the text instead).
      {"button", main, "Button1", 300, 20, {8, 220, 113, 29}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(frontend::fittedRect(c.layout, control(c.layout, c.control), c.textWidth, c.textHeight),
              c.expected)
        << c.name;
  }
}

// The room a text has: up to the gap before the neighbour, inside a button's
// margins.
TEST(FittedRect, TextRoom) {
  const WindowLayout& main = frontend::mainWindowLayout();
  const WindowLayout& dialog = frontend::segmentSizeDialogLayout();
  EXPECT_EQ(frontend::textRoom(main, control(main, "Label2")), 80 - 2 - 8);
  EXPECT_EQ(frontend::textRoom(main, control(main, "Label3")), 124 - 2 - 8);
  EXPECT_EQ(frontend::textRoom(dialog, control(dialog, "Label2")), 100 - 6 - 8);
  EXPECT_EQ(frontend::textRoom(main, control(main, "Button1")), 113 - frontend::kButtonTextMargin);
  EXPECT_EQ(frontend::textRoom(main, control(main, "Label1")), 50);
  EXPECT_EQ(frontend::textRoom(main, control(main, "SpinEdit1")),
            96 - frontend::kSpinButtonWidth - frontend::kEditTextMargins);
}

// Every spin edit shows its largest value whole, in figures of the widest digit.
TEST(FittedRect, SpinEditsShowTheirLargestValueWhole) {
  for (const auto& [window, layout] : allWindows()) {
    for (const Control& c : layout->controls) {
      if (c.kind != frontend::ControlKind::SpinEdit) continue;
      const int figures = static_cast<int>(std::to_string(c.maximum).size());
      EXPECT_GE(frontend::textRoom(*layout, c), figures * frontend::kDigitWidth)
          << window << ": " << c.name;
      EXPECT_EQ(frontend::fittedRect(*layout, c, figures * frontend::kDigitWidth, 13), c.rect)
          << window << ": " << c.name << " keeps its place";
    }
  }
}

}  // namespace
