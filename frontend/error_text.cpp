/*
 * Words errors and interrupted operations for the user. errorMessage picks the text by the
 * exception's dynamic type, composing it from the error's facts for a lack of space or a stop, and
 * errorText then ends it to suit the reader. The space message gets its sizes from readableSize
 * and its folder from folderText.
 */
#include "frontend/error_text.h"

#include <iterator>

#include "frontend/outcome_texts.h"
#include "platform/error.h"
#include "platform/path.h"

namespace frontend {

std::string errorMessage(const std::exception& error) {
  // The casts look at the object's real type, so the error has to arrive by reference; a copy
  // sliced to std::exception would match neither.
  if (const auto* noSpace = dynamic_cast<const splitset::NotEnoughSpaceError*>(&error)) {
    return notEnoughSpaceText(*noSpace);
  }
  if (const auto* stopped = dynamic_cast<const splitset::Interrupted*>(&error)) {
    return interruptedText(*stopped);
  }
  return error.what();
}

std::string errorText(const std::string& message, ErrorReader reader) {
  // Compared as unsigned char, so that a message ending in a non-ASCII letter, whose UTF-8 bytes
  // are above 0x7F, gets its full stop even where char is signed.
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
      // A count of 0 still reads "only its first 0 bytes"; it takes a negative count to say that
      // nothing was written.
      if (stopped.streamedBytes() >= 0) {
        return "Join of " + path + " interrupted: only its first " +
               std::to_string(stopped.streamedBytes()) + " bytes were written to the output";
      }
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

std::string readableSize(std::int64_t bytes, bool roundUp, const DigitGrouping& grouping) {
  if (bytes < 1024) return groupedNumber(bytes, grouping) + (bytes == 1 ? " byte" : " bytes");
  constexpr const char* kUnits[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
  std::size_t unit = 0;
  std::uint64_t scale = 1024;
  // Dividing bytes rather than multiplying scale keeps the test from overflowing; scale ends at
  // 2^60, for EB.
  while (unit + 1 < std::size(kUnits) && static_cast<std::uint64_t>(bytes) / 1024 >= scale) {
    scale *= 1024;
    ++unit;
  }
  const auto value = static_cast<std::uint64_t>(bytes);
  // Tenths of the unit in whole numbers; rest * 10 fits, rest being below 2^60.
  const std::uint64_t rest = value % scale;
  // For 1537 bytes rest is 513 and total is 10 + 5 = 15 with a remainder of 10: "1.5 KB" rounded
  // down, "1.6 KB" rounded up.
  std::uint64_t total = value / scale * 10 + rest * 10 / scale;
  if (roundUp && rest * 10 % scale != 0) ++total;
  return groupedNumber(static_cast<std::int64_t>(total / 10), grouping) + "." + std::to_string(total % 10) +
         " " + kUnits[unit];
}

std::string folderText(std::string folder) {
  // The size test comes first, so that back() and the character before it exist. A single
  // separator is removed.
  if (folder.size() > 1 && platform::isPathSeparator(folder.back()) && folder[folder.size() - 2] != ':') {
    folder.pop_back();
  }
  return folder;
}

std::string fileErrorDetails(const platform::Error& error) {
  const std::string why = reasonSentence(error.reason());
  if (error.fullPath().empty()) return why;
  const std::string where = "File: " + error.fullPath();
  return why.empty() ? where : why + "\n\n" + where;
}

std::string notEnoughSpaceText(const splitset::NotEnoughSpaceError& error) {
  return "Not enough free space in " + folderText(error.fullPath()) + ": it needs " + readableSize(error.needed(), true) + ", " +
         readableSize(error.free(), false) + " are free";
}

}  // namespace frontend
