/*
 * Sorts observed durations into buckets and renders metric values as text for a scrape. Observe
 * raises one bucket, the sum and the count with relaxed atomics; Snapshot copies them into plain
 * cumulative numbers, which Histogram then prints. TMetricsText appends everything to one string,
 * so the order of calls is the order of the output, and Family has to come before its samples.
 */
#include "Metrics.h"

#include <unistd.h>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace vorn::platform {

// FBounds is declared before FBuckets, so its size is already known here. The extra bucket takes
// durations above the last bound, and make_unique starts every bucket at zero.
THistogram::THistogram(std::span<const double> ABounds)
    : FBounds(ABounds.begin(), ABounds.end()),
      FBuckets(std::make_unique<std::atomic<std::uint64_t>[]>(FBounds.size() + 1)) {}

void THistogram::Observe(std::chrono::nanoseconds ADuration) {
  // A negative duration counts as zero; cast to unsigned, it would add a huge number to the sum.
  const auto nanoseconds = std::max<std::int64_t>(ADuration.count(), 0);
  const double seconds = static_cast<double>(nanoseconds) / 1e9;
  // Finds the first bound not below the duration, so a value equal to a bound belongs to that
  // bound, as "le" demands. With the default bounds 3 ms passes 0.001 and 0.0025 and lands in
  // bucket 2 (0.005); 40 s passes all 14 and lands in the last.
  std::size_t bucket = 0;
  while (bucket < FBounds.size() && seconds > FBounds[bucket]) ++bucket;
  FBuckets[bucket].fetch_add(1, std::memory_order_relaxed);
  FSumNanoseconds.fetch_add(static_cast<std::uint64_t>(nanoseconds), std::memory_order_relaxed);
  FCount.fetch_add(1, std::memory_order_relaxed);
}

THistogramSnapshot THistogram::Snapshot() const {
  THistogramSnapshot snapshot{FBounds, {}, 0, 0};
  // Buckets are stored separately and summed here: 2, 0, 1 become 2, 2, 3, and the count is 3.
  std::uint64_t running = 0;
  for (std::size_t i = 0; i <= FBounds.size(); ++i) {
    running += FBuckets[i].load(std::memory_order_relaxed);
    snapshot.Cumulative.push_back(running);
  }
  // The total is the +Inf bucket, so that the count never falls below a bucket.
  snapshot.Count = running;
  // Read apart from the buckets, so the sum may differ from them by observations landing
  // meanwhile.
  snapshot.SumSeconds = static_cast<double>(FSumNanoseconds.load(std::memory_order_relaxed)) / 1e9;
  return snapshot;
}

namespace {

// The format spells the special values NaN, +Inf and -Inf, unlike to_chars. Other values get the
// shortest text that reads back as the same double, at most 24 characters, whatever the locale.
std::string Number(double AValue) {
  if (std::isnan(AValue)) return "NaN";
  if (std::isinf(AValue)) return AValue > 0 ? "+Inf" : "-Inf";
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, AValue).ptr;
  return std::string(buffer, end);
}

// A label value as the format quotes it: backslash, double quote and line feed escaped.
void AppendLabelValue(std::string& AOut, std::string_view AValue) {
  for (const char c : AValue) {
    if (c == '\\' || c == '"') {
      AOut += '\\';
      AOut += c;
    } else if (c == '\n') {
      AOut += "\\n";
    } else {
      AOut += c;
    }
  }
}

}  // namespace

void TMetricsText::Family(std::string_view AName, std::string_view AType, std::string_view AHelp) {
  FText.append("# HELP ").append(AName).append(" ");
  for (const char c : AHelp) {
    // Help text escapes only backslash and line feed; a double quote stays as it is, unlike in a
    // label value.
    if (c == '\\')
      FText += "\\\\";
    else if (c == '\n')
      FText += "\\n";
    else
      FText += c;
  }
  FText.append("\n# TYPE ").append(AName).append(" ").append(AType).append("\n");
}

void TMetricsText::Labels(TLabels ALabels, std::string_view ALastName,
                          std::string_view ALastValue) {
  // Without labels the braces are left out altogether. The last pair lets Histogram add "le"
  // behind the caller's labels, as in {method="GET",le="0.5"}.
  if (ALabels.size() == 0 && ALastName.empty()) return;
  FText += '{';
  bool first = true;
  const auto label = [&](std::string_view AName, std::string_view AValue) {
    if (!first) FText += ',';
    first = false;
    FText.append(AName).append("=\"");
    AppendLabelValue(FText, AValue);
    FText += '"';
  };
  for (const auto& [name, value] : ALabels) label(name, value);
  if (!ALastName.empty()) label(ALastName, ALastValue);
  FText += '}';
}

void TMetricsText::Sample(std::string_view AName, TLabels ALabels, double AValue) {
  FText.append(AName);
  Labels(ALabels);
  FText.append(" ").append(Number(AValue)).append("\n");
}

void TMetricsText::Histogram(std::string_view AName, TLabels ALabels,
                             const THistogramSnapshot& AValue) {
  const std::string bucket = std::string(AName) + "_bucket";
  for (std::size_t i = 0; i < AValue.Cumulative.size(); ++i) {
    FText.append(bucket);
    // Cumulative has one entry more than Bounds, and that last one is labelled +Inf. The temporary
    // string from Number lives until the call returns, so the view passed to Labels stays valid.
    Labels(ALabels, "le", i < AValue.Bounds.size() ? Number(AValue.Bounds[i]) : "+Inf");
    FText.append(" ").append(std::to_string(AValue.Cumulative[i])).append("\n");
  }
  FText.append(AName).append("_sum");
  Labels(ALabels);
  FText.append(" ").append(Number(AValue.SumSeconds)).append("\n");
  FText.append(AName).append("_count");
  Labels(ALabels);
  FText.append(" ").append(std::to_string(AValue.Count)).append("\n");
}

void WriteProcessMetrics(TMetricsText& AText, std::chrono::system_clock::time_point AStart) {
  using namespace std::chrono;
  AText.Family("process_start_time_seconds", "gauge",
               "Start time of the process since the epoch, in seconds.");
  AText.Sample(
      "process_start_time_seconds",
      static_cast<double>(duration_cast<milliseconds>(AStart.time_since_epoch()).count()) / 1000);
  // With the error_code overloads an unreadable directory ends the loop instead of throwing, and
  // the gauge then shows what was counted so far.
  std::error_code ec;
  std::size_t descriptors = 0;
  for (std::filesystem::directory_iterator it("/proc/self/fd", ec), end; !ec && it != end;
       it.increment(ec))
    ++descriptors;
  AText.Family("process_open_fds", "gauge", "Open file descriptors.");
  AText.Sample("process_open_fds", static_cast<double>(descriptors));
  // statm: total and resident size, in pages.
  std::ifstream statm("/proc/self/statm");
  // The total is read only to reach the second number. If the file can't be read, resident stays
  // 0; otherwise 2500 pages of 4096 bytes give 10240000.
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  AText.Family("process_resident_memory_bytes", "gauge", "Resident memory size in bytes.");
  AText.Sample("process_resident_memory_bytes",
               static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)));
}

}  // namespace vorn::platform
