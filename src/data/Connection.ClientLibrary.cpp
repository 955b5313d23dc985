#include "Connection.ClientLibrary.h"

#include "Db.Connection.h"
#include "Settings.Paths.h"

#include <filesystem>

namespace vorn {

TDriverLinkConfiguration::TDriverLinkConfiguration(platform::TDbConnectionManager& APools) {
  const auto library = ApplicationFolder() + "libfbclient.so";
  if (!std::filesystem::exists(library)) return;
  // The choice outlives this object: every connection of APools uses that library.
  APools.UseClientLibrary(library);
  FFBDriverLink = library;
}

}  // namespace vorn
