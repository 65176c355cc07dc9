// Windows implementation of the file layer: sharing is the system's own share
// mode, the read-only attribute is the real one, and a replacement is renamed over
// its target by the system.
#include <windows.h>
// After windows.h, which it needs.
#include <aclapi.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "platform/error.h"
#include "platform/file.h"
#include "platform/native_file_win.h"
#include "platform/path.h"
#include "platform/temp_name.h"
#include "platform/text_win.h"

namespace platform {

namespace {

constexpr const char* kAccessDenied = "Access denied";
constexpr const char* kNotRegular = "Not a regular file";
constexpr const char* kIsDirectory = "Is a directory";
constexpr std::size_t kCopyBufferSize = 1u << 20;
constexpr std::size_t kMaxTransfer = 1u << 30;  // per ReadFile or WriteFile, whose count is 32-bit
constexpr int kCreateAttempts = 100;
constexpr DWORD kLongestName = 32767;  // characters in a path the system takes
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool isNotFound(DWORD code) { return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND; }

// The longest name a file system here gives a file, in UTF-16 units.
constexpr std::size_t kLongestNamePart = 255;

// Whether a part of path is longer than any file's name can be.
bool hasOverlongPart(const std::string& path) {
  std::size_t begin = 0;
  while (begin <= path.size()) {
    std::size_t end = path.find_first_of("\\/", begin);
    if (end == std::string::npos) end = path.size();
    if (end - begin > kLongestNamePart &&
        win::wideFromText(std::string_view(path).substr(begin, end - begin)).size() > kLongestNamePart) {
      return true;
    }
    begin = end + 1;
  }
  return false;
}

// "Cannot <verb> file ...": reason says why where the system's text for code would
// not (read-only, a directory, no regular file). A name too long for any file is
// told as such: the system may say that it found nothing, or that the name is
// invalid.
[[noreturn]] void fail(const char* verb, const std::string& path, DWORD code, const char* reason = "") {
  if (*reason == '\0' && (isNotFound(code) || code == ERROR_INVALID_NAME) && hasOverlongPart(path)) {
    code = ERROR_FILENAME_EXCED_RANGE;
  }
  // Windows says "access denied" for a folder: the kind says what it is.
  if (reason == kIsDirectory) {
    throw Error(std::string(verb) + " file", path, fullPath(path), ErrorKind::IsDirectory, reason,
                ReasonForm::Sentence, static_cast<int>(code));
  }
  throw Error(std::string(verb) + " file", path, fullPath(path), static_cast<int>(code), reason);
}

// The same for an open file, named as it was when it was opened.
[[noreturn]] void fail(const char* verb, const File& file, DWORD code) {
  throw Error(std::string(verb) + " file", file.path(), file.fullPath(), static_cast<int>(code));
}

// The last part of path: what follows its last separator, or a drive's ":" that
// begins it ("C:x").
std::string lastPart(const std::string& path) {
  const std::size_t separator = path.find_last_of("\\/");
  if (separator != std::string::npos) return path.substr(separator + 1);
  if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0])) != 0) {
    return path.substr(2);
  }
  return path;
}

// Refuses, before anything is touched, a name under which the system would make or
// find a file of another name (whatever the path's form: "\\?\" turns off what the
// system drops, but the name must still open the same file in every form).
void checkOwnName(const std::string& path, const char* verb) {
  const std::string why = whyNotOwnName(lastPart(path));
  if (!why.empty()) fail(verb, path, ERROR_INVALID_NAME, ("The name " + why).c_str());
}

// Refuses the open file when its name on disk is not the one path gives it: a
// short name ("REPORT~1.TXT") leads to a file that path does not name. One name
// means one file. Letter case is compared as the file system compares it (one name
// in any letters: "temp0a0.exe" and "TEMP0A0.EXE" are the same file there).
void checkRecordedName(HANDLE handle, const std::string& path, const char* verb) {
  const std::optional<std::wstring> recorded = win::recordedName(handle);
  const std::optional<std::wstring> given = win::wideFromUtf8(lastPart(path));
  if (!recorded || !given || given->empty()) return;
  if (::CompareStringOrdinal(recorded->data(), static_cast<int>(recorded->size()), given->data(),
                             static_cast<int>(given->size()), TRUE) == CSTR_EQUAL) {
    return;
  }
  fail(verb, path, ERROR_INVALID_NAME, ("The file there is named \"" + win::utf8FromWide(*recorded) + "\"").c_str());
}

DWORD shareMode(Share share) {
  switch (share) {
    case Share::None:
      return 0;
    case Share::Read:
      return FILE_SHARE_READ;
    case Share::Any:
      break;
  }
  return kShareAll;
}

bool has(DWORD attributes, DWORD which) { return (attributes & which) != 0; }

// The read-only attribute of a regular file. A link's own attribute is not the
// file's: the link is replaced, never written through.
bool isReadOnlyFile(DWORD attributes) {
  return has(attributes, FILE_ATTRIBUTE_READONLY) &&
         !has(attributes, FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);
}

// Raises what an open that failed with code should say: a directory is told as one
// (the system says only "access denied" for it).
[[noreturn]] void failOpen(const char* verb, const std::string& path, const std::wstring& name, DWORD code) {
  if (code == ERROR_ACCESS_DENIED) {
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && has(attributes, FILE_ATTRIBUTE_DIRECTORY)) {
      fail(verb, path, code, kIsDirectory);
    }
  }
  fail(verb, path, code);
}

// What the open handle is; raises "Cannot <verb> file ..." unless it is a file on
// a disk that is no directory (a device, a pipe and a console are refused).
BY_HANDLE_FILE_INFORMATION regularFileInformation(HANDLE handle, const char* verb, const std::string& path) {
  if (::GetFileType(handle) != FILE_TYPE_DISK) fail(verb, path, ERROR_INVALID_FUNCTION, kNotRegular);
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileInformationByHandle(handle, &info) == 0) fail(verb, path, ::GetLastError());
  if (has(info.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY)) fail(verb, path, ERROR_ACCESS_DENIED, kIsDirectory);
  return info;
}

// Sets and clears attributes of the open file; 0, or the error number.
DWORD changeAttributes(HANDLE handle, DWORD set, DWORD clear) {
  FILE_BASIC_INFO info{};
  if (::GetFileInformationByHandleEx(handle, FileBasicInfo, &info, sizeof info) == 0) return ::GetLastError();
  DWORD attributes = (info.FileAttributes | set) & ~clear;
  if (attributes == info.FileAttributes) return 0;
  if (attributes == 0) attributes = FILE_ATTRIBUTE_NORMAL;
  FILE_BASIC_INFO change{};  // times of 0: left as they are
  change.FileAttributes = attributes;
  return ::SetFileInformationByHandle(handle, FileBasicInfo, &change, sizeof change) != 0 ? 0 : ::GetLastError();
}

bool isReadOnlyMode(unsigned mode) { return (mode & 0222) == 0; }

// Marks the open file to be deleted when its last handle closes, also when the
// process dies, or takes the mark away; 0, or the error number. The handle needs
// DELETE access, and the system refuses the mark on a read-only file.
DWORD markForDeletion(HANDLE handle, bool deleteIt) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = deleteIt ? TRUE : FALSE;
  return ::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition) != 0
             ? 0
             : ::GetLastError();
}

// Gives the open file the name `to`, replacing a file there (a link, not what it
// leads to); 0, or the error number. The rename goes through the handle, which
// needs DELETE access: our own open lets nobody else delete the file, so a second
// open by name would be refused.
DWORD renameOpenFile(HANDLE handle, const std::wstring& to) {
  const DWORD needed = ::GetFullPathNameW(to.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return ::GetLastError();
  std::wstring full(needed, L'\0');
  const DWORD length = ::GetFullPathNameW(to.c_str(), needed, full.data(), nullptr);
  if (length == 0) return ::GetLastError();
  if (length >= needed) return ERROR_FILENAME_EXCED_RANGE;  // the directory changed meanwhile
  // The system counts a name's bytes in 16 bits.
  if (length > kLongestName) return ERROR_FILENAME_EXCED_RANGE;
  full.resize(length);
  // The name follows the structure, which declares room for one character only.
  const std::size_t nameBytes = full.size() * sizeof(wchar_t);
  const std::size_t size = std::max(offsetof(FILE_RENAME_INFO, FileName) + nameBytes + sizeof(wchar_t),
                                    sizeof(FILE_RENAME_INFO));
  struct Release {
    void operator()(FILE_RENAME_INFO* info) const { ::operator delete(info); }
  };
  const std::unique_ptr<FILE_RENAME_INFO, Release> info(new (::operator new(size)) FILE_RENAME_INFO{});
  info->ReplaceIfExists = TRUE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(nameBytes);
  std::memcpy(info->FileName, full.c_str(), nameBytes + sizeof(wchar_t));
  return ::SetFileInformationByHandle(handle, FileRenameInfo, info.get(), static_cast<DWORD>(size)) != 0
             ? 0
             : ::GetLastError();
}

enum class Removal {
  Delete,        // deleteFile: a missing file is an error
  ForNewFile,    // a new file takes the name: nothing there is fine
  ForReplacing,  // removeForReplacement: nothing there is fine
};

void removeFile(const std::string& path, const char* verb, Removal removal);

}  // namespace

namespace win {

unsigned modeOfAttributes(DWORD attributes) { return has(attributes, FILE_ATTRIBUTE_READONLY) ? 0444 : 0666; }

std::optional<std::wstring> recordedName(HANDLE handle) {
  std::wstring full(MAX_PATH, L'\0');
  for (int attempt = 0; attempt < 3; ++attempt) {
    const DWORD length = ::GetFinalPathNameByHandleW(handle, full.data(), static_cast<DWORD>(full.size()),
                                                     FILE_NAME_NORMALIZED | VOLUME_NAME_NONE);
    if (length == 0) return std::nullopt;
    if (length < full.size()) {
      full.resize(length);
      const std::size_t separator = full.find_last_of(L"\\/");
      return separator == std::wstring::npos ? full : full.substr(separator + 1);
    }
    full.assign(length, L'\0');  // the size needed, with the closing zero
  }
  return std::nullopt;
}

}  // namespace win

File::File(File&& other) noexcept
    : m_handle(std::exchange(other.m_handle, -1)),
      m_path(std::move(other.m_path)),
      m_fullPath(std::move(other.m_fullPath)),
      m_position(std::exchange(other.m_position, 0)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (isOpen()) ::CloseHandle(NativeFile::handle(*this));
    m_handle = std::exchange(other.m_handle, -1);
    m_path = std::move(other.m_path);
    m_fullPath = std::move(other.m_fullPath);
    m_position = std::exchange(other.m_position, 0);
  }
  return *this;
}

File::~File() {
  if (isOpen()) ::CloseHandle(NativeFile::handle(*this));
}

File File::openRead(const std::string& path, Share share, FileStatus* status) {
  const std::wstring name = win::widePath(path, "open");
  win::Handle handle(::CreateFileW(name.c_str(), GENERIC_READ, shareMode(share), nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle.valid()) failOpen("open", path, name, ::GetLastError());
  const BY_HANDLE_FILE_INFORMATION info = regularFileInformation(handle.get(), "open", path);
  if (status != nullptr) *status = FileStatus{win::sizeOf(info), win::modeOfAttributes(info.dwFileAttributes), 0, 0, {}};
  return NativeFile::adopt(handle.release(), path);
}

FileStatus readableFileStatus(const std::string& path) {
  const std::wstring name = win::widePath(path, "open");
  const win::Handle handle(::CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                         FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!handle.valid()) failOpen("open", path, name, ::GetLastError());
  const BY_HANDLE_FILE_INFORMATION info = regularFileInformation(handle.get(), "open", path);
  return FileStatus{win::sizeOf(info), win::modeOfAttributes(info.dwFileAttributes), 0, 0, {}};
}

File File::create(const std::string& path, unsigned mode) {
  const std::wstring name = win::widePath(path, "create");
  checkOwnName(path, "create");
  // A new file every time, as on other systems: CREATE_NEW never follows a link at
  // the name, and the file gets exactly the attributes asked for.
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    win::Handle handle(::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
    if (handle.valid()) {
      // Made read-only through the open handle, which may still write: the
      // attribute binds only later opens.
      if (isReadOnlyMode(mode)) {
        if (const DWORD code = changeAttributes(handle.get(), FILE_ATTRIBUTE_READONLY, 0); code != 0) {
          handle.reset();
          ::DeleteFileW(name.c_str());  // the empty file just made would be left behind
          fail("create", path, code);
        }
      }
      return NativeFile::adopt(handle.release(), path);
    }
    const DWORD code = ::GetLastError();
    if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) failOpen("create", path, name, code);
    removeFile(path, "create", Removal::ForNewFile);
  }
  fail("create", path, ERROR_FILE_EXISTS);  // someone keeps putting a file there
}

std::int64_t File::size() const {
  LARGE_INTEGER size{};
  if (::GetFileSizeEx(NativeFile::handle(*this), &size) == 0) fail("read", *this, ::GetLastError());
  return static_cast<std::int64_t>(size.QuadPart);
}

unsigned File::mode() const {
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileInformationByHandle(NativeFile::handle(*this), &info) == 0) fail("read", *this, ::GetLastError());
  return win::modeOfAttributes(info.dwFileAttributes);
}

std::size_t File::read(void* buffer, std::size_t count) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const auto want = static_cast<DWORD>(std::min(count - done, kMaxTransfer));
    DWORD got = 0;
    OVERLAPPED at = win::offsetOf(m_position);
    if (::ReadFile(NativeFile::handle(*this), bytes + done, want, &got, &at) == 0) {
      const DWORD code = ::GetLastError();
      if (code == ERROR_HANDLE_EOF || code == ERROR_BROKEN_PIPE) break;
      fail("read", *this, code);
    }
    if (got == 0) break;
    done += got;
    m_position += got;
  }
  return done;
}

std::size_t File::readSome(void* buffer, std::size_t count) {
  const auto want = static_cast<DWORD>(std::min(count, kMaxTransfer));
  DWORD got = 0;
  OVERLAPPED at = win::offsetOf(m_position);
  if (::ReadFile(NativeFile::handle(*this), buffer, want, &got, &at) == 0) {
    const DWORD code = ::GetLastError();
    if (code == ERROR_HANDLE_EOF || code == ERROR_BROKEN_PIPE) return 0;
    fail("read", *this, code);
  }
  m_position += got;
  return got;
}

void File::write(const void* buffer, std::size_t count) {
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const auto want = static_cast<DWORD>(std::min(count - done, kMaxTransfer));
    DWORD put = 0;
    OVERLAPPED at = win::offsetOf(m_position);
    if (::WriteFile(NativeFile::handle(*this), bytes + done, want, &put, &at) == 0) {
      fail("write", *this, ::GetLastError());
    }
    // A write that takes nothing is a full device that did not say so.
    if (put == 0) fail("write", *this, ERROR_DISK_FULL);
    done += put;
    m_position += put;
  }
}

std::int64_t File::copyFrom(File& source, std::int64_t count) {
  if (count <= 0) return 0;
  // Sized for the copy when it is small: a join of many small segments copies each
  // through a buffer of its own size.
  const auto size = static_cast<std::size_t>(std::min<std::int64_t>(count, kCopyBufferSize));
  const auto buffer = std::make_unique_for_overwrite<unsigned char[]>(size);
  std::int64_t done = 0;
  while (done < count) {
    const auto want = static_cast<std::size_t>(std::min<std::int64_t>(count - done, static_cast<std::int64_t>(size)));
    const std::size_t got = source.read(buffer.get(), want);
    if (got == 0) break;
    write(buffer.get(), got);
    done += static_cast<std::int64_t>(got);
  }
  return done;
}

void File::setMode(unsigned mode) {
  const DWORD code = isReadOnlyMode(mode) ? changeAttributes(NativeFile::handle(*this), FILE_ATTRIBUTE_READONLY, 0)
                                          : changeAttributes(NativeFile::handle(*this), 0, FILE_ATTRIBUTE_READONLY);
  if (code != 0) fail("write", *this, code);
}

void File::sync() {
  if (::FlushFileBuffers(NativeFile::handle(*this)) == 0) fail("write", *this, ::GetLastError());
}

void File::close() {
  if (!isOpen()) return;
  HANDLE handle = NativeFile::handle(*this);
  m_handle = -1;
  if (::CloseHandle(handle) == 0) fail("write", *this, ::GetLastError());
}

// --- FileReplacement -------------------------------------------------------

FileReplacement::FileReplacement(const std::string& target, unsigned mode) : m_target(target) {
  win::widePath(target, "create");  // a name that is no UTF-8 is told as the target's
  checkOwnName(target, "create");
  // A hidden file beside the target, so that the rename stays on its volume.
  DWORD code = ERROR_FILE_EXISTS;
  for (int attempt = 0; !m_file.isOpen() && attempt < kCreateAttempts; ++attempt) {
    std::string name = hiddenTempName(target);
    const std::wstring wide = win::widePath(name, "create");
    // Readable too: a caller may read back what it wrote (to hash what landed).
    // DELETE lets the open mark the file for deletion and rename it; WRITE_DAC and
    // WRITE_OWNER let commit() give it the security of the file it replaces.
    win::Handle handle(::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE | WRITE_DAC | WRITE_OWNER,
                                     0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_HIDDEN, nullptr));
    if (handle.valid()) {
      m_tempName = std::move(name);
      m_file = NativeFile::adopt(handle.release(), target);
    } else {
      code = ::GetLastError();
      if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) break;
    }
  }
  if (!m_file.isOpen()) fail("create", target, code);
  // Deleted by the system when the handle closes, also when the process is killed
  // or crashes: nothing is left behind unless commit() takes the mark away. Marked
  // before it may become read-only, which the mark is refused on.
  if (const DWORD error = markForDeletion(NativeFile::handle(m_file), true); error != 0) {
    discard();
    fail("create", target, error);
  }
  if (isReadOnlyMode(mode)) {
    if (const DWORD error = changeAttributes(NativeFile::handle(m_file), FILE_ATTRIBUTE_READONLY, 0); error != 0) {
      discard();
      fail("create", target, error);
    }
  }
}

FileReplacement::~FileReplacement() { discard(); }

void FileReplacement::discard() noexcept {
  if (m_file.isOpen() && !m_tempName.empty()) {
    // Marked again (commit() may have taken the mark away), and so removed as the
    // handle closes; a read-only file is not marked.
    const HANDLE handle = NativeFile::handle(m_file);
    changeAttributes(handle, 0, FILE_ATTRIBUTE_READONLY);
    if (markForDeletion(handle, true) == 0) m_tempName.clear();
  }
  m_file = File();
  m_held = File();
  if (!m_tempName.empty()) {
    if (const std::optional<std::wstring> name = win::wideFromUtf8(m_tempName)) {
      ::SetFileAttributesW(name->c_str(), FILE_ATTRIBUTE_NORMAL);  // a read-only file is not deleted
      ::DeleteFileW(name->c_str());
    }
    m_tempName.clear();
  }
}

void FileReplacement::holdTarget() {
  m_held = File();
  m_keepsHeld = false;
  const std::wstring name = win::widePath(m_target, "create");
  checkOwnName(m_target, "create");
  const DWORD attributes = ::GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD code = ::GetLastError();
    if (isNotFound(code)) return;
    fail("create", m_target, code);
  }
  // A link at target is replaced, so what it leads to is no concern.
  if (has(attributes, FILE_ATTRIBUTE_REPARSE_POINT) && !has(attributes, FILE_ATTRIBUTE_DIRECTORY)) return;
  if (has(attributes, FILE_ATTRIBUTE_DIRECTORY)) fail("create", m_target, ERROR_ACCESS_DENIED, kIsDirectory);
  if (isReadOnlyFile(attributes)) fail("create", m_target, ERROR_ACCESS_DENIED, kAccessDenied);
  // The old file is never written, only kept from every other open until it goes:
  // without sharing, nobody may read, write or delete it meanwhile. Write access is
  // asked for all the same: a running program's file refuses it (while it refuses
  // no DELETE open), so a program that still runs is not taken as gone.
  win::Handle handle(::CreateFileW(name.c_str(), DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_DATA | READ_CONTROL, 0,
                                   nullptr,
                                   OPEN_EXISTING,
                                   FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!handle.valid()) {
    const DWORD code = ::GetLastError();
    if (isNotFound(code)) return;
    failOpen("create", m_target, name, code);
  }
  const BY_HANDLE_FILE_INFORMATION info = regularFileInformation(handle.get(), "create", m_target);
  if (isReadOnlyFile(info.dwFileAttributes)) fail("create", m_target, ERROR_ACCESS_DENIED, kAccessDenied);
  checkRecordedName(handle.get(), m_target, "create");
  // The new file gets the old file's security descriptor (a read-only old file was
  // refused above, and no other attribute is carried over). A volume that keeps
  // none (FAT) has none to give.
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::GetSecurityInfo(handle.get(), SE_FILE_OBJECT,
                        OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                        nullptr, nullptr, nullptr, nullptr, &descriptor) == ERROR_SUCCESS &&
      descriptor != nullptr) {
    const DWORD length = ::GetSecurityDescriptorLength(descriptor);
    m_heldAcl.assign(static_cast<const char*>(descriptor), length);
    m_keepsHeld = true;
  }
  if (descriptor != nullptr) ::LocalFree(descriptor);
  m_held = NativeFile::adopt(handle.release(), m_target);
}

void FileReplacement::setMode(unsigned mode) {
  m_wantedMode = mode & 0777;
  m_file.setMode(*m_wantedMode);
}

void FileReplacement::limitReaders(const Readers& allowed, unsigned newFileBits) {
  // Kept for the interface's sake: Windows rights are the security descriptor's,
  // carried over whole, and a new name's are its folder's.
  m_allowed = allowed;
  m_newFileBits = newFileBits & 0777;
}

void FileReplacement::applyAccess() {
  if (!m_keepsHeld) return;
  const HANDLE handle = NativeFile::handle(m_file);
  const auto descriptor = reinterpret_cast<PSECURITY_DESCRIPTOR>(m_heldAcl.data());
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL dacl = nullptr;
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  if (::GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) == 0 ||
      ::GetSecurityDescriptorControl(descriptor, &control, &revision) == 0) {
    fail("create", m_target, ::GetLastError());
  }
  if (present != 0) {
    // The old file's own entries; inherited ones come from the folder again, as for
    // the old file, unless it was protected from inheriting.
    const SECURITY_INFORMATION which =
        DACL_SECURITY_INFORMATION | ((control & SE_DACL_PROTECTED) != 0 ? PROTECTED_DACL_SECURITY_INFORMATION
                                                                       : UNPROTECTED_DACL_SECURITY_INFORMATION);
    const DWORD code = ::SetSecurityInfo(handle, SE_FILE_OBJECT, which, nullptr, nullptr, dacl, nullptr);
    if (code != ERROR_SUCCESS && code != ERROR_NOT_SUPPORTED && code != ERROR_INVALID_FUNCTION) {
      fail("create", m_target, code);
    }
  }
  // The owner and group where this process may give them (an administrator with the
  // right to restore files may); otherwise the file stays its maker's.
  PSID owner = nullptr;
  PSID group = nullptr;
  if (::GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) != 0 &&
      ::GetSecurityDescriptorGroup(descriptor, &group, &defaulted) != 0 && owner != nullptr) {
    SECURITY_INFORMATION which = OWNER_SECURITY_INFORMATION;
    if (group != nullptr) which |= GROUP_SECURITY_INFORMATION;
    ::SetSecurityInfo(handle, SE_FILE_OBJECT, which, owner, group, nullptr, nullptr);
  }
}

bool FileReplacement::replacesAFile() const {
  if (m_held.isOpen()) return true;
  const std::optional<std::wstring> name = win::wideFromUtf8(m_target);
  if (!name) return false;
  const DWORD attributes = ::GetFileAttributesW(name->c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         !has(attributes, FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);
}

void FileReplacement::flush() {
  if (m_flushed) return;
  // The new data must be on the device before its name replaces the old file: a
  // power cut soon after could leave an empty or partial file otherwise. A new name
  // replaces nothing and needs no flush.
  if (replacesAFile() && ::FlushFileBuffers(NativeFile::handle(m_file)) == 0) {
    const DWORD code = ::GetLastError();
    discard();
    fail("write", m_target, code);
  }
  m_flushed = true;
}

void FileReplacement::commit() {
  try {
    flush();
    const std::wstring target = win::widePath(m_target, "create");
    // A read-only file is not replaced; the system would refuse it too, except to
    // an administrator under some emulations. Held, it was checked then.
    if (!m_held.isOpen()) {
      const DWORD attributes = ::GetFileAttributesW(target.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && isReadOnlyFile(attributes)) {
        fail("create", m_target, ERROR_ACCESS_DENIED, kAccessDenied);
      }
    }
    applyAccess();
    // The name it takes is no temporary: it is shown like any other file.
    const HANDLE handle = NativeFile::handle(m_file);
    if (const DWORD code = changeAttributes(handle, 0, FILE_ATTRIBUTE_HIDDEN); code != 0) {
      fail("create", m_target, code);
    }
    // The file is to stay now. Only a kill between this and the rename leaves it
    // behind under its temporary name; a failure is caught by discard(), which
    // marks it again.
    if (const DWORD code = markForDeletion(handle, false); code != 0) fail("create", m_target, code);
    // The hold ends only now; an open that slips in before the rename makes the
    // rename fail, and the old file stays whole.
    m_held = File();
    if (const DWORD code = renameOpenFile(handle, target); code != 0) {
      if (code == ERROR_ACCESS_DENIED) failOpen("create", m_target, target, code);
      fail("create", m_target, code);
    }
  } catch (...) {
    discard();
    throw;
  }
  // The file has its name: nothing is to be deleted any more, and closing cannot
  // undo what is done, so a failure to close is not reported as one to replace.
  m_tempName.clear();
  m_file = File();
}

// --- the read-only state and removal ---------------------------------------

bool setReadOnly(const std::string& path, bool readOnly) {
  const std::optional<std::wstring> name = win::wideFromUtf8(path);
  if (!name) return false;
  const DWORD current = ::GetFileAttributesW(name->c_str());
  if (current == INVALID_FILE_ATTRIBUTES) return false;
  DWORD wanted = readOnly ? current | FILE_ATTRIBUTE_READONLY : current & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
  if (wanted == 0) wanted = FILE_ATTRIBUTE_NORMAL;
  return ::SetFileAttributesW(name->c_str(), wanted) != 0;
}

namespace {

// Raises what removing a file with these attributes is refused with.
void checkRemovable(DWORD attributes, const char* verb, const std::string& path) {
  if (has(attributes, FILE_ATTRIBUTE_DIRECTORY)) fail(verb, path, ERROR_ACCESS_DENIED, kIsDirectory);
  if (isReadOnlyFile(attributes)) fail(verb, path, ERROR_ACCESS_DENIED, kAccessDenied);
}

// Opens what is at path to remove it, the name itself (a link, not what it leads
// to), after refusing what the removal refuses; raises "Cannot <verb> file ...".
// The open shares everything but asks for the right to delete, so it fails exactly
// when another open does not let the file be deleted (Share::None and Share::Read
// opens): such a file is in use and stays. An invalid handle when nothing is there
// and the removal allows that.
HANDLE openForRemoval(const std::string& path, const std::wstring& name, const char* verb, Removal removal) {
  checkOwnName(path, verb);
  const DWORD attributes = ::GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD code = ::GetLastError();
    // A name too long for the file system cannot hold a file either.
    const bool nothingThere = isNotFound(code) || code == ERROR_FILENAME_EXCED_RANGE;
    if (nothingThere && removal != Removal::Delete) return INVALID_HANDLE_VALUE;
    fail(verb, path, code);
  }
  checkRemovable(attributes, verb, path);
  win::Handle handle(::CreateFileW(name.c_str(), DELETE | FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!handle.valid()) {
    const DWORD code = ::GetLastError();
    if (isNotFound(code) && removal != Removal::Delete) return INVALID_HANDLE_VALUE;
    fail(verb, path, code);
  }
  // Checked again on the open file: the name may have been switched meanwhile.
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileInformationByHandle(handle.get(), &info) == 0) fail(verb, path, ::GetLastError());
  checkRemovable(info.dwFileAttributes, verb, path);
  checkRecordedName(handle.get(), path, verb);
  return handle.release();
}

void removeFile(const std::string& path, const char* verb, Removal removal) {
  const std::wstring name = win::widePath(path, verb);
  const win::Handle handle(openForRemoval(path, name, verb, removal));
  if (!handle.valid()) return;
  // Deleted through the very open that was checked, when it closes.
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  if (::SetFileInformationByHandle(handle.get(), FileDispositionInfo, &disposition, sizeof disposition) == 0) {
    fail(verb, path, ::GetLastError());
  }
}

}  // namespace

void deleteFile(const std::string& path) { removeFile(path, "delete", Removal::Delete); }

void removeForReplacement(const std::string& path) { removeFile(path, "create", Removal::ForReplacing); }

void checkReplaceable(const std::string& path, Replacing replacing) {
  const Removal removal = replacing == Replacing::ByNewFile ? Removal::ForNewFile : Removal::ForReplacing;
  const std::wstring name = win::widePath(path, "create");
  // No file can take a name that long, whatever the system says of it.
  if (hasOverlongPart(path)) fail("create", path, ERROR_FILENAME_EXCED_RANGE);
  const win::Handle held(openForRemoval(path, name, "create", removal));
}

bool createDirectory(const std::string& path) {
  const std::optional<std::wstring> name = win::wideFromUtf8(path);
  return name && !name->empty() && ::CreateDirectoryW(name->c_str(), nullptr) != 0;
}

}  // namespace platform
