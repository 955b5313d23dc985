#pragma once
// What one request works with: its query parameters, the connection to the fiscal year they
// name, the resource's designs and the cursors it opened. Made by the
// route's handler and kept, by a long list's body, until the last row is written; everything in
// it goes with it, the cursors first and the connection back to its pool last.

#include "Data.Sources.h"
#include "Db.Connection.h"
#include "Db.Cursor.h"
#include "Http.Types.h"
#include "List.Request.h"
#include "Request.QueryParams.h"
#include "Resource.Design.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vorn {

using platform::TBinding;
using platform::TBindings;
// Parameter name and the text bound to it.
using TParamTexts = std::vector<std::pair<std::string, std::string>>;

class TRequestScope {
 public:
  // Reads the query parameters, then connects to the year their "exercicio" names (ConnectToYear),
  // borrowing from ASources, where the dictionary database is found too. ADesigns are the
  // resource's designs: where the details of a design are found.
  TRequestScope(platform::THttpRequest& ARequest, const TDesigns& ADesigns, TDataSources& ASources);
  TRequestScope(const TRequestScope&) = delete;
  TRequestScope& operator=(const TRequestScope&) = delete;

  const TQueryParams& QueryParams() const { return FQueryParams; }
  platform::TDbConnection& Connection() { return FConnection; }
  const TDesigns& Designs() const { return FDesigns; }

  // ADesign with its details (SpecOf) opened with ABindings; the cursor lives as long as the scope.
  platform::TCursor& Open(const TQueryDesign& ADesign, const TBindings& ABindings = {});
  // ASpec opened; the cursor lives as long as the scope.
  platform::TCursor& Open(const platform::TCursorSpec& ASpec);
  // A list: narrowed and ordered by the request's "fields", "commands" and "sort" (no paging),
  // then opened.
  platform::TCursor& OpenList(const TQueryDesign& ADesign);

 private:
  TQueryParams FQueryParams;
  TDataSources& FSources;  // where a list's dictionary is found
  const TDesigns& FDesigns;
  platform::TDbConnection FConnection;
  std::vector<std::unique_ptr<platform::TCursor>> FCursors;  // after the connection: they go first
};

// The designs of ADesigns whose master is ADesign, in their order.
TDesigns DetailsOf(const TDesigns& ADesigns, const TQueryDesign& ADesign);

// What opening ADesign runs: its statement (Text) with ABindings and its fields, and for each of
// its details among ADesigns (in their order) the detail's own spec, fed by the master's fields.
// A design that is not among ADesigns, or whose master is none of them, is a programming error.
platform::TCursorSpec SpecOf(const TQueryDesign& ADesign, const TDesigns& ADesigns,
                             TBindings ABindings = {});

// Text bound as text: the form every path value takes unless its route converts it.
TBindings TextBindings(const TParamTexts& ATexts);

// AText to compare with a text column of the accounting database, or null (equal to nothing) when
// it holds a character the database's Windows-1252 cannot store: no stored text is that value.
platform::TValue ComparableText(std::string AText);

}  // namespace vorn
