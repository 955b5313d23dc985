#pragma once
// The settings file and connection pools the tests share, as a host owns its own. TTempSettings
// and FbTestBed point SettingsFile at the files they write.

#include "Data.Sources.h"

namespace vorn::test {

// Made and started on first use and never destroyed: at exit the client library tears itself down
// in an order of its own, and a connection freed after that crashes.
TDataSources& TestSources();

}  // namespace vorn::test
