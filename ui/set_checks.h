#pragma once

#include <string>

#include "splitset/host.h"

// Checking a split set against its checksum list from the window.
namespace ui {

// Checks the set of mainFilePath and shows the result in one box: "All N segment
// files are intact." in an information box, or the damaged, missing and unreadable
// segment files and a summary in an error box. The progress bar ends at 0.
void verifyAndShow(const std::string& mainFilePath, splitset::Host& host);

// Joins as "Go !" does (always verifying). A damaged segment is shown in an error box
// that names it and says that removing the checksum list joins without checking.
void joinVerified(const std::string& mainFilePath, splitset::Host& host);

}  // namespace ui
