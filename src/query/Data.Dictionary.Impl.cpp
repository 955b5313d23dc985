#include "Data.Dictionary.Impl.h"

#include "Connection.Factory.h"
#include "DataSet.Factory.h"
#include "Utils.DataSetUtils.h"

#include <boost/algorithm/string/trim.hpp>

namespace vorn {

using platform::TFieldType;

IDataDictionaryPtr TDataDictionaryImpl::New() {
  return std::make_shared<TDataDictionaryImpl>(TConnectionFactory::Fluxo("")->NewConnection());
}

TDataDictionaryImpl::TDataDictionaryImpl(std::unique_ptr<platform::TDbConnection> AConnection)
    : FOwned(std::move(AConnection)), FConnection(FOwned.get()) {}

TDataDictionaryImpl::TDataDictionaryImpl(platform::TDbConnection& AConnection)
    : FConnection(&AConnection) {}

std::string TDataDictionaryImpl::FirstValue(std::vector<std::string> ALines,
                                            const std::string& AParam, const std::string& AValue,
                                            const std::string& AField) {
  if (!FConnection->Connected()) FConnection->Open();
  auto factory = TDataSetFactory::GetInstance(FConnection);
  auto& query = factory->NewQuery();
  query.SQL(std::move(ALines));
  query.SetParam(AParam, AValue, TFieldType::ftString);
  query.Open();
  if (query.Eof()) return "";
  return TDataSetUtils::AsString(query.FieldValue(AField));
}

std::string TDataDictionaryImpl::GetAttributeDescription(const std::string& AAttributeName) {
  const std::string description =
      FirstValue({"select atr.descricao_atr", "  from doc_dicionario_atributo atr",
                  " inner join doc_dicionario_tabela tbl on tbl.id_tbl = atr.id_tbl_atr",
                  " where atr.nome_atr = :nome_atr"},
                 "nome_atr", AAttributeName, "descricao_atr");
  return boost::algorithm::trim_copy(description).empty() ? AAttributeName : description;
}

std::string TDataDictionaryImpl::GetCommandSQL(const std::string& ACommandId) {
  if (boost::algorithm::trim_copy(ACommandId).empty()) return "";
  return FirstValue({"select fat.sql_fat from doc_filtro_atributo fat where id_fat = :id_fat"},
                    "id_fat", ACommandId, "sql_fat");
}

std::string TDataDictionaryImpl::GetCommandAttributeName(const std::string& ACommandId) {
  return FirstValue({"select ATR.NOME_ATR", "from DOC_FILTRO_ATRIBUTO FAT",
                     "inner join DOC_DICIONARIO_ATRIBUTO ATR on FAT.ID_ATR_FAT = ATR.ID_ATR",
                     "where FAT.ID_FAT = :ID_FAT"},
                    "ID_FAT", ACommandId, "NOME_ATR");
}

std::string TDataDictionaryImpl::GetCommandDescription(const std::string& ACommandId) {
  return boost::algorithm::trim_copy(FirstValue(
      {"select fat.descricao_fat", "  from doc_filtro_atributo fat", " where fat.id_fat = :id_fat"},
      "id_fat", ACommandId, "descricao_fat"));
}

}  // namespace vorn
