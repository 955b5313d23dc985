#pragma once
// The paid-commitment notifier: from its start and then once an interval, it files a step in the
// workflow process of every payment of a liquidated commitment not reported yet, on the database
// of the current year. Each payment is claimed (marked as reported, committed) before its step is
// filed, so that it is reported at most once even when the process dies mid-way, and so that
// several instances on the same databases share the payments instead of each reporting them all.
// Everything it does goes to its own log file; it answers no request. Its owner starts it and
// destroys it; the cycles run on a thread of its own.

#include "Data.Sources.h"
#include "Db.Connection.h"
#include "Interval.Timer.h"
#include "Notificacao.Fluxo.h"
#include "Notificacao.Log.h"
#include "Notifier.Metrics.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace vorn {

struct TNotificacaoSetup;
struct TPagamento;

struct TNotifierOptions {
  TClock Now = [] { return std::chrono::system_clock::now(); };  // gives the year and log times
  std::int32_t IntervalMs = 3'600'000;
  THttpLimits Http;
  std::string LogFolder;  // empty: "logs" beside the executable
  // Where the cycles and payments are counted.
  std::shared_ptr<TNotifierMetrics> Metrics = std::make_shared<TNotifierMetrics>();
};

class TNotificacaoEmpenhoLiquidado {
 public:
  // The settings and the accounting databases are reached through ASources, which must outlive
  // the notifier.
  explicit TNotificacaoEmpenhoLiquidado(TDataSources& ASources, TNotifierOptions AOptions = {});
  // Stops (below), waits for a cycle in progress to finish the payment in hand, then stops the
  // timer's thread and closes the connection. The wait is bounded by the time-outs of that
  // payment's calls.
  ~TNotificacaoEmpenhoLiquidado();
  TNotificacaoEmpenhoLiquidado(const TNotificacaoEmpenhoLiquidado&) = delete;
  TNotificacaoEmpenhoLiquidado& operator=(const TNotificacaoEmpenhoLiquidado&) = delete;

  // Starts the timer's thread, which runs the first cycle at once and then one an interval after
  // the start of the previous; returns without waiting for the first. That cycle first connects
  // to the database of the current year: when it cannot, it logs the failed start and ends, and
  // the later cycles try again. Never raises: failures go to the log. Does nothing when started
  // or stopped before.
  void Start();

  // One cycle, as the timer runs it: settings, database of the year, marker column, login, then
  // every pending payment. The first cycle of a new year first finishes the previous year's
  // database. Errors end the cycle and are logged; the next cycle comes at the next tick. Does
  // nothing while the timer is disabled (before Start, after Stop) or while another cycle runs.
  void Cycle();

  // Disables the timer: no cycle starts from now on, and one in progress ends after the payment
  // in hand. Returns at once.
  void Stop();

  const TNotificacaoLog& Log() const { return FLog; }
  // The year of the database in use, "" before the first connection.
  const std::string& Exercicio() const { return FExercicio; }
  // How many cycles have run to their end, the first one included; a call of Cycle that did
  // nothing does not count.
  std::size_t CyclesRun() const { return FCyclesRun; }

 private:
  void Connect(const std::string& AExercicio);
  void FirstCycle();
  void RunCycle();
  void FinishPreviousYear(const TNotificacaoSetup& ASetup);
  void Work(const TNotificacaoSetup& ASetup);
  void ProcessarPagamentos(const TNotificacaoSetup& ASetup);
  void Notificar(const TPagamento& APagamento, const TNotificacaoSetup& ASetup,
                 const std::string& AFluxoUrl);

  TNotifierOptions FOptions;
  TNotificacaoLog FLog;
  std::mutex FCycleLock;  // cycles never overlap
  std::mutex FStateLock;  // FStopping and the timer's switch change together
  std::atomic<bool> FStopping = false;
  bool FFirstCycle = true;  // the next cycle is the one Start asked for
  std::atomic<std::size_t> FCyclesRun = 0;
  std::string FToken;  // "bearer " + the token of the cycle's login, "" before it
  TDataSources& FSources;
  std::string FExercicio;  // year FConnection is bound to
  platform::TDbConnection FConnection;
  std::unique_ptr<TTimer> FTimer;
};

}  // namespace vorn
