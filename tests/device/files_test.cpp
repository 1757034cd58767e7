#include "device/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace kelvara {
namespace {

namespace fs = std::filesystem;

struct FilesTest : ::testing::Test {
  FilesTest() {
    directory = fs::temp_directory_path() / ("kelvara_files_" + std::to_string(getpid()));
    fs::create_directories(directory);
    std::ofstream(directory / "KELVAR.GM") << "x";
  }
  ~FilesTest() override { fs::remove_all(directory); }

  std::string Path(const std::string& name) const { return (directory / name).string(); }

  fs::path directory;
};

TEST_F(FilesTest, OnlyAReadableFileExists) {
  EXPECT_TRUE(FileExists(Path("KELVAR.GM")));
  EXPECT_FALSE(FileExists(""));
  EXPECT_FALSE(FileExists(Path("MISSING.GM")));
  EXPECT_FALSE(FileExists(directory.string()));
  EXPECT_FALSE(FileExists(Path("KELVAR.GM/inside")));
}

TEST_F(FilesTest, NameEndsAtTheFirstNul) {
  EXPECT_TRUE(FileExists(Path("KELVAR.GM") + std::string("\0junk", 5)));
  EXPECT_FALSE(FileExists(std::string("\0", 1) + Path("KELVAR.GM")));
}

TEST_F(FilesTest, NameIsCutAfter79Characters) {
  const std::string name = Path("KELVAR.GM");
  ASSERT_LT(name.size(), 79u);
  const std::string padding(79 - name.size(), 'Z');
  std::ofstream(name + padding) << "y";
  EXPECT_TRUE(FileExists(name + padding + "tail"));
  fs::remove(name + padding);
  EXPECT_FALSE(FileExists(name + padding + "tail"));
}

TEST_F(FilesTest, UnreadableFileDoesNotExist) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  const std::string name = Path("LOCKED.GM");
  std::ofstream(name) << "z";
  chmod(name.c_str(), 0);
  EXPECT_FALSE(FileExists(name));
}

TEST_F(FilesTest, APipeOfThatNameDoesNotHang) {
  const std::string name = Path("PIPE.GM");
  ASSERT_EQ(mkfifo(name.c_str(), 0600), 0);
  EXPECT_TRUE(FileExists(name));
}

}  // namespace
}  // namespace kelvara
