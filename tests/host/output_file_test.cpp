// The files the command line writes as the program runs: every byte arrives, and a write that
// fails is reported at the close, with the file and the reason.
#include "host/output_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

#include "support/temp_folder.h"

namespace kelvara {
namespace {

TEST(OutputFileTest, WritesEveryLineAndReportsAFailedWriteAtTheClose) {
  const test::TempFolder directory;
  const std::string path = (directory.path() / "trace.txt").string();
  std::string expected;
  {
    OutputFile file(path);
    std::ostream out(&file);
    // More than one block, with a flush in the middle.
    for (int line = 0; line < 20000; ++line) {
      out << line << " print 2 40 \"SOUND IS OFF\"\n";
      expected += std::to_string(line) + " print 2 40 \"SOUND IS OFF\"\n";
      if (line == 100) out << std::flush;
    }
    EXPECT_NO_THROW(file.Close());
  }
  std::ifstream written(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), expected);

  OutputFile full("/dev/full");
  std::ostream out(&full);
  out << "0 mode graphics\n" << std::flush;
  try {
    full.Close();
    ADD_FAILURE() << "a write to a full disk was not reported";
  } catch (const OutputError& error) {
    EXPECT_STREQ(error.what(), "cannot write /dev/full: No space left on device");
  }
}

}  // namespace
}  // namespace kelvara
