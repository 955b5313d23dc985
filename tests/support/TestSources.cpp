#include "TestSources.h"

namespace vorn::test {

TDataSources& TestSources() {
  static TDataSources* const kSources = [] {
    auto* sources = new TDataSources("");
    sources->Pools.Start();
    return sources;
  }();
  return *kSources;
}

}  // namespace vorn::test
