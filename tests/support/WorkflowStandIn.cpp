#include "WorkflowStandIn.h"

#include <boost/json/serialize.hpp>

#include <condition_variable>
#include <mutex>

namespace vorn::test {

struct TWorkflowStandIn::TShared {
  std::mutex Lock;
  std::condition_variable Released;
  int DelayMs = 0;
  int Filed = 0;
  bool Holding = false;
  int Held = 0;
  TFilingHook OnFiling;
};

TWorkflowStandIn::TWorkflowStandIn(TAuthStandIn& AServer)
    : FServer(AServer), FShared(std::make_shared<TShared>()) {}

TWorkflowStandIn::~TWorkflowStandIn() {
  Release();
}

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
  // The handler owns a share of the state, so it stays valid even if called after this object is
  // gone.
  FServer.Route(LookupPath(AType, AProcesso), [answer, shared = FShared](const TStandInRequest&) {
    TStandInAnswer delayed = answer;
    std::unique_lock lock(shared->Lock);
    if (shared->Holding) {
      ++shared->Held;
      // Waiting gives up the lock, which lets Release and Held take it meanwhile.
      shared->Released.wait(lock, [&] { return !shared->Holding; });
      --shared->Held;
    }
    // Read after the wait, so a delay set while the lookup was held still applies to it.
    delayed.DelayMs = shared->DelayMs;
    return delayed;
  });
  // Archived processes accept filings too.
  AcceptFiling(AId);
}

void TWorkflowStandIn::AnswerLookup(std::int64_t AType, const std::string& AProcesso,
                                    TStandInAnswer AAnswer) {
  // This handler reads no shared state, so Delay and Hold don't affect it.
  FServer.Route(LookupPath(AType, AProcesso),
                [AAnswer](const TStandInRequest&) { return AAnswer; });
}

void TWorkflowStandIn::AnswerFiling(std::int64_t AId, TStandInAnswer AAnswer) {
  // Such filings are neither numbered nor passed to the hook.
  FServer.Route(FilingPath(AId), [AAnswer](const TStandInRequest&) { return AAnswer; });
}

void TWorkflowStandIn::AcceptFiling(std::int64_t AId) {
  FServer.Route(FilingPath(AId), [shared = FShared](const TStandInRequest& ARequest) {
    TStandInAnswer answer;
    answer.Status = 201;
    answer.ContentType = "application/json";
    TFilingHook hook;
    {
      std::lock_guard guard(shared->Lock);
      // One counter serves all processes: the first filing gets {"id_ftr":1}, the next 2,
      // whichever process it is for.
      answer.Body = R"({"id_ftr":)" + std::to_string(++shared->Filed) + "}";
      answer.DelayMs = shared->DelayMs;
      hook = shared->OnFiling;
    }
    // Called on a copy with the lock free, so the hook may itself call Delay or OnFiling without
    // deadlocking.
    if (hook) hook(ARequest, answer);
    return answer;
  });
}

void TWorkflowStandIn::Delay(int AMs) {
  std::lock_guard guard(FShared->Lock);
  FShared->DelayMs = AMs;
}

void TWorkflowStandIn::OnFiling(TFilingHook AHook) {
  std::lock_guard guard(FShared->Lock);
  FShared->OnFiling = std::move(AHook);
}

void TWorkflowStandIn::Hold() {
  std::lock_guard guard(FShared->Lock);
  FShared->Holding = true;
}

void TWorkflowStandIn::Release() {
  {
    std::lock_guard guard(FShared->Lock);
    FShared->Holding = false;
  }
  FShared->Released.notify_all();
}

int TWorkflowStandIn::Held() const {
  std::lock_guard guard(FShared->Lock);
  return FShared->Held;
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
