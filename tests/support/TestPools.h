#pragma once
// The connection pools the tests share, as a host owns its own.

#include "Db.Connection.h"
#include "TestPools.h"

namespace vorn::test {

// Made and started on first use and never destroyed: at exit the client library tears itself down
// in an order of its own, and a connection freed after that crashes.
platform::TDbConnectionManager& TestPools();

}  // namespace vorn::test
