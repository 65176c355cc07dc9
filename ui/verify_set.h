#pragma once

#include <string>

#include "splitset/host.h"

class QWidget;

// Checking a split set against its checksum list from the window.
namespace ui {

// "Verify Set...": asks for a main file with the join filter (the dialog's parent is
// parent), checks its set with host's progress bar and shows the result in one
// message box. Nothing happens when the dialog is cancelled. Errors that stop the
// check (no list, a corrupted main file) leave it for the general error report.
void VerifySetFromMenu(QWidget* parent, splitset::Host& host);

// Checks the set of mainFilePath and shows the result in one box: "All N segment
// files are intact." in an information box, or the damaged, missing and unreadable
// segment files and a summary in an error box. The progress bar ends at 0.
void verifySet(const std::string& mainFilePath, splitset::Host& host);

// Joins as "Go !" does (always verifying). A damaged segment is shown in an error box
// that names it and says that removing the checksum list joins without checking.
void joinVerified(const std::string& mainFilePath, splitset::Host& host);

}  // namespace ui
