// HACKING.md leads a newcomer to files by their paths: every path it names must be there.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kelvara {
namespace {

namespace fs = std::filesystem;

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The text inside `code spans`, fenced blocks and (link targets), split into words.
std::vector<std::string> CodeWords(const std::string& text) {
  std::string code;
  bool fenced = false;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("```")) {
      fenced = !fenced;
      continue;
    }
    if (fenced) {
      code += line + '\n';
      continue;
    }
    bool span = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '`') {
        span = !span;
        code += ' ';
      } else if (span) {
        code += line[i];
      } else if (line.compare(i, 2, "](") == 0) {
        const std::size_t end = line.find(')', i);
        code += ' ' + line.substr(i + 2, end - i - 2) + ' ';
      }
    }
    code += '\n';
  }
  std::vector<std::string> words;
  std::string word;
  for (const char c : code + ' ') {
    if (std::string_view(" \t\n'\"(),;=").find(c) != std::string_view::npos) {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  return words;
}

// The words that name a path of the repository: a top-level folder of it, a folder of src/
// (the layers are named without it), or the build folder build/check, followed by a slash.
// Placeholders (NAME, a glob) and other build folders are not paths of the repository.
std::vector<std::string> NamedPaths(const std::string& text, const fs::path& root) {
  std::vector<std::string> paths;
  for (std::string word : CodeWords(text)) {
    if (word.starts_with("./")) word.erase(0, 2);
    const std::size_t slash = word.find('/');
    if (slash == std::string::npos || slash == 0) continue;
    if (word.find_first_of("*<>$%\\") != std::string::npos) continue;
    if (word.find("NAME") != std::string::npos || word.find("://") != std::string::npos) continue;
    const std::string first = word.substr(0, slash);
    if (first == "build") {
      if (word == "build/check" || word.starts_with("build/check/")) paths.push_back(word);
      continue;
    }
    if (fs::is_directory(root / first) || fs::is_directory(root / "src" / first)) {
      paths.push_back(word);
    }
  }
  return paths;
}

// A path of build/check is looked for in the build folder these tests were built in; the
// Windows build, which makes only part of what build/check holds, takes them as they are. A
// layer's path is looked for under src/; every other at the top.
bool Exists(const std::string& path, const fs::path& root, const fs::path& build) {
  if (path.starts_with("build/check")) {
#ifdef _WIN32
    (void)build;
    return true;
#else
    return fs::exists(build /
                      fs::path(path.substr(std::string("build/check").size())).relative_path());
#endif
  }
  return fs::exists(root / path) || fs::exists(root / "src" / path);
}

TEST(HackingPaths, EveryPathTheGuideNamesExists) {
  const fs::path root = KELVARA_SOURCE_DIR;
  std::ifstream in(root / "HACKING.md");
  std::ostringstream text;
  text << in.rdbuf();
  const std::vector<std::string> paths = NamedPaths(text.str(), root);
  ASSERT_GT(paths.size(), 20U);
  std::vector<std::string> missing;
  for (const std::string& path : paths) {
    if (!Exists(path, root, KELVARA_BINARY_DIR)) missing.push_back(path);
  }
  // The programs of build/check are there once everything is built, as ./check does.
  EXPECT_THAT(missing, IsEmpty());
}

TEST(HackingPaths, FindsPathsInSpansBlocksAndLinksOnly) {
  const std::string text =
      "Run `tests/sessions/run-sessions OUT` and read [it](tests/layers/layers.txt)\n"
      "or game/game.h in prose, `NAME_win32.cpp`, `src/*.cpp`, `build/web/page/`.\n"
      "```\n"
      "build/check/tests/rules_tests --gtest_filter='X*'\n"
      "cmake --build --preset check --target rules/missing.cpp\n"
      "```\n"
      "`game/game.h` and `Y/N` and `./check`\n";
  EXPECT_THAT(NamedPaths(text, KELVARA_SOURCE_DIR),
              ElementsAre("tests/sessions/run-sessions", "tests/layers/layers.txt",
                          "build/check/tests/rules_tests", "rules/missing.cpp", "game/game.h"));
  EXPECT_FALSE(Exists("rules/missing.cpp", KELVARA_SOURCE_DIR, KELVARA_BINARY_DIR));
  EXPECT_TRUE(Exists("game/game.h", KELVARA_SOURCE_DIR, KELVARA_BINARY_DIR));
}

}  // namespace
}  // namespace kelvara
