#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "frontend/layout.h"

// A window built from a layout table (frontend/layout.h) with the system's own
// controls: every control at the table's place, fitted to its text in the font in
// use and scaled for the dpi of the monitor the window is on; the system's message
// font at 8 points; the button-face colour behind. The windows (main window, About
// window, segment-size dialog) are made of one each.
//
// What each kind of control becomes:
//   radio group       a group box with a radio button per item, in its columns
//   group box         a group box; the controls it holds are the window's own
//                     children, placed within it (so that their messages reach
//                     the window)
//   label             a static text (centred when the table says so); a disabled
//                     one is grey
//   link label        a static text in the system's link colour, with the hand
//                     cursor
//   edit              an edit field
//   editable drop-down  a drop-down combo box with its entries
//   spin edit         an edit field with an up-down control at its right end,
//                     together at the table's place, over the table's range
//   check box, push button, speed button  buttons of those kinds
//   progress bar      a progress bar over the table's range
//   image, panel      drawn by the window: the picture stretched over the control;
//                     a frame with a raised outer and a lowered inner bevel
// The keyboard's round follows the table's tab order.
namespace ui_win32 {

// A window's text as UTF-8.
std::string windowText(HWND window);

struct FormStyle {
  const wchar_t* className = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  int iconResource = 0;  // the window's icon; 0 for none
};

class FormWindow {
 public:
  // Creates the window, hidden, with its controls; owner may be null.
  FormWindow(const FormStyle& style, const frontend::WindowLayout& layout, HWND owner);
  FormWindow(const FormWindow&) = delete;
  FormWindow& operator=(const FormWindow&) = delete;
  virtual ~FormWindow();

  HWND handle() const { return m_window; }

  // The control of that name in the table; nullptr when there is none. A radio
  // group's buttons: radioButton(name, item). A spin edit's up-down: upDown(name).
  HWND control(std::string_view name) const;
  HWND radioButton(std::string_view name, int item) const;
  HWND upDown(std::string_view name) const;

  // The table as placed (widened, fitted to its texts), at 96 dpi: a control's
  // place here is within the window's client area, its parent's place added.
  frontend::Rect placedRect(std::string_view name) const;
  // The table as placed: the window's client size at 96 dpi among it.
  const frontend::WindowLayout& placedLayout() const { return m_placed; }
  int dpi() const { return m_dpi; }

  void setCaption(const std::string& caption);
  // Whether the window's link labels are links: in the system's link colour, with
  // the hand cursor, reached with Tab. Without an address to open, a link label is
  // a plain label.
  void setLinksUsable(bool usable);
  bool linksUsable() const { return m_linksUsable; }

  // The picture an image control shows stretched over itself; the window owns it
  // from here on (nullptr: none, the window's colour).
  void setPicture(std::string_view name, HBITMAP picture);

  // Handles message when it is a key that moves between the controls of this
  // window, presses a button by its letter, Enter or Esc; true when it did.
  virtual bool translateKeys(MSG& message);

  // Centres the window on its monitor's work area and shows it, painted.
  void showCentred();

 protected:
  // A window's own handling of a message; the default is the form's.
  virtual LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);

  // Called when the window's end comes (WM_DESTROY).
  virtual void destroyed() {}

 private:
  struct Item {
    const frontend::Control* control = nullptr;  // in m_placed
    HWND window = nullptr;
    HWND upDown = nullptr;               // a spin edit's
    std::vector<HWND> buttons;           // a radio group's
    HBITMAP picture = nullptr;           // an image's, owned by the window
    HFONT ownFont = nullptr;             // a smaller font that fits its room, owned
  };

  static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void createControls();
  // Makes the fonts for dpi, fits the table to the texts and places everything.
  void applyDpi(int dpi);
  void placeControls();
  // A spin edit that loses the focus: a number beyond its range becomes the
  // nearer bound.
  void keepInRange(HWND field);
  void drawItem(const DRAWITEMSTRUCT& item) const;
  const Item* itemOf(HWND window) const;
  HFONT fontOf(const Item& item, const frontend::Control& control) const;
  const Item* itemNamed(std::string_view name) const;

  frontend::WindowLayout m_layout;  // the table as given
  frontend::WindowLayout m_placed;  // as placed at the current dpi (96-dpi units)
  DWORD m_style = 0;
  DWORD m_exStyle = 0;
  HWND m_window = nullptr;
  int m_dpi = 96;
  bool m_linksUsable = true;
  HFONT m_font = nullptr;
  HFONT m_boldFont = nullptr;
  std::vector<Item> m_items;
};

// A secondary window (the About window, the segment-size dialog): a dialog border,
// the secondary windows' icon, its owner's (the main window's) place in the
// taskbar. It lives until the program ends: closing it hides it.
class SecondaryWindow : public FormWindow {
 public:
  SecondaryWindow(const wchar_t* className, const frontend::WindowLayout& layout, HWND owner);

  // Shows the window modally: owner takes no input until this one has closed
  // (closing hides it), while this loop handles the messages. A quit message met
  // meanwhile closes it and is handed on to the loop outside.
  void runModal(HWND owner);

 protected:
  LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
};

}  // namespace ui_win32
