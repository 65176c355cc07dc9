// dezevira-cli: the command-line front end.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "cli/brand.h"
#include "cli/console_host.h"
#include "cli/options.h"
#include "frontend/error_text.h"
#include "frontend/outcome_texts.h"
#include "frontend/standard_output.h"
#include "frontend/usage.h"
#include "platform/error.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/stop_signals.h"
#include "platform/terminal.h"
#include "splitset/split_set.h"
#include "splitset/verify_set.h"

namespace {

using frontend::kExitError;
using frontend::kExitOk;
constexpr std::int32_t kDefaultSizeKB = 1400;
// The most segments a main file can count.
constexpr std::int64_t kMaxParts = std::numeric_limits<std::int32_t>::max();

constexpr const char* kUsage =
    "Usage:\n"
    "  dezevira-cli split [--size-kb N | --parts N] [--no-checksums] [-C DIR]\n"
    "                     [--quiet] PATH...\n"
    "      cut each PATH into segments of N KB (default 1400), or into at most N\n"
    "      segments, and list their SHA-256 checksums in PATH.sha256sums\n"
    "  dezevira-cli split [--size-kb N] [--no-checksums] [-C DIR] [--quiet]\n"
    "                     - --name=NAME\n"
    "      split standard input (not a terminal) as the file NAME, e.g.\n"
    "      tar c photos | dezevira-cli split - --name=photos.tar\n"
    "  dezevira-cli join [--no-verify] [-o FILE | -C DIR] [--quiet] PATH...\n"
    "      rebuild a file from each main file PATH, checking the segments against\n"
    "      the set's checksum list\n"
    "  dezevira-cli verify [--quiet] PATH...\n"
    "      check a set's segments against its checksum list\n"
    "  dezevira-cli brand PROGRAM [--title T] [--link-caption C] [--url U]\n"
    "                     [--banner FILE.jpg] [--drop-other-data] [-o OUT]\n"
    "      write a branding trailer onto a program file; other data after the\n"
    "      program is refused, or removed with --drop-other-data\n"
    "  dezevira-cli brand --show PROGRAM\n"
    "      show a program file's branding trailer\n"
    "  dezevira-cli --help | --version\n"
    "\n"
    "--size-kb N: 1 to 1000000000 kilobytes of 1024 bytes.\n"
    "--parts N: 1 to 2147483647; the segments are of the smallest whole number of KB\n"
    "that needs no more than N of them.\n"
    "--no-checksums: write no checksum list.\n"
    "--no-verify: join without checking the list.\n"
    "-C DIR, --directory=DIR: put the set (split) or the joined file (join) in DIR\n"
    "instead of beside the file, e.g. split -C /media/stick movie.avi.\n"
    "-o FILE, --output=FILE: write the joined file as FILE (one PATH only), e.g.\n"
    "join -o ~/movie.avi /media/cd/movie.avi.fsm.\n"
    "-o -: stream the joined file to standard output (not a terminal), each segment\n"
    "checked as it goes; a damaged one ends the run with status 1, naming the byte\n"
    "from which the output is wrong, e.g. join -o - backup.tar.fsm | tar x.\n"
    "A split or a join that cannot fit in the free space writes nothing.\n"
    "--quiet: print errors only (and verify's damaged segments).\n"
    "Each PATH is used exactly as given; put -- before one that begins with -.\n"
    "A failure on one PATH is reported and the others are still handled.\n"
    "Exit status: 0 success; 1 error on any PATH (for verify: any segment missing or\n"
    "damaged) or standard output not written; 2 usage error; 129, 130 and 143\n"
#ifdef _WIN32
    "stopped by closing the console, by Ctrl+C or Ctrl+Break, and by logging off\n"
    "or shutting down (a split removes its segments, a join writes nothing; the\n"
    "PATHs after it are not handled).\n";
#else
    "stopped by SIGHUP, SIGINT and SIGTERM (a split removes its segments, a join\n"
    "writes nothing; the PATHs after it are not handled).\n";
#endif

int usageError(const std::string& message) {
  return frontend::usageError("dezevira-cli", message, "dezevira-cli");
}

// What a command does with one PATH: true when it succeeded, false when it ran to
// its end with a finding that fails the PATH (a damaged set); a failure raises
// platform::Error. It prints its own result on the host.
using PathOperation = std::function<bool(const std::string& path, cli::ConsoleHost& host)>;

// A command that handles each of its PATHs in turn with the operation that prepare
// makes from its options. prepare returns an empty operation and sets problem when
// the options cannot be used together.
struct PathCommand {
  const char* name;
  std::vector<cli::Option> options;  // besides those every such command takes
  PathOperation (*prepare)(const cli::ParsedOptions& options, std::string& problem);
  // Whether the options send the command's data to standard output, its reports
  // then going to standard error; nullptr for never.
  bool (*writesToStandardOutput)(const cli::ParsedOptions& options) = nullptr;
};

const cli::Option kCommonOptions[] = {{"--quiet"}};

// The segment size, in KB, that cuts sourceSize bytes into at most parts segments:
// the smallest whole number of KB that needs no more than that, at least 1.
std::int64_t segmentSizeKBForParts(std::int64_t sourceSize, std::int64_t parts) {
  const std::int64_t bytesPerKBPart = 1024 * parts;
  const std::int64_t rounded =
      sourceSize / bytesPerKBPart + (sourceSize % bytesPerKBPart != 0 ? 1 : 0);
  return std::max<std::int64_t>(rounded, 1);
}

// The size of the file at path, or nothing when it cannot be opened; it is not
// locked, so that the split can then hold it alone.
std::optional<std::int64_t> sourceSize(const std::string& path) {
  try {
    return platform::File::openRead(path, platform::Share::Any).size();
  } catch (const platform::Error&) {
    return std::nullopt;
  }
}

// The value given last for either spelling of an option ("-C" or "--directory");
// nothing when neither was given. An empty value is a usage error.
std::optional<std::string> valueOf(const cli::ParsedOptions& options, std::string_view shortName,
                                   std::string_view longName, const char* what, std::string& problem) {
  std::optional<std::string> value;
  for (const auto& [name, given] : options.given) {
    if (name == shortName || name == longName) value = given;
  }
  if (value && value->empty()) {
    problem = std::string(shortName) + " and " + std::string(longName) + " need " + what;
  }
  return value;
}

// The bytes of standard input, as a split of "-" reads them.
class StandardInputSource final : public splitset::ByteSource {
 public:
  std::size_t readSome(void* buffer, std::size_t count) override {
    return platform::readStandardInput(buffer, count);
  }
};

PathOperation prepareSplit(const cli::ParsedOptions& options, std::string& problem) {
  const std::string directory = valueOf(options, "-C", "--directory", "a folder", problem).value_or("");
  if (!problem.empty()) return {};
  const splitset::SplitOptions split{.checksums = !options.has("--no-checksums"),
                                     .directory = directory};
  const std::optional<std::string> sizeText = options.value("--size-kb");
  const std::optional<std::string> partsText = options.value("--parts");
  if (sizeText && partsText) {
    problem = "--size-kb and --parts cannot be used together";
    return {};
  }
  // "-" splits standard input as the file --name names.
  const bool fromInput = std::ranges::find(options.paths, "-") != options.paths.end();
  const std::optional<std::string> name = options.value("--name");
  if (fromInput) {
    if (options.paths.size() > 1) {
      problem = "- (standard input) is the only PATH of its split";
    } else if (!name || name->empty()) {
      problem = "- (standard input) needs --name=NAME, the name of the file it holds";
    } else if (partsText) {
      problem = "--parts cannot be used with - (standard input), whose size is not known";
    } else if (platform::standardInputIsTerminal()) {
      problem = "- reads the file to split from standard input: send it from a pipe or a file";
    }
  } else if (name) {
    problem = "--name names the file standard input holds: use it with -";
  }
  if (!problem.empty()) return {};
  if (partsText) {
    const std::optional<std::int64_t> parts = cli::parseWholeNumber(*partsText, kMaxParts);
    if (!parts) {
      problem = "--parts takes a whole number from 1 to " + std::to_string(kMaxParts);
      return {};
    }
    return [parts = *parts, split](const std::string& path, cli::ConsoleHost& host) {
      std::int64_t sizeKB = kDefaultSizeKB;
      // A source that cannot be opened is left to the split, which reports it as
      // it reports every source it cannot read.
      if (const std::optional<std::int64_t> size = sourceSize(path)) {
        sizeKB = segmentSizeKBForParts(*size, parts);
        if (sizeKB > splitset::kMaxSegmentSizeKB) {
          throw platform::Error("split file", path, platform::fullPath(path), 0,
                                "Cutting it into at most " + std::to_string(parts) +
                                    (parts == 1 ? " part" : " parts") +
                                    " would take segments larger than " +
                                    std::to_string(splitset::kMaxSegmentSizeKB) + " KB");
        }
      }
      splitset::SplitFile(path, static_cast<std::int32_t>(sizeKB), host, split);
      host.infoMessage(frontend::kSplitDone);
      return true;
    };
  }
  std::int64_t sizeKB = kDefaultSizeKB;
  if (sizeText) {
    const std::optional<std::int64_t> parsed =
        cli::parseWholeNumber(*sizeText, splitset::kMaxSegmentSizeKB);
    if (!parsed) {
      problem = "--size-kb takes a whole number from 1 to " +
                std::to_string(splitset::kMaxSegmentSizeKB);
      return {};
    }
    sizeKB = *parsed;
  }
  if (fromInput) {
    return [sizeKB = static_cast<std::int32_t>(sizeKB), split, name = *name](const std::string&,
                                                                          cli::ConsoleHost& host) {
      platform::widenStandardInputPipe();
      StandardInputSource input;
      splitset::SplitStream(input, name, sizeKB, host, split);
      host.infoMessage(frontend::kSplitDone);
      return true;
    };
  }
  return [sizeKB = static_cast<std::int32_t>(sizeKB), split](const std::string& path,
                                                             cli::ConsoleHost& host) {
    splitset::SplitFile(path, sizeKB, host, split);
    host.infoMessage(frontend::kSplitDone);
    return true;
  };
}

// Raised by StandardOutputSink once a write to standard output failed (a reader
// that has gone, a full disk); the failure itself is told at the program's end.
struct StandardOutputGone {};

// The joined bytes on their way to standard output, through its own buffer.
class StandardOutputSink final : public splitset::ByteSink {
 public:
  void write(const void* data, std::size_t count) override {
    frontend::OutputStream& out = frontend::standardOutput();
    out.write(std::string_view(static_cast<const char*>(data), count));
    if (out.error() != 0) throw StandardOutputGone{};
  }
};

// Whether the join's output is standard output ("-o -"), which then carries
// nothing else.
bool joinWritesToStandardOutput(const cli::ParsedOptions& options) {
  for (const auto& [name, given] : options.given) {
    if (name == "-o" || name == "--output") return given == "-";
  }
  return false;
}

PathOperation prepareJoin(const cli::ParsedOptions& options, std::string& problem) {
  const std::optional<std::string> output = valueOf(options, "-o", "--output", "a file", problem);
  const std::optional<std::string> directory = valueOf(options, "-C", "--directory", "a folder", problem);
  if (!problem.empty()) return {};
  if (output && directory) {
    problem = "-o (--output) and -C (--directory) cannot be used together";
    return {};
  }
  if (output && options.paths.size() > 1) {
    problem = "-o (--output) names one file: give one PATH with it";
    return {};
  }
  if (output == "-") {
    // The joined bytes themselves go out, so nothing else may: the reports go to
    // standard error (see writesToStandardOutput).
    if (platform::standardOutputIsTerminal()) {
      problem = "-o - writes the joined file to standard output: send it to a pipe or a file";
      return {};
    }
    return [verify = !options.has("--no-verify")](const std::string& path, cli::ConsoleHost& host) {
      platform::useBinaryStandardOutput();
      platform::widenStandardOutputPipe();
      StandardOutputSink sink;
      try {
        splitset::JoinToStream(path, host, sink, verify);
      } catch (const StandardOutputGone&) {
        return false;  // told at the end, as every failed write to standard output is
      }
      host.infoMessage(frontend::kJoinDone);
      return true;
    };
  }
  const splitset::JoinOptions join{.verify = !options.has("--no-verify"),
                                   .outputPath = output.value_or(""),
                                   .directory = directory.value_or("")};
  return [join](const std::string& path, cli::ConsoleHost& host) {
    splitset::JoinFile(path, host, join);
    host.infoMessage(frontend::kJoinDone);
    return true;
  };
}

// One line for each segment that is missing, unreadable or damaged (printed even
// when quiet: each is a failure), then a summary; the PATH succeeds only when every
// segment is there and matches. A file that is no main file is told as verify has
// always told it, not as a join's refusal.
PathOperation prepareVerify(const cli::ParsedOptions&, std::string&) {
  return [](const std::string& path, cli::ConsoleHost& host) {
    std::optional<splitset::VerifyReport> report;
    try {
      report = splitset::VerifySet(path, host);
    } catch (const splitset::RefusedError& refused) {
      const std::string why = refused.reason().empty() ? "" : " (" + refused.reason() + ")";
      throw platform::Error("verify the set of", refused.path(), refused.fullPath(), refused.kind(),
                            "the main file is corrupted" + why, platform::ReasonForm::Continuation);
    }
    for (const splitset::SegmentProblem& problem : report->problems) {
      host.resultLine(frontend::segmentProblemText(problem, *report));
    }
    host.infoMessage(frontend::verifySummary(*report));
    return report->intact();
  };
}

const PathCommand kPathCommands[] = {
    {"split",
     {{"--size-kb", true},
      {"--parts", true},
      {"--no-checksums"},
      {"-C", true},
      {"--directory", true},
      {"--name", true}},
     prepareSplit, nullptr},
    {"join", {{"--no-verify"}, {"-o", true}, {"--output", true}, {"-C", true}, {"--directory", true}},
     prepareJoin, joinWritesToStandardOutput},
    {"verify", {}, prepareVerify, nullptr},
};

// Runs command on each PATH in args, in the order given, each with its own host.
// Exit 0 when every PATH succeeded, 1 when any failed.
int runPathCommand(const PathCommand& command, const std::vector<std::string>& args) {
  std::vector<cli::Option> known = command.options;
  known.insert(known.end(), std::begin(kCommonOptions), std::end(kCommonOptions));
  cli::ParsedOptions options;
  if (const auto problem = cli::parseOptions(args, known, options)) return usageError(*problem);
  if (options.helpAsked) {
    frontend::standardOutput().write(kUsage);
    return kExitOk;
  }
  if (options.paths.empty()) return usageError(std::string(command.name) + " needs a PATH");
  std::string problem;
  const PathOperation operation = command.prepare(options, problem);
  if (!operation) return usageError(problem);

  // SIGINT, SIGTERM and SIGHUP (on Windows the console's events) stop the operation at its next safe point, where it
  // undoes its work; the PATHs after it are left alone, and the exit status tells
  // the signal.
  const platform::StopSignals stopSignals{platform::StopSignal::Interrupt,
                                          platform::StopSignal::Terminate,
                                          platform::StopSignal::HangUp};
  const bool quiet = options.has("--quiet");
  const bool showProgress = !quiet && platform::standardErrorIsTerminal();
  frontend::OutputStream standardError(stderr);
  frontend::OutputStream& reports =
      command.writesToStandardOutput && command.writesToStandardOutput(options) ? standardError
                                                                               : frontend::standardOutput();
  bool allSucceeded = true;
  for (const std::string& path : options.paths) {
    cli::ConsoleHost host(reports, stderr, showProgress, !quiet);
    bool succeeded = false;
    try {
      succeeded = operation(path, host);
    } catch (const splitset::Interrupted& interrupted) {
      host.errorMessage(frontend::errorText(interrupted, frontend::ErrorReader::CommandLine));
      const int status = platform::exitStatusFor(platform::stopSignal());
      return status != 0 ? status : kExitError;
    } catch (const splitset::NotEnoughSpaceError& noSpace) {
      host.errorMessage(frontend::notEnoughSpaceText(noSpace) + " (" + std::to_string(noSpace.needed()) +
                        " bytes needed, " + std::to_string(noSpace.free()) + " free)");
    } catch (const splitset::RefusedError& refused) {
      host.fileErrorMessage(frontend::refusalText(refused.refusal()), refused.path(), refused.reason());
    } catch (const std::exception& error) {
      host.errorMessage(frontend::errorText(error, frontend::ErrorReader::CommandLine));
    }
    // A signal that came after the operation's last safe point, or while it failed
    // for another reason, still stops the run and says so in the exit status.
    if (const platform::StopSignal signal = platform::stopSignal();
        signal != platform::StopSignal::None) {
      return platform::exitStatusFor(signal);
    }
    allSucceeded = allSucceeded && succeeded;
  }
  return allSucceeded ? kExitOk : kExitError;
}

// Runs the command that args (the words after the program's name) ask for and
// returns the exit status its work ended with.
int runCommand(std::vector<std::string> args) {
  if (args.empty()) return usageError("a command is needed");
  const std::string command = args.front();
  args.erase(args.begin());
  if (command == "--help" || command == "-h" || command == "help") {
    frontend::standardOutput().write(kUsage);
    return kExitOk;
  }
  if (command == "--version") {
    frontend::standardOutput().write(std::string("dezevira-cli ") + DEZEVIRA_VERSION + "\n");
    return kExitOk;
  }
  for (const PathCommand& pathCommand : kPathCommands) {
    if (command == pathCommand.name) return runPathCommand(pathCommand, args);
  }
  if (command == "brand") return cli::runBrand(args);
  return usageError("unknown command \"" + command + "\"");
}

}  // namespace

int main(int argc, char** argv) {
  platform::guardStandardStreams();
  // A failed write to standard output is told only now, after the work it reports.
  return frontend::finishStandardOutput("dezevira-cli", runCommand(platform::programArguments(argc, argv)));
}
