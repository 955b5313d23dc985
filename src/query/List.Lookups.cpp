/*
 * Answers the list planner's questions about commands, descriptions and column types, keeping each
 * answer so that a repeated question runs no second query. RequestLookups ties the two sources to
 * a request, and RememberingLookups wraps them in one shared object and hands out functions that
 * lead to it. Nothing is asked until the planner calls one of them. CatalogueFieldType does the
 * Firebird look-up behind the column types.
 */
#include "List.Lookups.h"

#include "Data.Dictionary.Impl.h"
#include "Data.Dictionary.Statements.h"
#include "Db.Cursor.h"
#include "Http.Error.h"
#include "Text.h"
#include "Utils.DataSetUtils.h"

#include <boost/algorithm/string/trim.hpp>

#include <memory>
#include <stdexcept>
#include <unordered_map>

namespace vorn {
namespace {

using platform::TFieldType;

// The answer remembered for AKey, asked with AAsk the first time.
template <typename T, typename F>
const T& Remembered(std::unordered_map<std::string, T>& AAnswers, const std::string& AKey,
                    F&& AAsk) {
  const auto known = AAnswers.find(AKey);
  if (known != AAnswers.end()) return known->second;
  // AAsk runs before anything is stored, so a question that throws leaves no entry and is asked
  // again next time. The reference returned survives later insertions, since unordered_map does
  // not move its elements.
  return AAnswers.emplace(AKey, AAsk()).first->second;
}

// A dictionary and a catalogue that answer each question once.
class TRememberingLookups final : public IDataDictionary {
 public:
  TRememberingLookups(std::function<IDataDictionaryPtr()> AMakeDictionary,
                      std::function<TFieldType(const std::string&)> ACatalogueType)
      : FMakeDictionary(std::move(AMakeDictionary)), FCatalogueType(std::move(ACatalogueType)) {}

  std::string GetAttributeDescription(const std::string& AName) override {
    return Remembered(FAttributeDescription, AName,
                      [&] { return Dictionary().GetAttributeDescription(AName); });
  }
  std::string GetCommandSQL(const std::string& AId) override {
    return Remembered(FCommandSQL, AId, [&] { return Dictionary().GetCommandSQL(AId); });
  }
  std::string GetCommandAttributeName(const std::string& AId) override {
    return Remembered(FCommandAttribute, AId,
                      [&] { return Dictionary().GetCommandAttributeName(AId); });
  }
  std::string GetCommandDescription(const std::string& AId) override {
    return Remembered(FCommandDescription, AId,
                      [&] { return Dictionary().GetCommandDescription(AId); });
  }
  // Names compare without regard to case.
  TFieldType CatalogueType(const std::string& AName) {
    // Only the key is folded: "Data" and "DATA" share one entry, and the source gets the spelling
    // that came first.
    return Remembered(FTypes, platform::Upper(AName), [&] { return FCatalogueType(AName); });
  }

 private:
  IDataDictionary& Dictionary() {
    // If the maker throws, the pointer stays empty and the next question tries again. The maker
    // must not return null, as the result is dereferenced at once.
    if (!FDictionary) FDictionary = FMakeDictionary();
    return *FDictionary;
  }

  std::function<IDataDictionaryPtr()> FMakeDictionary;
  std::function<TFieldType(const std::string&)> FCatalogueType;
  IDataDictionaryPtr FDictionary;
  // One map for each question, because the same command id is the key for its SQL, its attribute
  // and its description.
  std::unordered_map<std::string, std::string> FAttributeDescription, FCommandSQL,
      FCommandAttribute, FCommandDescription;
  std::unordered_map<std::string, TFieldType> FTypes;
};

}  // namespace

TFieldType CatalogueFieldType(platform::TDbConnection& AConnection, const std::string& AColumn) {
  const std::string driver = AConnection.DriverId();
  // The statement reads the RDB$ system tables, which belong to Firebird.
  if (driver != "FB")
    throw platform::EHttpError::Internal(
        "[RequestParams] No implementation to get field type for " + driver);
  platform::TCursorSpec spec;
  spec.Statement = {kFirebirdFieldType, {{"nome_coluna", platform::Upper(AColumn)}}};
  platform::TCursor rows(AConnection, spec);
  if (rows.Eof())
    throw platform::EHttpError::Internal(
        "[RequestParams] No field was find in database with the name " + AColumn);
  const std::string typeName =
      boost::algorithm::trim_copy(TDataSetUtils::AsString(rows.FieldValue("data_type")));
  rows.Next();
  // The statement selects distinct types, so a second row means a second type, not just a second
  // table. A column that is INTER in one table and DATA in another gives ftInteger and ftDate, and
  // so text.
  if (!rows.Eof()) return TFieldType::ftString;  // same name, several types
  const TFieldType type = platform::FieldTypeFromName(typeName);
  return type == TFieldType::ftUnknown ? TFieldType::ftString : type;
}

TPlanLookups RememberingLookups(std::function<IDataDictionaryPtr()> AMakeDictionary,
                                std::function<TFieldType(const std::string&)> ACatalogueType) {
  // Both tests come before the moves below, since a moved-from std::function has no specified
  // content.
  const bool dictionary = static_cast<bool>(AMakeDictionary);
  const bool catalogue = static_cast<bool>(ACatalogueType);
  auto remembering =
      std::make_shared<TRememberingLookups>(std::move(AMakeDictionary), std::move(ACatalogueType));
  TPlanLookups lookups;
  // Each function holds the shared pointer, so the answers live as long as a copy of either
  // function does.
  if (dictionary) lookups.Dictionary = [remembering]() -> IDataDictionary& { return *remembering; };
  // Left empty, this tells the planner there is no catalogue: it then takes unknown columns as
  // text, or fails when the name looks like a date.
  if (catalogue)
    lookups.CatalogueType = [remembering](const std::string& AColumn) {
      return remembering->CatalogueType(AColumn);
    };
  return lookups;
}

TPlanLookups RequestLookups(TDataSources& ASources, platform::TDbConnection& AConnection) {
  // Both arguments are captured by reference and used only when a question comes, so they must
  // outlive the lookups.
  return RememberingLookups([&ASources] { return TDataDictionaryImpl::New(ASources); },
                            [&AConnection](const std::string& AColumn) {
                              return CatalogueFieldType(AConnection, AColumn);
                            });
}

}  // namespace vorn
