#include "Host.Log.h"

#include "Host.OpenAPI.h"
#include "Host.Ping.h"
#include "Settings.Paths.h"
#include "Text.h"

#include <boost/json/array.hpp>

#include <algorithm>
#include <filesystem>
#include <optional>

namespace vorn {
namespace fs = std::filesystem;

namespace {

void Walk(const fs::path& AFolder, std::vector<TLogFile>& AFound) {
  std::error_code ec;
  fs::directory_iterator it(AFolder, ec), end;
  std::string folder = AFolder.string();
  if (!folder.ends_with('/')) folder += '/';
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code statusError;
    fs::file_status status = it->symlink_status(statusError);
    if (statusError || fs::is_symlink(status)) continue;
    std::string name = it->path().filename().string();
    if (fs::is_directory(status))
      Walk(it->path(), AFound);
    else if (fs::is_regular_file(status) && name.ends_with(".log"))
      AFound.push_back({name, folder});
  }
}

std::optional<std::string> FileParameter(const platform::THttpRequest& ARequest) {
  for (const auto& [name, value] : ARequest.QueryParams)
    if (platform::SameText(name, "file")) return value;
  return std::nullopt;
}

}  // namespace

std::vector<TLogFile> ListLogFiles(const std::string& ARoot) {
  std::vector<TLogFile> found;
  Walk(fs::path(ARoot), found);
  return found;
}

namespace {

void AnswerLogs(const std::string& ARoot, platform::THttpRequest& ARequest,
                platform::THttpResponse& AResponse) {
  std::vector<TLogFile> files = ListLogFiles(ARoot);
  if (auto wanted = FileParameter(ARequest)) {
    auto listed = std::find_if(files.begin(), files.end(),
                               [&](const TLogFile& f) { return f.Path + f.Name == *wanted; });
    if (listed == files.end() || !AResponse.SendFile(*wanted)) {
      AResponse.Status = 404;
      AResponse.Send("");
      return;
    }
    AResponse.Status = 200;
    AResponse.ContentType = "text/plain; charset=UTF-8";
    return;
  }
  boost::json::array listing;
  for (const auto& f : files)
    listing.push_back(boost::json::object{{"name", f.Name}, {"path", f.Path}});
  AResponse.Status = 200;
  AResponse.SendJson(listing);
}

}  // namespace

void RegisterLogRoute(platform::TRouter& ARouter, std::string_view AName, std::string ARoot) {
  if (ARoot.empty()) ARoot = ApplicationFolder();
  ARouter
      .Get(RoutePath(AName),
           [root = std::move(ARoot)](platform::THttpRequest& ARequest,
                                     platform::THttpResponse& AResponse) {
             AnswerLogs(root, ARequest, AResponse);
           })
      .Describe(THostRouteDoc{
          .Summary = "The log files, or one of them",
          .Description = "Without file: the .log files below the executable's folder. With "
                         "file: the content of the listed file whose full name (path + name) is "
                         "exactly that value, as the file stood when the request found it.",
          .Parameters = R"json([{"name": "file", "in": "query", "required": false,
            "description": "The full name of a listed file: its path and name as the listing gives them (the parameter's name is compared without regard to case)",
            "schema": {"type": "string"},
            "example": "/srv/vorn/bin/logs/access_vorn-server_2026-12-15.log"}])json",
          .Responses = R"json({
            "200": {"description": "The listing (JSON), or the file's content (plain text)",
              "content": {
                "application/json": {"schema": {"type": "array", "items": {"type": "object",
                  "required": ["name", "path"],
                  "properties": {"name": {"type": "string", "pattern": "\\.log$"},
                                 "path": {"type": "string", "pattern": "/$"}}}},
                  "examples": {"listing": {"summary": "The logs of a service in /srv/vorn/bin",
                    "value": [{"name": "access_vorn-server_2026-12-15.log",
                               "path": "/srv/vorn/bin/logs/"}]}}},
                "text/plain": {"schema": {"type": "string"}}}},
            "404": {"description": "No listed file has that full name, or it cannot be read: an empty answer without a content type"}})json"});
}

}  // namespace vorn
