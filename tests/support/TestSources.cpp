#include "TestSources.h"

#include <cstdlib>

namespace vorn::test {

TDataSources& TestSources() {
  static TDataSources* const kSources = [] {
    auto* sources = new TDataSources("");
    sources->Pools.Start();
    // Nor may the cleaner close expired connections while the process exits.
    std::atexit([] { TestSources().Pools.Stop(); });
    return sources;
  }();
  return *kSources;
}

}  // namespace vorn::test
