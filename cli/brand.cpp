#include "cli/brand.h"

#include <cstdint>
#include <cstdio>
#include <exception>
#include <optional>
#include <set>

#include "cli/options.h"
#include "frontend/standard_output.h"
#include "frontend/usage.h"
#include "exemod/branding.h"
#include "exemod/exe_mod.h"
#include "exemod/jpeg_picture.h"
#include "exemod/program_image.h"
#include "exemod/trailer.h"
#include "exemod/trailer_writer.h"
#include "platform/error.h"
#include "platform/file.h"
#include "platform/file_access.h"
#include "platform/path.h"
#include "platform/terminal.h"

namespace cli {

using frontend::kExitError;
using frontend::kExitOk;

namespace {

// A program file is read whole to be branded; this bounds what that may take.
constexpr std::int64_t kMaxProgramBytes = 512LL << 20;

constexpr const char* kBrandUsage =
    "Usage:\n"
    "  dezevira-cli brand PROGRAM [--title T] [--link-caption C] [--url U]\n"
    "                     [--banner FILE.jpg] [--drop-other-data] [-o OUT]\n"
    "  dezevira-cli brand --show PROGRAM\n"
    "Writes PROGRAM with a branding trailer holding the given texts and banner\n"
    "(replacing any trailer it had) to OUT, or to PROGRAM itself without -o.\n"
    "Other data after the program (an installer's, an archive's payload) is\n"
    "refused; --drop-other-data removes it. --show reports it.\n";

int usageError(const std::string& message) {
  return frontend::usageError("dezevira-cli brand", message, "dezevira-cli brand");
}

int failure(const std::string& message) {
  // File names in the message may hold control bytes: shown as escapes.
  std::fprintf(stderr, "dezevira-cli brand: %s\n", platform::visibleText(message).c_str());
  return kExitError;
}

std::string readWholeFile(const std::string& path, std::int64_t limit) {
  return platform::readWholeFile(path, platform::Share::Read, limit);
}

// Prints one line of --show. The value may come from someone else's program
// file: its control bytes are shown as escapes, never sent to the terminal.
void printLine(const std::string& label, const std::string& value) {
  frontend::standardOutput().write(label + platform::visibleText(value) + "\n");
}

const char* kindName(platform::FileKind kind) {
  switch (kind) {
    case platform::FileKind::Regular: return "a regular file";
    case platform::FileKind::Directory: return "a directory";
    case platform::FileKind::SymbolicLink: return "a symbolic link";
    case platform::FileKind::CharacterDevice: return "a character device";
    case platform::FileKind::BlockDevice: return "a block device";
    case platform::FileKind::Fifo: return "a FIFO";
    case platform::FileKind::Socket: return "a socket";
    case platform::FileKind::Other: break;
  }
  return "not a regular file";
}

// Empty when path names a regular file or nothing (opening or creating it then
// says what is wrong); else why brand does not touch it. A link is refused with its target named: replacing
// the link would leave the file it points to unbranded, and the user can name
// that file instead.
std::string unusableFile(const std::string& path, const char* verb) {
  const std::optional<platform::FileFacts> facts = platform::fileFacts(path, platform::Links::NoFollow);
  if (!facts || facts->kind == platform::FileKind::Regular) return {};
  const platform::FileKind kind = facts->kind;
  std::string reason;
  if (kind == platform::FileKind::SymbolicLink) {
    const std::optional<std::string> target = platform::linkTarget(path);
    reason = "It is a symbolic link to \"" + platform::visibleText(target.value_or("?")) +
             "\"; name that file instead";
  } else {
    reason = std::string("It is ") + kindName(kind) + ", not a regular file";
  }
  return platform::Error(std::string(verb) + " file", path, platform::fullPath(path), 0, reason).what();
}

// Prints the line of --show about data after the program that is not a trailer
// of ours; nothing when there is none.
void showOtherData(const std::string& path) {
  std::string image;
  std::uint64_t end = 0;
  try {
    image = readWholeFile(path, kMaxProgramBytes);
    end = exemod::programEnd(image);
  } catch (const platform::Error& error) {
    printLine("Other data: ", std::string("cannot be told (") + error.what() + ")");
    return;
  }
  const std::uint64_t other = exemod::otherDataSize(image, end);
  if (other == 0) return;
  frontend::standardOutput().write(std::to_string(other) + (other == 1 ? " byte" : " bytes") +
                         " of other data after the program\n");
}

void showBanner(const std::string& path) {
  std::string block;
  try {
    block = exemod::readMarkedBlock(path, exemod::kBannerTag, exemod::kMaxBannerBytes);
  } catch (const platform::Error& error) {
    printLine("Banner: ", std::string("cannot be read (") + error.what() + ")");
    return;
  }
  if (block.empty()) {
    printLine("Banner: ", "none");
    return;
  }
  std::string description = std::to_string(block.size()) + " bytes, ";
  try {
    const exemod::Picture picture = exemod::decodeJpeg(exemod::ScrambleBytes(block));
    description += std::to_string(picture.width) + " x " + std::to_string(picture.height) + " pixels";
  } catch (const platform::Error& error) {
    description += "cannot be decoded (" + exemod::describedJpegError(error) + ")";
  }
  printLine("Banner: ", description);
}

int show(const std::string& path) {
  try {
    // The reads below take a missing file, or a directory, for a program without
    // a trailer: opening it first says what is wrong.
    platform::File::openRead(path, platform::Share::Read);
    const exemod::TrailerText record = exemod::ReadTrailerText(path);
    printLine("Program: ", platform::fullPath(path));
    if (record.found) {
      static constexpr const char* kLabels[] = {"Title: ", "Link caption: ", "Link address: "};
      const std::vector<std::string> fields = exemod::trailerFields(record.text);
      if (fields.empty()) printLine("Text record: ", "no fields");
      for (std::size_t i = 0; i < fields.size(); ++i) printLine(kLabels[i], fields[i]);
    } else {
      printLine("Text record: ", "none");
    }
    showBanner(path);
    showOtherData(path);
    return kExitOk;
  } catch (const std::exception& error) {
    return failure(error.what());
  }
}

struct BrandRequest {
  std::string program;
  std::optional<std::string> output;
  std::optional<std::string> bannerFile;
  exemod::TrailerContent content;
  bool dropOtherData = false;
};

int brand(const BrandRequest& request) {
  try {
    const std::string output = request.output.value_or(request.program);
    // Only regular files, looked at before anything is read: a device, a FIFO or
    // a link at the output would be replaced by a regular file.
    for (const std::string& problem : {unusableFile(request.program, "open"),
                                       unusableFile(output, "create")}) {
      if (!problem.empty()) return failure(problem);
    }
    const std::string image = readWholeFile(request.program, kMaxProgramBytes);
    exemod::TrailerContent content = request.content;
    if (request.bannerFile) content.banner = readWholeFile(*request.bannerFile, exemod::kMaxBannerBytes);

    std::string branded;
    std::uint64_t dropped = 0;
    try {
      branded = exemod::brandedImage(image, content,
                                     request.dropOtherData ? exemod::OtherData::Drop : exemod::OtherData::Refuse);
      if (request.dropOtherData) dropped = exemod::otherDataSize(image, exemod::programImageEnd(image));
    } catch (const exemod::OtherDataError& error) {
      return failure(platform::fullPath(request.program) + ": " + error.what() +
                     "; nothing was written (--drop-other-data removes them)");
    } catch (const platform::Error& error) {
      return failure(platform::fullPath(request.program) + ": " + error.what());
    }

    // A read-only file is not replaced, as it would not be written.
    const std::optional<platform::FileFacts> there = platform::fileFacts(output, platform::Links::Follow);
    if (there && there->readOnly) {
      return failure(platform::Error("create file", output, platform::fullPath(output),
                                     platform::ErrorKind::AccessDenied, "Access denied")
                         .what());
    }
    // The run bits carry over; set-user-ID and the like do not pass to a file we
    // made.
    const std::optional<platform::FileFacts> program = platform::fileFacts(request.program, platform::Links::Follow);
    const unsigned mode = (program ? program->mode : 0755u) & 0777;
    exemod::writeProgramFile(output, branded, mode);
    if (dropped != 0) {
      frontend::standardOutput().write("Dropped " + std::to_string(dropped) + (dropped == 1 ? " byte" : " bytes") +
                             " of other data after the program\n");
    }
    printLine("Wrote ", platform::fullPath(output) + " (" + std::to_string(branded.size()) +
                           " bytes)");
    return kExitOk;
  } catch (const std::exception& error) {
    return failure(error.what());
  }
}

}  // namespace

int runBrand(const std::vector<std::string>& args) {
  static constexpr Option kOptions[] = {
      {"--show", false},  {"--title", true}, {"--link-caption", true}, {"--url", true},
      {"--banner", true}, {"-o", true},      {"--output", true},
      {"--drop-other-data", false},
  };
  ParsedOptions options;
  if (const auto problem = parseOptions(args, kOptions, options)) return usageError(*problem);
  if (options.helpAsked) {
    frontend::standardOutput().write(kBrandUsage);
    return kExitOk;
  }
  // Each option once; -o and --output are one option.
  std::set<std::string> seen;
  for (const auto& given : options.given) {
    if (!seen.insert(given.first == "-o" ? "--output" : given.first).second) {
      return usageError(given.first + " is given twice");
    }
  }
  const bool showOnly = options.has("--show");
  BrandRequest request;
  request.content.title = options.value("--title");
  request.content.linkCaption = options.value("--link-caption");
  request.content.linkAddress = options.value("--url");
  request.bannerFile = options.value("--banner");
  request.dropOtherData = options.has("--drop-other-data");
  request.output = options.has("-o") ? options.value("-o") : options.value("--output");
  const std::vector<std::string>& programs = options.paths;

  if (programs.size() != 1) return usageError("brand takes exactly one PROGRAM");
  request.program = programs.front();
  if (showOnly) {
    const auto& c = request.content;
    if (c.title || c.linkCaption || c.linkAddress || request.bannerFile || request.output ||
        request.dropOtherData) {
      return usageError("--show takes no other option");
    }
    return show(request.program);
  }
  return brand(request);
}

}  // namespace cli
