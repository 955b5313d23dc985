#include "Host.OpenAPI.h"

#include "ExpressionLanguage.Types.h"
#include "Host.OpenAPI.Schema.h"
#include "Middleware.JWT.h"
#include "Resource.Answer.h"
#include "Settings.Paths.h"
#include "Text.h"

#include <boost/json/array.hpp>
#include <boost/json/serialize.hpp>

#include <cctype>
#include <memory>
#include <mutex>

namespace vorn {

namespace json = boost::json;

namespace {

constexpr const char* kJson = "application/json";

json::object Ref(std::string_view AKind, std::string_view AName) {
  return {{"$ref", "#/components/" + std::string(AKind) + "/" + std::string(AName)}};
}

json::object JsonContent(json::value ASchema) {
  return {{kJson, {{"schema", std::move(ASchema)}}}};
}

json::object QueryParameter(const char* AName, json::object ASchema, std::string ADescription) {
  return {{"name", AName},
          {"in", "query"},
          {"required", false},
          {"description", std::move(ADescription)},
          {"schema", std::move(ASchema)}};
}

json::object TextSchema() {
  return {{"type", "string"}};
}

// "eq" (equal), "ge" (greater or equal), ... as the filter grammar accepts them.
std::string OperatorCodes() {
  std::string codes;
  for (int i = 0; i <= static_cast<int>(TCondicaoFiltro::ANO_IGUAL); ++i) {
    const auto condition = static_cast<TCondicaoFiltro>(i);
    if (!codes.empty()) codes += ", ";
    codes += TCondicaoFiltroHelper::ToCode(condition) + " (" +
             TCondicaoFiltroHelper::ToDescription(condition) + ")";
  }
  return codes;
}

json::object Parameters() {
  const std::string reference =
      "A field reference is an identifier or two joined by \".\" (alias and column, e.g. "
      "E.DATAE); an identifier is an ASCII letter followed by letters, digits, \"_\" or \"$\". ";
  const std::string entries =
      "Entries are separated by \";\" and their parts by \",\"; empty parts count, so no value can "
      "hold \",\" or \";\", and values are taken exactly as written. ";
  json::object switchSchema = TextSchema();
  json::object parameters;
  parameters["exercicio"] =
      QueryParameter("exercicio", {{"type", "string"}, {"pattern", "^[0-9]{4}$"}},
                     "Fiscal year whose accounting database answers; a request without it fails.");
  parameters["exercicio"].as_object()["required"] = true;
  parameters["fields"] =
      QueryParameter("fields", TextSchema(),
                     "Field filters: field[,operator[,value...]] entries. " + entries + reference +
                         "Operator codes (case-sensitive; eq when absent): " + OperatorCodes() +
                         ". A ge and a le entry on the same field and value become one eq entry.");
  parameters["commands"] = QueryParameter(
      "commands", TextSchema(),
      "Predefined filter commands of the data dictionary: id[,operator[,value...]] entries. " +
          entries + "An id must not be blank.");
  parameters["sort"] = QueryParameter(
      "sort", TextSchema(),
      "Orderings: entries of the form field,asc or field,desc (parts between the field and the "
      "direction are ignored), or a list of fields separated by \",\" each optionally followed by "
      "blanks and asc or desc. Entries are separated by \";\"; blank entries are skipped. " +
          reference);
  parameters["limit"] = QueryParameter("limit", TextSchema(),
                                       "Page size, an integer; 50 when absent or not a number.");
  parameters["offset"] = QueryParameter("offset", TextSchema(),
                                        "Rows to skip, an integer; 0 when absent or not a number.");
  parameters["ignore-pagination"] =
      QueryParameter("ignore-pagination", {{"type", "string"}, {"enum", {"S", "N"}}},
                     "\"S\" (exactly) turns paging off and answers every row.");
  parameters["x-generate-filter-description"] =
      QueryParameter("x-generate-filter-description", switchSchema,
                     "Switch: present with any value, or none, describes the filters built.");
  parameters["x-find-data-type"] =
      QueryParameter("x-find-data-type", switchSchema,
                     "Switch: present with any value, or none, looks field types up in the "
                     "database catalogue when the design does not give them.");
  for (auto& parameter : parameters) parameter.value().as_object()["allowEmptyValue"] = true;
  parameters["exercicio"].as_object().erase("allowEmptyValue");
  return parameters;
}

json::object Components() {
  json::object error{{"type", "object"},
                     {"properties",
                      {{"error", TextSchema()},
                       {"type", TextSchema()},
                       {"title", TextSchema()},
                       {"code", {{"type", {"integer", "string"}}}},
                       {"hint", TextSchema()},
                       {"unit", TextSchema()},
                       {"detail", TextSchema()}}},
                     {"required", {"error"}}};
  json::object message{{"type", "object"},
                       {"properties",
                        {{"field", TextSchema()},
                         {"error", TextSchema()},
                         {"warning", TextSchema()},
                         {"info", TextSchema()}}},
                       {"minProperties", 1}};
  json::object failure{
      {"description",
       "A failure: {\"error\": text}, status 500 unless the failure carries its own"},
      {"content", JsonContent(Ref("schemas", "Error"))}};
  json::object tokenRefused{
      {"description", "No token, or one the authentication service refused: {\"error\": text}"},
      {"content", JsonContent(Ref("schemas", "Error"))}};
  json::object security{{"bearer",
                         {{"type", "http"},
                          {"scheme", "bearer"},
                          {"bearerFormat", "JWT"},
                          {"description", "The access token in the Authorization header"}}},
                        {"cookie",
                         {{"type", "apiKey"},
                          {"in", "cookie"},
                          {"name", "_token"},
                          {"description",
                           "URL-encoded JSON object whose \"access_key\" member holds the token, "
                           "read when there is no Authorization header"}}}};
  return {
      {"schemas",
       {{"Error", std::move(error)},
        {"Messages", {{"type", "array"}, {"items", std::move(message)}}}}},
      {"parameters", Parameters()},
      {"responses", {{"Failure", std::move(failure)}, {"TokenRefused", std::move(tokenRefused)}}},
      {"securitySchemes", std::move(security)}};
}

// "/api/vorn/empenhos/:id" -> "/api/vorn/empenhos/{id}", with the names of the parameters.
std::string OpenApiPath(const std::string& APattern, std::vector<std::string>& ANames) {
  std::string path;
  std::size_t start = 0;
  while (start < APattern.size()) {
    std::size_t end = APattern.find('/', start + 1);
    if (end == std::string::npos) end = APattern.size();
    std::string_view segment(APattern.data() + start, end - start);  // with its leading "/"
    if (segment.size() > 1 && segment[1] == ':') {
      ANames.emplace_back(segment.substr(2));
      path += "/{" + ANames.back() + "}";
    } else {
      path += segment;
    }
    start = end;
  }
  return path.empty() ? "/" : path;
}

std::string_view BelowPrefix(std::string_view APath, std::string_view APrefix) {
  if (APath.substr(0, APrefix.size()) == APrefix) APath.remove_prefix(APrefix.size());
  return APath;
}

// "get" + the path's segments: "get_empenhos_by_id" for GET /api/vorn/empenhos/:id.
std::string OperationId(const platform::TRouteEntry& ARoute, std::string_view APrefix) {
  std::string id = platform::Lower(ARoute.Method);
  for (char c : BelowPrefix(ARoute.Pattern, APrefix)) {
    if (c == '/')
      id += '_';
    else if (c == ':')
      id += "by_";
    else
      id += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  }
  return id;
}

// Routes are grouped by their first segment below the prefix: "empenhos", "funcionarios".
std::string Tag(std::string_view APath, std::string_view APrefix) {
  std::string_view path = BelowPrefix(APath, APrefix);
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  const std::string_view first = path.substr(0, path.find('/'));
  return first.empty() ? "root" : std::string(first);
}

struct TOperationParts {
  json::array Parameters;
  json::object Responses;
};

json::object JsonResponse(const char* ADescription, json::value ASchema) {
  return {{"description", ADescription}, {"content", JsonContent(std::move(ASchema))}};
}

// Query parameters, request body and answers of a resource route.
void DescribeAnswer(const TRouteAnswer& AAnswer, TOperationParts& AParts,
                    json::object& AOperation) {
  AParts.Parameters.push_back(Ref("parameters", "exercicio"));
  if (AAnswer.ListParams)
    for (const char* name :
         {"fields", "commands", "sort", "x-generate-filter-description", "x-find-data-type"})
      AParts.Parameters.push_back(Ref("parameters", name));
  if (AAnswer.Paging)
    for (const char* name : {"limit", "offset", "ignore-pagination"})
      AParts.Parameters.push_back(Ref("parameters", name));
  switch (AAnswer.Kind) {
    case TAnswerKind::List:
      AParts.Responses["200"] = JsonResponse("The rows, as an array", AnswerSchema(AAnswer));
      break;
    case TAnswerKind::Object:
      AParts.Responses["200"] = JsonResponse("The record", AnswerSchema(AAnswer));
      AParts.Responses["404"] = JsonResponse(
          "No such record: {\"error\": \"Registro não encontrado!\"}", Ref("schemas", "Error"));
      break;
    case TAnswerKind::Page:
      AParts.Responses["200"] = JsonResponse("One page of the rows and the count of the whole list",
                                             AnswerSchema(AAnswer));
      break;
    case TAnswerKind::Json:
      AParts.Responses["200"] = JsonResponse("The answer", AnswerSchema(AAnswer));
      break;
    case TAnswerKind::Insert: {
      AOperation["requestBody"] = {{"required", true},
                                   {"content", JsonContent(BodySchema(*AAnswer.Designs.front()))}};
      AParts.Responses["204"] = {{"description", "Stored"}};
      AParts.Responses["400"] = {
          {"description",
           "Not stored: the messages of the write (an array), or the plain text \"Invalid JSON\""},
          {"content",
           {{kJson, {{"schema", Ref("schemas", "Messages")}}},
            {"text/plain", {{"schema", TextSchema()}}}}}};
      break;
    }
    case TAnswerKind::NoContent:
      AParts.Responses["204"] = {{"description", "Done"}};
      break;
  }
  if (AAnswer.ListParams)
    AParts.Responses["400"] =
        JsonResponse("List parameters refused: {\"error\": text}", Ref("schemas", "Error"));
}

json::object Operation(const platform::TRouteEntry& ARoute, std::string_view APrefix,
                       const std::vector<std::string>& APublicPaths, std::string& APath) {
  std::vector<std::string> names;
  APath = OpenApiPath(ARoute.Pattern, names);
  json::object operation{{"operationId", OperationId(ARoute, APrefix)},
                         {"tags", {Tag(APath, APrefix)}}};
  TOperationParts parts;
  for (const std::string& name : names)
    parts.Parameters.push_back(
        {{"name", name}, {"in", "path"}, {"required", true}, {"schema", TextSchema()}});

  if (const auto* answer = std::any_cast<TRouteAnswer>(&ARoute.Description)) {
    DescribeAnswer(*answer, parts, operation);
  } else {
    // A route without a description: whatever it answers on success.
    parts.Responses["2XX"] = {{"description", "The answer of the route"}};
  }
  if (jwt::IsPublicPath(ARoute.Pattern, APublicPaths)) {
    operation["security"] = json::array{};
  } else {
    parts.Responses["401"] = Ref("responses", "TokenRefused");
  }
  parts.Responses["default"] = Ref("responses", "Failure");
  if (!parts.Parameters.empty()) operation["parameters"] = std::move(parts.Parameters);
  operation["responses"] = std::move(parts.Responses);
  return operation;
}

}  // namespace

std::string OpenApiDocument(const platform::TRouter& ARouter,
                            const std::vector<std::string>& APublicPaths) {
  json::object paths;
  for (const platform::TRouteEntry& route : ARouter.Routes()) {
    std::string path;
    json::object operation = Operation(route, ARouter.Prefix(), APublicPaths, path);
    json::value& item = paths[path];
    if (!item.is_object()) item = json::object{};
    item.as_object()[platform::Lower(route.Method)] = std::move(operation);
  }
  json::object document{
      {"openapi", "3.1.0"},
      {"info",
       {{"title", "vorn"},
        {"version", FileVersion(ApplicationFile())},
        {"description",
         "Accounting data of the municipality for its suppliers and drivers. Generated from the "
         "route table."}}},
      {"paths", std::move(paths)},
      {"components", Components()},
      {"security",
       {json::object{{"bearer", json::array{}}}, json::object{{"cookie", json::array{}}}}}};
  return json::serialize(document);
}

void RegisterOpenApi(platform::TRouter& ARouter, std::string_view APath,
                     std::vector<std::string> APublicPaths) {
  struct TCache {
    std::once_flag Built;
    std::string Text;
  };
  auto cache = std::make_shared<TCache>();
  const platform::TRouter* router = &ARouter;
  ARouter.Get(APath, [router, cache, publicPaths = std::move(APublicPaths)](
                         platform::THttpRequest&, platform::THttpResponse& AResponse) {
    std::call_once(cache->Built, [&] { cache->Text = OpenApiDocument(*router, publicPaths); });
    AResponse.SendJson(cache->Text);
  });
}

}  // namespace vorn
