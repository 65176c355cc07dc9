// The three windows of the Windows window program, made in this process as the
// program makes them: every control of the layout tables is there, of its kind,
// with its text, its entries and its range, enabled as the table says, at the
// table's place scaled for the window's dpi (a label fitted to its text as its
// rule allows), and the keyboard's round follows the table's tab order.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "frontend/layout.h"
#include "ui_win32/about_window.h"
#include "ui_win32/application.h"
#include "ui_win32/main_window.h"
#include "ui_win32/segment_size_dialog.h"

namespace {

using frontend::Control;
using frontend::ControlKind;
using frontend::Fit;
using frontend::Rect;
using frontend::WindowLayout;

std::wstring wide(std::string_view text) {
  if (text.empty()) return {};
  const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring result(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size);
  return result;
}

std::wstring windowText(HWND window) {
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

std::wstring className(HWND window) {
  wchar_t name[128] = {};
  ::GetClassNameW(window, name, 128);
  return name;
}

// How wide the control's text is in the control's own font.
int shownWidth(HWND control) {
  const HDC screen = ::GetDC(nullptr);
  const HGDIOBJ old = ::SelectObject(screen, reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0)));
  const std::wstring text = windowText(control);
  RECT rect{0, 0, 0, 0};
  ::DrawTextW(screen, text.c_str(), static_cast<int>(text.size()), &rect, DT_CALCRECT | DT_SINGLELINE);
  ::SelectObject(screen, old);
  ::ReleaseDC(nullptr, screen);
  return rect.right - rect.left;
}

// The window's place within its parent's client area.
RECT placeInParent(HWND window) {
  RECT rect;
  ::GetWindowRect(window, &rect);
  ::MapWindowPoints(HWND_DESKTOP, ::GetParent(window), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

int px(int value, int dpi) { return ::MulDiv(value, dpi, 96); }

// The table's place of control within the client area (its parents' places
// added), as the window grown to clientWidth moves it.
Rect tablePlace(const WindowLayout& table, const Control& control, int clientWidth) {
  const Control* dropDown = nullptr;
  for (const Control& c : table.controls) {
    if (c.kind == ControlKind::EditableDropDown) dropDown = &c;
  }
  const WindowLayout grown =
      dropDown == nullptr ? table
                          : frontend::widenedForDropDown(table, dropDown->rect.width + clientWidth - table.width);
  Rect rect = grown.find(control.name)->rect;
  for (const Control* parent = grown.find(control.parent); parent != nullptr; parent = grown.find(parent->parent)) {
    rect.left += parent->rect.left;
    rect.top += parent->rect.top;
  }
  return rect;
}

const wchar_t* expectedClass(ControlKind kind) {
  switch (kind) {
    case ControlKind::RadioGroup:
    case ControlKind::GroupBox:
    case ControlKind::CheckBox:
    case ControlKind::PushButton:
    case ControlKind::SpeedButton:
      return L"Button";
    case ControlKind::Label:
    case ControlKind::LinkLabel:
    case ControlKind::Image:
    case ControlKind::Panel:
      return L"Static";
    case ControlKind::Edit:
    case ControlKind::SpinEdit:
      return L"Edit";
    case ControlKind::EditableDropDown:
      return L"ComboBox";
    case ControlKind::ProgressBar:
      return L"msctls_progress32";
  }
  return L"";
}

// Checks one window against its table.
void checkWindow(const char* name, ui_win32::FormWindow& form, const WindowLayout& table) {
  SCOPED_TRACE(name);
  const HWND window = form.handle();
  ASSERT_NE(window, nullptr);
  form.showCentred();
  const int dpi = form.dpi();
  EXPECT_GE(dpi, 96);
  // A run made at another dpi on purpose says which (gui_dpi_test.sh).
  if (const char* expected = std::getenv("DEZEVIRA_EXPECTED_DPI"); expected != nullptr) {
    EXPECT_EQ(dpi, std::atoi(expected));
  }

  // The window: its caption, its client area (at least the table's width: it may
  // grow to the right for the drop-down's entries), the button-face colour.
  EXPECT_EQ(windowText(window), wide(table.caption));
  RECT client;
  ::GetClientRect(window, &client);
  EXPECT_EQ(client.bottom, px(table.height, dpi));
  EXPECT_GE(client.right, px(table.width, dpi));
  const int clientWidth = ::MulDiv(client.right, 96, dpi);
  EXPECT_EQ(::GetClassLongPtrW(window, GCLP_HBRBACKGROUND), static_cast<ULONG_PTR>(COLOR_BTNFACE + 1));
  // Fixed in size: no sizing border, no maximize box.
  const LONG_PTR style = ::GetWindowLongPtrW(window, GWL_STYLE);
  EXPECT_EQ(style & (WS_THICKFRAME | WS_MAXIMIZEBOX | WS_MINIMIZEBOX), 0);

  // The message font at 8 points.
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  ::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);

  for (const Control& control : table.controls) {
    SCOPED_TRACE(std::string(control.name));
    const HWND handle = form.control(control.name);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(::GetParent(handle), window);
    EXPECT_TRUE(::IsWindowVisible(handle));
    EXPECT_EQ(::_wcsicmp(className(handle).c_str(), expectedClass(control.kind)), 0) << className(handle);
    EXPECT_EQ(::IsWindowEnabled(handle) != 0, control.enabled);

    LOGFONTW font{};
    ::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(handle, WM_GETFONT, 0, 0)), sizeof font, &font);
    // 8 points, or smaller where the caption has only so much room.
    if (control.fit == Fit::EndsBefore || control.fit == Fit::FontFitsWidth) {
      EXPECT_LE(-font.lfHeight, ::MulDiv(8, dpi, 72));
      EXPECT_GE(-font.lfHeight, ::MulDiv(7, dpi, 96));
    } else {
      EXPECT_EQ(font.lfHeight, -::MulDiv(8, dpi, 72));
    }
    EXPECT_STREQ(font.lfFaceName, metrics.lfMessageFont.lfFaceName);
    EXPECT_EQ(font.lfWeight >= FW_BOLD, control.bold);

    // Its place: exact, except where its rule fits it to its text.
    const Rect want = tablePlace(table, control, clientWidth);
    RECT got = placeInParent(handle);
    if (control.kind == ControlKind::SpinEdit) {
      // The edit and its up-down together.
      const HWND upDown = form.upDown(control.name);
      ASSERT_NE(upDown, nullptr);
      EXPECT_EQ(::_wcsicmp(className(upDown).c_str(), L"msctls_updown32"), 0);
      got.right = placeInParent(upDown).right;
      EXPECT_EQ(placeInParent(upDown).top, got.top);
      EXPECT_EQ(placeInParent(upDown).bottom, got.bottom);
      EXPECT_EQ(::IsWindowEnabled(upDown) != 0, control.enabled);
      int low = 0;
      int high = 0;
      ::SendMessageW(upDown, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
      EXPECT_EQ(low, control.minimum);
      EXPECT_EQ(high, control.maximum);
      EXPECT_EQ(::SendMessageW(upDown, UDM_GETPOS32, 0, 0), control.value);
    }
    EXPECT_EQ(got.top, px(want.top, dpi));
    switch (control.fit) {
      case Fit::None:
      case Fit::FontFitsWidth:
        EXPECT_EQ(got.left, px(want.left, dpi));
        EXPECT_EQ(got.right, px(want.right(), dpi));
        EXPECT_EQ(got.bottom, px(want.bottom(), dpi));
        if (control.fit == Fit::FontFitsWidth) {
          EXPECT_LE(shownWidth(handle), got.right - got.left - px(frontend::kButtonTextMargin, dpi));
        }
        break;
      case Fit::GrowsRight:
      case Fit::CaptionWidth:
        EXPECT_EQ(got.left, px(want.left, dpi));
        EXPECT_GE(got.right, px(want.right(), dpi));
        EXPECT_EQ(got.bottom, px(want.bottom(), dpi));
        break;
      case Fit::EndsBefore: {
        // As wide as the table says or as its text needs, but never past the room
        // before its neighbour; a text that needs more gets a font that fits.
        const int room = frontend::textRoom(table, control);
        EXPECT_EQ(got.left, px(want.left, dpi));
        EXPECT_GE(got.right, px(want.left + std::min(want.width, room), dpi));
        // (A table's place may itself reach into the gap by a pixel: it is kept.)
        EXPECT_LE(got.right, px(want.left + std::max(want.width, room), dpi));
        EXPECT_LE(shownWidth(handle), got.right - got.left);
        break;
      }
      case Fit::GrowsBothSides:
        EXPECT_LE(std::abs((got.left + got.right) - px(want.left + want.left + want.width, dpi)), 2);
        EXPECT_GE(got.right - got.left, px(want.width, dpi) - 1);
        break;
      case Fit::PictureSize:
        EXPECT_EQ(got.left, px(want.left, dpi));
        EXPECT_EQ(got.right - got.left, px(92, dpi));
        EXPECT_EQ(got.bottom - got.top, px(73, dpi));
        break;
    }

    switch (control.kind) {
      case ControlKind::RadioGroup: {
        EXPECT_EQ(windowText(handle), wide(control.text));
        // Its buttons inside its frame, side by side in its columns.
        for (std::size_t i = 0; i < control.items.size(); ++i) {
          const HWND button = form.radioButton(control.name, static_cast<int>(i));
          ASSERT_NE(button, nullptr);
          EXPECT_EQ(windowText(button), wide(control.items[i]));
          EXPECT_EQ(::GetWindowLongPtrW(button, GWL_STYLE) & BS_TYPEMASK, BS_AUTORADIOBUTTON);
          EXPECT_EQ(::SendMessageW(button, BM_GETCHECK, 0, 0),
                    static_cast<int>(i) == control.selected ? BST_CHECKED : BST_UNCHECKED);
          const RECT place = placeInParent(button);
          EXPECT_GT(place.left, got.left);
          EXPECT_LT(place.right, got.right);
          EXPECT_GT(place.top, got.top);
          EXPECT_LT(place.bottom, got.bottom);
        }
        ASSERT_EQ(control.columns, 2);
        const RECT first = placeInParent(form.radioButton(control.name, 0));
        const RECT second = placeInParent(form.radioButton(control.name, 1));
        EXPECT_EQ(first.top, second.top);
        EXPECT_LE(first.right, second.left);
        break;
      }
      case ControlKind::EditableDropDown: {
        EXPECT_EQ(::GetWindowLongPtrW(handle, GWL_STYLE) & 3, CBS_DROPDOWN);  // editable
        ASSERT_EQ(::SendMessageW(handle, CB_GETCOUNT, 0, 0), static_cast<LRESULT>(control.items.size()));
        for (std::size_t i = 0; i < control.items.size(); ++i) {
          wchar_t entry[128] = {};
          ::SendMessageW(handle, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(entry));
          EXPECT_EQ(std::wstring(entry), wide(control.items[i]));
        }
        EXPECT_EQ(windowText(handle), wide(control.text));
        break;
      }
      case ControlKind::CheckBox:
        EXPECT_EQ(windowText(handle), wide(control.text));
        EXPECT_EQ(::GetWindowLongPtrW(handle, GWL_STYLE) & BS_TYPEMASK, BS_AUTOCHECKBOX);
        EXPECT_EQ(::SendMessageW(handle, BM_GETCHECK, 0, 0), BST_UNCHECKED);
        break;
      case ControlKind::ProgressBar: {
        PBRANGE range{};
        ::SendMessageW(handle, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
        EXPECT_EQ(range.iLow, control.minimum);
        EXPECT_EQ(range.iHigh, control.maximum);
        EXPECT_EQ(::SendMessageW(handle, PBM_GETPOS, 0, 0), control.value);
        break;
      }
      case ControlKind::Image:
      case ControlKind::Panel:
        break;
      default:
        EXPECT_EQ(windowText(handle), wide(control.text));
        break;
    }
  }

  // The keyboard's round: the enabled tab stops in the table's order, a radio
  // group by its chosen button; a link label only while it has an address to open.
  std::vector<const Control*> stops;
  for (const Control& control : table.controls) {
    const bool plainLink = control.kind == ControlKind::LinkLabel && !form.linksUsable();
    if (control.tabStop() && control.enabled && !plainLink) stops.push_back(&control);
  }
  std::sort(stops.begin(), stops.end(), [](const Control* a, const Control* b) { return a->tabOrder < b->tabOrder; });
  ASSERT_FALSE(stops.empty());
  const auto stopWindow = [&](const Control* control) {
    return control->kind == ControlKind::RadioGroup ? form.radioButton(control->name, control->selected)
                                                    : form.control(control->name);
  };
  HWND at = stopWindow(stops.front());
  for (std::size_t i = 1; i <= stops.size(); ++i) {
    const Control* next = stops[i % stops.size()];
    at = ::GetNextDlgTabItem(window, at, FALSE);
    EXPECT_EQ(at, stopWindow(next)) << "Tab after stop " << i - 1 << " should reach " << std::string(next->name);
  }
}

class GuiLayoutTest : public ::testing::Test {
 protected:
  ui_win32::Application m_application;
};

TEST_F(GuiLayoutTest, TheMainWindowHasEveryControlOfItsTableInPlace) {
  ui_win32::MainWindow main;
  checkWindow("main window", main, frontend::mainWindowLayout());
  // The drop-down shows its longest entry: the window grew for it, if need be.
  EXPECT_EQ(main.placedLayout().height, 357);
}

TEST_F(GuiLayoutTest, TheAboutWindowHasEveryControlOfItsTableInPlace) {
  ui_win32::MainWindow main;
  checkWindow("About window", main.aboutWindow(), frontend::aboutWindowLayout());
  EXPECT_EQ(::GetWindow(main.aboutWindow().handle(), GW_OWNER), main.handle());
}

TEST_F(GuiLayoutTest, TheSegmentSizeDialogHasEveryControlOfItsTableInPlace) {
  ui_win32::MainWindow main;
  checkWindow("segment-size dialog", main.segmentSizeDialog(), frontend::segmentSizeDialogLayout());
  EXPECT_EQ(::GetWindow(main.segmentSizeDialog().handle(), GW_OWNER), main.handle());
}

// The secondary windows are made hidden with the main window and closing them
// hides them; they go with it.
TEST_F(GuiLayoutTest, TheSecondaryWindowsStartHiddenAndCloseByHiding) {
  ui_win32::MainWindow main;
  for (ui_win32::FormWindow* form :
       std::vector<ui_win32::FormWindow*>{&main.aboutWindow(), &main.segmentSizeDialog()}) {
    EXPECT_FALSE(::IsWindowVisible(form->handle()));
    form->showCentred();
    EXPECT_TRUE(::IsWindowVisible(form->handle()));
    ::SendMessageW(form->handle(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(::IsWindow(form->handle()));
    EXPECT_FALSE(::IsWindowVisible(form->handle()));
  }
}

}  // namespace
