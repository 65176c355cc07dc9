/*
 * Shows the program's message boxes and save dialog, opens folders in Explorer, and reads how the
 * user's locale groups digits. Message boxes, the save dialog and folder opening each check a
 * replaceable function first and turn to Windows only while that function is empty. The setters
 * and the calls share these functions through static objects, so a replacement stays in force
 * until the next set. Text arrives as UTF-8, is widened just before each system call, and is
 * converted back on return.
 */
#include "ui_win32/messages.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <utility>

#include "platform/text_win.h"

namespace ui_win32 {

namespace {

MessageShower& replacedShower() {
  static MessageShower shower;
  return shower;
}

SaveNameAsker& replacedAsker() {
  static SaveNameAsker asker;
  return asker;
}

std::optional<std::string> systemSaveDialog(const std::string& startFolder, const std::string& name, HWND owner) {
  // The dialog both reads the proposed name from this buffer and writes the chosen path into it.
  // It starts zeroed and at most 32767 characters are copied in, so a terminating null always
  // remains.
  std::wstring file(32768, L'\0');
  const std::wstring filled = platform::win::wideFromText(name);
  std::copy_n(filled.begin(), std::min(filled.size(), file.size() - 1), file.begin());
  const std::wstring folder = platform::win::wideFromText(startFolder);
  const std::wstring caption = platform::win::wideFromText(frontend::kSaveJoinedFileCaption);
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner;
  // Label and pattern are each ended by a null; the literal's own terminator adds the second null
  // that closes the list.
  dialog.lpstrFilter = L"All Files (*.*)\0*.*\0";
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = static_cast<DWORD>(file.size());
  dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  dialog.lpstrTitle = caption.c_str();
  dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_NOCHANGEDIR | OFN_OVERWRITEPROMPT |
                 OFN_PATHMUSTEXIST;
  // Zero means a cancelled dialog or one that failed; callers get nullopt for both.
  if (::GetSaveFileNameW(&dialog) == 0) return std::nullopt;
  return platform::win::utf8FromWide(file.c_str());
}

FolderOpener& replacedOpener() {
  static FolderOpener opener;
  return opener;
}

using TaskDialogIndirectCall = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);

// Must differ from the common button ids, such as IDOK (1) and IDCANCEL (2), since both kinds come
// back in the same pressed value.
constexpr int kOpenFolderButton = 100;

// An information box with "OK" and "Open Folder": a task dialog of common controls
// 6. False when there is none to be had (the caller shows a message box instead).
bool informationWithOpenFolder(const frontend::Message& message, HWND owner) {
  // GetModuleHandleW finds only a library that is already loaded and takes no reference, so there
  // is nothing to free here.
  const HMODULE controls = ::GetModuleHandleW(L"comctl32.dll");
  const auto taskDialog =
      controls == nullptr ? nullptr
                          : reinterpret_cast<TaskDialogIndirectCall>(
                                reinterpret_cast<void (*)()>(::GetProcAddress(controls, "TaskDialogIndirect")));
  if (taskDialog == nullptr) return false;
  // config keeps bare pointers into these strings, so they must live until the dialog has
  // returned.
  const std::wstring caption = platform::win::wideFromText(message.caption);
  const std::wstring text = platform::win::wideFromText(message.text);
  const std::wstring details = platform::win::wideFromText(message.details);
  const TASKDIALOG_BUTTON buttons[] = {{kOpenFolderButton, L"Open Folder"}};
  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof config;
  config.hwndParent = owner;
  config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW;
  config.dwCommonButtons = TDCBF_OK_BUTTON;
  config.pszWindowTitle = caption.c_str();
  config.pszMainIcon = TD_INFORMATION_ICON;
  config.pszContent = text.c_str();
  config.pszExpandedInformation = details.empty() ? nullptr : details.c_str();
  config.cButtons = 1;
  config.pButtons = buttons;
  config.nDefaultButton = IDOK;
  int pressed = 0;
  if (FAILED(taskDialog(&config, &pressed, nullptr, nullptr))) return false;
  // The dereference relies on systemMessageBox having checked that openFolder is set. The folder
  // opens only after the dialog has closed.
  if (pressed == kOpenFolderButton) openFolder(*message.openFolder);
  return true;
}

frontend::Answer systemMessageBox(const frontend::Message& message, HWND owner) {
  // The order matters: a false result from the task dialog falls through, and the same message
  // then appears in a plain box without the folder button.
  if (message.kind == frontend::Message::Kind::Information && message.openFolder &&
      informationWithOpenFolder(message, owner)) {
    return frontend::Answer::Ok;
  }
  using Kind = frontend::Message::Kind;
  // Without an owner, MB_TASKMODAL is what disables this thread's other top-level windows while
  // the box is open.
  UINT style = MB_SETFOREGROUND | (owner == nullptr ? MB_TASKMODAL : MB_APPLMODAL);
  switch (message.kind) {
    case Kind::Error:
      style |= MB_OK | MB_ICONERROR;
      break;
    case Kind::Information:
      style |= MB_OK | MB_ICONINFORMATION;
      break;
    case Kind::Question:
      style |= message.cancel ? MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON1
                              : MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2;
      break;
  }
  std::string text = message.text;
  if (!message.details.empty()) text += "\n\n" + message.details;
  const int answer = ::MessageBoxW(owner, platform::win::wideFromText(text).c_str(),
                                   platform::win::wideFromText(message.caption).c_str(), style);
  switch (answer) {
    case IDYES:
      return frontend::Answer::Yes;
    case IDNO:
      return frontend::Answer::No;
    case IDCANCEL:
      return frontend::Answer::Cancel;
    // A box with only an OK button reports IDOK even for Esc, so errors and information end here.
    default:
      return frontend::Answer::Ok;
  }
}

}  // namespace

frontend::Answer showMessage(const frontend::Message& message, HWND owner) {
  if (const MessageShower& shower = replacedShower()) return shower(message, owner);
  return systemMessageBox(message, owner);
}

void setMessageShower(MessageShower shower) { replacedShower() = std::move(shower); }

std::optional<std::string> askSaveName(const std::string& startFolder, const std::string& name, HWND owner) {
  if (const SaveNameAsker& asker = replacedAsker()) return asker(startFolder, name, owner);
  return systemSaveDialog(startFolder, name, owner);
}

void setSaveNameAsker(SaveNameAsker asker) { replacedAsker() = std::move(asker); }

frontend::DigitGrouping localeDigitGrouping() {
  // The system's own formatting of a long number, and its separator.
  wchar_t separator[8] = {};
  wchar_t sample[64] = {};
  // If either call fails, a default DigitGrouping is returned.
  if (::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_STHOUSAND, separator, 8) == 0 ||
      ::GetNumberFormatEx(LOCALE_NAME_USER_DEFAULT, 0, L"1234567890123", nullptr, sample, 64) == 0) {
    return {};
  }
  // The sample carries the locale's decimals ("1,234,567,890,123.00"): only the
  // whole part counts.
  std::wstring whole = sample;
  wchar_t decimal[8] = {};
  if (::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, decimal, 8) != 0 && decimal[0] != L'\0') {
    // With "." as the decimal separator, "1,234,567,890,123.00" is cut at index 17, leaving
    // "1,234,567,890,123".
    if (const std::size_t at = whole.find(decimal); at != std::wstring::npos) whole.resize(at);
  }
  return frontend::digitGroupingFromSample(platform::win::utf8FromWide(whole), platform::win::utf8FromWide(separator));
}

void openFolder(const frontend::FolderToOpen& folder) {
  if (const FolderOpener& opener = replacedOpener()) {
    opener(folder);
    return;
  }
  // Explorer on the folder with the file selected, through the shell: the names
  // go as item lists, never as a command line.
  const std::wstring place = platform::win::wideFromText(folder.file.empty() ? folder.folder : folder.file);
  // Each successful call, including S_FALSE when COM was already initialized on this thread, needs
  // its own CoUninitialize. A failure, such as a thread in another apartment mode, must not be
  // balanced.
  const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  // With a file, the item list names the file itself and the child count is 0, which makes the
  // shell open its parent folder and select it. If no list can be made for the path, nothing
  // opens.
  if (folder.file.empty()) {
    ::ShellExecuteW(nullptr, L"explore", place.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  } else if (PIDLIST_ABSOLUTE item = ::ILCreateFromPathW(place.c_str()); item != nullptr) {
    ::SHOpenFolderAndSelectItems(item, 0, nullptr, 0);
    ::ILFree(item);
  }
  if (SUCCEEDED(com)) ::CoUninitialize();
}

void setFolderOpener(FolderOpener opener) { replacedOpener() = std::move(opener); }

}  // namespace ui_win32
