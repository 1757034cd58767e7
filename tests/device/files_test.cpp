#include "device/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_folder.h"

namespace kelvara {
namespace {

namespace fs = std::filesystem;

struct FilesTest : ::testing::Test {
  FilesTest() { std::ofstream(directory / "KELVAR.GM") << "x"; }

  std::string Path(const std::string& name) const { return (directory / name).string(); }

  test::TempFolder folder;
  const fs::path& directory = folder.path();
  Files files;
};

TEST_F(FilesTest, OnlyAReadableFileExists) {
  EXPECT_TRUE(files.FileExists(Path("KELVAR.GM")));
  EXPECT_FALSE(files.FileExists(""));
  EXPECT_FALSE(files.FileExists(Path("MISSING.GM")));
  EXPECT_FALSE(files.FileExists(directory.string()));
  EXPECT_FALSE(files.FileExists(Path("KELVAR.GM/inside")));
}

TEST_F(FilesTest, NameEndsAtTheFirstNul) {
  EXPECT_TRUE(files.FileExists(Path("KELVAR.GM") + std::string("\0junk", 5)));
  EXPECT_FALSE(files.FileExists(std::string("\0", 1) + Path("KELVAR.GM")));
}

TEST_F(FilesTest, NameIsCutAfter79Characters) {
  const std::string name = Path("KELVAR.GM");
  ASSERT_LT(name.size(), 79u);
  const std::string padding(79 - name.size(), 'Z');
  std::ofstream(name + padding) << "y";
  EXPECT_TRUE(files.FileExists(name + padding + "tail"));
  fs::remove(name + padding);
  EXPECT_FALSE(files.FileExists(name + padding + "tail"));
}

TEST_F(FilesTest, UnreadableFileDoesNotExist) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  const std::string name = Path("LOCKED.GM");
  std::ofstream(name) << "z";
  chmod(name.c_str(), 0);
  EXPECT_FALSE(files.FileExists(name));
}

TEST_F(FilesTest, NamesAreTakenInTheFolderSet) {
  files.SetFolder(directory);
  EXPECT_TRUE(files.FileExists("KELVAR.GM"));
  ASSERT_TRUE(files.ReplaceFile("OTHER.GM", "new\r\n"));
  EXPECT_EQ(files.ReadFile("OTHER.GM", 100).bytes, "new\r\n");
  std::ifstream written(directory / "OTHER.GM");
  EXPECT_TRUE(written.good()) << "not written in the folder set";
  EXPECT_FALSE(files.ReadFile("MISSING.GM", 100).opened);
}

TEST_F(FilesTest, APipeOfThatNameDoesNotHang) {
  const std::string name = Path("PIPE.GM");
  ASSERT_EQ(mkfifo(name.c_str(), 0600), 0);
  EXPECT_TRUE(files.FileExists(name));
}

}  // namespace
}  // namespace kelvara
