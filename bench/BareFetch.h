#pragma once
// The reading work of the data layer done with the Firebird client API alone: one attachment, the
// statement prepared once, a short read-only read-committed transaction per run, every column of
// every row read into a native value (text copied out, dates and times decoded). The yardstick the
// layer's own reading path is measured against.

#include <memory>
#include <string>

namespace vorn::bench {

class TBareFetch {
 public:
  // ADatabase as the client names it: "host/port:path".
  TBareFetch(const std::string& ADatabase, const std::string& APassword,
             const std::string& ACharset);
  ~TBareFetch();
  TBareFetch(const TBareFetch&) = delete;
  TBareFetch& operator=(const TBareFetch&) = delete;

  // Runs ASql (prepared on first use) and reads all its rows; returns how many.
  long Run(const std::string& ASql);
  // Executes a statement without a result (the benchmark's own set-up) and commits.
  void Execute(const std::string& ASql);

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};

}  // namespace vorn::bench
