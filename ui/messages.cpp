#include "ui/messages.h"

#include <QDesktopServices>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <optional>
#include <utility>

#include "frontend/display_text.h"
#include "frontend/error_text.h"
#include "ui/application.h"
#include "ui/form_window.h"

namespace ui {

namespace {

// The text with every run without blanks that is wider than maxWidth shortened in
// its middle.
QString elideLongRuns(const QString& text, const QFontMetrics& metrics, int maxWidth) {
  static const QRegularExpression kRun(QStringLiteral("[^\\s]+"));
  QString shown;
  qsizetype last = 0;
  for (auto it = kRun.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch run = it.next();
    shown += text.mid(last, run.capturedStart() - last);
    shown += metrics.horizontalAdvance(run.captured()) > maxWidth
                 ? metrics.elidedText(run.captured(), Qt::ElideMiddle, maxWidth)
                 : run.captured();
    last = run.capturedEnd();
  }
  return shown + text.mid(last);
}

std::function<void(const QUrl&)>& folderOpener() {
  static std::function<void(const QUrl&)> opener;
  return opener;
}

// A box as showMessageBox describes it, with these buttons, and "Open Folder" when
// there is a folder to open; defaultAnswer is the default button, escapeAnswer
// (defaultAnswer unless given) the escape button. Returns the standard button
// pressed ("Open Folder" counts as escapeAnswer).
QMessageBox::StandardButton runBox(const QString& caption, const QString& text,
                                   QMessageBox::Icon icon, const QString& details,
                                   QMessageBox::StandardButtons buttons,
                                   QMessageBox::StandardButton defaultAnswer,
                                   QMessageBox::StandardButton escapeAnswer = QMessageBox::NoButton,
                                   const std::optional<frontend::FolderToOpen>& folder = std::nullopt) {
  if (escapeAnswer == QMessageBox::NoButton) escapeAnswer = defaultAnswer;
  // No parent widget: a box without one is centred on the screen rather than on a
  // window, and it still blocks every window of the program while it is up. It
  // belongs to the main window all the same, so that the desktop keeps it above
  // that window and gives the keyboard back to it afterwards.
  QMessageBox box(icon, caption, QString(), buttons);
  belongToOwner(box);
  box.setTextFormat(Qt::PlainText);
  int maxWidth = kMessageRunWidth;
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    maxWidth = std::min(maxWidth, screen->availableGeometry().width() / 2);
  }
  const QString shown = elideLongRuns(text, QFontMetrics(box.font()), maxWidth);
  box.setText(shown);
  QStringList detailed;
  if (shown != text) detailed << text;
  if (!details.isEmpty()) detailed << details;
  if (!detailed.isEmpty()) box.setDetailedText(detailed.join(QStringLiteral("\n\n")));
  box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  const QPushButton* openButton =
      folder ? box.addButton(QStringLiteral("Open Folder"), QMessageBox::ActionRole) : nullptr;
  box.setDefaultButton(defaultAnswer);
  box.setEscapeButton(escapeAnswer);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
  if (openButton != nullptr && box.clickedButton() == openButton) openFolder(folder->folder);
  const QMessageBox::StandardButton pressed = box.standardButton(box.clickedButton());
  return pressed == QMessageBox::NoButton ? escapeAnswer : pressed;
}

}  // namespace

void showMessageBox(const QString& caption, const QString& text, QMessageBox::Icon icon,
                    const QString& details) {
  runBox(caption, text, icon, details, QMessageBox::Ok, QMessageBox::Ok);
}

frontend::Answer showMessage(const frontend::Message& message) {
  using Kind = frontend::Message::Kind;
  using frontend::Answer;
  switch (message.kind) {
    case Kind::Question: {
      const QMessageBox::StandardButton pressed =
          message.cancel
              ? runBox(fromBytes(message.caption), displayText(message.text), QMessageBox::Question,
                       displayText(message.details),
                       QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes,
                       QMessageBox::Cancel)
              : runBox(fromBytes(message.caption), displayText(message.text), QMessageBox::Question,
                       displayText(message.details), QMessageBox::Yes | QMessageBox::No,
                       QMessageBox::No);
      switch (pressed) {
        case QMessageBox::Yes:
          return Answer::Yes;
        case QMessageBox::Cancel:
          return Answer::Cancel;
        default:
          return Answer::No;
      }
    }
    case Kind::Information:
      runBox(fromBytes(message.caption), displayText(message.text), QMessageBox::Information,
             displayText(message.details), QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok,
             message.openFolder);
      return Answer::Ok;
    case Kind::Error:
      break;
  }
  runBox(fromBytes(message.caption), displayText(message.text), QMessageBox::Critical,
         displayText(message.details), QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok,
         message.openFolder);
  return Answer::Ok;
}

void openFolder(const std::string& folder) {
  // Percent-encoded from the bytes, so that a name that is not UTF-8 reaches the
  // opener as it is on disk.
  const QByteArray path = QByteArray(folder.data(), static_cast<qsizetype>(folder.size())).toPercentEncoding("/");
  const QUrl url = QUrl::fromEncoded(QByteArrayLiteral("file://") + path, QUrl::StrictMode);
  if (folderOpener()) {
    folderOpener()(url);
    return;
  }
  QDesktopServices::openUrl(url);
}

void setFolderOpener(std::function<void(const QUrl&)> opener) { folderOpener() = std::move(opener); }

void showErrorMessage(const std::string& text, const std::string& details) {
  showMessageBox(QStringLiteral("Error"), displayText(text), QMessageBox::Critical,
                 displayText(details));
}

namespace {

void reportError(const std::string& message) noexcept {
  try {
    const Application* app = Application::instance();
    showMessage(frontend::generalErrorReport(app != nullptr ? app->title() : std::string(), message));
  } catch (...) {
    // Nothing is left to report with; the program goes on.
  }
}

}  // namespace

void runHandler(const std::function<void()>& handler) noexcept {
  try {
    handler();
  } catch (const std::exception& e) {
    reportError(frontend::errorMessage(e));
  } catch (...) {
    reportError("Unexpected error");
  }
}

QString displayText(const std::string& bytes) {
  return QString::fromUtf8(frontend::displayText(bytes));
}

frontend::DigitGrouping localeDigitGrouping(const QLocale& locale) {
  if (locale.numberOptions().testFlag(QLocale::OmitGroupSeparator)) return {};
  return frontend::digitGroupingFromSample(locale.toString(Q_INT64_C(1234567890123)).toStdString(),
                                           locale.groupSeparator().toStdString());
}

QString fromBytes(const std::string& bytes) {
  return QFile::decodeName(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

std::string toBytes(const QString& text) {
  const QByteArray bytes = QFile::encodeName(text);
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace ui
