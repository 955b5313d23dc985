#pragma once
// Questions about the data dictionary: attribute descriptions and predefined filter commands.

#include <memory>
#include <string>

namespace vorn {

class IDataDictionary {
 public:
  virtual ~IDataDictionary() = default;
  // The attribute's description for people; the name itself when it has none.
  virtual std::string GetAttributeDescription(const std::string& AAttributeName) = 0;
  // The command's SQL fragment ("?" where the comparison goes); empty for a blank or unknown id.
  virtual std::string GetCommandSQL(const std::string& ACommandId) = 0;
  // The name of the attribute the command filters; empty for an unknown id.
  virtual std::string GetCommandAttributeName(const std::string& ACommandId) = 0;
  // The command's description, trimmed; empty for an unknown id.
  virtual std::string GetCommandDescription(const std::string& ACommandId) = 0;
};

using IDataDictionaryPtr = std::shared_ptr<IDataDictionary>;

}  // namespace vorn
