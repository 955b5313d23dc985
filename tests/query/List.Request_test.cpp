#include "List.Request.h"
#include "Request.Params.Error.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vorn::test {
namespace {

using C = TCondicaoFiltro;

std::string QueryString(const TQueryParams& AParams) {
  std::string text;
  for (const auto& [name, value] : AParams) text += (text.empty() ? "" : "&") + name + "=" + value;
  return text;
}

// An entry as read: reference or command id, condition, values.
struct TEntry {
  std::string Subject;
  C Condition;
  std::vector<std::string> Values;
  bool operator==(const TEntry&) const = default;
};

struct TItem {
  std::string Expression;
  std::string Direction;
  bool operator==(const TItem&) const = default;
};

struct TParseCase {
  TQueryParams Params;
  bool Paging;
  std::vector<TEntry> Fields;
  std::vector<TEntry> Commands;
  std::vector<TItem> Sort;
  std::optional<TListWindow> Window;
  bool Describe = false;
  bool FindTypes = false;
};

std::vector<TEntry> EntriesOf(const std::vector<TFilter>& AFilters) {
  std::vector<TEntry> entries;
  for (const auto& filter : AFilters)
    entries.push_back({filter.FieldId.empty() ? filter.FieldName : filter.FieldId, filter.Condition,
                       filter.Filters});
  return entries;
}

TEST(ParseListRequest, ReadsEachParameterIntoPlainData) {
  const TListWindow page;
  const TParseCase cases[] = {
      {{}, false, {}, {}, {}, std::nullopt},
      {{}, true, {}, {}, {}, page},
      // Inclusive bounds of one value merge into one equality, placed last.
      {{{"fields", "E.A,ge,1;E.B,c,x;E.A,le,1"}},
       false,
       {{"E.B", C::CONTENHA, {"x"}}, {"E.A", C::IGUAL, {"1"}}},
       {},
       {},
       std::nullopt},
      // Without a code a filter is an equality; an unknown code is the last condition.
      {{{"fields", "nome;nome,EQ,7;E.X,seq,1,2,3"}},
       false,
       {{"nome", C::IGUAL, {}},
        {"nome", C::ANO_IGUAL, {"7"}},
        {"E.X", C::SEQUENCIA, {"1", "2", "3"}}},
       {},
       {},
       std::nullopt},
      {{{"commands", "7,eq,1;8"}},
       false,
       {},
       {{"7", C::IGUAL, {"1"}}, {"8", C::IGUAL, {}}},
       {},
       std::nullopt},
      {{{"sort", "C.ANO,desc;;C.X;C.ANO DESC, C.CODIGO asc;C.ANO,x,asc"}},
       false,
       {},
       {},
       {{"C.ANO", "desc"}, {"C.X", ""}, {"C.ANO DESC, C.CODIGO asc", ""}, {"C.ANO", "asc"}},
       std::nullopt},
      {{{"limit", "10"}, {"offset", "20"}},
       true,
       {},
       {},
       {},
       TListWindow{.Offset = 20, .Limit = 10}},
      {{{"limit", "10"}, {"ignore-pagination", "S"}}, true, {}, {}, {}, std::nullopt},
      // "limit" and "offset" are read trimmed; one that is no whole number ("+", trailing text,
      // blank) keeps its default.
      {{{"limit", " 10 "}, {"offset", "+5"}},
       true,
       {},
       {},
       {},
       TListWindow{.Offset = page.Offset, .Limit = 10}},
      {{{"limit", "10x"}, {"offset", " "}}, true, {}, {}, {}, page},
      // An empty parameter holds no entry, where an empty entry among others is rejected.
      {{{"fields", ""}, {"commands", ""}, {"sort", ""}}, false, {}, {}, {}, std::nullopt},
      // The switches count by their presence alone.
      {{{"x-generate-filter-description", ""}, {"x-find-data-type", "N"}},
       false,
       {},
       {},
       {},
       std::nullopt,
       true,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(QueryString(c.Params));
    const TListRequest request = ParseListRequest(c.Params, c.Paging);
    EXPECT_EQ(EntriesOf(request.Fields), c.Fields);
    EXPECT_EQ(EntriesOf(request.Commands), c.Commands);
    std::vector<TItem> sort;
    for (const auto& item : request.Sort) sort.push_back({item.FieldName, item.Ordenation});
    EXPECT_EQ(sort, c.Sort);
    EXPECT_EQ(request.Window.has_value(), c.Window.has_value());
    if (request.Window && c.Window) {
      EXPECT_EQ(request.Window->Offset, c.Window->Offset);
      EXPECT_EQ(request.Window->Limit, c.Window->Limit);
    }
    EXPECT_EQ(request.GenerateFilterDescription, c.Describe);
    EXPECT_EQ(request.FindDataType, c.FindTypes);
  }
}

// A rejected entry fails the parse, naming it; no statement is planned from such a request.
void ExpectRejected(const TQueryParams& AParams, const std::string& AOffending) {
  try {
    ParseListRequest(AParams, true);
    ADD_FAILURE() << "accepted";
  } catch (const EQueryParamsError& e) {
    EXPECT_NE(std::string(e.what()).find(AOffending), std::string::npos) << e.what();
  }
}

TEST(ParseListRequest, RejectsMalformedEntries) {
  const std::pair<TQueryParams, std::string> cases[] = {
      {{{"fields", "nome,eq,a;drop table x"}}, "drop table x"},
      {{{"fields", "nome,eq,a;"}}, "\"\""},
      {{{"fields", ",eq,a"}}, ",eq,a"},
      {{{"commands", "7;"}}, "\"\""},
      {{{"commands", " ,eq,1"}}, " ,eq,1"},
      {{{"sort", "C.ANO,desc,1"}}, "C.ANO,desc,1"},
      {{{"sort", "C.ANO,ascending"}}, "C.ANO,ascending"},
      {{{"sort", "C.ANO,"}}, "C.ANO,"},
      {{{"sort", "C.ANO desc asc"}}, "C.ANO desc asc"},
      // Conditions without the values they need.
      {{{"fields", "C.ANO,gt"}}, "C.ANO"},
      {{{"fields", "C.ANO,gap,1"}}, "two values"},
      {{{"fields", "C.ANO,seq"}}, "C.ANO"},
      {{{"commands", "7,c"}}, "command 7"},
      // A valid filter does not save a request whose later parameter is rejected.
      {{{"fields", "C.ANO,eq,1"}, {"sort", "C.ANO;1"}}, "\"1\""},
      {{{"fields", "C.ANO,eq,1"}, {"commands", "7;;8"}}, "\"\""},
      {{{"fields", "C.ANO,eq,1;C..X"}}, "C..X"},
      {{{"sort", "C.ANO;(select 1)"}}, "(select 1)"},
  };
  for (const auto& [params, offending] : cases) {
    SCOPED_TRACE(QueryString(params));
    ExpectRejected(params, offending);
  }
}

TEST(ParseListRequest, HostileReferencesAreRejected) {
  std::vector<std::string> references = {
      "nome)",           "nome or 1=1", "nome--",   "nome/**/", "1nome",
      "_nome",           "E..NOME",     "E.NOME.X", ".NOME",    "E.",
      "E.NOME'",         "\"NOME\"",    "ｎｏｍｅ", "nomé",     "NOME\xE2\x80\x8B",
      "(select 1)",      "nome desc",   "E.NOME\n", " nome",    std::string(1, '\0'),
      "RDB$DATABASE.X)", "!filters",    ":ANO_0",   "?",        "*",
  };
  // Names the server answers by itself: who is connected, in which transaction, and what its
  // catalogue, monitoring and security tables hold.
  for (const char* name : {"CURRENT_USER", "current_role", "CURRENT_CONNECTION",
                           "CURRENT_TRANSACTION", "CURRENT_TIMESTAMP", "E.RDB$DB_KEY",
                           "X.RDB$RELATION_NAME", "MON$ATTACHMENTS.MON$USER", "sec$user_name"})
    references.push_back(name);
  for (const auto& reference : references) {
    SCOPED_TRACE(reference);
    ExpectRejected({{"fields", reference + ",eq,1"}}, "Invalid field reference");
    if (reference.find(',') != std::string::npos || reference == "nome desc") continue;
    ExpectRejected({{"sort", reference + ",desc"}}, "Invalid sort");
  }
  for (const std::string& sort :
       std::vector<std::string>{"C.ANO; drop table x", "C.ANO desc, (select 1)", "C.ANO collate x",
                                "C.ANO desc--", "C.ANO,desc;--", "C.ANO nulls last", "1",
                                "C.ANO,desc--", std::string(5000, 'A') + " desc x",
                                // Only spaces and tabs count as blanks around an item.
                                "C.ANO\r", "\nC.ANO", "C.ANO\v desc", "C.ANO desc\f",
                                // A name the server answers by itself, in a list of items.
                                "E.PKEMP, current_role desc", "E.PKEMP,X.RDB$DB_KEY"}) {
    SCOPED_TRACE(sort.substr(0, 40));
    ExpectRejected({{"sort", sort}}, "Invalid sort");
  }
}

}  // namespace
}  // namespace vorn::test
