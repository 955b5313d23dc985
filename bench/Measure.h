#pragma once
// Timing and memory readings shared by the database benchmarks.

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

namespace vorn::bench {

// Seconds AWork takes.
template <typename F>
double Seconds(F&& AWork) {
  const auto Start = std::chrono::steady_clock::now();
  AWork();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

inline double Median(std::vector<double> AValues) {
  std::sort(AValues.begin(), AValues.end());
  const auto N = AValues.size();
  return N % 2 ? AValues[N / 2] : (AValues[N / 2 - 1] + AValues[N / 2]) / 2;
}

// A line of /proc/self/status in kB ("VmRSS", "VmHWM").
inline long StatusKb(const std::string& AKey) {
  std::ifstream Status("/proc/self/status");
  std::string Line;
  while (std::getline(Status, Line))
    if (Line.rfind(AKey + ":", 0) == 0) return std::stol(Line.substr(AKey.size() + 1));
  return -1;
}

// Lowers the peak resident size to the current one, so VmHWM then shows the peak of what follows.
inline void ResetPeakRss() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

}  // namespace vorn::bench
