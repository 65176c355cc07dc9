// dezevira-cli: the command-line front end.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "cli/brand.h"
#include "cli/console_host.h"
#include "cli/usage.h"
#include "platform/stop_signals.h"
#include "platform/terminal.h"
#include "splitset/split_set.h"

namespace {

using cli::kExitError;
using cli::kExitOk;
constexpr std::int32_t kDefaultSizeKB = 1400;

constexpr const char* kUsage =
    "Usage:\n"
    "  dezevira-cli split [--size-kb N] PATH   cut PATH into segments of N KB (default 1400)\n"
    "  dezevira-cli join PATH                  rebuild a file from its main file PATH\n"
    "  dezevira-cli brand PROGRAM [--title T] [--link-caption C] [--url U]\n"
    "                     [--banner FILE.jpg] [-o OUT]\n"
    "                                          write a branding trailer onto a program file\n"
    "  dezevira-cli brand --show PROGRAM       show a program file's branding trailer\n"
    "  dezevira-cli --help | --version\n"
    "\n"
    "N is 1 to 1000000000 kilobytes of 1024 bytes. PATH is used exactly as given.\n"
    "Exit status: 0 success, 1 error, 2 usage error, 130 and 143 interrupted by\n"
    "SIGINT and SIGTERM (a split removes its segments, a join writes nothing).\n";

constexpr const char* kSizeKBRange = "--size-kb takes a whole number from 1 to 1000000000";

int usageError(const std::string& message) {
  return cli::usageError("dezevira-cli", message, kUsage);
}

// A whole decimal number from 1 to the largest segment size; nothing else.
bool parseSizeKB(const std::string& text, std::int32_t& sizeKB) {
  if (text.empty() || text.size() > 10) return false;
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > splitset::kMaxSegmentSizeKB) return false;
  sizeKB = static_cast<std::int32_t>(value);
  return true;
}

// Runs a split or a join. SIGINT and SIGTERM stop it at its next safe point, where
// it undoes its work; the exit status then tells which signal it was.
template <typename Operation>
int runOperation(Operation operation) {
  const platform::StopSignals stopSignals{platform::StopSignal::Interrupt,
                                          platform::StopSignal::Terminate};
  cli::ConsoleHost host(stdout, stderr, platform::standardErrorIsTerminal());
  try {
    operation(host);
  } catch (const splitset::Interrupted& interrupted) {
    host.reportEscapedError(interrupted.what());
    const int status = platform::exitStatusFor(platform::stopSignal());
    return status != 0 ? status : kExitError;
  } catch (const std::exception& error) {
    host.reportEscapedError(error.what());
  }
  return host.succeeded() ? kExitOk : kExitError;
}

int runSplit(const std::vector<std::string>& args) {
  std::int32_t sizeKB = kDefaultSizeKB;
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--size-kb") {
      if (i + 1 >= args.size()) return usageError("--size-kb needs a value");
      if (!parseSizeKB(args[++i], sizeKB)) {
        return usageError(kSizeKBRange);
      }
    } else if (args[i] == "--") {
      paths.insert(paths.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
      break;
    } else if (args[i].rfind("--size-kb=", 0) == 0) {
      if (!parseSizeKB(args[i].substr(10), sizeKB)) {
        return usageError(kSizeKBRange);
      }
    } else {
      paths.push_back(args[i]);
    }
  }
  if (paths.size() != 1) return usageError("split takes exactly one PATH");
  return runOperation([&](cli::ConsoleHost& host) { splitset::SplitFile(paths[0], sizeKB, host); });
}

int runJoin(const std::vector<std::string>& args) {
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--") {
      paths.insert(paths.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
      break;
    }
    paths.push_back(args[i]);
  }
  if (paths.size() != 1) return usageError("join takes exactly one PATH");
  return runOperation([&](cli::ConsoleHost& host) { splitset::JoinFile(paths[0], host); });
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return usageError("a command is needed");
  const std::string command = args.front();
  args.erase(args.begin());
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }
  if (command == "--version") {
    std::printf("dezevira-cli %s\n", DEZEVIRA_VERSION);
    return kExitOk;
  }
  if (command == "split") return runSplit(args);
  if (command == "join") return runJoin(args);
  if (command == "brand") return cli::runBrand(args);
  return usageError("unknown command \"" + command + "\"");
}
