#pragma once
// The settings file, read anew at every use: nothing caches its content.

#include <boost/json/object.hpp>

#include <string>
#include <string_view>

namespace vorn {

// The settings file, read anew by every call: nothing caches its content.
class TSettings {
 public:
  // Reads and parses the settings file AFile. Missing file: error "<full path> not found"; text
  // that is not a JSON object: error naming the file. A UTF-8 byte-order mark is skipped; text that
  // is not valid UTF-8 is read as Windows-1252.
  static boost::json::object Read(const std::string& AFile);
  // The content of a settings file, as Read takes it; errors name AFile.
  static boost::json::object Parse(std::string_view AText, const std::string& AFile);
  // Text form of a top-level value: strings as they are, numbers and booleans written out;
  // absent or null gives ADefault.
  static std::string Text(const boost::json::object& ASettings, std::string_view AKey,
                          const std::string& ADefault = "");
  // As Text, but an absent or null key is an error naming the key.
  static std::string Required(const boost::json::object& ASettings, std::string_view AKey);
};

}  // namespace vorn
