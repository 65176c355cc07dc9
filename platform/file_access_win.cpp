// Windows implementation of the extra file services.
#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "platform/error.h"
#include "platform/file_access.h"
#include "platform/native_file_win.h"
#include "platform/path.h"
#include "platform/temp_name.h"
#include "platform/text_win.h"

namespace platform {

namespace {

constexpr std::size_t kMaxTransfer = 1u << 30;  // per ReadFile, whose count is 32-bit

// FILETIME counts 100 ns from 1601; 1970 lies this many of them later.
constexpr std::int64_t kUnixEpochIn100ns = 116444736000000000LL;

// The reparse data of a symbolic link or a junction, as FSCTL_GET_REPARSE_POINT
// gives it (the layout of the system's REPARSE_DATA_BUFFER, which the SDK keeps to
// its driver headers). The names follow in PathBuffer, counted in bytes.
struct ReparseHeader {
  DWORD tag;
  WORD dataLength;
  WORD reserved;
  WORD substituteNameOffset;
  WORD substituteNameLength;
  WORD printNameOffset;
  WORD printNameLength;
};
constexpr std::size_t kSymbolicLinkFlagsSize = sizeof(ULONG);  // only symbolic links have them

class FindHandle {  // FindClose on scope exit
 public:
  explicit FindHandle(HANDLE handle) : m_handle(handle) {}
  FindHandle(const FindHandle&) = delete;
  FindHandle& operator=(const FindHandle&) = delete;
  ~FindHandle() {
    if (m_handle != INVALID_HANDLE_VALUE) ::FindClose(m_handle);
  }
  HANDLE get() const { return m_handle; }

 private:
  HANDLE m_handle;
};

}  // namespace

std::size_t readAt(File& file, std::int64_t offset, void* buffer, std::size_t count) {
  // The read moves the handle's own position, which nothing uses: File keeps the
  // position of its sequential reads and writes itself, so a readAt on another
  // thread cannot move a write.
  const HANDLE handle = NativeFile::handle(file);
  auto* bytes = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    OVERLAPPED at = win::offsetOf(offset + static_cast<std::int64_t>(done));
    const auto want = static_cast<DWORD>(std::min(count - done, kMaxTransfer));
    DWORD got = 0;
    if (::ReadFile(handle, bytes + done, want, &got, &at) == 0) {
      const DWORD code = ::GetLastError();
      if (code == ERROR_HANDLE_EOF) break;
      throw Error("read file", file.path(), file.fullPath(), static_cast<int>(code));
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

std::int64_t nextDataOffset(File&, std::int64_t offset) { return offset; }

namespace {

std::int64_t ticksOf(const FILETIME& time) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

std::int64_t nanosecondsOf(std::int64_t ticks) { return (ticks - kUnixEpochIn100ns) * 100; }

// The stamp of an open handle, whose information is info: the last write, or the
// last change of the file's attributes or size when that is later (FileBasicInfo's
// ChangeTime).
FileStamp stampOf(HANDLE handle, const BY_HANDLE_FILE_INFORMATION& info) {
  std::int64_t ticks = ticksOf(info.ftLastWriteTime);
  FILE_BASIC_INFO basic{};
  if (::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) != 0) {
    ticks = std::max<std::int64_t>(ticks, basic.ChangeTime.QuadPart);
  }
  return FileStamp{{info.dwVolumeSerialNumber,
                    (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow},
                   win::sizeOf(info), nanosecondsOf(ticks)};
}

FileKind kindOf(DWORD attributes) {
  // A symbolic link, a junction or any other reparse point leads elsewhere.
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return FileKind::SymbolicLink;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return FileKind::Directory;
  if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return FileKind::CharacterDevice;
  return FileKind::Regular;
}

}  // namespace

FileStamp fileStamp(const File& file) {
  const HANDLE handle = NativeFile::handle(file);
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileInformationByHandle(handle, &info) == 0) {
    throw Error("read file", file.path(), file.fullPath(), static_cast<int>(::GetLastError()));
  }
  return stampOf(handle, info);
}

std::optional<FileFacts> fileFacts(const std::string& path, Links links) {
  const std::optional<std::wstring> name = win::wideFromUtf8(path);
  if (!name || name->empty()) return std::nullopt;
  FileFacts facts;
  DWORD attributes = 0;
  // No data access asked: such an open passes every share mode, also of a file that
  // another open holds alone.
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (links == Links::Follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  const win::Handle handle(::CreateFileW(name->c_str(), FILE_READ_ATTRIBUTES,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                         OPEN_EXISTING, flags, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (handle.valid() && ::GetFileInformationByHandle(handle.get(), &info) != 0) {
    attributes = info.dwFileAttributes;
    facts.stamp = stampOf(handle.get(), info);
    facts.size = facts.stamp.size;
    facts.modifiedNs = nanosecondsOf(ticksOf(info.ftLastWriteTime));
  } else {
    // A file that cannot be opened at all (being deleted, a system file) is told by
    // its directory entry, the name itself.
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (::GetFileAttributesExW(name->c_str(), GetFileExInfoStandard, &data) == 0) return std::nullopt;
    attributes = data.dwFileAttributes;
    facts.size = static_cast<std::int64_t>((static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
    facts.modifiedNs = nanosecondsOf(ticksOf(data.ftLastWriteTime));
    facts.stamp = FileStamp{{}, facts.size, facts.modifiedNs};
  }
  facts.kind = kindOf(attributes);
  facts.readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  facts.mode = win::modeOfAttributes(attributes);
  return facts;
}

std::string realFileName(const File& file) {
  const std::string given = fileNamePart(file.path());
  const std::optional<std::wstring> name = win::wideFromUtf8(file.path());
  if (!name || name->empty()) return given;
  // Opened through a link, the file's own record names what the link leads to; the
  // name asked for is the link's, read from the link itself.
  const DWORD attributes = ::GetFileAttributesW(name->c_str());
  std::optional<std::wstring> recorded;
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    const win::Handle link(::CreateFileW(name->c_str(), FILE_READ_ATTRIBUTES,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                         OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                                         nullptr));
    if (link.valid()) recorded = win::recordedName(link.get());
  } else {
    recorded = win::recordedName(NativeFile::handle(file));
  }
  return recorded && !recorded->empty() ? win::utf8FromWide(*recorded) : given;
}

void checkUsableName(const std::string& path) { win::widePath(path, "open"); }

std::optional<std::string> linkTarget(const std::string& path) {
  const std::optional<std::wstring> name = win::wideFromUtf8(path);
  if (!name || name->empty()) return std::nullopt;
  const win::Handle handle(::CreateFileW(name->c_str(), FILE_READ_ATTRIBUTES,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                         FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!handle.valid()) return std::nullopt;
  const auto data = std::make_unique<unsigned char[]>(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
  DWORD got = 0;
  if (::DeviceIoControl(handle.get(), FSCTL_GET_REPARSE_POINT, nullptr, 0, data.get(),
                        MAXIMUM_REPARSE_DATA_BUFFER_SIZE, &got, nullptr) == 0 ||
      got < sizeof(ReparseHeader)) {
    return std::nullopt;
  }
  ReparseHeader header{};
  std::memcpy(&header, data.get(), sizeof header);
  std::size_t names = sizeof header;
  if (header.tag == IO_REPARSE_TAG_SYMLINK) {
    names += kSymbolicLinkFlagsSize;
  } else if (header.tag != IO_REPARSE_TAG_MOUNT_POINT) {
    return std::nullopt;
  }
  // The name the user gave ("print name"), else the one the system resolves.
  const bool printed = header.printNameLength != 0;
  const std::size_t offset = names + (printed ? header.printNameOffset : header.substituteNameOffset);
  const std::size_t length = printed ? header.printNameLength : header.substituteNameLength;
  if (offset + length > got || length % sizeof(wchar_t) != 0) return std::nullopt;
  std::wstring target(length / sizeof(wchar_t), L'\0');
  std::memcpy(target.data(), data.get() + offset, length);
  return win::utf8FromWide(target);
}

bool forEachDirectoryEntry(const std::string& folder,
                           const std::function<void(const std::string& name)>& visit) {
  const std::optional<std::wstring> name = win::wideFromUtf8(folder);
  if (!name || name->empty()) return false;
  const bool separated = name->back() == L'\\' || name->back() == L'/' || name->back() == L':';
  const std::wstring pattern = *name + (separated ? L"*" : L"\\*");
  WIN32_FIND_DATAW entry{};
  const FindHandle find(::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr,
                                           FIND_FIRST_EX_LARGE_FETCH));
  if (find.get() == INVALID_HANDLE_VALUE) {
    // A folder with no entry at all (a drive's empty root) has not even "." to list.
    if (::GetLastError() != ERROR_FILE_NOT_FOUND) return false;
    const std::optional<FileFacts> facts = fileFacts(folder, Links::Follow);
    return facts && facts->kind == FileKind::Directory;
  }
  do {
    const std::wstring_view entryName = entry.cFileName;
    if (entryName == L"." || entryName == L"..") continue;
    visit(win::utf8FromWide(entryName));
  } while (::FindNextFileW(find.get(), &entry) != 0);
  return ::GetLastError() == ERROR_NO_MORE_FILES;
}

std::optional<std::int64_t> freeSpace(const std::string& folder) {
  const std::optional<std::wstring> name = win::wideFromUtf8(folder.empty() ? "." : folder);
  if (!name) return std::nullopt;
  ULARGE_INTEGER available{};
  ULARGE_INTEGER total{};
  if (::GetDiskFreeSpaceExW(name->c_str(), &available, &total, nullptr) == 0 || total.QuadPart == 0) {
    return std::nullopt;
  }
  constexpr auto kMost = static_cast<ULONGLONG>(std::numeric_limits<std::int64_t>::max());
  return static_cast<std::int64_t>(std::min(available.QuadPart, kMost));
}

bool folderWritable(const std::string& folder) {
  // The folder's read-only attribute says nothing of whether files can be made in
  // it, and a CD or a share may refuse what its attributes allow: a hidden file
  // made there, and deleted as its handle closes, is the one sure answer.
  const std::string probe = hiddenTempName(pathFrom(folder.empty() ? "." : folder, "folder"));
  if (!win::wideFromUtf8(probe)) return true;  // no name the system takes: the operation says so
  const win::Handle file(::CreateFileW(win::widePath(probe, "create").c_str(), GENERIC_WRITE | DELETE, 0,
                                       nullptr, CREATE_NEW,
                                       FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY |
                                           FILE_FLAG_DELETE_ON_CLOSE,
                                       nullptr));
  if (file.get() != INVALID_HANDLE_VALUE) return true;
  switch (::GetLastError()) {
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_NETWORK_ACCESS_DENIED:
    case ERROR_NOT_SUPPORTED:
      return false;
    default:
      return true;
  }
}

bool mayShareBlocks(const std::string& /*from*/, const std::string& /*folder*/) { return false; }

}  // namespace platform
