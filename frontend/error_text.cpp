#include "frontend/error_text.h"

#include "platform/error.h"

namespace frontend {

std::string errorMessage(const std::exception& error) {
  if (const auto* stopped = dynamic_cast<const splitset::Interrupted*>(&error)) {
    return interruptedText(*stopped);
  }
  return error.what();
}

std::string errorText(const std::string& message, ErrorReader reader) {
  if (reader == ErrorReader::Window && !message.empty() &&
      static_cast<unsigned char>(message.back()) > '.') {
    return message + ".";
  }
  return message;
}

std::string errorText(const std::exception& error, ErrorReader reader) {
  return errorText(errorMessage(error), reader);
}

std::string interruptedText(const splitset::Interrupted& stopped) {
  const std::string path = "\"" + stopped.fullPath() + "\"";
  switch (stopped.operation()) {
    case splitset::Operation::Split:
      break;
    case splitset::Operation::Join:
      return "Join of " + path + " interrupted: nothing was written";
    case splitset::Operation::Verify:
      return "Verify of " + path + " interrupted";
  }
  std::string text = "Split of " + path + " interrupted: the segments it wrote are removed";
  switch (stopped.earlierSet()) {
    case splitset::Interrupted::EarlierSet::Untouched:
      break;
    case splitset::Interrupted::EarlierSet::Removed:
      text += ", and the earlier set of that name was removed too";
      break;
    case splitset::Interrupted::EarlierSet::PartlyLeft:
      text += ", and of the earlier set of that name only the segments that could not be removed are left";
      break;
  }
  return text;
}

}  // namespace frontend
