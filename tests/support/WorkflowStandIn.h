#pragma once
// A stand-in for the document-workflow service. Its routes hang off the same base address as the
// authentication service's ("urlBase"), so it is served by the authentication stand-in's server:
//   GET  /api/fluxo/tipos/fluxos/<type>/fluxos/<process>
//        200 {"arquivado_fxo": "N" | "S", "id_fxo": id} for a known process
//   POST /api/fluxo/inbox/fluxos/<id>/tramites?seguir_ordem_assinatura=N   201 {"id_ftr": n}
// Any call can be given an answer of its own instead; the answers of known processes can be
// slowed down, the lookups held until released, and a test can look at (and change) each
// filing's answer as it arrives.

#include "AuthStandIn.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vorn::test {

class TWorkflowStandIn {
 public:
  // Runs on the server's thread for every filing of a known process, before its answer goes out.
  using TFilingHook = std::function<void(const TStandInRequest&, TStandInAnswer&)>;

  explicit TWorkflowStandIn(TAuthStandIn& AServer);
  ~TWorkflowStandIn();  // releases what it holds
  TWorkflowStandIn(const TWorkflowStandIn&) = delete;
  TWorkflowStandIn& operator=(const TWorkflowStandIn&) = delete;

  // A process of workflow type AType numbered AProcesso (path-safe text), open with id AId or
  // archived.
  void AddProcess(std::int64_t AType, const std::string& AProcesso, std::int64_t AId,
                  bool AArchived = false);
  void AnswerLookup(std::int64_t AType, const std::string& AProcesso, TStandInAnswer AAnswer);
  // Filing a step in process AId answers this instead of 201.
  void AnswerFiling(std::int64_t AId, TStandInAnswer AAnswer);
  // Filing in process AId is accepted with 201 (also after AnswerFiling).
  void AcceptFiling(std::int64_t AId);

  // From now on the lookups and filings of known processes answer AMs later (the server keeps
  // serving other calls meanwhile).
  void Delay(int AMs);
  void OnFiling(TFilingHook AHook);
  // From now on the lookups of known processes are held, unanswered, until Release (or the
  // stand-in's end). The server answers nothing else while it holds one.
  void Hold();
  void Release();
  // How many lookups it holds now.
  int Held() const;

  static std::string LookupPath(std::int64_t AType, const std::string& AProcesso);
  static std::string FilingPath(std::int64_t AId);

  // What reached the workflow routes, in order.
  std::vector<TStandInRequest> Lookups() const;
  std::vector<TStandInRequest> Filings() const;

 private:
  struct TShared;
  std::vector<TStandInRequest> Under(std::string_view APrefix) const;
  TAuthStandIn& FServer;
  std::shared_ptr<TShared> FShared;  // read by the route handlers on the server's thread
};

}  // namespace vorn::test
