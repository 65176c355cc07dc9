#include "ui_win32/messages.h"

#include <commdlg.h>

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
  std::wstring file(32768, L'\0');
  const std::wstring filled = platform::win::wideFromText(name);
  std::copy_n(filled.begin(), std::min(filled.size(), file.size() - 1), file.begin());
  const std::wstring folder = platform::win::wideFromText(startFolder);
  const std::wstring caption = platform::win::wideFromText(frontend::kSaveJoinedFileCaption);
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = L"All Files (*.*)\0*.*\0";
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = static_cast<DWORD>(file.size());
  dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  dialog.lpstrTitle = caption.c_str();
  dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_NOCHANGEDIR | OFN_OVERWRITEPROMPT |
                 OFN_PATHMUSTEXIST;
  if (::GetSaveFileNameW(&dialog) == 0) return std::nullopt;
  return platform::win::utf8FromWide(file.c_str());
}

frontend::Answer systemMessageBox(const frontend::Message& message, HWND owner) {
  using Kind = frontend::Message::Kind;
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

}  // namespace ui_win32
