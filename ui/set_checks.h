#pragma once

#include <string>

#include "splitset/split_set.h"
#include "splitset/verify_set.h"

// What the window says about the check of a split set.
namespace ui {

// Shows the result of a check in one box: "All N segment files are intact." in an
// information box, or the damaged, missing and unreadable segment files and a
// summary in an error box.
void showVerifyReport(const splitset::VerifyReport& report);

}  // namespace ui
