#include "Request.Scope.h"

#include "Connection.Year.h"
#include "List.Lookups.h"
#include "List.Plan.h"
#include "Text.h"

#include <algorithm>
#include <stdexcept>

namespace vorn {

TDesigns DetailsOf(const TDesigns& ADesigns, const TQueryDesign& ADesign) {
  TDesigns details;
  for (const TQueryDesign* design : ADesigns)
    if (design->Link.Master == ADesign.Name && design != &ADesign) details.push_back(design);
  return details;
}

TBindings TextBindings(const TParamTexts& ATexts) {
  TBindings bindings;
  for (const auto& [name, text] : ATexts) bindings.push_back({name, text});
  return bindings;
}

platform::TValue ComparableText(std::string AText) {
  if (!platform::FitsWin1252(AText)) return {};
  return AText;
}

TDesignedQuerys::TDesignedQuerys(platform::TDbConnection& AConnection, const TDesigns& ADesigns)
    : FConnection(AConnection), FDesigns(ADesigns) {}

platform::TQuery& TDesignedQuerys::Make(const TQueryDesign& ADesign) {
  auto query = std::make_unique<platform::TQuery>(ADesign.Name);
  query->Connection(&FConnection);
  ADesign.ApplyTo(*query);
  query->FetchOptions() = platform::TFetchOptions{};
  platform::TQuery& made = *FQuerys.emplace(&ADesign, std::move(query)).first->second;
  for (const TQueryDesign* detail : DetailsOf(FDesigns, ADesign)) {
    platform::TQuery& linked = Make(*detail);
    linked.MasterSource(&made, detail->Link.MasterFields, detail->Link.DetailParams);
  }
  return made;
}

platform::TQuery& TDesignedQuerys::Query(const TQueryDesign& ADesign) {
  if (const auto found = FQuerys.find(&ADesign); found != FQuerys.end()) return *found->second;
  if (std::find(FDesigns.begin(), FDesigns.end(), &ADesign) == FDesigns.end())
    throw std::logic_error("'" + ADesign.Name + "' is no design of the resource");
  if (ADesign.Link.Master.empty()) return Make(ADesign);
  // A detail is made with its master.
  for (const TQueryDesign* design : FDesigns)
    if (design->Name == ADesign.Link.Master && design != &ADesign) {
      Query(*design);
      if (const auto found = FQuerys.find(&ADesign); found != FQuerys.end()) return *found->second;
    }
  throw std::logic_error("Master '" + ADesign.Link.Master + "' of '" + ADesign.Name +
                         "' is no design of the resource");
}

TRequestScope::TRequestScope(platform::THttpRequest& ARequest, const TDesigns& ADesigns,
                             TDataSources& ASources)
    : FContext(TServiceBaseContext::New(ARequest)),
      FQuerys(FConnection, ADesigns),
      FSources(ASources),
      FEnvelope(TResponse::New()) {
  ConnectToYear(ASources, FConnection, FContext->QueryParams());
}

platform::TQuery& TRequestScope::OpenList(const TQueryDesign& ADesign) {
  platform::TQuery& query = Query(ADesign);
  query.Close();
  TPlanLookups lookups = RequestLookups(FSources, FConnection);
  const TListPlan plan = PlanList({ADesign.Lines, ADesign.Fields, ADesign.Slots},
                                  ParseListRequest(QueryParams(), false), lookups);
  query.SQL({plan.Statement.Text});
  return Open(ADesign, plan.Statement.Bindings);
}

platform::TQuery& TRequestScope::Open(const TQueryDesign& ADesign, const TBindings& ABindings) {
  platform::TQuery& query = Query(ADesign);
  query.Close();
  for (const auto& binding : ABindings) query.SetParam(binding.Name, binding.Value, binding.Type);
  query.Open();
  return query;
}

}  // namespace vorn
