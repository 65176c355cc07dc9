#include "ui_win32/messages.h"

#include <utility>

#include "platform/text_win.h"

namespace ui_win32 {

namespace {

MessageShower& replacedShower() {
  static MessageShower shower;
  return shower;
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

}  // namespace ui_win32
