#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "exemod/program_image.h"

// Writing a program file's trailer: the banner block (start marker, scrambled
// JPEG file, end marker) and the text record (quoted fields separated by '|',
// CR LF, the record's length plus 4 as a 32-bit little-endian word), in that
// order. The program reads them back with ExtractMarkedBlock and
// ReadTrailerText.
namespace exemod {

struct TrailerContent {
  std::optional<std::string> title;
  std::optional<std::string> linkCaption;
  std::optional<std::string> linkAddress;
  std::optional<std::string> banner;  // the bytes of a JPEG file
};

// The text record for fields as the writer's rule writes it, length word
// included: "f0"|"f1"|... CR LF, with each double quote doubled. Raises
// platform::Error when it would be longer than the reader takes
// (kMaxTrailerRecordBytes).
std::string trailerRecord(const std::vector<std::string>& fields);

// image with its trailer (everything after the program, programImageEnd in
// exemod/program_image.h: an ELF or PE file) replaced by one that
// carries content: the banner block when a banner is given, then the record
// when any text is given, its fields in order up to the last one given (an
// earlier one missing is written with the window's built-in text). Refuses,
// raising platform::Error with the reason: a text field with a control byte
// (below 0x20, or 0x7F) or a marker; an address beginning with "-"; texts
// longer than the reader takes; a banner longer than kMaxBannerBytes or that
// does not decode whole as a JPEG picture within the decoder's limits; a banner
// whose scrambled bytes hold the end marker; a program that holds a marker
// before its trailer; what programImageEnd refuses (no ELF or PE file, a
// damaged one, a signed PE file).
std::string brandedImage(const std::string& image, const TrailerContent& content);

}  // namespace exemod
