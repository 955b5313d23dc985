#include "Host.Docs.h"

#include "Host.OpenAPI.h"
#include "Host.Ping.h"
#include "Settings.Paths.h"

#include <spdlog/fmt/fmt.h>
#include <spdlog/spdlog.h>
#include <boost/json/object.hpp>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace vorn {
namespace fs = std::filesystem;

namespace {

using platform::THttpRequest;
using platform::THttpResponse;

struct TDocsFile {
  std::string Path;
  std::string_view ContentType;
};

// What the folder held at registration: the page, and every other file by its name.
struct TDocsFolder {
  std::optional<TDocsFile> Page;
  std::map<std::string, TDocsFile, std::less<>> Files;
};

TDocsFolder ListDocsFolder(const fs::path& AFolder) {
  TDocsFolder folder;
  std::error_code ec;
  for (fs::directory_iterator it(AFolder, ec), end; !ec && it != end; it.increment(ec)) {
    // A link could lead anywhere: only the folder's own regular files are served.
    std::error_code statusError;
    if (!fs::is_regular_file(it->symlink_status(statusError))) continue;
    std::string name = it->path().filename().string();
    TDocsFile file{it->path().string(), DocsContentType(name)};
    if (name == kDocsPage)
      folder.Page = std::move(file);
    else
      folder.Files.emplace(std::move(name), std::move(file));
  }
  return folder;
}

// Tells one version of a file from another: its size and time of last change as they are now.
std::optional<std::string> ETagOf(const std::string& APath) {
  std::error_code ec;
  const auto size = fs::file_size(APath, ec);
  if (ec) return std::nullopt;
  const auto changed = fs::last_write_time(APath, ec);
  if (ec) return std::nullopt;
  const auto since = std::chrono::file_clock::to_sys(changed).time_since_epoch();
  return fmt::format("\"{:x}-{:x}\"", size,
                     std::chrono::duration_cast<std::chrono::nanoseconds>(since).count());
}

bool Matches(std::string_view AIfNoneMatch, std::string_view ATag) {
  return AIfNoneMatch == "*" || AIfNoneMatch.find(ATag) != std::string_view::npos;
}

void NotFound(THttpResponse& AResponse) {
  AResponse.Status = 404;
  AResponse.ContentType = std::string(platform::kTextPlain);
  AResponse.Send("Not Found");
}

void AnswerFile(const TDocsFile& AFile, const THttpRequest& ARequest, THttpResponse& AResponse) {
  const std::optional<std::string> tag = ETagOf(AFile.Path);
  if (!tag) return NotFound(AResponse);
  AResponse.SetHeader("ETag", *tag);
  AResponse.SetHeader("Cache-Control", "no-cache");
  AResponse.SetHeader("X-Content-Type-Options", "nosniff");
  if (Matches(ARequest.Header("If-None-Match"), *tag)) {
    AResponse.Status = 304;
    return;
  }
  if (!AResponse.SendFile(AFile.Path)) return NotFound(AResponse);
  AResponse.Status = 200;
  AResponse.ContentType = std::string(AFile.ContentType);
}

// "<name>/" (any number of slashes): the page's relative addresses would resolve below it, so
// the browser is sent to "<name>", relative again, which also holds behind a proxy.
bool RedirectTrailingSlash(const THttpRequest& ARequest, THttpResponse& AResponse) {
  std::string_view path = ARequest.Path;
  if (!path.ends_with('/')) return false;
  std::string location;
  while (path.ends_with('/')) {
    location += "../";
    path.remove_suffix(1);
  }
  location += path.substr(path.rfind('/') + 1);
  AResponse.Status = 301;
  AResponse.SetHeader("Location", location);
  return true;
}

void AnswerPage(const TDocsFolder& AFolder, const THttpRequest& ARequest,
                THttpResponse& AResponse) {
  if (RedirectTrailingSlash(ARequest, AResponse)) return;
  if (!AFolder.Page) {
    AResponse.Status = 503;
    AResponse.SendJson(
        boost::json::object{{"error", "The reference page is not installed on this server"}});
    return;
  }
  AnswerFile(*AFolder.Page, ARequest, AResponse);
}

}  // namespace

std::string_view DocsContentType(std::string_view AFileName) {
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {".html", "text/html; charset=UTF-8"},
      {".js", "text/javascript; charset=UTF-8"},
      {".css", "text/css; charset=UTF-8"},
      {".json", "application/json; charset=UTF-8"},
      {".map", "application/json; charset=UTF-8"},
      {".txt", "text/plain; charset=UTF-8"},
      {".png", "image/png"},
      {".svg", "image/svg+xml"},
  };
  for (const auto& [extension, type] : kTypes)
    if (AFileName.ends_with(extension)) return type;
  return "application/octet-stream";
}

std::string DefaultDocsFolder() {
  return ApplicationFolder() + "docs/";
}

void RegisterDocsRoute(platform::TRouter& ARouter, std::string_view AName, std::string AFolder) {
  if (AFolder.empty()) AFolder = DefaultDocsFolder();
  const std::string path = RoutePath(AName);
  auto folder = std::make_shared<const TDocsFolder>(ListDocsFolder(AFolder));
  if (!folder->Page)
    spdlog::error("The reference page is not installed: {} has no {}; GET {} answers 503", AFolder,
                  kDocsPage, ARouter.ComposePath(path));
  ARouter
      .Get(path, [folder](THttpRequest& ARequest,
                          THttpResponse& AResponse) { AnswerPage(*folder, ARequest, AResponse); })
      .Describe(THostRouteDoc{
          .Summary = "Reference page",
          .Description = "This document rendered for a browser (Swagger UI), loading its files "
                         "from docs/{file} and the document from openapi.json, both relative to "
                         "the page. Needs no token. A path ending in \"/\" is redirected to the "
                         "page without it.",
          .Responses = R"json({
            "200": {"description": "The page", "content": {"text/html": {"schema": {"type": "string"}}}},
            "301": {"description": "The same page without the trailing \"/\" (Location header)"},
            "304": {"description": "The page has not changed since the ETag in If-None-Match"},
            "503": {"description": "The page's files are not installed beside the executable",
              "content": {"application/json": {"schema": {"$ref": "#/components/schemas/Error"}}}}})json"});
  ARouter
      .Get(path + "/:file",
           [folder](THttpRequest& ARequest, THttpResponse& AResponse) {
             const auto file = folder->Files.find(ARequest.PathParams["file"]);
             if (file == folder->Files.end()) return NotFound(AResponse);
             AnswerFile(file->second, ARequest, AResponse);
           })
      .Describe(THostRouteDoc{
          .Summary = "A file of the reference page",
          .Description = "A script, style sheet or image the reference page loads, by its name "
                         "as the page names it. Needs no token.",
          .Responses = R"json({
            "200": {"description": "The file", "content": {"*/*": {"schema": {"type": "string"}}}},
            "304": {"description": "The file has not changed since the ETag in If-None-Match"},
            "404": {"description": "No such file of the page", "content": {"text/plain":
              {"schema": {"type": "string", "const": "Not Found"}}}}})json"});
}

}  // namespace vorn
