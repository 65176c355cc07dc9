#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>
#include <string>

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

// The two kinds of user message: caption "Error" with the error icon, and
// caption "Information" with the information icon.
void showErrorMessage(const std::string& text, const std::string& details = {});
void showInfoMessage(const std::string& text);

// Asks a question with "Yes" and "No" in a box like the others (caption "Confirm",
// the question icon), "No" being the default and the escape button: Enter, Esc and
// the close box all answer no. True for "Yes".
bool askYesNo(const std::string& text);

// Runs an event handler. An exception that escapes it is shown as the general
// error report (caption: the application title; text: the message, with a full
// stop where the message lacks one; error icon) and is then forgotten, so the
// program goes on. Qt must never see an exception leave a slot.
void runHandler(const std::function<void()>& handler) noexcept;

// A byte string as the user should read it: UTF-8 as it is, except that a byte that
// is not part of valid UTF-8 shows as \xE9 and a character that changes the
// direction of the text around it (U+202E and its kind) as \u202E, so that a name
// reads the way it is stored and nothing in it reverses what follows.
QString displayText(const std::string& bytes);

// Conversions at the Qt boundary. Names and texts are byte strings as the file
// system gives them; the local 8-bit encoding (UTF-8 in practice) maps them to
// and from what Qt shows, without re-encoding a path on the way back.
QString fromBytes(const std::string& bytes);
std::string toBytes(const QString& text);

}  // namespace ui
