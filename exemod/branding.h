#pragma once

#include <optional>
#include <string>
#include <vector>

#include "exemod/jpeg_picture.h"

// What the main window takes from the program file's trailer, ready to be copied
// into its controls, and the link label's action.
namespace exemod {

// The tag of the banner block in the trailer.
inline constexpr const char* kBannerTag = "JPG2";

// The trailer's text fields in their order (title, link caption, link address):
// as many of the three as the record holds, none when there is no record. Every
// error (the program file cannot be opened or read) gives no fields; nothing is
// ever raised or reported.
std::vector<std::string> brandingTexts();

// The trailer's banner picture, decoded whole; nothing when the program file
// carries no banner block (or an empty one). Raises platform::Error: "JPEG error
// #<n>" for banner data that does not decode, or the error of loading the
// program image.
std::optional<Picture> brandingBanner();

// The fields of a trailer record's text, split as the program reads them, at
// most the first three.
std::vector<std::string> trailerFields(const std::string& recordText);

// Opens url with the desktop's URL opener: the program named by the environment
// variable DEZEVIRA_URL_OPENER when it is set and not empty, else xdg-open. The
// address is one argument, unchanged; no shell takes part; the opener runs
// detached. Nothing is reported when it cannot be started.
void openLink(const std::string& url);

}  // namespace exemod
