#include "ui/messages.h"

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

#include "frontend/error_text.h"
#include "ui/application.h"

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

// A box as showMessageBox describes it, with these buttons; defaultAnswer is both the
// default and the escape button. Returns the button pressed.
QMessageBox::StandardButton runBox(const QString& caption, const QString& text,
                                   QMessageBox::Icon icon, const QString& details,
                                   QMessageBox::StandardButtons buttons,
                                   QMessageBox::StandardButton defaultAnswer) {
  // No parent: a box without one is centred on the screen rather than on a window,
  // and it still blocks every window of the program while it is up.
  QMessageBox box(icon, caption, QString(), buttons);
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
  box.setDefaultButton(defaultAnswer);
  box.setEscapeButton(defaultAnswer);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
  const QMessageBox::StandardButton pressed = box.standardButton(box.clickedButton());
  return pressed == QMessageBox::NoButton ? defaultAnswer : pressed;
}

}  // namespace

void showMessageBox(const QString& caption, const QString& text, QMessageBox::Icon icon,
                    const QString& details) {
  runBox(caption, text, icon, details, QMessageBox::Ok, QMessageBox::Ok);
}

bool askYesNo(const std::string& text) {
  return runBox(QStringLiteral("Confirm"), displayText(text), QMessageBox::Question, QString(),
                QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

void showErrorMessage(const std::string& text, const std::string& details) {
  showMessageBox(QStringLiteral("Error"), displayText(text), QMessageBox::Critical,
                 displayText(details));
}

void showInfoMessage(const std::string& text) {
  showMessageBox(QStringLiteral("Information"), displayText(text), QMessageBox::Information);
}

namespace {

void reportError(const std::string& message) noexcept {
  try {
    const Application* app = Application::instance();
    const std::string caption = app != nullptr ? app->title() : std::string();
    showMessageBox(fromBytes(caption), displayText(frontend::errorText(message, frontend::ErrorReader::Window)),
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
    reportError(frontend::errorMessage(e));
  } catch (...) {
    reportError("Unexpected error");
  }
}

namespace {

bool changesDirection(char32_t c) {
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

// The length of the valid UTF-8 sequence at bytes[at] and its character, or 0.
std::size_t utf8Sequence(const std::string& bytes, std::size_t at, char32_t& c) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = 0;
  char32_t min = 0;
  if (lead < 0x80) {
    c = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, c = lead & 0x1F, min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, c = lead & 0x0F, min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, c = lead & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (at + length > bytes.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    c = (c << 6) | (byte(at + i) & 0x3F);
  }
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

QString displayText(const std::string& bytes) {
  QString shown;
  shown.reserve(static_cast<qsizetype>(bytes.size()));
  for (std::size_t at = 0; at < bytes.size();) {
    char32_t c = 0;
    const std::size_t length = utf8Sequence(bytes, at, c);
    if (length == 0) {
      shown += QString::asprintf("\\x%02X", static_cast<unsigned>(static_cast<unsigned char>(bytes[at])));
      ++at;
      continue;
    }
    if (changesDirection(c)) {
      shown += QString::asprintf("\\u%04X", static_cast<unsigned>(c));
    } else {
      const char32_t one[] = {c};
      shown += QString::fromUcs4(one, 1);
    }
    at += length;
  }
  return shown;
}

QString fromBytes(const std::string& bytes) {
  return QFile::decodeName(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

std::string toBytes(const QString& text) {
  const QByteArray bytes = QFile::encodeName(text);
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace ui
