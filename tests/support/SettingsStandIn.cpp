// Temporary stand-in for the settings module until its implementation lands on this branch;
// only what the test bed and the connection tests use.
#include "Utils.IOUtils.h"

#include <boost/json/parse.hpp>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>

namespace vorn {

namespace {
// Guards GSetupFile, which every thread of the process shares.
std::mutex GLock;
std::string GSetupFile;
}  // namespace

void TIOUtils::SetSetupFile(const std::string& APath) {
  std::lock_guard Guard(GLock);
  GSetupFile = APath;
}

// Returns the path of the settings file itself, as a copy made under the lock.
std::string TIOUtils::GetSetupDirectory() {
  std::lock_guard Guard(GLock);
  return GSetupFile;
}

// Reads the file anew on each call, so a rewritten file counts from the next call. A missing file,
// malformed JSON or a top level that is no object raises.
boost::json::object TSettings::Read() {
  const auto Path = TIOUtils::GetSetupDirectory();
  if (!std::filesystem::exists(Path)) throw std::runtime_error(Path + " not found");
  std::ifstream In(Path, std::ios::binary);
  std::ostringstream Text;
  Text << In.rdbuf();
  auto Value = boost::json::parse(Text.str());
  if (!Value.is_object()) throw std::runtime_error(Path + " is not a JSON object");
  return Value.as_object();
}

std::string TSettings::Text(const boost::json::object& ASettings, std::string_view AKey,
                            const std::string& ADefault) {
  const auto* Value = ASettings.if_contains(AKey);
  if (!Value || Value->is_null()) return ADefault;
  if (Value->is_string()) return std::string(Value->as_string());
  // An integer is given as its decimal text, so 3050 and "3050" read alike; booleans, fractions,
  // arrays and objects fall back to the default.
  if (Value->is_int64()) return std::to_string(Value->as_int64());
  return ADefault;
}

std::string TSettings::Required(const boost::json::object& ASettings, std::string_view AKey) {
  const auto* Value = ASettings.if_contains(AKey);
  // Only an absent or null key raises; an empty string passes as present.
  if (!Value || Value->is_null())
    throw std::runtime_error("Setting \"" + std::string(AKey) + "\" is missing");
  return Text(ASettings, AKey);
}

}  // namespace vorn
