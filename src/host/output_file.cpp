#include "host/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "device/files.h"

namespace kelvara {
namespace {

constexpr std::size_t kBlockBytes = 64 * 1024;

}  // namespace

OutputError::OutputError(const std::string& path, int error)
    : std::runtime_error("cannot write " + (path == "-" ? std::string("standard output") : path) +
                         ": " + std::strerror(error)) {}

void CheckOutputPath(const std::string& path) {
  if (const int error = CanWriteWholeFile(path, OtherTargets::kWriteInPlace); error != 0) {
    throw OutputError(path, error);
  }
}

void WriteOutputFile(const std::string& path, std::string_view bytes) {
  if (const int error = WriteWholeFile(path, bytes, OtherTargets::kWriteInPlace); error != 0) {
    throw OutputError(path, error);
  }
}

OutputFile::OutputFile(const std::string& path) : path_(path) {
  file_ = path == "-"
              ? STDOUT_FILENO
              : open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
  if (file_ < 0) throw OutputError(path, errno);
  pending_.reserve(kBlockBytes);
}

OutputFile::~OutputFile() {
  if (file_ > STDOUT_FILENO) close(file_);
}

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
  if (file_ > STDOUT_FILENO) {
    if (close(file_) != 0 && error_ == 0) error_ = errno;
    file_ = -1;
  }
  if (error_ != 0) throw OutputError(path_, error_);
}

}  // namespace kelvara
