#include "Controllers.Empenhos.h"

#include "Json.DataSetWriter.h"
#include "Services.Empenhos.h"

namespace vorn::Controllers::Empenhos {

using platform::THttpRequest;
using platform::THttpResponse;

namespace {

std::unique_ptr<TServiceEmpenhos> NewService(THttpRequest& ARequest) {
  return TServicesFactory::New<TServiceEmpenhos>(TServiceBaseContext::New(ARequest));
}

void SendList(THttpResponse& AResponse, platform::TQuery& AQuery) {
  std::string body;
  platform::ToJsonArray(AQuery, body);
  AResponse.SendJson(std::move(body));
}

void GetEmpenhos(THttpRequest& ARequest, THttpResponse& AResponse) {
  auto service = NewService(ARequest);
  SendList(AResponse, service->GetEmpenhos(service->QueryParams()));
}

void GetById(THttpRequest& ARequest, THttpResponse& AResponse) {
  auto service = NewService(ARequest);
  auto& query = service->GetById(ARequest.PathParams.at("id"));
  if (query.Eof()) throw platform::EHttpError(404, "Registro não encontrado!");
  std::string body;
  platform::ToJsonObject(query, body);
  AResponse.SendJson(std::move(body));
}

void GetItensLiquidacao(THttpRequest& ARequest, THttpResponse& AResponse) {
  auto service = NewService(ARequest);
  SendList(AResponse, service->GetItensLiquidacao(ARequest.PathParams.at("pkemp"),
                                                  ARequest.PathParams.at("numliq")));
}

void GetNotasLiquidacao(THttpRequest& ARequest, THttpResponse& AResponse) {
  auto service = NewService(ARequest);
  SendList(AResponse, service->GetNotasLiquidacao(ARequest.PathParams.at("pkemp"),
                                                  ARequest.PathParams.at("numliq")));
}

}  // namespace

void Registry(platform::TRouter& ARouter) {
  ARouter.Get("/empenhos", GetEmpenhos)
      .Get("/empenhos/:id", GetById)
      .Get("/empenhos/:pkemp/liquidacoes/:numliq/itens", GetItensLiquidacao)
      .Get("/empenhos/:pkemp/liquidacoes/:numliq/notas", GetNotasLiquidacao);
}

}  // namespace vorn::Controllers::Empenhos
