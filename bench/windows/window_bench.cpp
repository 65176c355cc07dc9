// Times a split and a join done through the window program against the same done
// through the command-line program, in the same run, on the same data:
//   window_bench.exe FOLDER dezevira.exe dezevira-cli.exe SIZE_MB ROUNDS
// Each window round starts "dezevira.exe data.bin" (or "data.bin.fsm"), waits for
// its window (the time it took is the window's start-up), presses "Go !" and waits
// for the box that tells the end; each command-line round runs dezevira-cli.exe
// to its end. Both figures run from the process's start, so both hold a start-up.
// The window's start-up is set beside that of Wine's own Notepad, a window with
// no work to do, started the same way in the same rounds. The window is looked
// for every kPollMs (each look asks the wineserver about every window, which
// would slow the program looked at if done much more often). Prints the medians
// and the ratios.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPollMs = 5;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::wstring wide(const char* text) {
  const int size = ::MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  std::wstring result(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text, -1, result.data(), size);
  result.resize(static_cast<std::size_t>(size > 0 ? size - 1 : 0));
  return result;
}

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "window_bench: %s\n", what.c_str());
  std::exit(1);
}

PROCESS_INFORMATION start(const std::wstring& program, const std::wstring& arguments, const std::wstring& folder) {
  std::wstring line = L"\"" + program + L"\" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                       folder.c_str(), &startup, &process) == 0) {
    fail("cannot start a program: error " + std::to_string(::GetLastError()));
  }
  ::CloseHandle(process.hThread);
  return process;
}

DWORD finish(const PROCESS_INFORMATION& process, DWORD timeoutMs) {
  DWORD code = 1;
  if (::WaitForSingleObject(process.hProcess, timeoutMs) != WAIT_OBJECT_0) {
    ::TerminateProcess(process.hProcess, 1);
    fail("a program did not end in time");
  }
  ::GetExitCodeProcess(process.hProcess, &code);
  ::CloseHandle(process.hProcess);
  return code;
}

struct Search {
  DWORD pid;
  const wchar_t* windowClass;
  HWND found;
};

HWND visibleWindowOf(DWORD pid, const wchar_t* windowClass) {
  Search search{pid, windowClass, nullptr};
  ::EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        DWORD owner = 0;
        ::GetWindowThreadProcessId(window, &owner);
        wchar_t name[128] = {};
        ::GetClassNameW(window, name, 128);
        if (owner == s->pid && ::IsWindowVisible(window) != 0 && ::wcscmp(name, s->windowClass) == 0) {
          s->found = window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND awaitWindow(DWORD pid, const wchar_t* windowClass, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (HWND window = visibleWindowOf(pid, windowClass)) return window;
    if (Clock::now() >= deadline) return nullptr;
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
  }
}

HWND childWithText(HWND parent, const wchar_t* text) {
  struct Find {
    const wchar_t* text;
    HWND found;
  } find{text, nullptr};
  ::EnumChildWindows(
      parent,
      [](HWND child, LPARAM data) -> BOOL {
        auto* f = reinterpret_cast<Find*>(data);
        wchar_t shown[64] = {};
        ::GetWindowTextW(child, shown, 64);
        std::wstring caption;  // without its mnemonic's "&"
        for (const wchar_t* c = shown; *c != L'\0'; ++c) {
          if (*c != L'&') caption += *c;
        }
        if (caption == f->text) {
          f->found = child;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&find));
  return find.found;
}

struct WindowRound {
  double onScreen;
  double total;
  double boxAfterLastByte;  // from the caption's "100%" to the box
};

// One operation through the window: from the program's start to the box that
// tells its end.
WindowRound throughTheWindow(const std::wstring& program, const std::wstring& file, const std::wstring& folder) {
  const auto begun = Clock::now();
  PROCESS_INFORMATION process = start(program, L"\"" + file + L"\"", folder);
  const HWND window = awaitWindow(process.dwProcessId, L"Dezevira.MainWindow", 30000);
  if (window == nullptr) fail("the window did not come up");
  const double onScreen = seconds(Clock::now() - begun);
  HWND go = nullptr;
  for (int i = 0; i < 5000 && go == nullptr; ++i) {
    go = childWithText(window, L"Go !");
    if (go == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (go == nullptr) fail("no \"Go !\" button");
  ::PostMessageW(go, BM_CLICK, 0, 0);
  // The caption reads "100% - ..." once the last byte is written, until the box.
  const auto deadline = Clock::now() + std::chrono::minutes(10);
  std::optional<Clock::time_point> full;
  HWND box = nullptr;
  while ((box = visibleWindowOf(process.dwProcessId, L"#32770")) == nullptr) {
    if (Clock::now() >= deadline) fail("no box after \"Go !\"");
    wchar_t title[32] = {};
    ::GetWindowTextW(window, title, 32);
    if (!full && std::wcsncmp(title, L"100%", 4) == 0) full = Clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
  }
  const auto shown = Clock::now();
  const double total = seconds(shown - begun);
  const double boxAfterLastByte = full ? seconds(shown - *full) : 0.0;
  wchar_t caption[64] = {};
  ::GetWindowTextW(box, caption, 64);
  if (::wcscmp(caption, L"Information") != 0) fail("the window reported a failure");
  ::PostMessageW(box, WM_COMMAND, IDOK, 0);
  ::PostMessageW(window, WM_CLOSE, 0, 0);
  if (finish(process, 30000) != 0) fail("the window program ended with a failure");
  return {onScreen, total, boxAfterLastByte};
}

// Wine's Notepad from its start until its window shows; then closed.
double notepadOnScreen(const std::wstring& folder) {
  wchar_t system[MAX_PATH] = {};
  ::GetSystemDirectoryW(system, MAX_PATH);
  const auto begun = Clock::now();
  PROCESS_INFORMATION process = start(std::wstring(system) + L"\\notepad.exe", L"", folder);
  const HWND window = awaitWindow(process.dwProcessId, L"Notepad", 30000);
  if (window == nullptr) fail("Notepad's window did not come up");
  const double onScreen = seconds(Clock::now() - begun);
  ::PostMessageW(window, WM_CLOSE, 0, 0);
  finish(process, 30000);
  return onScreen;
}

double throughTheCommandLine(const std::wstring& program, const std::wstring& arguments, const std::wstring& folder) {
  const auto begun = Clock::now();
  if (const DWORD code = finish(start(program, arguments, folder), 600000); code != 0) {
    fail("dezevira-cli.exe " + std::string(arguments.begin(), arguments.end()) + " ended with " +
         std::to_string(code));
  }
  return seconds(Clock::now() - begun);
}

void removeSet(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  const HANDLE search = ::FindFirstFileW((folder + L"\\data.bin.*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    // The pattern matches "data.bin" itself too, as Windows' patterns do.
    if (::wcscmp(found.cFileName, L"data.bin") != 0) ::DeleteFileW((folder + L"\\" + found.cFileName).c_str());
  } while (::FindNextFileW(search, &found) != 0);
  ::FindClose(search);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) fail("usage: window_bench.exe FOLDER dezevira.exe dezevira-cli.exe SIZE_MB ROUNDS");
  const std::wstring folder = wide(argv[1]);
  const std::wstring window = wide(argv[2]);
  const std::wstring cli = wide(argv[3]);
  const int sizeMb = std::atoi(argv[4]);
  const int rounds = std::max(1, std::atoi(argv[5]));
  const std::wstring source = folder + L"\\data.bin";
  const std::wstring kept = folder + L"\\data.orig";
  const std::wstring segmentKB = L"1400";
  // The segment size the window uses: the first entry of its list (1400 KB).

  std::vector<double> onScreen, notepad, cliStart, boxDelay, windowSplit, cliSplit, windowJoin, cliJoin;
  for (int round = 0; round < rounds; ++round) {
    notepad.push_back(notepadOnScreen(folder));
    cliStart.push_back(throughTheCommandLine(cli, L"--version", folder));
    removeSet(folder);
    cliSplit.push_back(throughTheCommandLine(cli, L"split --quiet --size-kb " + segmentKB + L" data.bin", folder));
    removeSet(folder);
    const WindowRound split = throughTheWindow(window, L"data.bin", folder);
    onScreen.push_back(split.onScreen);
    windowSplit.push_back(split.total);
    boxDelay.push_back(split.boxAfterLastByte);
    ::MoveFileExW(source.c_str(), kept.c_str(), MOVEFILE_REPLACE_EXISTING);
    cliJoin.push_back(throughTheCommandLine(cli, L"join --quiet data.bin.fsm", folder));
    ::DeleteFileW(source.c_str());
    const WindowRound join = throughTheWindow(window, L"data.bin.fsm", folder);
    windowJoin.push_back(join.total);
    boxDelay.push_back(join.boxAfterLastByte);
    ::DeleteFileW(source.c_str());
    ::MoveFileExW(kept.c_str(), source.c_str(), MOVEFILE_REPLACE_EXISTING);
  }
  removeSet(folder);
  std::printf("%d MB, %d rounds, medians in seconds (each from the program's start)\n", sizeMb, rounds);
  std::printf("  window on screen after          %.3f  (Wine's Notepad %.3f)\n", median(onScreen), median(notepad));
  std::printf("  command line's start and end     %.3f  (dezevira-cli.exe --version)\n", median(cliStart));
  std::printf("  box after the last byte         %.3f\n", median(boxDelay));
  std::printf("  split  window %.3f  command line %.3f  ratio %.2f\n", median(windowSplit), median(cliSplit),
              median(windowSplit) / median(cliSplit));
  std::printf("  join   window %.3f  command line %.3f  ratio %.2f\n", median(windowJoin), median(cliJoin),
              median(windowJoin) / median(cliJoin));
  return 0;
}
