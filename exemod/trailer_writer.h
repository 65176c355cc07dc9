#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exemod/program_image.h"
#include "platform/error.h"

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

// What brandedImage does with bytes after the program that are not a trailer
// of ours (isOwnTrailer): a self-extracting archive's payload, an installer's
// data, anything another tool appended.
enum class OtherData {
  Refuse,  // raise OtherDataError, writing nothing
  Drop,    // leave them out of the branded image, as an old trailer is
};

// The refusal of other data after the program; bytes() tells how many follow it.
class OtherDataError : public platform::Error {
 public:
  explicit OtherDataError(std::uint64_t bytes);
  std::uint64_t bytes() const { return m_bytes; }

 private:
  std::uint64_t m_bytes;
};

// Whether bytes, all that follows a program, are a trailer as this writer
// writes it or has ever written it, with nothing before, between or after its
// parts: nothing at all; a banner block (the start marker, bytes that hold no end
// marker, the end marker); a text record (one to three fields, each in double
// quotes with every quote inside doubled, holding no zero byte, CR, LF or
// marker, separated by '|', then CR LF and the length word, record length plus
// 4, little-endian); or a banner block followed by a record.
bool isOwnTrailer(std::string_view bytes);

// How many of the bytes after programEnd in image are other data: none when
// they are a trailer of ours (isOwnTrailer), else all of them.
std::uint64_t otherDataSize(std::string_view image, std::uint64_t programEnd);

// The text record for fields as the writer's rule writes it, length word
// included: "f0"|"f1"|... CR LF, with each double quote doubled. Raises
// platform::Error when it would be longer than the reader takes
// (kMaxTrailerRecordBytes).
std::string trailerRecord(const std::vector<std::string>& fields);

// image with its trailer (what follows the program, programImageEnd in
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
// damaged one, a signed PE file). Bytes after the program that are not a
// trailer of ours are refused with OtherDataError, or with OtherData::Drop left
// out like an old trailer.
std::string brandedImage(const std::string& image, const TrailerContent& content,
                         OtherData otherData = OtherData::Refuse);

}  // namespace exemod
