#pragma once
// What one request works with: its context, the connection to the fiscal year it names, its list
// parameters, the queries of the designs it uses and the message envelope of a write. Made by the
// route's handler and kept, by a long list's body, until the last row is written; everything in
// it goes with it, the connection back to its pool last.

#include "Data.Sources.h"
#include "Db.Connection.h"
#include "Db.Query.h"
#include "Http.Types.h"
#include "List.Request.h"
#include "Request.Context.h"
#include "Resource.Design.h"
#include "Server.Response.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vorn {

using TQuerys = std::vector<platform::TQuery*>;

using platform::TBinding;
using platform::TBindings;
// Parameter name and the text bound to it.
using TParamTexts = std::vector<std::pair<std::string, std::string>>;

// The queries of a resource's designs on one connection, each made on first use with the details
// the resource gives it (and their details), each linked to its master: opening the master opens
// them. Every query fetches all its rows; paging sets its own window.
class TDesignedQuerys {
 public:
  TDesignedQuerys(platform::TDbConnection& AConnection, const TDesigns& ADesigns);
  TDesignedQuerys(const TDesignedQuerys&) = delete;
  TDesignedQuerys& operator=(const TDesignedQuerys&) = delete;

  // A design that is not the resource's, or a detail whose master is none, is a programming error.
  platform::TQuery& Query(const TQueryDesign& ADesign);

 private:
  platform::TQuery& Make(const TQueryDesign& ADesign);

  platform::TDbConnection& FConnection;
  const TDesigns& FDesigns;
  std::map<const TQueryDesign*, std::unique_ptr<platform::TQuery>> FQuerys;
};

class TRequestScope {
 public:
  // Reads the request context, then connects to the year its "exercicio" names (ConnectToYear),
  // borrowing from ASources, where the dictionary database is found too. ADesigns are the
  // resource's designs: where the details of a design are found.
  TRequestScope(platform::THttpRequest& ARequest, const TDesigns& ADesigns, TDataSources& ASources);
  TRequestScope(const TRequestScope&) = delete;
  TRequestScope& operator=(const TRequestScope&) = delete;

  const IServiceBaseContext& Context() const { return *FContext; }
  const TQueryParams& QueryParams() const { return FContext->QueryParams(); }
  platform::TDbConnection& Connection() { return FConnection; }
  // The messages of a write; a write that adds any answers 400 with them.
  IResponse& Envelope() { return *FEnvelope; }
  IResponse::TPtr EnvelopePtr() const { return FEnvelope; }

  // The query of ADesign (TDesignedQuerys).
  platform::TQuery& Query(const TQueryDesign& ADesign) { return FQuerys.Query(ADesign); }
  // A list: narrowed and ordered by the request's "fields", "commands" and "sort" (no paging),
  // then opened.
  platform::TQuery& OpenList(const TQueryDesign& ADesign);
  // Binds each value to its parameter and opens the query.
  platform::TQuery& Open(const TQueryDesign& ADesign, const TBindings& ABindings);

 private:
  std::shared_ptr<IServiceBaseContext> FContext;
  platform::TDbConnection FConnection;
  TDesignedQuerys FQuerys;  // after the connection: the queries go first
  TDataSources& FSources;   // where a list's dictionary is found
  IResponse::TPtr FEnvelope;
};

// The designs of ADesigns whose master is ADesign, in their order.
TDesigns DetailsOf(const TDesigns& ADesigns, const TQueryDesign& ADesign);

// Text bound as text: the form every path value takes unless its route converts it.
TBindings TextBindings(const TParamTexts& ATexts);

// AText to compare with a text column of the accounting database, or null (equal to nothing) when
// it holds a character the database's Windows-1252 cannot store: no stored text is that value.
platform::TValue ComparableText(std::string AText);

}  // namespace vorn
