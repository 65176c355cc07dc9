#include "ui/messages.h"

#include <QFile>
#include <QPushButton>

#include <exception>

#include "platform/error.h"
#include "ui/application.h"

namespace ui {

void showMessageBox(const QString& caption, const QString& text, QMessageBox::Icon icon) {
  // No parent: a box without one is centred on the screen rather than on a window,
  // and it still blocks every window of the program while it is up.
  QMessageBox box(icon, caption, text, QMessageBox::Ok);
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(QMessageBox::Ok);
  box.setEscapeButton(QMessageBox::Ok);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

void showErrorMessage(const std::string& text) {
  showMessageBox(QStringLiteral("Error"), fromBytes(text), QMessageBox::Critical);
}

void showInfoMessage(const std::string& text) {
  showMessageBox(QStringLiteral("Information"), fromBytes(text), QMessageBox::Information);
}

namespace {

void reportError(const std::string& message) noexcept {
  try {
    const Application* app = Application::instance();
    const std::string caption = app != nullptr ? app->title() : std::string();
    showMessageBox(fromBytes(caption), fromBytes(platform::errorReportText(message)),
                   QMessageBox::Critical);
  } catch (...) {
    // Nothing is left to report with; the program goes on.
  }
}

}  // namespace

void runHandler(const std::function<void()>& handler) noexcept {
  try {
    handler();
  } catch (const std::exception& e) {
    reportError(e.what());
  } catch (...) {
    reportError("Unexpected error");
  }
}

QString fromBytes(const std::string& bytes) {
  return QFile::decodeName(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

std::string toBytes(const QString& text) {
  const QByteArray bytes = QFile::encodeName(text);
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace ui
