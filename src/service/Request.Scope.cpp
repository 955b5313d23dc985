/*
 * Turns designs into cursor specifications and opens them on the one connection a request borrows.
 * SpecOf checks the design and its master, then DesignedSpec descends through DetailsOf, so a
 * master with its details is opened by one call. OpenList starts from the same specification but
 * swaps its top statement for the one planned from the query parameters. Both other ways to open
 * end in the Open that takes a specification, which stores the cursor in the scope.
 */
#include "Request.Scope.h"

#include "Connection.Year.h"
#include "List.Lookups.h"
#include "List.Plan.h"
#include "Text.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>

namespace vorn {

namespace {

// "A; B" -> {"A", "B"}: names trimmed, blank ones left out.
std::vector<std::string> Names(const std::string& AList) {
  std::vector<std::string> names;
  for (const auto part : platform::Split(AList, ';'))
    if (const auto name = platform::Trim(part); !name.empty()) names.emplace_back(name);
  return names;
}

// Designs are matched by address, not by name: a copy, such as WithLine returns, is not held, and
// SpecOf refuses it.
bool Holds(const TDesigns& ADesigns, const TQueryDesign& ADesign) {
  return std::find(ADesigns.begin(), ADesigns.end(), &ADesign) != ADesigns.end();
}

// Recurses down the master links and ends at designs without details. Only the top design receives
// ABindings; details get none, since their parameters are filled from the master's fields.
platform::TCursorSpec DesignedSpec(const TQueryDesign& ADesign, const TDesigns& ADesigns,
                                   TBindings ABindings) {
  platform::TCursorSpec spec;
  spec.Name = ADesign.Name;
  spec.Statement = {ADesign.Text(), std::move(ABindings)};
  spec.Fields = ADesign.Fields;
  for (const TQueryDesign* detail : DetailsOf(ADesigns, ADesign)) {
    // The lists pair up by position: "A; B" with "P; Q" feeds A to P and B to Q, while "A; B" with
    // "P" alone is refused here, before anything is opened.
    auto masterFields = Names(detail->Link.MasterFields);
    auto detailParams = Names(detail->Link.DetailParams);
    if (masterFields.size() != detailParams.size())
      throw std::logic_error("Master fields and detail parameters of '" + detail->Name +
                             "' differ in number");
    spec.Details.push_back(
        {DesignedSpec(*detail, ADesigns, {}), std::move(masterFields), std::move(detailParams)});
  }
  return spec;
}

}  // namespace

TDesigns DetailsOf(const TDesigns& ADesigns, const TQueryDesign& ADesign) {
  TDesigns details;
  // The address test keeps a design that names itself as master from being its own detail, which
  // would make DesignedSpec recurse without end.
  for (const TQueryDesign* design : ADesigns)
    if (design->Link.Master == ADesign.Name && design != &ADesign) details.push_back(design);
  return details;
}

platform::TCursorSpec SpecOf(const TQueryDesign& ADesign, const TDesigns& ADesigns,
                             TBindings ABindings) {
  if (!Holds(ADesigns, ADesign))
    throw std::logic_error("'" + ADesign.Name + "' is no design of the resource");
  const std::string& master = ADesign.Link.Master;
  if (!master.empty() && std::none_of(ADesigns.begin(), ADesigns.end(), [&](const auto* AOther) {
        return AOther->Name == master && AOther != &ADesign;
      }))
    throw std::logic_error("Master '" + master + "' of '" + ADesign.Name +
                           "' is no design of the resource");
  return DesignedSpec(ADesign, ADesigns, std::move(ABindings));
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

// The year can be looked up only once FQueryParams is filled, so the connection is made in the
// body, after the member initializers. ADesigns and ASources are kept as references and must
// outlive the scope.
TRequestScope::TRequestScope(platform::THttpRequest& ARequest, const TDesigns& ADesigns,
                             TDataSources& ASources)
    : FQueryParams(QueryParamsOf(ARequest)), FSources(ASources), FDesigns(ADesigns) {
  ConnectToYear(ASources, FConnection, FQueryParams);
}

platform::TCursor& TRequestScope::Open(const platform::TCursorSpec& ASpec) {
  // Each cursor has its own heap allocation, so references handed out earlier stay valid when the
  // vector grows.
  FCursors.push_back(std::make_unique<platform::TCursor>(FConnection, ASpec));
  return *FCursors.back();
}

platform::TCursor& TRequestScope::Open(const TQueryDesign& ADesign, const TBindings& ABindings) {
  return Open(SpecOf(ADesign, FDesigns, ABindings));
}

platform::TCursor& TRequestScope::OpenList(const TQueryDesign& ADesign) {
  TPlanLookups lookups = RequestLookups(FSources, FConnection);
  platform::TCursorSpec spec = SpecOf(ADesign, FDesigns);
  // Only the statement is replaced; the fields and details that SpecOf set stay in place.
  spec.Statement = PlanList({ADesign.Lines, ADesign.Fields, ADesign.Slots},
                            ParseListRequest(QueryParams(), false), lookups)
                       .Statement;
  return Open(spec);
}

}  // namespace vorn
