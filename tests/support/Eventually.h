#pragma once
// Waiting on a condition another thread or process brings about, with a generous ceiling.

#include <chrono>
#include <thread>

namespace vorn::test {

// Polls APredicate until it holds or ACeiling has passed; returns its last value.
template <typename TPredicate>
bool Eventually(TPredicate APredicate,
                std::chrono::milliseconds ACeiling = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + ACeiling;
  while (!APredicate() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return APredicate();
}

}  // namespace vorn::test
