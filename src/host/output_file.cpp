#include "host/output_file.h"

#include <fcntl.h>
#include <unistd.h>
#ifdef _WIN32
#include <io.h>
#endif

#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>

#include "device/file_names.h"
#include "device/files.h"

namespace kelvara {
namespace {

constexpr std::size_t kBlockBytes = 64 * 1024;

// The descriptor a name stands for: /dev/stdout, /dev/stderr, /dev/fd/N or /proc/self/fd/N;
// -1 for a number no open descriptor can have.
// Written into as it is, so that the bytes follow what the program wrote there before (a
// trace to -), as with a shell's redirection, where opening the name again would start the
// file afresh or replace it.
std::optional<int> DescriptorNamed(std::string_view path) {
  if (path == "/dev/stdout") return STDOUT_FILENO;
  if (path == "/dev/stderr") return STDERR_FILENO;
  for (std::string_view prefix : {"/dev/fd/", "/proc/self/fd/"}) {
    if (!path.starts_with(prefix)) continue;
    const std::string_view digits = path.substr(prefix.size());
    int descriptor = -1;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), descriptor);
    if (end != digits.data() + digits.size() || digits.empty()) continue;
    if (error == std::errc() && descriptor >= 0) return descriptor;
    // A number below 0, or too large for any descriptor, names one that is not open.
    if (error == std::errc() || error == std::errc::result_out_of_range) return -1;
  }
  return std::nullopt;
}

// 0 when the descriptor is open for writing, or the errno to say.
int WritableDescriptor(int descriptor) {
#ifdef _WIN32
  // Windows' C library tells only whether the descriptor is open; a write says the rest.
  return _get_osfhandle(descriptor) == -1 ? EBADF : 0;
#else
  const int flags = fcntl(descriptor, F_GETFL);
  if (flags < 0) return errno;
  return (flags & O_ACCMODE) == O_RDONLY ? EBADF : 0;
#endif
}

int WriteToDescriptor(int descriptor, std::string_view bytes) {
  // Asked first so that writing no bytes to a closed descriptor fails too; the loop would not call
  // write at all.
  if (const int error = WritableDescriptor(descriptor); error != 0) return error;
  while (!bytes.empty()) {
    const ssize_t written = write(descriptor, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return errno;
    // write may take only part of the bytes, so the rest goes round again.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

}  // namespace

OutputError::OutputError(const std::string& path, int error)
    : std::runtime_error("cannot write " + (path == "-" ? std::string("standard output") : path) +
                         ": " + std::strerror(error)) {}

void CheckOutputPath(const std::string& path) {
  const std::optional<int> descriptor = DescriptorNamed(path);
  const int error = descriptor ? WritableDescriptor(*descriptor)
                               : CanWriteWholeFile(PathFromUtf8(path), OtherTargets::kWriteInPlace);
  if (error != 0) throw OutputError(path, error);
}

void WriteOutputFile(const std::string& path, std::string_view bytes) {
  const std::optional<int> descriptor = DescriptorNamed(path);
  const int error = descriptor
                        ? WriteToDescriptor(*descriptor, bytes)
                        : WriteWholeFile(PathFromUtf8(path), bytes, OtherTargets::kWriteInPlace);
  if (error != 0) throw OutputError(path, error);
}

OutputFile::OutputFile(const std::string& path) : path_(path) {
  // "-" and the names of descriptors are written through the descriptor, as WriteOutputFile
  // writes them, so that what follows in the same file comes after it.
  const std::optional<int> descriptor = path == "-" ? STDOUT_FILENO : DescriptorNamed(path);
  if (descriptor) {
    if (const int error = WritableDescriptor(*descriptor); error != 0) {
      throw OutputError(path, error);
    }
    file_ = *descriptor;
  } else {
    file_ = OpenByName(path, O_WRONLY | O_CREAT | O_TRUNC);
    if (file_ < 0) throw OutputError(path, errno);
    own_file_ = true;
  }
  pending_.reserve(kBlockBytes);
}

OutputFile::~OutputFile() {
  if (own_file_ && file_ >= 0) close(file_);
}

// Once error_ is set, pending bytes are dropped without another write, so the buffer does not grow
// while the program goes on writing.
void OutputFile::Flush() {
  std::string_view rest = pending_;
  while (!rest.empty() && error_ == 0) {
    const ssize_t written = write(file_, rest.data(), rest.size());
    if (written < 0) {
      if (errno != EINTR) error_ = errno;
      continue;
    }
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
  pending_.clear();
}

// No put area is set, so each single character put to the stream comes here. The result is never
// eof, even after a failed write, because the error is kept for Close.
OutputFile::int_type OutputFile::overflow(int_type character) {
  if (!traits_type::eq_int_type(character, traits_type::eof())) {
    pending_ += traits_type::to_char_type(character);
    if (pending_.size() >= kBlockBytes) Flush();
  }
  return traits_type::not_eof(character);
}

std::streamsize OutputFile::xsputn(const char* text, std::streamsize count) {
  pending_.append(text, static_cast<std::size_t>(count));
  if (pending_.size() >= kBlockBytes) Flush();
  return count;
}

int OutputFile::sync() {
  Flush();
  return 0;
}

void OutputFile::Close() {
  Flush();
  if (own_file_ && file_ >= 0) {
    if (close(file_) != 0 && error_ == 0) error_ = errno;
  }
  file_ = -1;
  if (error_ != 0) throw OutputError(path_, error_);
}

}  // namespace kelvara
