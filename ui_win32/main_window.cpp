#include "ui_win32/main_window.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>
#include <exception>
#include <string_view>
#include <utility>

#include "exemod/exe_mod.h"
#include "frontend/display_text.h"
#include "frontend/layout.h"
#include "platform/ascii.h"
#include "platform/text_win.h"
#include "ui_win32/about_window.h"
#include "ui_win32/messages.h"
#include "ui_win32/resources/resource_ids.h"
#include "ui_win32/segment_size_dialog.h"

namespace ui_win32 {

namespace {

// The message that tells the window the worker has posted calls.
constexpr UINT kRunPostedCalls = WM_APP + 1;

// The commands of the keys and of the right-click menu.
enum Command : WORD {
  kCommandQuit = 40001,
  kCommandAbout,
  kCommandSegmentSize,
  kCommandVerify,
  kCommandBrowse,
  kCommandMenu,
  kCommandGo,
};

// A single fixed border, a title bar with the system menu and the close box, and
// neither a minimize nor a maximize box. Tab and the arrow keys move between the
// controls (the message loop hands keys to translateKeys). The window paints
// beneath its children: a group box draws only its frame and caption.
FormStyle mainWindowStyle() {
  return {.className = MainWindow::kClassName,
          .style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU,
          .exStyle = WS_EX_CONTROLPARENT,
          .iconResource = DEZEVIRA_ICON_PROGRAM};
}

std::wstring wide(std::string_view text) { return platform::win::wideFromText(text); }

// The user's own folder, where the file dialog starts at first.
std::string homeFolder() {
  wchar_t folder[MAX_PATH * 4] = {};
  const DWORD length = ::GetEnvironmentVariableW(L"USERPROFILE", folder, MAX_PATH * 4);
  if (length == 0 || length >= MAX_PATH * 4) return {};
  return platform::win::utf8FromWide(std::wstring_view(folder, length));
}

// The folder part of a path: up to its last "\", "/" or ":".
std::string folderOf(const std::string& path) {
  const std::size_t end = path.find_last_of("\\/:");
  if (end == std::string::npos) return {};
  return path.substr(0, end + 1);
}

// A decoded banner as a bitmap of the window's: the picture's rows are RGB from
// the top, a bitmap's BGR and padded to four bytes.
HBITMAP bannerBitmap(const exemod::Picture& picture) {
  if (picture.width <= 0 || picture.height <= 0) return nullptr;
  const std::size_t width = static_cast<std::size_t>(picture.width);
  const std::size_t height = static_cast<std::size_t>(picture.height);
  if (picture.rgb.size() < width * height * 3) return nullptr;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = picture.width;
  info.bmiHeader.biHeight = -picture.height;  // rows from the top
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap == nullptr || bits == nullptr) return bitmap;
  const std::size_t stride = (width * 3 + 3) & ~std::size_t{3};
  auto* rows = static_cast<unsigned char*>(bits);
  for (std::size_t y = 0; y < height; ++y) {
    const unsigned char* from = picture.rgb.data() + y * width * 3;
    unsigned char* to = rows + y * stride;
    for (std::size_t x = 0; x < width; ++x) {
      to[x * 3] = from[x * 3 + 2];
      to[x * 3 + 1] = from[x * 3 + 1];
      to[x * 3 + 2] = from[x * 3];
    }
  }
  ::GdiFlush();
  return bitmap;
}

bool beginsWithNoCase(std::string_view text, std::string_view start) {
  if (text.size() < start.size()) return false;
  for (std::size_t i = 0; i < start.size(); ++i) {
    if (platform::asciiUpper(text[i]) != platform::asciiUpper(start[i])) return false;
  }
  return true;
}

}  // namespace

bool isWebAddress(const std::string& address) {
  return beginsWithNoCase(address, "http:") || beginsWithNoCase(address, "https:");
}

MainWindow::MainWindow(frontend::Operations operations)
    : FormWindow(mainWindowStyle(), frontend::mainWindowLayout(), nullptr) {
  m_taskbar = std::make_unique<TaskbarButton>(handle());
  // The worker's calls wait in the queue until the window's thread takes them,
  // each inside the general error report as an event's handling runs.
  m_model = std::make_unique<frontend::WindowModel>(
      static_cast<frontend::WindowView&>(*this),
      [calls = m_calls, window = handle()](std::function<void()> call) {
        {
          const std::lock_guard<std::mutex> lock(calls->mutex);
          calls->calls.push_back(std::move(call));
        }
        ::PostMessageW(window, kRunPostedCalls, 0, 0);
      },
      std::move(operations));
  m_model->setDigitGrouping(localeDigitGrouping());
  subclassControls();
  setLinksUsable(m_model->linkUsable());
  if (HWND dropDown = control("ComboBox1"); dropDown != nullptr) {
    m_model->editPredefinedText(windowText(dropDown));
  }
  runHandler([this] { m_model->create(); });
  showUsable();
  m_about = std::make_unique<AboutWindow>(handle());
  m_sizeDialog = std::make_unique<SegmentSizeDialog>(handle());

  ACCEL keys[] = {
      {FVIRTKEY | FCONTROL, 'Q', kCommandQuit},   {FVIRTKEY, VK_F1, kCommandAbout},
      {FVIRTKEY | FALT, 'B', kCommandBrowse},     {FVIRTKEY | FSHIFT, VK_F10, kCommandMenu},
      {FVIRTKEY, VK_APPS, kCommandMenu},          {FVIRTKEY | FALT, 'G', kCommandGo},
  };
  m_accelerators = ::CreateAcceleratorTableW(keys, static_cast<int>(std::size(keys)));
}

MainWindow::~MainWindow() {
  // A running operation stops at its next safe point and cleans up before the
  // window goes; then the two windows it made.
  m_model.reset();
  m_about.reset();
  m_sizeDialog.reset();
  if (m_accelerators != nullptr) ::DestroyAcceleratorTable(m_accelerators);
}

void MainWindow::setStartFolder(const std::string& folder) {
  m_model->setStartFolder(folder, homeFolder(), exemod::programDirectory());
}

void MainWindow::takeChosenFile(const std::string& name) { m_model->takeChosenFile(name); }

bool MainWindow::translateKeys(MSG& message) {
  if (handle() == nullptr) return false;
  const bool ours = message.hwnd == handle() || ::IsChild(handle(), message.hwnd) != 0;
  if (ours && m_accelerators != nullptr && ::TranslateAcceleratorW(handle(), m_accelerators, &message) != 0) {
    return true;
  }
  return FormWindow::translateKeys(message);
}

void MainWindow::runHandler(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    if (m_model) ui_win32::showMessage(m_model->errorReport(e.what()), handle());
  } catch (...) {
    if (m_model) ui_win32::showMessage(m_model->errorReport("Unknown error"), handle());
  }
}

void MainWindow::runPostedCalls() {
  for (;;) {
    std::function<void()> call;
    {
      const std::lock_guard<std::mutex> lock(m_calls->mutex);
      if (m_calls->calls.empty()) return;
      call = std::move(m_calls->calls.front());
      m_calls->calls.pop_front();
    }
    runHandler(call);
  }
}

frontend::Answer MainWindow::showMessage(const frontend::Message& message) {
  return ui_win32::showMessage(message, handle());
}

std::optional<std::string> MainWindow::askSaveName(const std::string& startFolder, const std::string& name) {
  return ui_win32::askSaveName(startFolder.empty() ? homeFolder() : startFolder, name, handle());
}

void MainWindow::changed(frontend::Part part) {
  using frontend::Part;
  switch (part) {
    case Part::Mode: {
      const int chosen = m_model->mode() == frontend::Mode::Split ? 0 : 1;
      for (int i = 0; i < 2; ++i) {
        if (HWND button = radioButton("RadioGroup1", i); button != nullptr) {
          ::SendMessageW(button, BM_SETCHECK, i == chosen ? BST_CHECKED : BST_UNCHECKED, 0);
        }
      }
      break;
    }
    case Part::FileName:
      if (HWND edit = control("Edit1"); edit != nullptr && windowText(edit) != m_model->fileNameText()) {
        ::SetWindowTextW(edit, wide(m_model->fileNameText()).c_str());
      }
      break;
    case Part::SegmentSize:
      if (HWND field = control("SpinEdit1"); field != nullptr && windowText(field) != m_model->customSizeText()) {
        ::SetWindowTextW(field, wide(m_model->customSizeText()).c_str());
      }
      if (HWND box = control("CheckBox1"); box != nullptr) {
        ::SendMessageW(box, BM_SETCHECK, m_model->customSize() ? BST_CHECKED : BST_UNCHECKED, 0);
      }
      showUsable();
      break;
    case Part::Busy:
      showTaskbarProgress();
      if (HWND go = control("Button1"); go != nullptr) ::SetWindowTextW(go, wide(m_model->goText()).c_str());
      showUsable();
      if (HWND bar = control("ProgressBar1"); bar != nullptr) ::InvalidateRect(bar, nullptr, TRUE);
      break;
    case Part::Progress:
      showTaskbarProgress();
      if (HWND bar = control("ProgressBar1"); bar != nullptr) {
        ::SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(m_model->progress()), 0);
        ::InvalidateRect(bar, nullptr, TRUE);
        ::UpdateWindow(bar);
      }
      break;
    case Part::Title:
      setCaption(m_model->windowTitle());
      break;
    case Part::LinkCaption:
      if (HWND link = control("lblTextLink"); link != nullptr) {
        ::SetWindowTextW(link, wide(m_model->linkCaption()).c_str());
      }
      setLinksUsable(m_model->linkUsable());
      break;
    case Part::Banner:
      showBanner();
      break;
  }
}

void MainWindow::showTaskbarProgress() {
  if (m_taskbar && m_model) m_taskbar->showProgress(m_model->shareShown());
}

bool MainWindow::windowActive() const {
  // The window in front is this one or one it owns (a box, a dialog of its own).
  const HWND front = ::GetForegroundWindow();
  return front != nullptr && (front == handle() || ::GetAncestor(front, GA_ROOTOWNER) == handle());
}

void MainWindow::notify(const frontend::Notice& /*notice*/) {
  // Windows' way: the task bar button flashes until the user comes back, where the
  // box that follows tells the outcome.
  if (m_taskbar) m_taskbar->flash();
}

void MainWindow::showBanner() {
  if (m_model->banner()) setPicture("imgSBIMG", bannerBitmap(*m_model->banner()));
}

void MainWindow::showUsable() {
  const frontend::Usable usable = m_model->usable();
  const auto enable = [this](std::string_view name, bool enabled) {
    if (HWND window = control(name); window != nullptr) ::EnableWindow(window, enabled ? TRUE : FALSE);
  };
  // The group box's controls are the window's own: they follow it as well.
  enable("Label2", usable.segmentSizes && usable.predefined);
  enable("ComboBox1", usable.segmentSizes && usable.predefined);
  enable("Label3", usable.segmentSizes && usable.custom);
  enable("Label4", usable.segmentSizes && usable.custom);
  enable("SpinEdit1", usable.segmentSizes && usable.custom);
  if (HWND arrows = upDown("SpinEdit1"); arrows != nullptr) {
    ::EnableWindow(arrows, usable.segmentSizes && usable.custom ? TRUE : FALSE);
  }
  enable("CheckBox1", usable.segmentSizes);
  enable("GroupBox1", usable.segmentSizes);
  enable("RadioGroup1", usable.mode);
  for (int i = 0; i < 2; ++i) {
    if (HWND button = radioButton("RadioGroup1", i); button != nullptr) {
      ::EnableWindow(button, usable.mode ? TRUE : FALSE);
    }
  }
  enable("Edit1", usable.fileName);
  enable("SpeedButton1", usable.browse);
  enable("Button1", usable.go);
  ::DragAcceptFiles(handle(), usable.drops ? TRUE : FALSE);
  // The keyboard stays in the window: a control that was disabled under it hands
  // the focus to "Go !" (or "Stop"), else to "Close".
  const HWND focus = ::GetFocus();
  if (focus != nullptr && ::IsChild(handle(), focus) != 0 && ::IsWindowEnabled(focus) == 0) {
    HWND go = control("Button1");
    ::SetFocus(go != nullptr && ::IsWindowEnabled(go) != 0 ? go : control("Button2"));
  }
}

void MainWindow::closeWindow() { ::PostMessageW(handle(), WM_CLOSE, 0, 0); }

void MainWindow::onCommand(HWND from, int id, int notification) {
  if (from == nullptr) {
    switch (id) {
      case kCommandQuit:
        ::SendMessageW(handle(), WM_CLOSE, 0, 0);
        return;
      case kCommandAbout:
        if (m_model->usable().help) onAboutChosen();
        return;
      case kCommandSegmentSize:
        onSegmentSizeChosen();
        return;
      case kCommandVerify:
        onVerifyChosen();
        return;
      case kCommandBrowse:
        if (m_model->usable().browse) onBrowseClicked();
        return;
      case kCommandGo:
        // Alt+G: "&Go !", and while work runs "&Stop" too (its own letter is S).
        if (HWND go = control("Button1"); go != nullptr && ::IsWindowEnabled(go) != 0) {
          ::SendMessageW(go, BM_CLICK, 0, 0);
        }
        return;
      case kCommandMenu: {
        // From the control that has the focus, or the window's middle.
        const HWND focus = ::GetFocus();
        const HWND at = focus != nullptr && ::IsChild(handle(), focus) != 0 ? focus : handle();
        RECT rect;
        ::GetWindowRect(at, &rect);
        showWindowMenu({(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
        return;
      }
      case IDOK: {
        // Enter: in the file name it presses "Go !"; on the link it opens it.
        const HWND focus = ::GetFocus();
        if (focus == control("Edit1")) m_model->go();
        if (focus == control("lblTextLink")) onLinkClicked();
        return;
      }
      default:
        return;
    }
  }
  for (int i = 0; i < 2; ++i) {
    if (from == radioButton("RadioGroup1", i) && notification == BN_CLICKED) {
      if (::SendMessageW(from, BM_GETCHECK, 0, 0) == BST_CHECKED) {
        m_model->chooseMode(i == 0 ? frontend::Mode::Split : frontend::Mode::Join);
      }
      return;
    }
  }
  if (from == control("Edit1")) {
    if (notification == EN_CHANGE) m_model->editFileName(windowText(from));
  } else if (from == control("ComboBox1")) {
    if (notification == CBN_EDITCHANGE) m_model->editPredefinedText(windowText(from));
    if (notification == CBN_SELCHANGE) {
      // The field shows the entry only after this notification.
      const LRESULT chosen = ::SendMessageW(from, CB_GETCURSEL, 0, 0);
      const LRESULT length = ::SendMessageW(from, CB_GETLBTEXTLEN, static_cast<WPARAM>(chosen), 0);
      if (chosen != CB_ERR && length != CB_ERR) {
        std::wstring entry(static_cast<std::size_t>(length) + 1, L'\0');
        ::SendMessageW(from, CB_GETLBTEXT, static_cast<WPARAM>(chosen), reinterpret_cast<LPARAM>(entry.data()));
        entry.resize(static_cast<std::size_t>(length));
        m_model->editPredefinedText(platform::win::utf8FromWide(entry));
      }
    }
  } else if (from == control("CheckBox1")) {
    if (notification == BN_CLICKED) {
      m_model->tickCustomSize(::SendMessageW(from, BM_GETCHECK, 0, 0) == BST_CHECKED);
    }
  } else if (from == control("SpinEdit1")) {
    if (notification == EN_CHANGE) m_model->editCustomSizeText(windowText(from));
  } else if (from == control("SpeedButton1")) {
    if (notification == BN_CLICKED) onBrowseClicked();
  } else if (from == control("Button1")) {
    if (notification == BN_CLICKED) m_model->go();
  } else if (from == control("Button2")) {
    if (notification == BN_CLICKED) ::SendMessageW(handle(), WM_CLOSE, 0, 0);
  } else if (from == control("lblTextLink")) {
    if (notification == STN_CLICKED) onLinkClicked();
  }
}

void MainWindow::onBrowseClicked() {
  std::vector<frontend::FileFilter> filters = m_model->browseFilters();
  int filterIndex = m_lastFilterIndex <= static_cast<int>(filters.size()) ? m_lastFilterIndex : 1;
  const std::optional<std::string> chosen = pickFile(filters, filterIndex, {});
  if (!chosen) return;
  m_lastFilterIndex = filterIndex;
  m_model->takeChosenFile(*chosen);
}

void MainWindow::onVerifyChosen() {
  int filterIndex = 1;
  const std::optional<std::string> mainFile =
      pickFile(frontend::WindowModel::mainFileFilters(), filterIndex, m_model->verifyStartFile());
  if (mainFile) m_model->verify(*mainFile);
}

std::optional<std::string> MainWindow::pickFile(const std::vector<frontend::FileFilter>& filters,
                                                int& filterIndex, const std::string& startFile) {
  // "text\0pattern\0" for each, and one more "\0" at the end.
  std::wstring filterList;
  for (const frontend::FileFilter& filter : filters) {
    filterList += wide(filter.text);
    filterList += L'\0';
    filterList += wide(filter.pattern);
    filterList += L'\0';
  }
  filterList += L'\0';
  // The home folder at first: the program's folder, the current one, is no place
  // for the user's files. Afterwards the folder of the last accepted file.
  const std::string selected = startFile.empty() ? m_lastFile : startFile;
  const std::wstring folder = wide(selected.empty() ? homeFolder() : folderOf(selected));
  std::wstring name(32768, L'\0');
  if (!startFile.empty()) {
    const std::wstring file = wide(startFile.substr(folderOf(startFile).size()));
    std::copy_n(file.begin(), std::min(file.size(), name.size() - 1), name.begin());
  }
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = handle();
  dialog.lpstrFilter = filterList.c_str();
  dialog.nFilterIndex = static_cast<DWORD>(filterIndex);
  dialog.lpstrFile = name.data();
  dialog.nMaxFile = static_cast<DWORD>(name.size());
  dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  // The chosen file need not exist: what is wrong with it the operation tells.
  dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_NOCHANGEDIR;
  if (::GetOpenFileNameW(&dialog) == 0) return std::nullopt;
  filterIndex = static_cast<int>(dialog.nFilterIndex);
  const std::string chosen = platform::win::utf8FromWide(name.c_str());
  m_lastFile = chosen;
  return chosen;
}

void MainWindow::onLinkClicked() {
  // Only a web address goes to the browser, and only as the one address the shell
  // opens; a program, a file or a command line never starts from a link.
  const std::string& address = m_model->linkUrl();
  if (!isWebAddress(address)) {
    showMessage({frontend::Message::Kind::Error, "Error", kNotWebAddressText,
                 address.empty() ? std::string() : "The address: " + frontend::displayText(address)});
    return;
  }
  const std::optional<std::wstring> url = platform::win::wideFromUtf8(address);
  if (!url) return;
  // Whether the browser starts is not looked at.
  ::ShellExecuteW(handle(), L"open", url->c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void MainWindow::onAboutChosen() {
  // The main window is hidden while the About window is up, and comes back when it
  // closes, however it closes.
  ::ShowWindow(handle(), SW_HIDE);
  m_about->runModal(handle());
  ::ShowWindow(handle(), SW_SHOW);
  ::SetForegroundWindow(handle());
}

void MainWindow::onSegmentSizeChosen() {
  if (const std::optional<std::int32_t> size = m_sizeDialog->choose(handle(), m_model->segmentSizeShown())) {
    m_model->useCustomSize(*size);
  }
}

void MainWindow::onDropFiles(HDROP drop) {
  if (m_model->usable().drops) {
    const UINT length = ::DragQueryFileW(drop, 0, nullptr, 0);
    if (length > 0) {
      std::wstring name(static_cast<std::size_t>(length) + 1, L'\0');
      ::DragQueryFileW(drop, 0, name.data(), length + 1);
      name.resize(length);
      m_model->takeChosenFile(platform::win::utf8FromWide(name));
    }
  }
  ::DragFinish(drop);
}

void MainWindow::showWindowMenu(POINT at) {
  const std::vector<frontend::MenuItem> items = m_model->menu();
  if (items.empty()) return;
  HMENU menu = ::CreatePopupMenu();
  for (const frontend::MenuItem& item : items) {
    WORD command = kCommandAbout;
    std::string text = item.text;
    switch (item.entry) {
      case frontend::MenuEntry::About:
        command = kCommandAbout;
        text += "\tF1";  // a hint; the window's F1 does it
        break;
      case frontend::MenuEntry::SegmentSize:
        command = kCommandSegmentSize;
        break;
      case frontend::MenuEntry::VerifySet:
        command = kCommandVerify;
        break;
    }
    ::AppendMenuW(menu, MF_STRING, command, wide(text).c_str());
  }
  const int chosen = static_cast<int>(
      ::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x, at.y, 0, handle(), nullptr));
  ::DestroyMenu(menu);
  if (chosen != 0) onCommand(nullptr, chosen, 0);
}

void MainWindow::stopAndWait() {
  if (m_model->closeRequested()) return;
  while (m_model->busy()) {
    ::MsgWaitForMultipleObjectsEx(0, nullptr, 100, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != 0) {
      if (message.message == WM_QUIT) {
        ::PostQuitMessage(static_cast<int>(message.wParam));
        return;
      }
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
  }
}

LRESULT MainWindow::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (m_taskbar && m_taskbar->isCreatedMessage(message)) {
    // The button exists now, or again after Explorer restarted.
    m_taskbar->created(m_model ? m_model->shareShown() : std::nullopt);
    return 0;
  }
  switch (message) {
    case kRunPostedCalls:
      runPostedCalls();
      return 0;
    case WM_COMMAND: {
      const auto from = reinterpret_cast<HWND>(lParam);
      runHandler([&] { onCommand(from, LOWORD(wParam), HIWORD(wParam)); });
      return FormWindow::handleMessage(message, wParam, lParam);
    }
    case WM_CONTEXTMENU: {
      POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      if (lParam == -1) {
        RECT rect;
        ::GetWindowRect(handle(), &rect);
        at = {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
      }
      runHandler([&] { showWindowMenu(at); });
      return 0;
    }
    case WM_DROPFILES: {
      const auto drop = reinterpret_cast<HDROP>(wParam);
      runHandler([&] { onDropFiles(drop); });
      return 0;
    }
    case WM_CLOSE:
      // While an operation runs it stops first; the window closes once it has.
      runHandler([this] {
        if (m_model->closeRequested()) ::DestroyWindow(handle());
      });
      return 0;
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_ENDSESSION:
      if (wParam != 0) {
        runHandler([this] { stopAndWait(); });
        if (handle() != nullptr) ::DestroyWindow(handle());
      }
      return 0;
    default:
      return FormWindow::handleMessage(message, wParam, lParam);
  }
}

void MainWindow::destroyed() { ::PostQuitMessage(0); }

void MainWindow::subclassControls() {
  if (HWND link = control("lblTextLink"); link != nullptr) {
    ::SetWindowSubclass(link, &MainWindow::linkProcedure, 1, reinterpret_cast<DWORD_PTR>(this));
  }
  if (HWND bar = control("ProgressBar1"); bar != nullptr) {
    ::SetWindowSubclass(bar, &MainWindow::progressProcedure, 1, reinterpret_cast<DWORD_PTR>(this));
  }
}

// The link label takes Enter and Space as a click, and shows when it has the focus.
LRESULT CALLBACK MainWindow::linkProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                           DWORD_PTR) {
  switch (message) {
    case WM_GETDLGCODE: {
      LRESULT code = ::DefSubclassProc(window, message, wParam, lParam);
      const auto* key = reinterpret_cast<const MSG*>(lParam);
      if (key != nullptr && key->message == WM_KEYDOWN && (key->wParam == VK_RETURN || key->wParam == VK_SPACE)) {
        code |= DLGC_WANTMESSAGE;
      }
      return code;
    }
    case WM_KEYDOWN:
      if (wParam == VK_RETURN || wParam == VK_SPACE) {
        ::SendMessageW(::GetParent(window), WM_COMMAND,
                       MAKEWPARAM(static_cast<WORD>(::GetDlgCtrlID(window)), STN_CLICKED),
                       reinterpret_cast<LPARAM>(window));
        return 0;
      }
      break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      ::InvalidateRect(window, nullptr, TRUE);
      break;
    case WM_PAINT: {
      const LRESULT result = ::DefSubclassProc(window, message, wParam, lParam);
      if (::GetFocus() == window) {
        const HDC dc = ::GetDC(window);
        RECT rect;
        ::GetClientRect(window, &rect);
        ::DrawFocusRect(dc, &rect);
        ::ReleaseDC(window, dc);
      }
      return result;
    }
    case WM_NCDESTROY:
      ::RemoveWindowSubclass(window, &MainWindow::linkProcedure, 1);
      break;
    default:
      break;
  }
  return ::DefSubclassProc(window, message, wParam, lParam);
}

// The bar shows the share done as a figure too while the model says so.
LRESULT CALLBACK MainWindow::progressProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                               DWORD_PTR data) {
  if (message == WM_NCDESTROY) {
    ::RemoveWindowSubclass(window, &MainWindow::progressProcedure, 1);
    return ::DefSubclassProc(window, message, wParam, lParam);
  }
  if (message != WM_PAINT) return ::DefSubclassProc(window, message, wParam, lParam);
  const LRESULT result = ::DefSubclassProc(window, message, wParam, lParam);
  auto* self = reinterpret_cast<MainWindow*>(data);
  const std::optional<int> share = self->m_model ? self->m_model->shareShown() : std::nullopt;
  if (!share) return result;
  const std::wstring figure = std::to_wstring(*share) + L"%";
  const HDC dc = ::GetDC(window);
  HWND edit = self->control("Edit1");
  const auto font = reinterpret_cast<HFONT>(::SendMessageW(edit, WM_GETFONT, 0, 0));
  const HGDIOBJ old = font != nullptr ? ::SelectObject(dc, font) : nullptr;
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
  RECT rect;
  ::GetClientRect(window, &rect);
  ::DrawTextW(dc, figure.c_str(), static_cast<int>(figure.size()), &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  if (old != nullptr) ::SelectObject(dc, old);
  ::ReleaseDC(window, dc);
  return result;
}

}  // namespace ui_win32
