/*
 * Checks the quoted includes of a source tree against a table of layers. CheckIncludes drives it:
 * it takes the parsed table and the files' texts, pulls the includes out of each file line by
 * line, and tests those whose target is in the tree. It keeps them for two later passes, one for
 * cycles between modules and one for listed uses that no include makes. All steps append to one
 * list of problems, so table faults come first, then files, cycles and unmade uses.
 */
#include "include_check.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace kelvara {
namespace {

struct Include {
  std::string from;  // the including file
  int line;
  std::string target;  // as written between the quotes
};

// The whole folder path: "a/b/c.h" gives "a/b", so a layer named "a" does not take that file in.
std::string Folder(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// A header and its source file are one module.
std::string Module(const std::string& path) { return path.substr(0, path.rfind('.')); }

// The quoted target of an `#include "..."` line (spaces allowed around the #), or nothing.
std::optional<std::string> QuotedInclude(std::string_view line) {
  const auto skip_spaces = [&line] {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  };
  skip_spaces();
  if (!line.starts_with('#')) return std::nullopt;
  line.remove_prefix(1);
  skip_spaces();
  if (!line.starts_with("include")) return std::nullopt;
  line.remove_prefix(7);
  skip_spaces();
  // An include in angle brackets stops here.
  if (!line.starts_with('"')) return std::nullopt;
  line.remove_prefix(1);
  const std::size_t end = line.find('"');
  if (end == std::string_view::npos || end == 0) return std::nullopt;
  return std::string(line.substr(0, end));
}

std::vector<Include> FindIncludes(const SourceFile& file) {
  std::vector<Include> includes;
  std::istringstream text(file.text);
  std::string line;
  for (int number = 1; std::getline(text, line); ++number) {
    if (std::optional<std::string> target = QuotedInclude(line)) {
      includes.push_back({file.path, number, std::move(*target)});
    }
  }
  return includes;
}

class LayerTable {
 public:
  explicit LayerTable(const std::vector<Layer>& layers) : layers_(layers) {
    // A folder listed twice keeps its later position.
    for (std::size_t i = 0; i < layers.size(); ++i) index_[layers[i].folder] = i;
  }

  // The table's own faults: a layer that uses one above it or one it does not list.
  void Check(std::vector<std::string>& problems) const {
    for (std::size_t i = 0; i < layers_.size(); ++i) {
      for (const std::string& used : layers_[i].uses) {
        const auto below = index_.find(used);
        // Positions grow downwards, so a use needs a larger one than its layer; the <= also
        // catches a layer that uses itself.
        if (below == index_.end() || below->second <= i) {
          problems.push_back("layer table: " + layers_[i].folder + " uses " + used +
                             ", which is not listed below it");
        }
      }
    }
  }

  // The layer a file belongs to: a single-file layer by name, otherwise its folder.
  [[nodiscard]] const Layer* Of(const std::string& path) const {
    auto found = index_.find(path);
    if (found == index_.end()) found = index_.find(Folder(path));
    return found == index_.end() ? nullptr : &layers_[found->second];
  }

  // Follows the uses recursively: with top using middle and middle using bottom, top reaches
  // bottom without listing it. Layers are compared by address, which works because Of returns
  // pointers into the same vector. In a table listed top to bottom each step goes further down,
  // and that ends the recursion.
  [[nodiscard]] bool Reaches(const Layer& from, const Layer& to) const {
    if (&from == &to) return true;
    return std::any_of(from.uses.begin(), from.uses.end(), [&](const std::string& used) {
      const auto below = index_.find(used);
      return below != index_.end() && Reaches(layers_[below->second], to);
    });
  }

 private:
  // Not a copy: the caller's vector must outlive the table and the pointers Of returns.
  const std::vector<Layer>& layers_;
  std::map<std::string, std::size_t> index_;
};

std::string Where(const Include& include) {
  return include.from + ":" + std::to_string(include.line);
}

// Depth-first over the modules; every edge back to a module on the path closes a cycle, told
// once by the edges that form it.
class CycleFinder {
 public:
  CycleFinder(const std::vector<Include>& includes, std::vector<std::string>& problems)
      : problems_(problems) {
    for (const Include& include : includes) {
      const std::string from = Module(include.from);
      const std::string to = Module(include.target);
      // Dropping edges within a module keeps a source file's include of its own header from
      // counting as a cycle.
      if (from != to) edges_[from].push_back(&include);
    }
  }

  void Run() {
    for (const auto& [module, edges] : edges_) Visit(module);
  }

 private:
  void Visit(const std::string& module) {
    if (done_.count(module) != 0) return;
    if (const auto open = std::find(path_.begin(), path_.end(), module); open != path_.end()) {
      Report(open - path_.begin());
      return;
    }
    path_.push_back(module);
    // Looking up a module that includes nothing adds an empty entry to edges_. std::map keeps
    // iterators and references valid on insertion, so the loops in Run and in the outer calls
    // carry on.
    for (const Include* edge : edges_[module]) {
      via_.push_back(edge);
      Visit(Module(edge->target));
      via_.pop_back();
    }
    path_.pop_back();
    // Marked only once all its edges are followed; until then, meeting the module again means a
    // cycle.
    done_.insert(module);
  }

  // via_[i] leads out of path_[i], and the closing edge is already pushed, so both lists run from
  // start to their ends. With path_ x, a, b and an edge from b back to a, start is 1: the text
  // names the edges a to b and b to a and leaves x out.
  void Report(std::ptrdiff_t start) {
    std::set<std::string> members(path_.begin() + start, path_.end());
    // Keyed by the set of modules, so a second include between the same ones adds no line.
    if (!told_.insert(members).second) return;
    std::string text = "include cycle:";
    for (auto edge = via_.begin() + start; edge != via_.end(); ++edge) {
      text += " " + Where(**edge) + " includes " + (*edge)->target + ";";
    }
    text.pop_back();
    problems_.push_back(text);
  }

  std::vector<std::string>& problems_;
  std::map<std::string, std::vector<const Include*>> edges_;
  std::vector<std::string> path_;
  std::vector<const Include*> via_;
  std::set<std::string> done_;
  std::set<std::set<std::string>> told_;
};

// Every use the table lists must be made by at least one #include, or the table says more
// than the code does.
void CheckUses(const std::vector<Layer>& layers, const LayerTable& table,
               const std::vector<Include>& includes, std::vector<std::string>& problems) {
  std::set<std::pair<std::string, std::string>> made;
  for (const Include& include : includes) {
    const Layer* from = table.Of(include.from);
    const Layer* to = table.Of(include.target);
    if (from != nullptr && to != nullptr) made.insert({from->folder, to->folder});
  }
  for (const Layer& layer : layers) {
    for (const std::string& used : layer.uses) {
      // Only direct includes count: a file of top including bottom does not make a listed use of
      // middle.
      if (made.count({layer.folder, used}) == 0) {
        problems.push_back("layer table: " + layer.folder + " uses " + used + ", but no file of " +
                           layer.folder + " includes one of " + used);
      }
    }
  }
}

}  // namespace

std::vector<SourceFile> ReadTree(const std::filesystem::path& root) {
  std::vector<SourceFile> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const std::string extension = entry.path().extension().string();
    if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp")) continue;
    std::ifstream in(entry.path());
    std::ostringstream text;
    text << in.rdbuf();
    // Forward slashes on every platform, so that paths compare equal to include targets and table
    // folders.
    files.push_back({entry.path().lexically_relative(root).generic_string(), text.str()});
  }
  // Directory iteration has no set order; sorting keeps the order of the problems the same from
  // run to run.
  std::sort(files.begin(), files.end(),
            [](const SourceFile& a, const SourceFile& b) { return a.path < b.path; });
  return files;
}

std::vector<std::string> CheckIncludes(const std::vector<Layer>& layers,
                                       const std::vector<SourceFile>& files) {
  std::vector<std::string> problems;
  const LayerTable table(layers);
  table.Check(problems);
  // Filled before any include is checked, as a file may include one that comes later. Targets are
  // looked up as written, so they match only when spelled from the root.
  std::set<std::string> paths;
  for (const SourceFile& file : files) paths.insert(file.path);

  std::vector<Include> includes;
  for (const SourceFile& file : files) {
    const Layer* own = table.Of(file.path);
    if (own == nullptr) {
      problems.push_back(file.path + ": in no layer of the table");
      // Its includes are not read, so they count neither for cycles nor for uses.
      continue;
    }
    for (const Include& include : FindIncludes(file)) {
      // A header the build makes (the window's icon) is in no layer.
      if (paths.count(include.target) == 0) continue;
      const Layer* target = table.Of(include.target);
      // A target in no layer is reported at its own file's turn, not at each include of it.
      if (target != nullptr && !table.Reaches(*own, *target)) {
        problems.push_back(Where(include) + ": includes " + include.target + ", but " +
                           own->folder + " does not reach " + target->folder);
      }
      includes.push_back(include);
    }
  }
  // Runs only when includes is complete, since the finder points at its elements and a push_back
  // could move them.
  CycleFinder(includes, problems).Run();
  CheckUses(layers, table, includes, problems);
  return problems;
}

std::vector<Layer> ParseLayers(std::string_view text) {
  std::vector<Layer> layers;
  // The braces matter: with parentheses this would declare a function.
  std::istringstream lines{std::string(text)};
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    // A '#' counts only as the first character, and a line of spaces is not blank: it has no colon
    // and throws.
    if (line.empty() || line.front() == '#') continue;
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0) {
      throw std::runtime_error("line " + std::to_string(number) + ": not \"layer: uses\"");
    }
    Layer layer{line.substr(0, colon), {}};
    // "top: middle bottom" gives the folder "top" and the uses "middle" and "bottom"; "bottom:"
    // gives no uses.
    std::istringstream uses(line.substr(colon + 1));
    for (std::string used; uses >> used;) layer.uses.push_back(used);
    layers.push_back(std::move(layer));
  }
  return layers;
}

}  // namespace kelvara
