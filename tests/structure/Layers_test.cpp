// The layer map of the tree: a file may include headers of its own layer and of the layers below
// it, never of a layer above. The build enforces it too (each layer's library sees only the
// headers below it); this test names the offending line.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace vorn::test {
namespace {

namespace fs = std::filesystem;

// Each folder and the folders whose headers it may include (besides its own).
const std::map<std::string, std::set<std::string>>& Allowed() {
  // Built once, on the first call, and shared by later calls. Each higher layer starts from a copy
  // of the set of the layer it builds on and adds that layer's name, so the assignments must stay
  // in this order: a set copied too early would miss the later inserts.
  static const std::map<std::string, std::set<std::string>> kAllowed = [] {
    const std::set<std::string> platform = {"platform/text", "platform/metrics", "platform/http",
                                            "platform/db", "platform/json"};
    std::map<std::string, std::set<std::string>> allowed;
    allowed["platform/text"] = {};
    allowed["platform/metrics"] = {"platform/text"};
    allowed["platform/http"] = {"platform/text", "platform/metrics"};
    allowed["platform/db"] = {"platform/text", "platform/metrics"};
    // json may include db, but db's own set lacks json, so the dependency runs one way only.
    allowed["platform/json"] = {"platform/text", "platform/metrics", "platform/db"};
    allowed["data"] = platform;
    allowed["query"] = allowed["data"];
    allowed["query"].insert("data");
    allowed["service"] = allowed["query"];
    allowed["service"].insert("query");
    allowed["resources"] = allowed["service"];
    allowed["resources"].insert("service");
    // A copy of the set of resources without its name: notifier and resources stand side by side,
    // and neither may include the other. Only host gets both.
    allowed["notifier"] = allowed["resources"];
    allowed["host"] = allowed["resources"];
    allowed["host"].insert({"resources", "notifier"});
    return allowed;
  }();
  return kAllowed;
}

// The result is the key looked up in Allowed(): for src/platform/db/X.h it is "platform/db". It is
// relative to ASrc and uses forward slashes, as the keys do.
std::string FolderOf(const fs::path& ASrc, const fs::path& AFile) {
  return fs::relative(AFile.parent_path(), ASrc).generic_string();
}

}  // namespace

// Lines "file: includes header of <layer>" for every include under ASrc that points upwards or
// names a header no layer holds.
std::vector<std::string> UpwardIncludes(const fs::path& ASrc) {
  // Keyed by the bare file name, which relies on header names being unique across the folders: of
  // two with the same name, the one visited last would count.
  std::map<std::string, std::string> layerOfHeader;
  std::vector<fs::path> files;
  // The first pass only collects. The iteration order is unspecified, so no include can be judged
  // before the folder of every header is known.
  for (const auto& entry : fs::recursive_directory_iterator(ASrc)) {
    if (!entry.is_regular_file()) continue;
    const auto ext = entry.path().extension();
    if (ext != ".h" && ext != ".cpp") continue;
    files.push_back(entry.path());
    if (ext == ".h") layerOfHeader[entry.path().filename().string()] = FolderOf(ASrc, entry.path());
  }
  // Matches quoted includes only; system and library headers in angle brackets pass unchecked. The
  // group captures the text between the quotes.
  const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::vector<std::string> found;
  for (const auto& file : files) {
    const std::string folder = FolderOf(ASrc, file);
    const auto rule = Allowed().find(folder);
    std::ifstream in(file);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      std::smatch match;
      if (!std::regex_search(line, match, include)) continue;
      const std::string where = fs::relative(file, ASrc).generic_string() + ":" +
                                std::to_string(number) + ": " + match[1].str();
      // Any directory part of the include is dropped here, to match the keys of the map.
      const auto header = layerOfHeader.find(fs::path(match[1].str()).filename().string());
      // The order of these cases matters: the last one reads rule->second, which is valid only
      // once the missing rule has been ruled out. A folder's own name is not in its set, hence the
      // separate comparison with folder.
      if (header == layerOfHeader.end()) {
        found.push_back(where + " is no header of src/");
      } else if (rule == Allowed().end()) {
        found.push_back(where + ": the folder " + folder + " is in no layer");
      } else if (header->second != folder && !rule->second.contains(header->second)) {
        found.push_back(where + " belongs to the higher layer " + header->second);
      }
    }
  }
  return found;
}

TEST(Layers, NoFileIncludesAHeaderOfAHigherLayer) {
  EXPECT_EQ(UpwardIncludes(fs::path(VORN_SOURCE_DIR) / "src"), std::vector<std::string>{});
}

TEST(Layers, APlantedUpwardIncludeIsNamed) {
  // The process id keeps test processes that run at the same time out of each other's folder; the
  // removal below clears what an earlier run with the same id may have left.
  const fs::path root = fs::temp_directory_path() / ("vorn-layers-" + std::to_string(::getpid()));
  fs::remove_all(root);
  auto write = [&](const std::string& APath, const std::string& AText) {
    fs::create_directories((root / APath).parent_path());
    std::ofstream(root / APath) << AText;
  };
  write("service/Services.Base.h", "#pragma once\n");
  write("query/Request.Params.cpp", "#include \"Services.Base.h\"\n");
  write("platform/db/Db.Query.cpp", "#include \"Json.DataSetWriter.h\"\n");
  write("platform/json/Json.DataSetWriter.h", "#pragma once\n");
  // The counterexample: host may include service, so this line must not show up among the
  // findings.
  write("host/Host.Routes.cpp", "#include \"Services.Base.h\"\n");
  auto found = UpwardIncludes(root);
  // The findings come in directory order, which is unspecified, while the expected list is
  // alphabetical.
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{
                       "platform/db/Db.Query.cpp:1: Json.DataSetWriter.h belongs to the higher "
                       "layer platform/json",
                       "query/Request.Params.cpp:1: Services.Base.h belongs to the higher layer "
                       "service"}));
  fs::remove_all(root);
}

}  // namespace vorn::test
