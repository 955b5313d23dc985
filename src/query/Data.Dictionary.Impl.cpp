/*
 * Answers each dictionary question with one statement and the first row it yields. The four
 * getters differ in statement, parameter and field, and in how they treat blank text; all go
 * through FirstValue, which opens the connection when needed.
 */
#include "Data.Dictionary.Impl.h"

#include "Connection.Definition.h"
#include "Data.Dictionary.Statements.h"
#include "Db.Cursor.h"
#include "Utils.DataSetUtils.h"

#include <boost/algorithm/string/trim.hpp>

namespace vorn {

using platform::TFieldType;

IDataDictionaryPtr TDataDictionaryImpl::New(TDataSources& ASources) {
  return std::make_shared<TDataDictionaryImpl>(NewFluxoConnection(ASources));
}

// FOwned is declared before FConnection, so it already holds the connection when its pointer is
// taken.
TDataDictionaryImpl::TDataDictionaryImpl(std::unique_ptr<platform::TDbConnection> AConnection)
    : FOwned(std::move(AConnection)), FConnection(FOwned.get()) {}

// FOwned stays empty here, so the destructor leaves the caller's connection alone.
TDataDictionaryImpl::TDataDictionaryImpl(platform::TDbConnection& AConnection)
    : FConnection(&AConnection) {}

std::string TDataDictionaryImpl::FirstValue(const char* AStatement, const std::string& AParam,
                                            const std::string& AValue, const std::string& AField) {
  if (!FConnection->Connected()) FConnection->Open();
  platform::TCursorSpec spec;
  // The value travels as a text parameter and never becomes part of the statement.
  spec.Statement = {AStatement, {{AParam, AValue, TFieldType::ftString}}};
  const platform::TCursor row(*FConnection, spec);
  if (row.Eof()) return "";
  return TDataSetUtils::AsString(row.FieldValue(AField));
}

std::string TDataDictionaryImpl::GetAttributeDescription(const std::string& AAttributeName) {
  const std::string description =
      FirstValue(kAttributeDescription, "nome_atr", AAttributeName, "descricao_atr");
  // Trimming serves only the blank test; a description that has text is returned with its blanks.
  return boost::algorithm::trim_copy(description).empty() ? AAttributeName : description;
}

std::string TDataDictionaryImpl::GetCommandSQL(const std::string& ACommandId) {
  // A blank id is answered without opening the connection or running a statement.
  if (boost::algorithm::trim_copy(ACommandId).empty()) return "";
  return FirstValue(kCommandSQL, "id_fat", ACommandId, "sql_fat");
}

std::string TDataDictionaryImpl::GetCommandAttributeName(const std::string& ACommandId) {
  return FirstValue(kCommandAttributeName, "ID_FAT", ACommandId, "NOME_ATR");
}

std::string TDataDictionaryImpl::GetCommandDescription(const std::string& ACommandId) {
  return boost::algorithm::trim_copy(
      FirstValue(kCommandDescription, "id_fat", ACommandId, "descricao_fat"));
}

}  // namespace vorn
