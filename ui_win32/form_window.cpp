/*
 * Builds a window of native controls from a layout table and keeps it fitted to its texts and to
 * the monitor's dpi. The constructor makes the window, createControls makes the child windows
 * without a size, and applyDpi works out fonts and places, which placeControls turns into pixels.
 * Sizes stay in 96 dpi units, both in m_layout, the table as given, and in m_placed, the fitted
 * copy that a dpi change works out afresh. Messages arrive in windowProcedure and go on to the
 * virtual handleMessage; a secondary window adds a message loop of its own, which runs until the
 * window is hidden.
 */
#include "ui_win32/form_window.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>

#include "frontend/segment_size.h"
#include "platform/text_win.h"
#include "ui_win32/dpi.h"
#include "ui_win32/resources/resource_ids.h"

namespace ui_win32 {

namespace {

using frontend::Control;
using frontend::ControlKind;
using frontend::Rect;
using frontend::WindowLayout;

// The font every control uses: the system's message font at 8 points.
constexpr int kFontPoints = 8;
// A radio group's buttons keep this far from its frame's sides (96 dpi).
constexpr int kRadioMargin = 8;
// Between a check box's or radio button's indicator and its caption (96 dpi).
constexpr int kIndicatorGap = 4;

std::wstring wide(std::string_view text) { return platform::win::wideFromText(text); }

}  // namespace

std::string windowText(HWND window) {
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return platform::win::utf8FromWide(text);
}

namespace {

// The window procedure's cast of the creation data and of our own pointer.
FormWindow* formOf(HWND window) { return reinterpret_cast<FormWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA)); }

using NonClientMetricsForDpiCall = BOOL(WINAPI*)(UINT, UINT, PVOID, UINT, UINT);
using SystemMetricsForDpiCall = int(WINAPI*)(int, UINT);

// Gives nullptr where this Windows does not have the call, and the callers then use an older one.
// Call must match the function's real signature, since nothing checks the cast.
template <typename Call>
Call user32Call(const char* name) {
  const HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
  if (user32 == nullptr) return nullptr;
  return reinterpret_cast<Call>(reinterpret_cast<void*>(::GetProcAddress(user32, name)));
}

// The system's message font at 8 points at dpi, bold or not.
HFONT messageFont(int dpi, bool bold) {
  static const auto forDpi = user32Call<NonClientMetricsForDpiCall>("SystemParametersInfoForDpi");
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  // Without the per-dpi call, or when it fails, the metrics come from the plain call. Their font
  // height may then belong to another dpi, which does not matter as it is replaced below.
  if (forDpi == nullptr ||
      forDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, static_cast<UINT>(dpi)) == 0) {
    ::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  }
  LOGFONTW font = metrics.lfMessageFont;
  // A negative height asks for the height of the letters without the leading above them. A point
  // is 1/72 inch, so 8 points are 11 pixels at 96 dpi (10.67 rounded) and 16 at 144. The width of
  // 0 lets the system pick one that suits the height.
  font.lfHeight = -::MulDiv(kFontPoints, dpi, 72);
  font.lfWidth = 0;
  if (bold) font.lfWeight = FW_BOLD;
  return ::CreateFontIndirectW(&font);
}

// The message font made smaller, a pixel at a time, until text fits in room
// pixels (not below 7 pixels at 96 dpi); nullptr when the 8-point font fits.
HFONT fontFitting(int dpi, HFONT font, std::string_view text, int room);

// The system's link colour; blue where a theme makes it hard to tell from the
// window's colour (Wine's light theme: light grey on near white).
COLORREF linkColour() {
  // The weights add up to 1000, so the result runs from 0 to 255. A grey of 200 on a grey of 240
  // differs by 40, less than 96, and becomes blue; RGB(0, 102, 204) has lightness 83, differs by
  // 157 and is kept.
  const auto lightness = [](COLORREF colour) {
    return (GetRValue(colour) * 299 + GetGValue(colour) * 587 + GetBValue(colour) * 114) / 1000;
  };
  const COLORREF link = ::GetSysColor(COLOR_HOTLIGHT);
  return std::abs(lightness(link) - lightness(::GetSysColor(COLOR_BTNFACE))) < 96 ? RGB(0, 0, 255) : link;
}

int systemMetric(int index, int dpi) {
  static const auto forDpi = user32Call<SystemMetricsForDpiCall>("GetSystemMetricsForDpi");
  if (forDpi != nullptr) return forDpi(index, static_cast<UINT>(dpi));
  // The plain metric is for the screen's dpi, so it is converted from that: 17 pixels on a 96 dpi
  // screen become 26 at 144 dpi.
  return ::MulDiv(::GetSystemMetrics(index), dpi, windowDpi(nullptr));
}

// pixels at dpi as pixels at 96 dpi, rounded up: what is measured never shrinks.
int unscaled(int pixels, int dpi) { return (pixels * kDesignDpi + dpi - 1) / dpi; }

// The size text needs in font (an "&" marks a mnemonic and takes no room), at dpi.
SIZE textSize(HFONT font, std::string_view text) {
  const HDC screen = ::GetDC(nullptr);
  const HGDIOBJ old = ::SelectObject(screen, font);
  RECT rect{0, 0, 0, 0};
  // An empty text is measured as one space to get the height of a line; its width is then given as
  // 0.
  const std::wstring shown = wide(text.empty() ? std::string_view(" ") : text);
  ::DrawTextW(screen, shown.c_str(), static_cast<int>(shown.size()), &rect, DT_CALCRECT | DT_SINGLELINE);
  ::SelectObject(screen, old);
  ::ReleaseDC(nullptr, screen);
  return {text.empty() ? 0 : rect.right - rect.left, rect.bottom - rect.top};
}

HFONT fontFitting(int dpi, HFONT font, std::string_view text, int room) {
  if (textSize(font, text).cx <= room) return nullptr;
  LOGFONTW smaller{};
  ::GetObjectW(font, sizeof smaller, &smaller);
  HFONT fitting = nullptr;
  // lfHeight is negative, so height starts one pixel below the present size: at 96 dpi an 11-pixel
  // font is tried at 10, 9, 8 and 7. If none fits, the last one is returned all the same. The
  // returned font belongs to the caller.
  for (int height = -smaller.lfHeight - 1; height >= ::MulDiv(7, dpi, kDesignDpi); --height) {
    if (fitting != nullptr) ::DeleteObject(fitting);
    smaller.lfHeight = -height;
    fitting = ::CreateFontIndirectW(&smaller);
    if (textSize(fitting, text).cx <= room) break;
  }
  return fitting;
}

HBITMAP pictureBitmap(std::string_view picture) {
  if (picture != "about.png") return nullptr;
  return static_cast<HBITMAP>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(DEZEVIRA_BITMAP_ABOUT),
                                           IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
}

SIZE bitmapSize(HBITMAP bitmap) {
  BITMAP info{};
  if (bitmap == nullptr || ::GetObjectW(bitmap, sizeof info, &info) == 0) return {0, 0};
  return {info.bmWidth, info.bmHeight};
}

// The order the controls are made in, which is the keyboard's round: first what
// Tab never stops on (group boxes, labels, frames: made first, they lie beneath
// what they hold), then the tab stops in the table's tab order. A label that names
// a control (its buddy) comes right before it, so that its mnemonic leads there.
std::vector<const Control*> creationOrder(const WindowLayout& layout) {
  std::vector<const Control*> order;
  const auto isBuddyLabel = [&](const Control& c) { return !c.buddy.empty() && layout.find(c.buddy) != nullptr; };
  for (const Control& control : layout.controls) {
    if (!control.tabStop() && !isBuddyLabel(control)) order.push_back(&control);
  }
  std::vector<const Control*> stops;
  for (const Control& control : layout.controls) {
    if (control.tabStop()) stops.push_back(&control);
  }
  std::stable_sort(stops.begin(), stops.end(),
                   [](const Control* a, const Control* b) { return a->tabOrder < b->tabOrder; });
  for (const Control* stop : stops) {
    for (const Control& label : layout.controls) {
      if (!label.tabStop() && label.buddy == stop->name) order.push_back(&label);
    }
    order.push_back(stop);
  }
  // A buddy label whose control is no tab stop still gets made.
  for (const Control& control : layout.controls) {
    if (std::find(order.begin(), order.end(), &control) == order.end()) order.push_back(&control);
  }
  return order;
}

// Registers a class name once; later windows of that class share it. A failed registration stays
// false in the map and is tried again with the next window.
void registerClass(const FormStyle& style) {
  static std::map<std::wstring, bool> registered;
  if (registered[style.className]) return;
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = DefWindowProcW;  // replaced per window at creation
  windowClass.hInstance = ::GetModuleHandleW(nullptr);
  if (style.iconResource != 0) {
    windowClass.hIcon = static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr),
                                                        MAKEINTRESOURCEW(style.iconResource), IMAGE_ICON,
                                                        ::GetSystemMetrics(SM_CXICON),
                                                        ::GetSystemMetrics(SM_CYICON), LR_SHARED));
    windowClass.hIconSm = static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr),
                                                          MAKEINTRESOURCEW(style.iconResource), IMAGE_ICON,
                                                          ::GetSystemMetrics(SM_CXSMICON),
                                                          ::GetSystemMetrics(SM_CYSMICON), LR_SHARED));
  }
  windowClass.hCursor = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  // The system's colour numbers count from 1 as brushes.
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
  windowClass.lpszClassName = style.className;
  registered[style.className] = ::RegisterClassExW(&windowClass) != 0;
}

}  // namespace

// The window is created with the default procedure and switched to windowProcedure afterwards, so
// messages sent during creation do not reach handleMessage. The pointer to this object is stored
// before the switch, as windowProcedure finds the object by it; the object must therefore stay at
// its address. When creation fails, m_window stays nullptr and no controls are made.
FormWindow::FormWindow(const FormStyle& style, const WindowLayout& layout, HWND owner)
    : m_layout(layout), m_placed(layout), m_style(style.style), m_exStyle(style.exStyle) {
  registerClass(style);
  m_window = ::CreateWindowExW(m_exStyle, style.className, wide(layout.caption).c_str(), m_style, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr,
                               ::GetModuleHandleW(nullptr), nullptr);
  if (m_window == nullptr) return;
  ::SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  ::SetWindowLongPtrW(m_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FormWindow::windowProcedure));
  m_dpi = windowDpi(m_window);
  m_font = messageFont(m_dpi, false);
  m_boldFont = messageFont(m_dpi, true);
  createControls();
  applyDpi(m_dpi);
}

// The pointer is cleared first, so that messages sent during DestroyWindow get default handling
// and do not reach an object whose derived part is already gone. Fonts and pictures go after the
// window, because its controls use them until then.
FormWindow::~FormWindow() {
  if (m_window != nullptr) {
    ::SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
    ::DestroyWindow(m_window);
  }
  for (const Item& item : m_items) {
    if (item.picture != nullptr) ::DeleteObject(item.picture);
    if (item.ownFont != nullptr) ::DeleteObject(item.ownFont);
  }
  if (m_font != nullptr) ::DeleteObject(m_font);
  if (m_boldFont != nullptr) ::DeleteObject(m_boldFont);
}

HFONT FormWindow::fontOf(const Item& item, const Control& control) const {
  if (item.ownFont != nullptr) return item.ownFont;
  return control.bold ? m_boldFont : m_font;
}

const FormWindow::Item* FormWindow::itemNamed(std::string_view name) const {
  const auto found = std::find_if(m_items.begin(), m_items.end(),
                                  [&](const Item& item) { return item.control->name == name; });
  return found == m_items.end() ? nullptr : &*found;
}

const FormWindow::Item* FormWindow::itemOf(HWND window) const {
  const auto found = std::find_if(m_items.begin(), m_items.end(),
                                  [&](const Item& item) { return item.window == window; });
  return found == m_items.end() ? nullptr : &*found;
}

HWND FormWindow::control(std::string_view name) const {
  const Item* item = itemNamed(name);
  return item == nullptr ? nullptr : item->window;
}

HWND FormWindow::radioButton(std::string_view name, int item) const {
  const Item* found = itemNamed(name);
  if (found == nullptr || item < 0 || item >= static_cast<int>(found->buttons.size())) return nullptr;
  return found->buttons[static_cast<std::size_t>(item)];
}

HWND FormWindow::upDown(std::string_view name) const {
  const Item* item = itemNamed(name);
  return item == nullptr ? nullptr : item->upDown;
}

// The table gives places relative to the parent control, but the native controls are children of
// the window itself, so the parents' offsets are added up: a control at 10, 20 in a box at 8, 16
// is placed at 18, 36. The chain ends at a parent name that is not in the table and must not lead
// back to itself.
Rect FormWindow::placedRect(std::string_view name) const {
  const Control* control = m_placed.find(name);
  if (control == nullptr) return {};
  Rect rect = control->rect;
  for (const Control* parent = m_placed.find(control->parent); parent != nullptr;
       parent = m_placed.find(parent->parent)) {
    rect.left += parent->rect.left;
    rect.top += parent->rect.top;
  }
  return rect;
}

void FormWindow::setCaption(const std::string& caption) {
  if (m_window != nullptr) ::SetWindowTextW(m_window, wide(caption).c_str());
}

void FormWindow::keepInRange(HWND field) {
  const Item* item = itemOf(field);
  if (item == nullptr || item->control->kind != ControlKind::SpinEdit) return;
  // A whole number beyond the range becomes the nearer bound; other text stays as
  // typed.
  const std::optional<std::int32_t> number = frontend::wholeNumber(windowText(field));
  // With a range of 1 to 999, 5000 becomes 999 and 0 becomes 1. The text is written just when the
  // value changes, so an accepted number stays as it was typed. The minimum must not be above the
  // maximum, as std::clamp requires.
  if (!number) return;
  const std::int64_t bounded = std::clamp<std::int64_t>(*number, item->control->minimum, item->control->maximum);
  if (bounded != *number) ::SetWindowTextW(field, std::to_wstring(bounded).c_str());
}

// Takes ownership of picture, even when no control has that name, so the caller must not delete
// it. A handle already shown must not be passed again, since the bitmap held before is deleted.
// nullptr takes the picture away.
void FormWindow::setPicture(std::string_view name, HBITMAP picture) {
  const auto found = std::find_if(m_items.begin(), m_items.end(),
                                  [&](const Item& item) { return item.control->name == name; });
  if (found == m_items.end()) {
    if (picture != nullptr) ::DeleteObject(picture);
    return;
  }
  if (found->picture != nullptr) ::DeleteObject(found->picture);
  found->picture = picture;
  ::InvalidateRect(found->window, nullptr, FALSE);
}

// IsDialogMessageW handles Tab, the arrow keys, mnemonics, Enter and Esc, and passes on other
// messages for the window as well. When this returns true the message has been dealt with and must
// not be dispatched again.
bool FormWindow::translateKeys(MSG& message) {
  return m_window != nullptr && ::IsDialogMessageW(m_window, &message) != 0;
}

void FormWindow::createControls() {
  const HINSTANCE instance = ::GetModuleHandleW(nullptr);
  const std::vector<const Control*> order = creationOrder(m_placed);
  // Ids start well above IDOK (1) and IDCANCEL (2), which IsDialogMessageW sends for Enter and
  // Esc, so no control is taken for those.
  int id = 100;
  for (const Control* control : order) {
    const auto make = [&](const wchar_t* windowClass, DWORD style, DWORD exStyle, std::string_view text) {
      style |= WS_CHILD | WS_VISIBLE;
      if (!control->enabled) style |= WS_DISABLED;
      return ::CreateWindowExW(exStyle, windowClass, wide(text).c_str(), style, 0, 0, 0, 0, m_window,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id++)), instance, nullptr);
    };
    // Each tab stop starts a group of its own for the arrow keys, except a radio
    // group's buttons after the first.
    const DWORD tab = control->tabStop() ? WS_TABSTOP | WS_GROUP : WS_GROUP;
    const bool centred = control->align == frontend::TextAlign::Centre;
    Item item;
    item.control = control;
    switch (control->kind) {
      case ControlKind::RadioGroup: {
        item.window = make(WC_BUTTONW, BS_GROUPBOX | WS_GROUP, 0, control->text);
        // The buttons are children of the window, not of the frame, so their messages come to this
        // form too. Just the first carries WS_GROUP, which makes them one group: the arrow keys
        // move inside it, and checking one button clears the others.
        for (std::size_t i = 0; i < control->items.size(); ++i) {
          const DWORD first = i == 0 ? WS_GROUP | (control->tabStop() ? WS_TABSTOP : 0) : 0;
          HWND button = make(WC_BUTTONW, BS_AUTORADIOBUTTON | first, 0, control->items[i]);
          if (static_cast<int>(i) == control->selected) ::SendMessageW(button, BM_SETCHECK, BST_CHECKED, 0);
          item.buttons.push_back(button);
        }
        break;
      }
      case ControlKind::GroupBox:
        item.window = make(WC_BUTTONW, BS_GROUPBOX | WS_GROUP, 0, control->text);
        break;
      case ControlKind::Label:
        item.window = make(WC_STATICW, (centred ? SS_CENTER : SS_LEFT) | WS_GROUP, 0, control->text);
        break;
      case ControlKind::LinkLabel:
        // SS_NOTIFY makes the static report clicks and receive the mouse, which the hand cursor in
        // handleMessage depends on; SS_NOPREFIX shows an "&" as typed.
        item.window = make(WC_STATICW, (centred ? SS_CENTER : SS_LEFT) | SS_NOTIFY | SS_NOPREFIX | tab, 0,
                           control->text);
        break;
      case ControlKind::Edit:
        item.window = make(WC_EDITW, ES_AUTOHSCROLL | tab, WS_EX_CLIENTEDGE, control->text);
        break;
      case ControlKind::EditableDropDown:
        item.window = make(WC_COMBOBOXW, CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | tab, 0, {});
        for (const std::string_view entry : control->items) {
          ::SendMessageW(item.window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide(entry).c_str()));
        }
        ::SetWindowTextW(item.window, wide(control->text).c_str());
        break;
      case ControlKind::SpinEdit:
        item.window = make(WC_EDITW, ES_AUTOHSCROLL | tab, WS_EX_CLIENTEDGE, control->text);
        // UDS_SETBUDDYINT makes the up-down write its position into the edit as text, so the buddy
        // must be set before the position. The range comes before it too, since a position beyond
        // the range in force is pulled back into it. UDS_NOTHOUSANDS keeps separators out of that
        // text, which keepInRange reads as a whole number.
        item.upDown = make(UPDOWN_CLASSW,
                           UDS_ALIGNRIGHT | UDS_SETBUDDYINT | UDS_ARROWKEYS | UDS_NOTHOUSANDS, 0, {});
        ::SendMessageW(item.upDown, UDM_SETBUDDY, reinterpret_cast<WPARAM>(item.window), 0);
        ::SendMessageW(item.upDown, UDM_SETRANGE32, static_cast<WPARAM>(control->minimum),
                       static_cast<LPARAM>(control->maximum));
        ::SendMessageW(item.upDown, UDM_SETPOS32, 0, static_cast<LPARAM>(control->value));
        break;
      case ControlKind::CheckBox:
        item.window = make(WC_BUTTONW, BS_AUTOCHECKBOX | tab, 0, control->text);
        break;
      case ControlKind::PushButton:
      case ControlKind::SpeedButton:
        item.window = make(WC_BUTTONW, BS_PUSHBUTTON | tab, 0, control->text);
        break;
      case ControlKind::ProgressBar:
        item.window = make(PROGRESS_CLASSW, 0, 0, {});
        ::SendMessageW(item.window, PBM_SETRANGE32, static_cast<WPARAM>(control->minimum),
                       static_cast<LPARAM>(control->maximum));
        ::SendMessageW(item.window, PBM_SETPOS, static_cast<WPARAM>(control->value), 0);
        break;
      case ControlKind::Image:
        item.picture = pictureBitmap(control->picture);
        item.window = make(WC_STATICW, SS_OWNERDRAW | WS_GROUP, 0, {});
        break;
      case ControlKind::Panel:
        item.window = make(WC_STATICW, SS_OWNERDRAW | WS_GROUP, 0, {});
        break;
    }
    m_items.push_back(item);
  }
}

// Starts from m_layout again rather than from the last result, so rounding does not add up over
// several dpi changes. The order counts: fonts first, because texts are measured in them; then the
// widened drop-down, because the room for the other controls is read from the widened table; then
// the fit of each control; and placeControls last, which also hands the new fonts to the controls.
void FormWindow::applyDpi(int dpi) {
  m_dpi = dpi;
  if (m_font != nullptr) ::DeleteObject(m_font);
  if (m_boldFont != nullptr) ::DeleteObject(m_boldFont);
  m_font = messageFont(dpi, false);
  m_boldFont = messageFont(dpi, true);

  // The drop-down as wide as its longest entry needs (with its button and the
  // edit's margins); the window grows to the right for it, as the table's rule says.
  m_placed = m_layout;
  for (const Item& item : m_items) {
    if (item.control->kind != ControlKind::EditableDropDown) continue;
    int widest = 0;
    for (const std::string_view entry : item.control->items) {
      widest = std::max(widest, static_cast<int>(textSize(m_font, entry).cx));
    }
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    int chrome = systemMetric(SM_CXVSCROLL, dpi) + ::MulDiv(8, dpi, kDesignDpi);
    if (::GetComboBoxInfo(item.window, &info) != 0 && info.rcButton.right > info.rcButton.left) {
      chrome = (info.rcButton.right - info.rcButton.left) + ::MulDiv(8, dpi, kDesignDpi);
    }
    m_placed = frontend::widenedForDropDown(m_placed, unscaled(widest + chrome, dpi));
  }
  // Each control fitted to its text in the font in use.
  const WindowLayout widened = m_placed;
  // Reads from widened and writes to m_placed, so that each control is fitted against its
  // neighbours' places from the table and not against ones this loop has already changed.
  for (Control& control : m_placed.controls) {
    const auto found = std::find_if(m_items.begin(), m_items.end(),
                                    [&](const Item& i) { return i.control->name == control.name; });
    if (found == m_items.end()) continue;
    Item* item = &*found;
    // A caption with only so much room gets a smaller font when the 8-point one
    // does not fit there.
    if (item->ownFont != nullptr) ::DeleteObject(item->ownFont);
    item->ownFont = nullptr;
    if (control.fit == frontend::Fit::EndsBefore || control.fit == frontend::Fit::FontFitsWidth) {
      item->ownFont = fontFitting(dpi, control.bold ? m_boldFont : m_font, control.text,
                                  scaled(frontend::textRoom(widened, control), dpi));
    }
    SIZE needed = textSize(fontOf(*item, control), control.text);
    if (control.kind == ControlKind::CheckBox) {
      needed.cx += systemMetric(SM_CXMENUCHECK, dpi) + ::MulDiv(kIndicatorGap, dpi, kDesignDpi);
    }
    if (control.kind == ControlKind::Image && item->picture != nullptr) {
      const SIZE picture = bitmapSize(item->picture);
      // A picture keeps its own pixels at any dpi.
      needed = {::MulDiv(picture.cx, dpi, kDesignDpi), ::MulDiv(picture.cy, dpi, kDesignDpi)};
    }
    // Rectangles are kept at 96 dpi, so the measured pixels are converted back, rounding up: 100
    // pixels at 144 dpi become 67, which scale to 101. Rounded down, 66 would give 99 and cut the
    // text.
    control.rect = frontend::fittedRect(widened, control, unscaled(needed.cx, dpi), unscaled(needed.cy, dpi));
  }
  // The items the controls point at now live in m_placed.
  for (Item& item : m_items) item.control = m_placed.find(item.control->name);

  const RECT window = windowRectForClient(m_placed.width, m_placed.height, m_style, m_exStyle, dpi);
  ::SetWindowPos(m_window, nullptr, 0, 0, window.right - window.left, window.bottom - window.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  placeControls();
}

void FormWindow::placeControls() {
  // Both edges are scaled, not the width, so controls that touch in the table touch on the screen.
  // At 144 dpi one from 5 to 10 runs from 8 to 15, and its neighbour starts at 15; a width of 5
  // scaled by itself would give 8 and overlap it by a pixel.
  const auto toPixels = [this](const Rect& rect) {
    RECT r{scaled(rect.left, m_dpi), scaled(rect.top, m_dpi), scaled(rect.right(), m_dpi),
           scaled(rect.bottom(), m_dpi)};
    return r;
  };
  const auto move = [](HWND window, const RECT& r) {
    ::SetWindowPos(window, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
  };
  for (Item& item : m_items) {
    const Control& control = *item.control;
    const HFONT font = fontOf(item, control);
    ::SendMessageW(item.window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    const RECT r = toPixels(placedRect(control.name));
    switch (control.kind) {
      case ControlKind::EditableDropDown: {
        // A drop-down's height is its list's too; its field's height follows from
        // the height of its selection field (the table's height less its frame).
        // The frame around the field is the system's and need not grow with the
        // dpi, so the field is measured once set and set again by the difference.
        const int field = r.bottom - r.top;
        const int frame = ::MulDiv(3, m_dpi, kDesignDpi) * 2;
        int selection = field - frame;
        ::SendMessageW(item.window, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), selection);
        const int entry = static_cast<int>(::SendMessageW(item.window, CB_GETITEMHEIGHT, 0, 0));
        // The height given to SetWindowPos counts the opened list too, so it covers every entry;
        // GetWindowRect below reports the closed control.
        const int list = entry * static_cast<int>(control.items.size()) + ::MulDiv(4, m_dpi, kDesignDpi);
        ::SetWindowPos(item.window, nullptr, r.left, r.top, r.right - r.left, field + list,
                       SWP_NOZORDER | SWP_NOACTIVATE);
        RECT shown;
        ::GetWindowRect(item.window, &shown);
        // At 96 dpi a field of 21 gives a selection field of 21 - 6 = 15. If the control then
        // comes out at 23, missing is -2 and the selection field goes to 13. A result of 0 or less
        // is not set.
        if (const int missing = field - (shown.bottom - shown.top); missing != 0 && selection + missing > 0) {
          selection += missing;
          ::SendMessageW(item.window, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), selection);
        }
        ::SendMessageW(item.window, CB_SETEDITSEL, 0, MAKELPARAM(0, 0));
        break;
      }
      case ControlKind::SpinEdit: {
        // The up-down takes its width from the edit's right end.
        const int arrows = systemMetric(SM_CXVSCROLL, m_dpi);
        ::SendMessageW(item.upDown, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        move(item.window, {r.left, r.top, r.right - arrows, r.bottom});
        move(item.upDown, {r.right - arrows, r.top, r.right, r.bottom});
        break;
      }
      case ControlKind::RadioGroup: {
        move(item.window, r);
        // The buttons share the area below the caption: equal columns, rows spread
        // evenly, each as high as its text or its indicator.
        const int caption = textSize(font, control.text).cy;
        const int margin = ::MulDiv(kRadioMargin, m_dpi, kDesignDpi);
        const RECT area{r.left + margin, r.top + caption, r.right - margin, r.bottom - ::MulDiv(4, m_dpi, 96)};
        const int count = static_cast<int>(item.buttons.size());
        const int columns = std::max(1, control.columns);
        // Rounded up, and at least 1 because it is divided by below, also for a group without
        // items. 7 buttons in 3 columns give (7 + 2) / 3 = 3 rows, filled column by column: button
        // 4 goes to column 4 / 3 = 1, row 4 % 3 = 1.
        const int rows = std::max(1, (count + columns - 1) / columns);
        const int columnWidth = (area.right - area.left) / columns;
        const int rowHeight = (area.bottom - area.top) / rows;
        const int height = std::max(static_cast<int>(caption), systemMetric(SM_CYMENUCHECK, m_dpi)) +
                           ::MulDiv(2, m_dpi, kDesignDpi);
        for (int i = 0; i < count; ++i) {
          const HWND button = item.buttons[static_cast<std::size_t>(i)];
          ::SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
          const int left = area.left + (i / rows) * columnWidth;
          const int top = area.top + (i % rows) * rowHeight + (rowHeight - height) / 2;
          move(button, {left, top, left + columnWidth - ::MulDiv(4, m_dpi, kDesignDpi), top + height});
        }
        break;
      }
      case ControlKind::Image:
        // A picture is as many pixels as it has at 96 dpi, scaled: its own size,
        // not the difference of its two scaled edges.
        if (item.picture != nullptr && control.fit == frontend::Fit::PictureSize) {
          const SIZE picture = bitmapSize(item.picture);
          move(item.window, {r.left, r.top, r.left + ::MulDiv(picture.cx, m_dpi, kDesignDpi),
                             r.top + ::MulDiv(picture.cy, m_dpi, kDesignDpi)});
        } else {
          move(item.window, r);
        }
        break;
      default:
        move(item.window, r);
        break;
    }
  }
  ::InvalidateRect(m_window, nullptr, TRUE);
}

// handleMessage reads m_linksUsable for the colour and the cursor, so the labels are redrawn here.
// WS_TABSTOP is changed on the control itself, because IsDialogMessageW looks at that style when
// Tab is pressed.
void FormWindow::setLinksUsable(bool usable) {
  m_linksUsable = usable;
  for (const Item& item : m_items) {
    if (item.control->kind != ControlKind::LinkLabel) continue;
    LONG_PTR style = ::GetWindowLongPtrW(item.window, GWL_STYLE);
    style = usable ? (style | WS_TABSTOP) : (style & ~static_cast<LONG_PTR>(WS_TABSTOP));
    ::SetWindowLongPtrW(item.window, GWL_STYLE, style);
    if (!usable && ::GetFocus() == item.window) ::SendMessageW(m_window, WM_NEXTDLGCTL, 0, FALSE);
    ::InvalidateRect(item.window, nullptr, TRUE);
  }
}

// The work area leaves out the taskbar and need not begin at 0, 0, hence the added work.left and
// work.top. A window 600 wide in an area from 0 to 1920 starts at 660. UpdateWindow paints at once
// instead of waiting for a message loop.
void FormWindow::showCentred() {
  if (m_window == nullptr) return;
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  ::GetMonitorInfoW(::MonitorFromWindow(m_window, MONITOR_DEFAULTTOPRIMARY), &monitor);
  RECT rect;
  ::GetWindowRect(m_window, &rect);
  const LONG width = rect.right - rect.left;
  const LONG height = rect.bottom - rect.top;
  const RECT& work = monitor.rcWork;
  ::SetWindowPos(m_window, nullptr, work.left + (work.right - work.left - width) / 2,
                 work.top + (work.bottom - work.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  ::ShowWindow(m_window, SW_SHOWNORMAL);
  ::UpdateWindow(m_window);
}

void FormWindow::drawItem(const DRAWITEMSTRUCT& draw) const {
  const Item* item = itemOf(draw.hwndItem);
  if (item == nullptr) return;
  RECT rect = draw.rcItem;
  if (item->control->kind == ControlKind::Panel) {
    ::FillRect(draw.hDC, &rect, ::GetSysColorBrush(COLOR_BTNFACE));
    ::DrawEdge(draw.hDC, &rect, EDGE_BUMP, BF_RECT);
    return;
  }
  if (item->picture == nullptr) {
    // No picture yet (the banner before the branding): the window's colour.
    ::FillRect(draw.hDC, &rect, ::GetSysColorBrush(COLOR_BTNFACE));
    return;
  }
  // The picture stretched over the control.
  const HDC source = ::CreateCompatibleDC(draw.hDC);
  // A bitmap must be out of the device context before it can be deleted, so the old one is kept to
  // be put back before DeleteDC.
  const HGDIOBJ old = ::SelectObject(source, item->picture);
  const SIZE size = bitmapSize(item->picture);
  ::SetStretchBltMode(draw.hDC, HALFTONE);
  ::StretchBlt(draw.hDC, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, source, 0, 0, size.cx,
               size.cy, SRCCOPY);
  ::SelectObject(source, old);
  ::DeleteDC(source);
}

LRESULT CALLBACK FormWindow::windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The pointer is null before the constructor stores it and again once WM_DESTROY or the
  // destructor has cleared it; then the system's handling is all that applies.
  FormWindow* self = formOf(window);
  if (self == nullptr) return ::DefWindowProcW(window, message, wParam, lParam);
  return self->handleMessage(message, wParam, lParam);
}

LRESULT FormWindow::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DRAWITEM:
      drawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_COMMAND:
      // The range is enforced when the field loses the focus and not while typing: with a minimum
      // of 10, the 1 typed on the way to 15 must stay.
      if (HIWORD(wParam) == EN_KILLFOCUS) keepInRange(reinterpret_cast<HWND>(lParam));
      return ::DefWindowProcW(m_window, message, wParam, lParam);
    case WM_CTLCOLORSTATIC: {
      const Item* item = itemOf(reinterpret_cast<HWND>(lParam));
      // The default handling sets the colours of the device context, so it has to run before the
      // link colour is set; its brush still fills the background.
      const LRESULT brush = ::DefWindowProcW(m_window, message, wParam, lParam);
      if (item != nullptr && item->control->kind == ControlKind::LinkLabel && m_linksUsable) {
        ::SetTextColor(reinterpret_cast<HDC>(wParam), linkColour());
      }
      return brush;
    }
    case WM_SETCURSOR: {
      // wParam is the window under the cursor. A child passes this message to its parent first,
      // and TRUE stops the child from setting its own cursor.
      const Item* item = itemOf(reinterpret_cast<HWND>(wParam));
      if (item != nullptr && item->control->kind == ControlKind::LinkLabel && m_linksUsable) {
        ::SetCursor(::LoadCursorW(nullptr, MAKEINTRESOURCEW(32649)));  // IDC_HAND
        return TRUE;
      }
      return ::DefWindowProcW(m_window, message, wParam, lParam);
    }
    case WM_DPICHANGED: {
      // Moved to a monitor of another dpi: fonts and places anew, at the place the
      // system suggests.
      const auto* suggested = reinterpret_cast<const RECT*>(lParam);
      // The high word is the new dpi. applyDpi sets the size that follows from the layout table,
      // so of the suggested rectangle just the corner is used.
      applyDpi(HIWORD(wParam));
      ::SetWindowPos(m_window, nullptr, suggested->left, suggested->top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_DESTROY:
      // What comes after is the system's alone.
      ::SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
      // Also reached when the system destroys this window along with its owner. With m_window
      // empty the destructor does not destroy it a second time, and destroyed() runs when the
      // handle is already cleared.
      m_window = nullptr;
      destroyed();
      return 0;
    default:
      return ::DefWindowProcW(m_window, message, wParam, lParam);
  }
}

SecondaryWindow::SecondaryWindow(const wchar_t* className, const WindowLayout& layout, HWND owner)
    : FormWindow({.className = className,
                  .style = WS_POPUP | WS_CAPTION | WS_SYSMENU,
                  .exStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT,
                  .iconResource = DEZEVIRA_ICON_DIALOG},
                 layout, owner) {}

// Returns when the window is no longer visible: hiding it is how a handler ends the loop, as
// WM_CLOSE does below. The loop takes the messages of the whole thread, so other windows go on
// painting while the disabled owner gets no mouse or keyboard input.
void SecondaryWindow::runModal(HWND owner) {
  if (handle() == nullptr) return;
  // An owner that was disabled already, as by another modal window, stays disabled afterwards.
  const bool ownerWasEnabled = owner != nullptr && ::IsWindowEnabled(owner) != 0;
  if (ownerWasEnabled) ::EnableWindow(owner, FALSE);
  showCentred();
  ::SetForegroundWindow(handle());
  MSG message;
  while (::IsWindowVisible(handle()) != 0) {
    const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
    // 0 is the quit message and -1 a failed call; both end the loop, but just the quit message is
    // posted again.
    if (got <= 0) {
      // The quit message belongs to the loop outside: handed back for it.
      if (got == 0) ::PostQuitMessage(static_cast<int>(message.wParam));
      ::ShowWindow(handle(), SW_HIDE);
      break;
    }
    if (translateKeys(message)) continue;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  // The owner takes the input again before this one is gone, so that the system
  // activates it and not another program.
  if (ownerWasEnabled) ::EnableWindow(owner, TRUE);
}

LRESULT SecondaryWindow::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  // The default handling of WM_CLOSE would destroy the window and its controls; hidden, they keep
  // their contents for the next time.
  if (message == WM_CLOSE) {
    ::ShowWindow(handle(), SW_HIDE);
    return 0;
  }
  return FormWindow::handleMessage(message, wParam, lParam);
}

}  // namespace ui_win32
