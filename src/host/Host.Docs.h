#pragma once
// GET <name>: the reference page, the service's OpenAPI document rendered in the browser;
// GET <name>/<file>: the files the page loads. All of them come from one folder installed with
// the executable ("docs" beside it). The folder's regular files (no links) are listed once, at
// registration, and a request names one of them by its exact name, so no request reaches
// anything outside the folder.
//   page: "index.html" of the folder; "<name>/" redirects to "<name>", where the page's relative
//         addresses ("docs/...", "openapi.json") resolve
//   file: its content type by extension, an ETag (If-None-Match answers 304) and
//         "Cache-Control: no-cache", so a browser revalidates instead of keeping an old renderer
//         after an upgrade; an unlisted name answers 404
// Without the page in the folder (a build without the files), the page answers 503 and the
// registration logs that once; the service starts all the same.

#include "Http.Router.h"

#include <string>
#include <string_view>

namespace vorn {

// The page's file in the folder.
inline constexpr const char* kDocsPage = "index.html";

// The content type a file of the folder is sent with, by the extension of AFileName;
// "application/octet-stream" for one not known.
std::string_view DocsContentType(std::string_view AFileName);

// The folder of the page's files: "docs" beside the executable, ending with "/".
std::string DefaultDocsFolder();

// GET AName (the page) and GET AName/:file (the other files of AFolder; empty: DefaultDocsFolder).
void RegisterDocsRoute(platform::TRouter& ARouter, std::string_view AName,
                       std::string AFolder = "");

}  // namespace vorn
