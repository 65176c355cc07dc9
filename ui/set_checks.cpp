/*
 * Has frontend::verifyReportText word a check's result, then lets its intact flag pick the
 * information or error box.
 */
#include "ui/set_checks.h"

#include "frontend/outcome_texts.h"
#include "ui/messages.h"

namespace ui {

void showVerifyReport(const splitset::VerifyReport& report) {
  const frontend::VerifyReportText shown = frontend::verifyReportText(report);
  if (shown.intact) {
    showInfoMessage(shown.text);
  } else {
    showErrorMessage(shown.text);
  }
}

}  // namespace ui
