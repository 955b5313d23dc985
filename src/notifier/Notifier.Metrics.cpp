/*
 * Writes the notifier's counters and gauges as metric families, each announced with its name, type
 * and help before its single sample. The values are read one after another with no lock taken
 * here, so a scrape during a cycle may mix numbers from before and after a step.
 */
#include "Notifier.Metrics.h"

namespace vorn {

void TNotifierMetrics::Write(platform::TMetricsText& AText) const {
  const auto counter = [&](const char* AName, const char* AHelp, const platform::TCounter& AValue) {
    AText.Family(AName, "counter", AHelp);
    AText.Sample(AName, static_cast<double>(AValue.Value()));
  };
  const auto gauge = [&](const char* AName, const char* AHelp, double AValue) {
    AText.Family(AName, "gauge", AHelp);
    AText.Sample(AName, AValue);
  };
  counter("vorn_notifier_cycles_total", "Notifier cycles run to their end.", Cycles);
  counter("vorn_notifier_payments_claimed_total", "Paid commitments this instance claimed.",
          Claimed);
  counter("vorn_notifier_payments_filed_total", "Steps filed in the workflow service.", Filed);
  counter("vorn_notifier_payments_failed_total",
          "Claimed payments whose step could not be filed (see the notifier's log).", Failed);
  // The times are kept in milliseconds and shown in seconds; converting to double before dividing
  // keeps the fraction, so 1700000000500 is written as 1700000000.5.
  gauge("vorn_notifier_last_cycle_start_timestamp_seconds",
        "Start of the last cycle, seconds since the epoch; 0 before the first.",
        static_cast<double>(LastStartMs.Value()) / 1000);
  gauge("vorn_notifier_last_cycle_end_timestamp_seconds",
        "End of the last finished cycle, seconds since the epoch; 0 before the first.",
        static_cast<double>(LastEndMs.Value()) / 1000);
  gauge("vorn_notifier_last_cycle_year",
        "Fiscal year the last cycle worked on; 0 before the first.",
        static_cast<double>(Year.Value()));
}

}  // namespace vorn
