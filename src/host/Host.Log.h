#pragma once
// GET <name>: the ".log" files below a folder (the executable's by default), or one of them.
//   without "file": [{"name": "access_x_2026-01-02.log", "path": "/srv/vorn/bin/logs/"}, ...]
//   with "file" (name compared without regard to case): the content of the listed file whose
//   full name (path + name) is exactly that value; any other value answers 404 with no body, so
//   nothing outside the listing can be read. The content goes out from the disk in chunks, as
//   the file stood when the request found it.

#include "Http.Router.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

struct TLogFile {
  std::string Name;
  std::string Path;  // folder holding it, ending with "/"
};

// Files whose name ends with ".log" (case-sensitive), depth-first in the order the file system
// lists each folder. Folders that cannot be read and symbolic links are skipped.
std::vector<TLogFile> ListLogFiles(const std::string& ARoot);

// GET AName: the listing of ARoot (empty: the executable's folder), or one file of it.
void RegisterLogRoute(platform::TRouter& ARouter, std::string_view AName, std::string ARoot = "");

}  // namespace vorn
