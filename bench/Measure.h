#pragma once
// Timing and memory readings shared by the database benchmarks.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

namespace vorn::bench {

// Seconds AWork takes.
template <typename F>
double Seconds(F&& AWork) {
  const auto start = std::chrono::steady_clock::now();
  AWork();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double Median(std::vector<double> AValues) {
  std::sort(AValues.begin(), AValues.end());
  const auto n = AValues.size();
  return n % 2 ? AValues[n / 2] : (AValues[n / 2 - 1] + AValues[n / 2]) / 2;
}

// A line of /proc/self/status in kB ("VmRSS", "VmHWM").
inline long StatusKb(const std::string& AKey) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(AKey + ":", 0) == 0) return std::stol(line.substr(AKey.size() + 1));
  return -1;
}

// Lowers the peak resident size to the current one, so VmHWM then shows the peak of what follows.
inline void ResetPeakRss() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

// A benchmark's main: ARun's exit status, or 1 with the error on stderr when it raises.
inline int RunReportingErrors(int (*ARun)(int, char**), int AArgc, char** AArgv) {
  try {
    return ARun(AArgc, AArgv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}

}  // namespace vorn::bench
