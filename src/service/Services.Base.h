#pragma once
// The base of every resource service: one instance per request, created with the request context,
// connected to the fiscal year the request names, holding the queries made from its designs, a
// query-parameter handler for lists and the generic insert.

#include "Db.Query.h"
#include "Providers.Connection.h"
#include "Request.Params.h"
#include "Server.Response.h"
#include "Services.Base.Context.h"
#include "Services.Design.h"

#include <boost/json/object.hpp>

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vorn {

using IServiceBaseContextPtr = std::shared_ptr<IServiceBaseContext>;
using IResponsePtr = IResponse::TPtr;

using TQuerys = std::vector<platform::TQuery*>;
// Parameter name and the text bound to it.
using TParamTexts = std::vector<std::pair<std::string, std::string>>;

class TServiceBase : public TProviderConnection {
 public:
  // Makes one query per design, in their order, bound to the service's connection and given the
  // settings every service query has; then links each detail to its master.
  explicit TServiceBase(IServiceBaseContextPtr AContext = nullptr, const TDesigns& ADesigns = {});
  ~TServiceBase() override;
  TServiceBase(const TServiceBase&) = delete;
  TServiceBase& operator=(const TServiceBase&) = delete;

  // Takes the request context once: a second call, or an absent context, does nothing.
  void SetContext(IServiceBaseContextPtr AContext);

  const TQueryParams& QueryParams() const { return FQueryParams; }
  // Fiscal year of the caller's token ("x-exercicio"), else the current calendar year.
  int Exercicio() const { return FExercicio; }

 protected:
  // The query made from ADesign, one of the designs this service was made with.
  platform::TQuery& Query(const TQueryDesign& ADesign);
  // A list: closes the query, narrows and orders it by AParams through the parameter handler
  // ("fields", "commands", "sort"; no paging) and opens it.
  platform::TQuery& OpenList(const TQueryDesign& ADesign, const TQueryParams& AParams);
  // Closes the query, binds each text to its parameter and opens it.
  platform::TQuery& Open(const TQueryDesign& ADesign, const TParamTexts& AParams);

  platform::TDbConnection& GetConnection() { return Connection; }
  IServiceBaseContextPtr GetContext() const { return FContext; }

  // Loads AJSON into a new record of AQuery and stores it in a transaction. Database failures do
  // not raise: they come back as messages of AResponse, and nothing is stored.
  void AppendFromJSON(platform::TQuery& AQuery, boost::json::object AJSON, IResponsePtr& AResponse,
                      const std::function<void()>& AProc = {});

  // Stores the pending changes of AQuerys in a transaction (started here when none is open and
  // then committed or rolled back here; a transaction the caller opened is left alone).
  virtual IResponsePtr ApplyUpdates(const TQuerys& AQuerys);
  virtual IResponsePtr Validate(platform::TQuery& AQuery);
  virtual IResponsePtr SaveLog();
  virtual void AfterCommit() {}

  IParamsHandlerPtr FParamsHandler;
  std::vector<std::string> FInvalidPairs;  // JSON members (lower-cased) the insert drops

 private:
  void OpenDetails(platform::TQuery& AQuery);
  void LoadRecord(platform::TQuery& AQuery, const boost::json::object& AJSON);

  TDesigns FDesigns;
  std::vector<std::unique_ptr<platform::TQuery>> FQuerys;  // one per design, same order
  TQueryParams FQueryParams;
  IServiceBaseContextPtr FContext;
  int FExercicio;
};

// The status of an error raised by a service that is not an HTTP error: refused list parameters
// are the caller's fault (400); 0 for any other error.
int ServiceErrorStatus(const std::exception& AError);

// Creates a service for a request and connects it to the year the request names; a service whose
// connection step fails is freed and the error goes on.
class TServicesFactory {
 public:
  template <class T>
  static std::unique_ptr<T> New(IServiceBaseContextPtr AContext) {
    auto service = std::make_unique<T>(AContext);
    service->EstabelecerConexao(AContext->QueryParams());
    return service;
  }
};

}  // namespace vorn
