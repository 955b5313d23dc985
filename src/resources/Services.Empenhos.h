#pragma once
// Budget commitments: the list, one commitment with its liquidations, payments and unpaid
// instalments, and the items and invoices of one liquidation.

#include "Services.Base.h"

namespace vorn {

class TServiceEmpenhos : public TServiceBase {
 public:
  explicit TServiceEmpenhos(IServiceBaseContextPtr AContext = nullptr);

  // The designed queries of this service, in creation order.
  static std::vector<const TQueryDesign*> Designs();

  platform::TQuery& GetEmpenhos(const std::map<std::string, std::string>& AParams);
  platform::TQuery& GetById(const std::string& AId);
  platform::TQuery& GetItensLiquidacao(const std::string& AEmpenho, const std::string& ANumero);
  platform::TQuery& GetNotasLiquidacao(const std::string& AEmpenho, const std::string& ANumero);

 private:
  platform::TQuery& qryPesquisa;
  platform::TQuery& qryEmpenho;
  platform::TQuery& qryLiquidacoes;
  platform::TQuery& qryPagamentos;
  platform::TQuery& qryParcelas;
  platform::TQuery& qryItensLiquidacao;
  platform::TQuery& qryNotasLiquidacao;
  bool FKeyLineAdded = false;
};

}  // namespace vorn
