#pragma once
// The one list of the resource modules. It feeds the route table (in this order), the schema
// test (every design of every module) and the benchmarks. A new resource adds one line to it.

#include "Http.Router.h"
#include "Services.Design.h"

#include <string_view>
#include <vector>

namespace vorn {

struct TResourceModule {
  std::string_view Name;                 // the resource's module name, e.g. "Empenhos"
  void (*Registry)(platform::TRouter&);  // its controller's routes
  const TDesigns& (*Designs)();          // its service's designed queries
};

// In route-table order: bank accounts, contracts, commitments, revenue accounts, suppliers,
// authorized employees, purchase orders, web parameters, fuel refills.
const std::vector<TResourceModule>& ResourceModules();

// The module of that name; nullptr when there is none.
const TResourceModule* FindResourceModule(std::string_view AName);

}  // namespace vorn
