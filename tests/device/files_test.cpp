#include "device/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "device/file_names.h"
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

#ifndef _WIN32  // permissions and named pipes are POSIX's
TEST_F(FilesTest, UnreadableFileDoesNotExist) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  const std::string name = Path("LOCKED.GM");
  std::ofstream(name) << "z";
  chmod(name.c_str(), 0);
  EXPECT_FALSE(files.FileExists(name));
}
#endif

TEST_F(FilesTest, NamesAreTakenInTheFolderSet) {
  files.SetFolder(directory);
  EXPECT_TRUE(files.FileExists("KELVAR.GM"));
  ASSERT_TRUE(files.ReplaceFile("OTHER.GM", "new\r\n"));
  EXPECT_EQ(files.ReadFile("OTHER.GM", 100).bytes, "new\r\n");
  std::ifstream written(directory / "OTHER.GM");
  EXPECT_TRUE(written.good()) << "not written in the folder set";
  EXPECT_FALSE(files.ReadFile("MISSING.GM", 100).opened);
}

// The saved game's folder may be named in any language and lie at any depth: names are UTF-8
// to the game, and no old limit of the system's on a path's length applies.
TEST_F(FilesTest, AFolderOfAnyNameAndDepthTakesTheSavedGame) {
  const fs::path in_any_language = directory / PathFromUtf8("Spiele Игры ゲーム ألعاب");
  fs::path deep = directory / "deep";
  while (deep.native().size() < 300) deep /= "a-folder-of-a-name";
  for (const fs::path& folder : {in_any_language, deep}) {
    SCOPED_TRACE(folder.native().size());
    files.SetFolder(folder);
    ASSERT_TRUE(files.ReplaceFile("KELVAR.GM", "new\r\n"));
    EXPECT_TRUE(files.FileExists("KELVAR.GM"));
    EXPECT_EQ(files.ReadFile("KELVAR.GM", 100).bytes, "new\r\n");
    ASSERT_TRUE(files.ReplaceFile("KELVAR.GM", "newer\r\n"));
    EXPECT_EQ(files.ReadFile("KELVAR.GM", 100).bytes, "newer\r\n");
  }
  EXPECT_TRUE(fs::exists(in_any_language / "KELVAR.GM"));
  // The C++ library cannot walk a tree this deep on Windows (its remove_all fails there): the
  // folders go one by one, deepest first, by their long names.
  std::error_code ignored;
  for (fs::path folder = deep; folder != directory; folder = folder.parent_path()) {
#ifdef _WIN32
    fs::remove(fs::path(LongPath(folder / "KELVAR.GM")), ignored);
    fs::remove(fs::path(LongPath(folder)), ignored);
#else
    fs::remove(folder / "KELVAR.GM", ignored);
    fs::remove(folder, ignored);
#endif
  }
}

#ifndef _WIN32  // permissions and named pipes are POSIX's
TEST_F(FilesTest, APipeOfThatNameDoesNotHang) {
  const std::string name = Path("PIPE.GM");
  ASSERT_EQ(mkfifo(name.c_str(), 0600), 0);
  EXPECT_TRUE(files.FileExists(name));
}
#endif

}  // namespace
}  // namespace kelvara
