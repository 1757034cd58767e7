// The file services' calls on Windows, for the steps of device/files.cpp. A new file is
// made under a name of its own beside the old one (CREATE_NEW), with no sharing while it is
// written, and moved over it in one step. Names are UTF-8 in the game and wide at every call
// into Windows, in the \\?\ form that takes paths of any length.
#include <windows.h>
// aclapi.h takes its types from windows.h.
#include <aclapi.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "device/file_calls.h"
#include "device/file_names.h"

namespace kelvara {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The errno of what just failed in Windows, never 0.
int Failure() { return ErrnoFromWindowsError(GetLastError()); }

class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
  ~Handle() {
    if (Valid()) CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  Handle& operator=(Handle&&) = delete;

  [[nodiscard]] bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  [[nodiscard]] HANDLE Get() const { return handle_; }
  // Closes it now; false when the close failed.
  bool Close() {
    const bool closed = CloseHandle(handle_) != 0;
    handle_ = INVALID_HANDLE_VALUE;
    return closed;
  }

 private:
  HANDLE handle_;
};

Handle Open(const std::wstring& path, DWORD access, DWORD disposition, DWORD flags = 0) {
  return Handle(CreateFileW(path.c_str(), access, kShareAll, nullptr, disposition,
                            flags | FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool WriteAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    constexpr std::size_t kMostAtOnce = 1 << 30;
    DWORD written = 0;
    if (WriteFile(file, bytes.data(), static_cast<DWORD>(std::min(bytes.size(), kMostAtOnce)),
                  &written, nullptr) == 0) {
      return false;
    }
    bytes.remove_prefix(written);
  }
  return true;
}

// What is at a path now, a symbolic link followed to its target.
struct Target {
  std::wstring path;  // where the bytes go: the target of a link, or the path itself
  bool exists = false;
  bool directory = false;
  bool disk_file = false;  // false for a device or a pipe
  bool read_only = false;
  DWORD attributes = 0;
};

// 0 with what is at the path, or the errno of why it cannot be told.
int Inspect(const std::filesystem::path& path, Target& target) {
  target.path = LongPath(path);
  // FILE_FLAG_BACKUP_SEMANTICS opens a folder too, to say that it is one.
  Handle file = Open(target.path, FILE_READ_ATTRIBUTES, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  if (!file.Valid()) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND ? 0 : ErrnoFromWindowsError(error);
  }
  target.exists = true;
  if (GetFileType(file.Get()) != FILE_TYPE_DISK) return 0;
  target.disk_file = true;
  BY_HANDLE_FILE_INFORMATION information{};
  if (GetFileInformationByHandle(file.Get(), &information) == 0) return Failure();
  target.directory = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  target.read_only = (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
  target.attributes = information.dwFileAttributes;
  // A link leads to the file it names, which is then the one replaced; the link stays.
  std::wstring final_path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetFinalPathNameByHandleW(
        file.Get(), final_path.data(), static_cast<DWORD>(final_path.size()), FILE_NAME_NORMALIZED);
    if (length == 0) break;
    if (length < final_path.size()) {
      final_path.resize(length);
      target.path = LongPath(final_path);
      break;
    }
    final_path.resize(length);
  }
  return 0;
}

constexpr std::wstring_view kLetters =
    L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kTemporaryLetters = 6;
// Between the file's name and the letters, so that a leftover is never mistaken for a file of
// the player's such as KELVAR.GM.backup.
constexpr std::wstring_view kTemporaryMark = L".saving-";

// A save killed on its way leaves its file behind; the next save removes it. A file another
// copy of the game is writing is open with no sharing, so Windows refuses to remove that one.
void RemoveLeftovers(const std::wstring& target) {
  const std::size_t slash = target.rfind(L'\\');
  const std::wstring folder = target.substr(0, slash + 1);
  const std::wstring pattern = target + std::wstring(kTemporaryMark) + L"*";
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  const std::wstring own = target.substr(slash + 1) + std::wstring(kTemporaryMark);
  do {
    const std::wstring_view name = found.cFileName;
    if (name.size() == own.size() + kTemporaryLetters && name.starts_with(own) &&
        name.find_first_not_of(kLetters, own.size()) == std::wstring_view::npos &&
        (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      DeleteFileW((folder + found.cFileName).c_str());
    }
  } while (FindNextFileW(search, &found) != 0);
  FindClose(search);
}

// A name of its own beside the file (the file's name, the mark and six letters), so that two
// copies of the game saving into one folder at once never touch each other's file in flight.
Handle CreateTemporary(const std::wstring& path, std::wstring& temporary) {
  static uint64_t counter = 0;
  constexpr int kTries = 100;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    // splitmix64 of the time, the process and a count, for six letters
    uint64_t mix = static_cast<uint64_t>(now.QuadPart) + (uint64_t{GetCurrentProcessId()} << 40) +
                   ++counter * 0x9e3779b97f4a7c15;
    mix = (mix ^ (mix >> 30)) * 0xbf58476d1ce4e5b9;
    mix = (mix ^ (mix >> 27)) * 0x94d049bb133111eb;
    mix ^= mix >> 31;
    temporary = path + std::wstring(kTemporaryMark);
    for (std::size_t letter = 0; letter < kTemporaryLetters; ++letter, mix /= kLetters.size()) {
      temporary += kLetters[mix % kLetters.size()];
    }
    // No sharing while it is written: another copy's RemoveLeftovers cannot take it.
    Handle file(CreateFileW(temporary.c_str(), GENERIC_WRITE | WRITE_DAC | DELETE, 0, nullptr,
                            CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.Valid() || GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  return Handle(INVALID_HANDLE_VALUE);
}

// The new file takes the old one's attributes (hidden, archive...) and its access rights: the
// rights given to the file itself are copied, those it takes from its folder come to the new
// file from the same folder. True when it has them.
bool KeepAttributesAndRights(HANDLE file, const std::wstring& old, DWORD attributes) {
  constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                          FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  FILE_BASIC_INFO basic{};
  basic.FileAttributes = (attributes & kKept) != 0 ? attributes & kKept : FILE_ATTRIBUTE_NORMAL;
  if (SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic) == 0) return false;
  PACL rights = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(old.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                            nullptr, &rights, nullptr, &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  GetSecurityDescriptorControl(descriptor, &control, &revision);
  const SECURITY_INFORMATION which =
      DACL_SECURITY_INFORMATION |
      ((control & SE_DACL_PROTECTED) != 0 ? PROTECTED_DACL_SECURITY_INFORMATION
                                          : UNPROTECTED_DACL_SECURITY_INFORMATION);
  const bool kept = SetSecurityInfo(file, SE_FILE_OBJECT, which, nullptr, nullptr, rights,
                                    nullptr) == ERROR_SUCCESS;
  LocalFree(descriptor);
  return kept;
}

// Gives the open new file the old one's name, in one step. The file stays open, and shut to
// everybody else, until it has the name, so that another copy's RemoveLeftovers cannot take it
// on the way. Another program (a virus scanner, a copy of the game reading) may hold the old
// file open for a moment without letting it be replaced; the move is tried again for a while.
bool MoveOver(HANDLE file, const std::wstring& target) {
  const std::size_t name_bytes = target.size() * sizeof(wchar_t);
  std::vector<std::byte> buffer(sizeof(FILE_RENAME_INFO) + name_bytes);
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  rename->ReplaceIfExists = TRUE;
  rename->RootDirectory = nullptr;
  rename->FileNameLength = static_cast<DWORD>(name_bytes);
  std::copy(target.begin(), target.end(), rename->FileName);
  // Tried again as often as the clock allows for up to 3 s: a reader that opens the file
  // again and again leaves it free only for moments, and a busy machine may keep it from
  // closing the file for long.
  constexpr ULONGLONG kMostMs = 3000;
  constexpr DWORD kPauseMs = 1;
  const ULONGLONG until = GetTickCount64() + kMostMs;
  for (;;) {
    if (SetFileInformationByHandle(file, FileRenameInfo, rename,
                                   static_cast<DWORD>(buffer.size())) != 0) {
      // The new name goes to the disk with the file.
      FlushFileBuffers(file);
      return true;
    }
    const DWORD error = GetLastError();
    const bool busy = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
    if (!busy || GetTickCount64() >= until) {
      SetLastError(error);
      return false;
    }
    Sleep(kPauseMs);
  }
}

// Whether the file's own access rights let the player write it, without changing it. A file
// that another program has open just now (another copy of the game giving its new file the
// name) is busy, not write-protected.
bool MayWrite(const std::wstring& path) {
  return Open(path, FILE_WRITE_DATA, OPEN_EXISTING).Valid() ||
         GetLastError() != ERROR_ACCESS_DENIED;
}

// An open handle of a file, closed with it unless Close closed it first.
template <class Calls>
class WindowsFile : public Calls {
 public:
  explicit WindowsFile(Handle file) : file_(std::move(file)) {}

  bool Write(std::string_view bytes) override { return WriteAll(file_.Get(), bytes); }
  bool Sync() override { return FlushFileBuffers(file_.Get()) != 0; }
  bool Close() override { return file_.Close(); }
  int Failure() override { return kelvara::Failure(); }

 protected:
  [[nodiscard]] HANDLE Get() const { return file_.Get(); }

 private:
  Handle file_;
};

// An earlier disk file, open to be overwritten where it is.
class WindowsOldFile final : public WindowsFile<OldFile> {
 public:
  using WindowsFile::WindowsFile;

  std::optional<std::string> ReadAll() override {
    if (!MoveTo(0)) return std::nullopt;
    std::string bytes;
    std::array<char, 4096> block{};
    for (;;) {
      DWORD got = 0;
      if (::ReadFile(Get(), block.data(), static_cast<DWORD>(block.size()), &got, nullptr) == 0) {
        return std::nullopt;
      }
      if (got == 0) return bytes;
      bytes.append(block.data(), got);
    }
  }
  bool WriteAt(std::string_view bytes, uint64_t offset, std::size_t& written) override {
    written = 0;
    if (!MoveTo(offset)) return false;
    while (written < bytes.size()) {
      constexpr std::size_t kMostAtOnce = 1 << 30;
      DWORD wrote = 0;
      if (WriteFile(Get(), bytes.data() + written,
                    static_cast<DWORD>(std::min(bytes.size() - written, kMostAtOnce)), &wrote,
                    nullptr) == 0 ||
          wrote == 0) {
        return false;
      }
      written += wrote;
    }
    return true;
  }
  std::optional<uint64_t> Size() override {
    LARGE_INTEGER size{};
    if (GetFileSizeEx(Get(), &size) == 0) return std::nullopt;
    return static_cast<uint64_t>(size.QuadPart);
  }
  bool CutTo(uint64_t size) override { return MoveTo(size) && SetEndOfFile(Get()) != 0; }

 private:
  bool MoveTo(uint64_t offset) {
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(Get(), at, nullptr, FILE_BEGIN) != 0;
  }
};

// The new file of a save, under its temporary name and shut to everybody else.
class WindowsNewFile final : public WindowsFile<NewFile> {
 public:
  WindowsNewFile(Handle file, std::wstring name, const Target& target)
      : WindowsFile(std::move(file)), name_(std::move(name)), target_(target) {}

  bool KeepOld() override {
    return KeepAttributesAndRights(Get(), target_.path, target_.attributes);
  }
  int TakeName() override { return MoveOver(Get(), target_.path) ? 0 : kelvara::Failure(); }
  // Closed first: the file is open with no sharing, so Windows would not remove it.
  void Remove() override {
    Close();
    DeleteFileW(name_.c_str());
  }

 private:
  std::wstring name_;
  const Target& target_;
};

class WindowsSave final : public SaveCalls {
 public:
  explicit WindowsSave(std::filesystem::path path) : path_(std::move(path)) {}

  int Inspect(SaveTarget& target) override {
    if (const int error = kelvara::Inspect(path_, target_); error != 0) return error;
    target.exists = target_.exists;
    target.folder = target_.directory;
    target.other = target_.exists && !target_.disk_file;
    target.may_write = target_.exists && target_.disk_file && !target_.directory &&
                       !target_.read_only && MayWrite(target_.path);
    return 0;
  }
  std::unique_ptr<SystemFile> OpenOther() override {
    Handle file = Open(target_.path, GENERIC_WRITE, OPEN_EXISTING);
    if (!file.Valid()) return nullptr;
    return std::make_unique<WindowsFile<SystemFile>>(std::move(file));
  }
  int CanWriteOther() override {
    return Open(target_.path, GENERIC_WRITE, OPEN_EXISTING).Valid() ? 0 : kelvara::Failure();
  }
  std::unique_ptr<OldFile> OpenOld() override {
    Handle file = Open(target_.path, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
    if (!file.Valid()) return nullptr;
    return std::make_unique<WindowsOldFile>(std::move(file));
  }
  void RemoveLeftovers() override { kelvara::RemoveLeftovers(target_.path); }
  std::unique_ptr<NewFile> CreateNew() override {
    std::wstring name;
    Handle file = CreateTemporary(target_.path, name);
    if (!file.Valid()) return nullptr;
    return std::make_unique<WindowsNewFile>(std::move(file), std::move(name), target_);
  }
  // The folder must be there and take a new file: one is made and removed again.
  int CanCreate() override {
    std::wstring probe;
    Handle file = CreateTemporary(target_.path, probe);
    if (!file.Valid()) return kelvara::Failure();
    file.Close();
    DeleteFileW(probe.c_str());
    return 0;
  }
  // MoveOver has flushed the new name to the disk with the file.
  void Saved() override {}
  int Failure() override { return kelvara::Failure(); }

 private:
  std::filesystem::path path_;
  Target target_;
};

class WindowsRead final : public ReadCall {
 public:
  explicit WindowsRead(Handle file) : file_(std::move(file)) {}

  std::optional<std::size_t> Read(char* into, std::size_t size) override {
    DWORD got = 0;
    if (::ReadFile(file_.Get(), into, static_cast<DWORD>(size), &got, nullptr) == 0) {
      return std::nullopt;
    }
    return got;
  }

 private:
  Handle file_;
};

}  // namespace

std::unique_ptr<SaveCalls> SaveCallsAt(const std::filesystem::path& path) {
  return std::make_unique<WindowsSave>(path);
}

// The folder of the saved game is made when the game first saves, each missing part of it.
// True when it is there.
bool MakeFolder(const std::filesystem::path& folder) {
  const std::wstring full = LongPath(folder);
  // Past the \\?\ and the drive (or the share), each separator ends a part to make.
  for (std::size_t at = full.find(L'\\', full.find(L'\\', 4) + 1); at != std::wstring::npos;
       at = full.find(L'\\', at + 1)) {
    CreateDirectoryW(full.substr(0, at).c_str(), nullptr);
  }
  CreateDirectoryW(full.c_str(), nullptr);
  const DWORD attributes = GetFileAttributesW(full.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Without FILE_FLAG_BACKUP_SEMANTICS a folder does not open.
bool OpensForReading(const std::filesystem::path& path) {
  return Open(LongPath(path), GENERIC_READ, OPEN_EXISTING).Valid();
}

// Only a file on the disk is read: a device or a pipe in its place is not the file asked for.
std::unique_ptr<ReadCall> OpenToRead(const std::filesystem::path& path, bool& opened) {
  Handle file = Open(LongPath(path), GENERIC_READ, OPEN_EXISTING);
  opened = file.Valid();
  if (!opened || GetFileType(file.Get()) != FILE_TYPE_DISK) return nullptr;
  return std::make_unique<WindowsRead>(std::move(file));
}

}  // namespace kelvara
