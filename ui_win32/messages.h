#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

#include "frontend/digit_grouping.h"
#include "frontend/window_model.h"

// Every message box and the save dialog of the window program on Windows go
// through one place, so that its tests can answer them instead of a user.
namespace ui_win32 {

// Shows message in a modal box over owner (or over nothing) and returns once the
// user has closed it, with the button that closed it. The caption, text and
// details are UTF-8; the details follow the text after a blank line. An error has
// the error icon, an information the information icon, each with one "OK" that
// answers Enter and Esc; a question has "Yes" and "No", "No" being the default
// (Enter, Esc and the close box answer no); one that may be cancelled has "Yes",
// "No" and "Cancel", "Yes" being the default (Esc and the close box cancel). A
// message with a folder to open offers "Open Folder" beside "OK" (a task dialog),
// which opens it (openFolder) and closes the box.
frontend::Answer showMessage(const frontend::Message& message, HWND owner);

// What shows the boxes instead of the system's message box: a test's answerer.
// An empty one brings the system's box back.
using MessageShower = std::function<frontend::Answer(const frontend::Message& message, HWND owner)>;
void setMessageShower(MessageShower shower);

// How the user's locale groups digits, as the system formats numbers.
frontend::DigitGrouping localeDigitGrouping();

// Shows folder.file selected in Explorer (the folder alone when no file is given).
void openFolder(const frontend::FolderToOpen& folder);

// What opens a folder instead of Explorer: a test's recorder. An empty one brings
// Explorer back.
using FolderOpener = std::function<void(const frontend::FolderToOpen& folder)>;
void setFolderOpener(FolderOpener opener);

// The system's save dialog over owner, captioned frontend::kSaveJoinedFileCaption,
// opened in startFolder with name filled in; it asks itself before it replaces a
// file. The path chosen (UTF-8), or nothing when cancelled.
std::optional<std::string> askSaveName(const std::string& startFolder, const std::string& name, HWND owner);

// What answers the save dialog instead of a user: a test's answerer. An empty one
// brings the system's dialog back.
using SaveNameAsker =
    std::function<std::optional<std::string>(const std::string& startFolder, const std::string& name, HWND owner)>;
void setSaveNameAsker(SaveNameAsker asker);

}  // namespace ui_win32
