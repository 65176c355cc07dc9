#pragma once

#include <QLocale>
#include <QMessageBox>
#include <QString>
#include <QUrl>

#include <functional>
#include <string>

#include "frontend/window_model.h"

// Every message box of the program and the general error report.
namespace ui {

// Shows a modal message box centred on the screen with one "OK" button that is
// both the default and the escape button, so Enter and Esc both close it, and
// returns once the user has closed it. The text is shown as plain text: a file
// name is never read as markup. A run of text without blanks that would make the
// box wider than kMessageRunWidth (a long path) is shortened in the middle with
// "…"; the whole text is then in the box's details. details, when not empty, go
// there too (after the whole text, if that is there), for the user who asks why.
// The text can be selected. This is the only place that creates a QMessageBox, so
// every box of the program looks and behaves alike.
void showMessageBox(const QString& caption, const QString& text, QMessageBox::Icon icon,
                    const QString& details = {});
inline constexpr int kMessageRunWidth = 360;

// An error message: caption "Error" with the error icon.
void showErrorMessage(const std::string& text, const std::string& details = {});

// Shows message in a box as showMessageBox does: an error with the error icon, an
// information with the information icon, or a question with "Yes" and "No", "No"
// being the default and the escape button (Enter, Esc and the close box all answer
// no). A question that may be cancelled has "Yes", "No" and "Cancel", "Yes" being
// the default and "Cancel" the escape button. A message with a folder to open has
// the button "Open Folder" beside OK, which opens it (openFolder) and closes the
// box. Returns the answer, Ok for a box that asks nothing.
frontend::Answer showMessage(const frontend::Message& message);

// Shows folder (bytes, in full) in the desktop's file manager: QDesktopServices
// hands its file URL to the desktop's opener; no command line is built from the
// name. The URL carries the name's exact bytes.
void openFolder(const std::string& folder);
// Puts opener in the place of QDesktopServices for openFolder (a test records the
// URL); an empty function puts the desktop's opener back.
void setFolderOpener(std::function<void(const QUrl&)> opener);

// Runs an event handler. An exception that escapes it is shown as the general
// error report (frontend::generalErrorReport with the application title) and is
// then forgotten, so the program goes on. Qt must never see an exception leave a
// slot.
void runHandler(const std::function<void()>& handler) noexcept;

// A byte string as the user should read it (frontend::displayText).
QString displayText(const std::string& bytes);

// How locale groups the digits of the numbers in messages: its group separator and
// the group sizes its own formatting of a number shows; none when it leaves group
// separators out (the C locale).
frontend::DigitGrouping localeDigitGrouping(const QLocale& locale);

// Conversions at the Qt boundary. Names and texts are byte strings as the file
// system gives them; the local 8-bit encoding (UTF-8 in practice) maps them to
// and from what Qt shows, without re-encoding a path on the way back.
QString fromBytes(const std::string& bytes);
std::string toBytes(const QString& text);

}  // namespace ui
