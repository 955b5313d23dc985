#pragma once
// The one list of the resource modules. It feeds the route table (in this order), the OpenAPI
// document, the schema test and the benchmarks. A new resource is one module file defining its
// function below, and one line in ResourceModules().

#include "Resource.Table.h"

#include <string_view>
#include <vector>

namespace vorn {

// Each resource module's designs and route table.
const TResource& ContasCorrentesResource();
const TResource& ContratosResource();
const TResource& EmpenhosResource();
const TResource& FichasReceitasResource();
const TResource& FornecedorResource();
const TResource& FuncionariosAutorizadosResource();
const TResource& PedidosResource();
const TResource& WebParamsResource();
const TResource& AbastecimentosResource();

// In route-table order: bank accounts, contracts, commitments, revenue accounts, suppliers,
// authorized employees, purchase orders, web parameters, fuel refills.
const std::vector<const TResource*>& ResourceModules();

// The module of that name; nullptr when there is none.
const TResource* FindResourceModule(std::string_view AName);

}  // namespace vorn
