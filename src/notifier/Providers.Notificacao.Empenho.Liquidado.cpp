#include "Providers.Notificacao.Empenho.Liquidado.h"

#include "Base.URL.h"
#include "Connection.Factory.h"
#include "Notificacao.Pagamentos.h"
#include "Notificacao.Setup.h"
#include "Notificacao.Tramite.h"
#include "Settings.File.h"

#include <ctime>

namespace vorn {
namespace {

std::mutex GInstanceLock;
std::unique_ptr<TNotificacaoEmpenhoLiquidado> GInstance;

std::string YearOf(std::chrono::system_clock::time_point ATime) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(ATime);
  std::tm local{};
  localtime_r(&seconds, &local);
  return std::to_string(local.tm_year + 1900);
}

}  // namespace

TNotificacaoEmpenhoLiquidado::TNotificacaoEmpenhoLiquidado(TNotifierOptions AOptions)
    : FOptions(std::move(AOptions)), FLog(FOptions.LogFolder, FOptions.Now) {}

TNotificacaoEmpenhoLiquidado::~TNotificacaoEmpenhoLiquidado() {
  Stop();
  // Waits for a cycle in progress; the timer's own attempts to start one return at once, so its
  // thread can be stopped while the lock is held.
  std::lock_guard cycle(FCycleLock);
  FTimer.reset();
  FConnection.Close();
}

TNotificacaoEmpenhoLiquidado& TNotificacaoEmpenhoLiquidado::GetInstance() {
  std::lock_guard guard(GInstanceLock);
  if (!GInstance) GInstance = std::make_unique<TNotificacaoEmpenhoLiquidado>();
  return *GInstance;
}

void TNotificacaoEmpenhoLiquidado::FreeInstance() {
  std::unique_ptr<TNotificacaoEmpenhoLiquidado> instance;
  {
    std::lock_guard guard(GInstanceLock);
    instance = std::move(GInstance);
  }
}

// The database follows the calendar: a new year's first cycle moves to that year's database.
void TNotificacaoEmpenhoLiquidado::Connect() {
  const std::string year = YearOf(FOptions.Now());
  if (year == FExercicio && FConnection.Connected()) return;
  FLog.Write("Conectando no banco de dados...");
  FConnection.Close();
  FExercicio.clear();
  FConnection.ConnectionDefName(TConnectionFactory::VORN(year)->ConnectionDefName());
  FConnection.Open();
  FExercicio = year;
}

void TNotificacaoEmpenhoLiquidado::Start() {
  bool connected = false;
  try {
    Connect();
    connected = true;
  } catch (const std::exception& e) {
    FLog.Write(std::string("Erro no start. ") + e.what());
  }
  try {
    if (!FTimer) {
      FTimer = std::make_unique<TTimer>();
      FTimer->Interval(FOptions.IntervalMs).OnTimerEvent([this](TTimer&) { Cycle(); });
      FTimer->Enabled(true);
    }
    if (connected) Cycle();
  } catch (const std::exception& e) {
    FLog.Write(std::string("Erro no start. ") + e.what());
  }
}

void TNotificacaoEmpenhoLiquidado::Cycle() {
  std::unique_lock cycle(FCycleLock, std::try_to_lock);
  if (!cycle || !FTimer || !FTimer->Enabled() || FStopping) return;
  FTimer->Enabled(false);
  try {
    RunCycle();
  } catch (const std::exception& e) {
    FLog.Write(e.what());
  } catch (...) {
    FLog.Write("Erro desconhecido.");
  }
  if (!FStopping) FTimer->Enabled(true);
}

void TNotificacaoEmpenhoLiquidado::RunCycle() {
  const TNotificacaoSetup setup = TNotificacaoSetup::From(TSettings::Read());
  setup.Validate();
  Connect();
  PrepararMarcador(FConnection);
  FToken = Login(TBaseURL::Auth(true, false), setup.Chave, FOptions.Http);
  ProcessarPagamentos(setup);
}

// Each mark is committed as soon as its payment is handled, so a failure later in the walk never
// undoes the mark of a step already filed.
void TNotificacaoEmpenhoLiquidado::ProcessarPagamentos(const TNotificacaoSetup& ASetup) {
  const std::string fluxoUrl = TBaseURL::Fluxo(true, false);
  for (const TPagamento& pagamento : PagamentosPendentes(FConnection)) {
    if (FStopping) return;  // the rest waits for the next run
    try {
      Notificar(pagamento, ASetup, fluxoUrl);
    } catch (const std::exception& e) {
      FLog.Write(e.what());
    }
    // A payment whose report failed is marked too: it is never reported twice.
    MarcarPagamento(FConnection, pagamento.Id);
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
}

}  // namespace vorn
