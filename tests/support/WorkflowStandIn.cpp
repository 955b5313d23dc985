#include "WorkflowStandIn.h"

#include <boost/json/serialize.hpp>

#include <atomic>

namespace vorn::test {

std::string TWorkflowStandIn::LookupPath(std::int64_t AType, const std::string& AProcesso) {
  return "/api/fluxo/tipos/fluxos/" + std::to_string(AType) + "/fluxos/" + AProcesso;
}

std::string TWorkflowStandIn::FilingPath(std::int64_t AId) {
  return "/api/fluxo/inbox/fluxos/" + std::to_string(AId) + "/tramites";
}

void TWorkflowStandIn::AddProcess(std::int64_t AType, const std::string& AProcesso,
                                  std::int64_t AId, bool AArchived) {
  TStandInAnswer answer;
  answer.Status = 200;
  answer.ContentType = "application/json";
  answer.Body = boost::json::serialize(
      boost::json::object{{"arquivado_fxo", AArchived ? "S" : "N"}, {"id_fxo", AId}});
  AnswerLookup(AType, AProcesso, answer);
  AcceptFiling(AId);
}

void TWorkflowStandIn::AnswerLookup(std::int64_t AType, const std::string& AProcesso,
                                    TStandInAnswer AAnswer) {
  FServer.Route(LookupPath(AType, AProcesso),
                [AAnswer](const TStandInRequest&) { return AAnswer; });
}

void TWorkflowStandIn::AnswerFiling(std::int64_t AId, TStandInAnswer AAnswer) {
  FServer.Route(FilingPath(AId), [AAnswer](const TStandInRequest&) { return AAnswer; });
}

void TWorkflowStandIn::AcceptFiling(std::int64_t AId) {
  auto filed = std::make_shared<std::atomic<int>>(0);
  FServer.Route(FilingPath(AId), [filed](const TStandInRequest&) {
    TStandInAnswer answer;
    answer.Status = 201;
    answer.ContentType = "application/json";
    answer.Body = R"({"id_ftr":)" + std::to_string(++*filed) + "}";
    return answer;
  });
}

std::vector<TStandInRequest> TWorkflowStandIn::Under(std::string_view APrefix) const {
  std::vector<TStandInRequest> found;
  for (auto& request : FServer.Requests())
    if (request.Path.starts_with(APrefix)) found.push_back(std::move(request));
  return found;
}

std::vector<TStandInRequest> TWorkflowStandIn::Lookups() const {
  return Under("/api/fluxo/tipos/fluxos/");
}

std::vector<TStandInRequest> TWorkflowStandIn::Filings() const {
  return Under("/api/fluxo/inbox/fluxos/");
}

}  // namespace vorn::test
