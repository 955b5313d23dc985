// The INSERT the generic insert makes of a JSON body, without a database: only the fields with a
// member are written (the others keep the table's defaults), generated values never, each value
// converted to its field's type; a required value missing fails first.

#include "Resource.Insert.h"

#include "Http.Types.h"

#include <gtest/gtest.h>
#include <boost/json/parse.hpp>

#include <string>
#include <vector>

namespace vorn::test {
namespace {

using enum platform::TFieldType;
using platform::TValue;

// PK, SERIAL and CALCULADO must not be written, each for a different reason: PK by its last flag,
// SERIAL by its type and CALCULADO by its own flag. The origin "A.CODIF" must lose its alias, and
// the table name must come out of the from line without the alias and the trailing spaces.
const TQueryDesign kCadastros{
    "qryCadastros",
    {"select A.PK, A.CODIF, A.CPF, A.DATA, A.VALOR, A.ATIVO", "from DESFOR_AUT_APP A  "},
    {
        {"PK", ftLargeint, 0, "PK", false, false, false, true},
        {"CODIF", ftInteger, 0, "A.CODIF", true, true},
        {"CPF", ftString, 12, "CPF"},
        {"DATA", ftDate, 0, "DATA"},
        {"VALOR", ftFloat, 0, "VALOR"},
        {"ATIVO", ftBoolean, 0, "ATIVO"},
        {"SERIAL", ftAutoInc, 0, "SERIAL"},
        {"CALCULADO", ftString, 10, "CALCULADO", false, false, true},
    }};

TEST(InsertStatement, WritesTheFieldsTheBodyHasConvertedToTheirTypes) {
  // Columns follow the order of the design, and values are converted by field type: the text "5"
  // becomes the integer 5, the number 123 becomes the text "123", and "1" becomes true for a
  // boolean. An empty text for a date becomes null, yet its column is still written, unlike that
  // of an absent member.
  const struct {
    const char* Body;
    std::string Text;
    std::vector<TValue> Values;
  } cases[] = {
      {R"({"codif": 5})", "insert into DESFOR_AUT_APP (CODIF) values (:CODIF)", {std::int32_t{5}}},
      {R"({"CODIF": "5", "cpf": 123, "pk": 9, "serial": 1, "calculado": "x", "outro": 1})",
       "insert into DESFOR_AUT_APP (CODIF, CPF) values (:CODIF, :CPF)",
       {std::int32_t{5}, std::string("123")}},
      {R"({"codif": 5, "cpf": null, "data": "", "valor": 1.5, "ativo": true})",
       "insert into DESFOR_AUT_APP (CODIF, CPF, DATA, VALOR, ATIVO) values (:CODIF, :CPF, :DATA, "
       ":VALOR, :ATIVO)",
       {std::int32_t{5}, TValue{}, TValue{}, 1.5, true}},
      {R"({"codif": 5, "data": "2024-02-29", "ativo": "1"})",
       "insert into DESFOR_AUT_APP (CODIF, DATA, ATIVO) values (:CODIF, :DATA, :ATIVO)",
       {std::int32_t{5}, platform::TDate{2024, 2, 29}, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Body);
    const auto insert = InsertStatement(kCadastros, boost::json::parse(c.Body).as_object());
    EXPECT_EQ(insert.Text, c.Text);
    // The bindings are compared in order, so each value must stand at the place of its column.
    std::vector<TValue> values;
    for (const auto& binding : insert.Bindings) values.push_back(binding.Value);
    EXPECT_EQ(values, c.Values);
  }
}

// CODIF is the only required field of the design. An absent member, a null and an empty text all
// fail the same way, with status 500 and a message naming the field.
TEST(InsertStatement, ARequiredValueMissingFailsBeforeTheDatabase) {
  for (const char* body : {R"({"cpf": "1"})", R"({"codif": null})", R"({"codif": ""})"}) {
    try {
      InsertStatement(kCadastros, boost::json::parse(body).as_object());
      ADD_FAILURE() << body;
    } catch (const platform::EHttpError& e) {
      EXPECT_EQ(e.Status, 500) << body;
      EXPECT_STREQ(e.what(), "Field 'CODIF' must have a value") << body;
    }
  }
}

// With no column to write, the statement needs the "default values" form, since SQL does not
// accept an empty column list. The table name is found even though select and from share one line.
TEST(InsertStatement, ATableWithoutWrittenFieldsTakesItsDefaults) {
  const TQueryDesign design{"qryLog", {"select L.ID from LOG L"}, {{"ID", ftInteger, 0, "ID"}}};
  EXPECT_EQ(InsertStatement(design, {}).Text, "insert into LOG default values");
}

}  // namespace
}  // namespace vorn::test
