/*
 * Writes the answers of routes and reads their JSON bodies. The senders of rows build the complete
 * text in a local string before they touch the response, so an exception while rows are written
 * leaves AResponse unchanged.
 */
#include "Resource.Routes.h"

#include "Json.DataSetWriter.h"

#include <boost/json/parse.hpp>

#include <stdexcept>

namespace vorn {

void SendList(platform::THttpResponse& AResponse, platform::TQuery& AQuery) {
  std::string body;
  platform::ToJsonArray(AQuery, body);
  AResponse.SendJson(std::move(body));
}

void SendObject(platform::THttpResponse& AResponse, platform::TQuery& AQuery) {
  // An empty result has no current row to write, so it is answered before the writer runs.
  if (AQuery.Eof()) throw platform::EHttpError(404, "Registro não encontrado!");
  std::string body;
  platform::ToJsonObject(AQuery, body);
  AResponse.SendJson(std::move(body));
}

void SendList(platform::THttpResponse& AResponse, const TQuerys& AQuerys) {
  // Each query's array without its brackets, joined; nothing is sent unless every query was
  // written whole.
  std::string body = "[";
  for (platform::TQuery* query : AQuerys) {
    std::string rows;
    platform::ToJsonArray(*query, rows);
    // An empty array is just "[]", two characters, and is skipped so that it leaves no stray
    // comma: "[1]", "[]" and "[2,3]" join to "[1,2,3]".
    if (rows.size() <= 2) continue;
    if (body.size() > 1) body += ',';
    body.append(rows, 1, rows.size() - 2);
  }
  body += ']';
  AResponse.SendJson(std::move(body));
}

void SendPage(platform::THttpResponse& AResponse, const TPage& APage) {
  std::string body = "{\"data\":";
  platform::ToJsonArray(APage.Data, body);
  body += ",\"records\":" + std::to_string(APage.Records) + "}";
  AResponse.SendJson(std::move(body));
}

void SendNoContent(platform::THttpResponse& AResponse) {
  AResponse.Status = 204;
  AResponse.Send("");
}

boost::json::object BodyObject(const platform::THttpRequest& ARequest) {
  boost::json::value body;
  // A body already parsed is copied, so the move at the end does not empty the request's own
  // value.
  if (ARequest.JsonBody) {
    body = *ARequest.JsonBody;
  } else {
    boost::system::error_code ec;
    body = boost::json::parse(ARequest.Body, ec);
    if (ec) throw platform::EHttpError(400, "Invalid JSON");
  }
  // Valid JSON that is no object raises a plain runtime_error, unlike the syntax error above,
  // which carries status 400.
  if (!body.is_object()) throw std::runtime_error("Invalid class typecast");
  return std::move(body.get_object());
}

}  // namespace vorn
