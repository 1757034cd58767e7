// Reads the #include "..." lines of a source tree and says where one reaches a layer above its
// own or closes a cycle of modules, which files sit in no layer of the table, and which use the
// table lists that no #include makes. Includes of
// files outside the tree (made by the build) are not checked.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kelvara {

// One layer: the folder its files sit in (a file name for a single file), and the layers
// directly below it that it calls; it may include anything those reach in turn.
struct Layer {
  std::string folder;
  std::vector<std::string> uses;
};

// A source file, its path relative to the tree's root ("rules/passes.cpp") and its text.
struct SourceFile {
  std::string path;
  std::string text;
};

// Every .h and .cpp under root.
[[nodiscard]] std::vector<SourceFile> ReadTree(const std::filesystem::path& root);

// The table as tests/layers/layers.txt writes it: "layer: used used ..." a line, top to
// bottom, with '#' comments and blank lines. Throws std::runtime_error naming a malformed line.
[[nodiscard]] std::vector<Layer> ParseLayers(std::string_view text);

// One line per problem, "path:line: what is wrong"; empty when the tree keeps its layers.
// The table must list the layers top to bottom, each using only layers after it.
[[nodiscard]] std::vector<std::string> CheckIncludes(const std::vector<Layer>& layers,
                                                     const std::vector<SourceFile>& files);

}  // namespace kelvara
