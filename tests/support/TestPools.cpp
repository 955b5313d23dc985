/*
 * Hands every caller the same connection manager, built and started during the first call.
 */
#include "TestPools.h"

namespace vorn::test {

platform::TDbConnectionManager& TestPools() {
  static platform::TDbConnectionManager* const kPools = [] {
    auto* pools = new platform::TDbConnectionManager();
    pools->Start();
    return pools;
  }();
  return *kPools;
}

}  // namespace vorn::test
