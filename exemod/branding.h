#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "exemod/jpeg_picture.h"

// What the main window takes from the program file's trailer, ready to be copied
// into its controls, and the link label's action.
namespace exemod {

// The tag of the banner block in the trailer.
inline constexpr const char* kBannerTag = "JPG2";

// The longest banner block read from a program file, in bytes. A JPEG file of
// kMaxPicturePixels pixels at the highest quality stays below it.
inline constexpr std::int64_t kMaxBannerBytes = 2 * 1024 * 1024;

// The longest title or link caption shown, in bytes.
inline constexpr std::size_t kMaxShownTextBytes = 256;

// text as the window shows a title or a link caption: without control bytes
// (below 0x20, and 0x7F), and cut to kMaxShownTextBytes bytes where a UTF-8
// character begins.
std::string shownText(const std::string& text);

// The trailer's text fields in their order (title, link caption, link address):
// as many of the three as the record holds, none when there is no record. The
// title and the caption come as shownText makes them; the address unchanged.
// Every error (the program file cannot be opened or read) gives no fields;
// nothing is ever raised or reported.
std::vector<std::string> brandingTexts();

// The trailer's banner picture, decoded whole; nothing when the program file
// carries no banner block (or an empty one). The program file is searched piece
// by piece, and ExeImage is released afterwards when something had loaded it.
// Raises platform::Error: "JPEG error #<n>" for banner data that does not
// decode, a picture or block beyond the limits (kMaxPicturePixels,
// kMaxPictureScans, kMaxBannerBytes), or the error of reading the program file.
std::optional<Picture> brandingBanner();

// The fields of a trailer record's text, split as the program reads them, at
// most the first three.
std::vector<std::string> trailerFields(const std::string& recordText);

// Opens url with the desktop's URL opener: the program named by the environment
// variable DEZEVIRA_URL_OPENER when it is set and not empty, else xdg-open. The
// address is one argument, unchanged; no shell takes part; the opener runs
// detached. An address beginning with "-" is not handed over, since the opener
// could take it for an option. Nothing is reported when it cannot be started.
void openLink(const std::string& url);

}  // namespace exemod
