#pragma once
// The answers of the resource routes: a list, an object, a page with its total, no content, and
// the request body of a write. A long list is written while its rows are read: the first piece
// before these return (so that errors there answer as usual), the rest by the transport, from a
// body that keeps AOwner (the request's scope, with the cursors and their connection) until the
// last row is written. Without an owner a long list is written whole before they return.

#include "Db.Cursor.h"
#include "Http.Types.h"

#include <boost/json/object.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

// What a list answers in, by the request's Accept (PreferredMediaType): JSON, or CSV
// (Csv.DataSetWriter) when the request takes text/csv better than application/json.
enum class TListFormat { Json, Csv };
inline constexpr std::string_view kCsvContentType = "text/csv; charset=utf-8";
// The list format of ARequest; 406 "Not Acceptable" when it takes neither.
TListFormat ListFormat(const platform::THttpRequest& ARequest);
// 406 "Not Acceptable" unless ARequest takes JSON: the answer of every route that is no list.
void RequireJson(const platform::THttpRequest& ARequest);
// The file name of a CSV list: the literal segments of the route's path and the fiscal year, each
// kept to ASCII letters, digits, ".", "_" and "-", joined by "-":
// ("/empenhos/:pkemp/liquidacoes/:numliq/itens", "2026") -> "empenhos-liquidacoes-itens-2026.csv".
std::string CsvFileName(std::string_view ARoutePath, std::string_view AExercicio);

// Every row of ACursor from its current one as a JSON array, or as CSV.
void SendList(const platform::THttpRequest& ARequest, platform::THttpResponse& AResponse,
              platform::TCursor& ACursor, std::shared_ptr<void> AOwner = nullptr);
// The rows of several cursors, one cursor after the other, as one JSON array, or as one CSV table
// (the header row of the first).
void SendList(const platform::THttpRequest& ARequest, platform::THttpResponse& AResponse,
              const std::vector<platform::TCursor*>& ACursors,
              std::shared_ptr<void> AOwner = nullptr);
// The current row of ACursor, its details' rows nested, as a JSON object; 404 "Registro não
// encontrado!" when the cursor has no row.
void SendObject(platform::THttpResponse& AResponse, platform::TCursor& ACursor);

// A page of a list and the number of rows of the whole list.
struct TPage {
  platform::TCursor& Data;
  std::int64_t Records;
};
// {"data": the rows of the page, "records": the count of the whole list}; as CSV the rows of the
// page, the count in the header "X-Total-Count".
void SendPage(const platform::THttpRequest& ARequest, platform::THttpResponse& AResponse,
              const TPage& APage, std::shared_ptr<void> AOwner = nullptr);
// Status 204 without body.
void SendNoContent(platform::THttpResponse& AResponse);

// The request body as a JSON object: the one the JSON-body middleware parsed, else the body text
// parsed here. Text that is no JSON is the caller's fault (400 "Invalid JSON"); JSON that is not an
// object fails with "Invalid class typecast".
boost::json::object BodyObject(const platform::THttpRequest& ARequest);

}  // namespace vorn
