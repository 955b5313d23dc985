#include "Notificacao.Empenho.Liquidado.h"

#include "Base.URL.h"
#include "Connection.Definition.h"
#include "Notificacao.Pagamentos.h"
#include "Notificacao.Setup.h"
#include "Notificacao.Tramite.h"
#include "Settings.File.h"
#include "Text.h"

#include <utility>

namespace vorn {
namespace {

int YearOf(std::chrono::system_clock::time_point ATime) {
  return platform::LocalTime(ATime).tm_year + 1900;
}

std::int64_t EpochMs(std::chrono::system_clock::time_point ATime) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(ATime.time_since_epoch()).count();
}

}  // namespace

TNotificacaoEmpenhoLiquidado::TNotificacaoEmpenhoLiquidado(TDataSources& ASources,
                                                           TNotifierOptions AOptions)
    : FOptions(std::move(AOptions)),
      FLog(FOptions.LogFolder, FOptions.Now),
      FSources(ASources),
      FConnection(ASources.Pools) {}

TNotificacaoEmpenhoLiquidado::~TNotificacaoEmpenhoLiquidado() {
  Stop();
  // Waits for a cycle in progress to finish its payment in hand. The timer's own attempts to
  // start one return at once while the lock is held, so its thread can be stopped here.
  std::lock_guard cycle(FCycleLock);
  FTimer.reset();
  FConnection.Close();
}

void TNotificacaoEmpenhoLiquidado::Connect(const std::string& AExercicio) {
  if (AExercicio == FExercicio && FConnection.Connected()) return;
  FLog.Write("Conectando no banco de dados...");
  FConnection.Close();
  FExercicio.clear();
  FConnection.ConnectionDefName(DefineVorn(FSources, AExercicio));
  FConnection.Open();
  FExercicio = AExercicio;
}

void TNotificacaoEmpenhoLiquidado::Start() {
  std::lock_guard state(FStateLock);
  if (FTimer || FStopping) return;
  try {
    auto timer = std::make_unique<TTimer>();
    timer->Interval(FOptions.IntervalMs).OnTimerEvent([this](TTimer&) { Cycle(); });
    timer->Enabled(true);
    timer->Start(TTimer::TFirstCall::AtOnce);
    // The thread's first call waits for the state lock, so it sees the timer in place.
    FTimer = std::move(timer);
  } catch (const std::exception& e) {
    FLog.Write(std::string("Erro no start. ") + e.what());
  }
}

void TNotificacaoEmpenhoLiquidado::Stop() {
  std::lock_guard state(FStateLock);
  FStopping = true;
  if (FTimer) FTimer->Enabled(false);
}

void TNotificacaoEmpenhoLiquidado::Cycle() {
  {
    std::unique_lock cycle(FCycleLock, std::try_to_lock);
    if (!cycle) return;
    {
      std::lock_guard state(FStateLock);
      if (!FTimer || !FTimer->Enabled() || FStopping) return;
      FTimer->Enabled(false);
    }
    auto& metrics = *FOptions.Metrics;
    metrics.LastStartMs.Set(EpochMs(FOptions.Now()));
    // Whatever goes wrong ends this cycle only: the timer stays on for the next.
    try {
      if (std::exchange(FFirstCycle, false))
        FirstCycle();
      else
        RunCycle();
    } catch (const std::exception& e) {
      FLog.Write(e.what());
    } catch (...) {
      FLog.Write("Erro desconhecido no ciclo de notificação.");
    }
    FToken.clear();
    metrics.LastEndMs.Set(EpochMs(FOptions.Now()));
    metrics.Cycles.Add();
    std::lock_guard state(FStateLock);
    if (!FStopping) FTimer->Enabled(true);
  }
  // Counted once the next cycle may start, so whoever waits for the count can run one.
  ++FCyclesRun;
}

// The cycle Start asks for connects first: a database out of reach fails the start, which is
// logged as such, and the later cycles try again.
void TNotificacaoEmpenhoLiquidado::FirstCycle() {
  try {
    Connect(std::to_string(YearOf(FOptions.Now())));
  } catch (const std::exception& e) {
    FLog.Write(std::string("Erro no start. ") + e.what());
    return;
  }
  RunCycle();
}

void TNotificacaoEmpenhoLiquidado::RunCycle() {
  FToken.clear();
  const TNotificacaoSetup setup = TNotificacaoSetup::From(*FSources.ReadSettings());
  setup.Validate();
  const int yearNumber = YearOf(FOptions.Now());
  const std::string year = std::to_string(yearNumber);
  if (!FExercicio.empty() && FExercicio != year) FinishPreviousYear(setup);
  if (FStopping) return;
  Connect(year);
  FOptions.Metrics->Year.Set(yearNumber);
  Work(setup);
}

// The first cycle of a new year walks the previous year's database once more, for the payments
// made between the last cycle of that year and its end. Only a failed login, which would fail
// the new year's work just as well, leaves that walk to the next cycle.
void TNotificacaoEmpenhoLiquidado::FinishPreviousYear(const TNotificacaoSetup& ASetup) {
  try {
    Connect(FExercicio);
    Work(ASetup);
  } catch (const ELoginFailed&) {
    throw;
  } catch (const std::exception& e) {
    FLog.Write(e.what());
  }
  FConnection.Close();
  FExercicio.clear();
}

void TNotificacaoEmpenhoLiquidado::Work(const TNotificacaoSetup& ASetup) {
  PrepararMarcador(FConnection);
  if (FToken.empty())
    FToken = Login(AuthUrl(*FSources.ReadSettings(), TServiceBase::Interna), ASetup.Chave,
                   FOptions.Http);
  ProcessarPagamentos(ASetup);
}

// Each payment is claimed before it is reported and only reported when this instance claimed it.
// A report that fails leaves the payment claimed: it is never reported twice.
void TNotificacaoEmpenhoLiquidado::ProcessarPagamentos(const TNotificacaoSetup& ASetup) {
  const std::string fluxoUrl = FluxoUrl(*FSources.ReadSettings(), TServiceBase::Interna);
  for (const TPagamento& pagamento : PagamentosPendentes(FConnection)) {
    if (FStopping) return;  // the rest waits for the next run
    if (!ReivindicarPagamento(FConnection, pagamento.Id)) continue;
    FOptions.Metrics->Claimed.Add();
    try {
      Notificar(pagamento, ASetup, fluxoUrl);
    } catch (const std::exception& e) {
      FOptions.Metrics->Failed.Add();
      FLog.Write(e.what());
    }
  }
}

void TNotificacaoEmpenhoLiquidado::Notificar(const TPagamento& APagamento,
                                             const TNotificacaoSetup& ASetup,
                                             const std::string& AFluxoUrl) {
  const TProcessoFluxo processo =
      ConsultarProcesso(AFluxoUrl, FToken, ASetup.IdTipoFluxo, APagamento.Processo, FOptions.Http);
  if (processo.Arquivado) return;
  CriarTramite(AFluxoUrl, FToken, processo.Id, APagamento.Processo,
               TramiteText(ASetup.TextoTramite, APagamento.Colunas), FOptions.Http);
  FOptions.Metrics->Filed.Add();
}

}  // namespace vorn
