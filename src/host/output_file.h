// The files the command line writes: the trace and the recording as the program runs, dumps
// and screenshots whole. A failure of any of them is one line that names the file and says why,
// and never removes or spoils what was at its path.
#pragma once

#include <stdexcept>
#include <streambuf>
#include <string>
#include <string_view>

namespace kelvara {

// "cannot write PATH: reason"
class OutputError : public std::runtime_error {
 public:
  OutputError(const std::string& path, int error);
};

// Throws OutputError at once when a file could not be written at that path later: a folder, a
// file that may not be written, a folder that is missing or takes no new file.
void CheckOutputPath(const std::string& path);

// Writes the whole file through a file of its own beside it, renamed over it; a device or a
// pipe at the path is written into, and a name of a descriptor (/dev/stdout, /dev/stderr,
// /dev/fd/N, /proc/self/fd/N) is written through that descriptor, after whatever went there
// before. Throws OutputError.
void WriteOutputFile(const std::string& path, std::string_view bytes);

// A file written as the program runs, for a std::ostream over it; "-" is the standard output.
// Writes go out in blocks and at every flush; the first error is kept for Close.
class OutputFile : public std::streambuf {
 public:
  // Throws OutputError when the file cannot be created.
  explicit OutputFile(const std::string& path);
  ~OutputFile() override;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Writes what is left and closes the file; throws OutputError for the first error of any
  // write or of the close.
  void Close();

 protected:
  int_type overflow(int_type character) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int sync() override;

 private:
  void Flush();

  std::string path_;
  int file_ = -1;
  bool own_file_ = false;  // opened here, not a descriptor the program was given
  int error_ = 0;
  std::string pending_;
};

}  // namespace kelvara
