#pragma once

#include <string>

// Path helpers. Paths are byte strings as the file system gives them; nothing here
// re-encodes them. On Windows they are UTF-8, which the layer turns into the
// system's UTF-16 names and back.
namespace platform {

// The separator the system writes between a folder and a name.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// True for a byte that separates the parts of a path: "/" everywhere, and "\\"
// too on Windows.
constexpr bool isPathSeparator(char c) {
#ifdef _WIN32
  return c == '/' || c == '\\';
#else
  return c == '/';
#endif
}

// True when path does not depend on the current directory: it begins with "/"
// (on Windows also "\\", or a drive letter followed by ":" and a separator).
bool isAbsolutePath(const std::string& path);

// Everything up to and including the last "/" of path (on Windows the last "/",
// "\\" or ":", the drive's colon in "C:x"); empty when it holds none.
std::string directoryPart(const std::string& path);

// What follows the last "/" of path (on Windows "/", "\\" or ":"); all of it when it
// holds none.
std::string fileNamePart(const std::string& path);

// path taken against the current directory, with empty and "." components dropped
// and ".." components resolved lexically (symbolic links are not followed, as the
// user reads a path). A trailing "/" is kept. Used for the names in error texts.
// On Windows the system resolves it (GetFullPathNameW): against the current
// directory of the drive it names, with "\\" for every "/".
std::string fullPath(const std::string& path);

// name taken against folder: name itself when it is absolute (on Windows also when
// it names a drive, "C:x") or folder is empty, else folder, one separator and name
// without its leading "./" pieces. Nothing else
// of name is changed (no blank is trimmed, no ".." resolved): it still names what it
// named from folder.
std::string pathFrom(const std::string& folder, const std::string& name);

// Why a file made under name (one component of a path, no separator) would not be
// known by that very name, or "" when it would. On Windows: a name holding ":" (a
// drive, "Z:x", or a stream, "x:y"), a name ending in a dot or a blank (the system
// drops them: "notes." opens "notes"), and the name of a device, CON, PRN, AUX,
// NUL, COM1 to COM9 or LPT1 to LPT9 (also with the superscript digits 1, 2 and
// 3), in any letter case and with any extension ("aux.txt"). Elsewhere always "".
// "." and ".." are steps of a path, not names, and are left to the caller. The
// reason reads after "a name that", e.g. "ends in a dot or a blank, which Windows
// drops".
std::string whyNotOwnName(const std::string& name);

// The current directory; empty when it cannot be read.
std::string currentDirectory();

// Makes path the current directory; false when that fails.
bool setCurrentDirectory(const std::string& path);

}  // namespace platform
