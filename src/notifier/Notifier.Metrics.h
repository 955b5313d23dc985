#pragma once
// What the paid-commitment notifier tells a metrics scrape: its cycles, the payments it claimed,
// filed and failed to file, and its last cycle's times and year.

#include "Metrics.h"

namespace vorn {

struct TNotifierMetrics {
  platform::TCounter Cycles;     // cycles run to their end
  platform::TCounter Claimed;    // payments this instance claimed
  platform::TCounter Filed;      // steps filed in the workflow service
  platform::TCounter Failed;     // claimed payments whose step could not be filed
  platform::TGauge LastStartMs;  // the last cycle's start, milliseconds since the epoch; 0: none
  platform::TGauge LastEndMs;    // its end; before its start while a cycle runs
  platform::TGauge Year;         // the fiscal year the last cycle worked on; 0: none yet

  // The vorn_notifier_* families.
  void Write(platform::TMetricsText& AText) const;
};

}  // namespace vorn
