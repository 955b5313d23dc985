/*
 * Builds the service's OpenAPI 3.1 document as JSON text from the router's route table.
 * OpenApiDocument turns each route into an operation, whose parts come from the description
 * attached to the route and then from the answers that routes have in common. Shared parameters,
 * headers and answers are stored once under components and named by reference, so the keys made
 * there and the names given to Ref must agree. Examples are laid over finished operations, and one
 * that fits no declared parameter or answer stops the build with an exception. RegisterOpenApi
 * serves the text, built once at the first request.
 */
#include "Host.OpenAPI.h"

#include "ExpressionLanguage.Types.h"
#include "Host.OpenAPI.Schema.h"
#include "Middleware.JWT.h"
#include "Resource.Answer.h"
#include "Settings.Paths.h"
#include "Text.h"

#include <boost/json/array.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace vorn {

namespace json = boost::json;

namespace {

constexpr const char* kJson = "application/json";
constexpr const char* kText = "text/plain";

// Ref("schemas", "Error") gives {"$ref": "#/components/schemas/Error"}. Nothing checks that the
// target exists, so renaming a component means changing each Ref to it as well.
json::object Ref(std::string_view AKind, std::string_view AName) {
  return {{"$ref", "#/components/" + std::string(AKind) + "/" + std::string(AName)}};
}

json::object JsonContent(json::value ASchema) {
  return {{kJson, {{"schema", std::move(ASchema)}}}};
}

json::object TextSchema() {
  return {{"type", "string"}};
}

json::object ErrorExample(std::string_view ASummary, std::string_view AText) {
  return {{"summary", ASummary}, {"value", {{"error", AText}}}};
}

// A shared answer {"error": AText} of the transport or the token middleware.
json::object ErrorResponse(std::string_view ADescription, std::string_view AText) {
  json::object content = JsonContent(Ref("schemas", "Error"));
  // The example is added after JsonContent has made the media type object, beside its schema. Its
  // summary repeats the answer's description.
  content[kJson].as_object()["examples"] = {{"answer", ErrorExample(ADescription, AText)}};
  return {{"description", ADescription}, {"content", std::move(content)}};
}

// The id a request may bring, and that every answer carries (see Http.RequestId.h).
json::object RequestIdHeader() {
  // The pattern is the rule for an id that is kept; a new id of 32 hexadecimal digits matches it
  // as well, so it holds for both cases.
  return {{"description",
           "The request's id: its own X-Request-Id when that was kept, else a new one (32 "
           "lowercase hexadecimal digits)"},
          {"required", true},
          {"schema", {{"type", "string"}, {"pattern", "^[A-Za-z0-9._:-]{1,128}$"}}}};
}

json::object HeaderParameter(const char* AName, std::string ADescription) {
  return {{"name", AName},
          {"in", "header"},
          {"required", false},
          {"description", std::move(ADescription)},
          {"schema", TextSchema()}};
}

// Each of AResponses declares the X-Request-Id it carries; a reference to a shared answer
// declares it where that answer is.
void DeclareRequestId(json::object& AResponses) {
  // The references skipped here get the header through OpenApiDocument, which runs this same
  // function over the shared answers in components.
  for (auto& [status, response] : AResponses) {
    json::object& object = response.as_object();
    if (object.contains("$ref")) continue;
    // operator[] adds a null member when the response has no headers yet, and as_object would
    // throw on it, hence the replacement by an empty object. Headers already declared, such as
    // Content-Disposition on a list, are kept.
    json::value& headers = object["headers"];
    if (!headers.is_object()) headers = json::object{};
    headers.as_object()["X-Request-Id"] = Ref("headers", "RequestId");
  }
}

json::object QueryParameter(const char* AName, json::object ASchema, std::string ADescription) {
  return {{"name", AName},
          {"in", "query"},
          {"required", false},
          {"description", std::move(ADescription)},
          {"schema", std::move(ASchema)}};
}

// "eq" (equal), "ge" (greater or equal), ... as the filter grammar accepts them.
std::string OperatorCodes() {
  std::string codes;
  // Walks the numeric values from 0 up to ANO_IGUAL, so the conditions must be numbered without
  // gaps and ANO_IGUAL must stay the last one: a condition numbered after it would be missing from
  // the document.
  for (int i = 0; i <= static_cast<int>(TCondicaoFiltro::ANO_IGUAL); ++i) {
    const auto condition = static_cast<TCondicaoFiltro>(i);
    if (!codes.empty()) codes += ", ";
    codes += TCondicaoFiltroHelper::ToCode(condition) + " (" +
             TCondicaoFiltroHelper::ToDescription(condition) + ")";
  }
  return codes;
}

// Makes the parameters of components. Each key is the name that Ref and the examples use, which
// need not be the name sent on the wire: X-Request-Id is stored as "RequestId". AExamples must
// hold an "exercicio" member, or at() throws.
json::object Parameters(const json::object& AExamples) {
  const std::string reference =
      "A field reference is an identifier or two joined by \".\" (alias and column, e.g. "
      "E.DATAE); an identifier is an ASCII letter followed by letters, digits, \"_\" or \"$\". ";
  const std::string entries =
      "Entries are separated by \";\" and their parts by \",\"; empty parts count, so no value can "
      "hold \",\" or \";\", and values are taken exactly as written. ";
  json::object parameters;
  parameters["exercicio"] = QueryParameter(
      "exercicio", {{"type", "string"}, {"pattern", "^[0-9]{4}$"}},
      "Fiscal year whose accounting database answers. A request without it, or with a year that "
      "is not four digits or has no database, fails with 500.");
  // QueryParameter marks everything optional; the year is the one query parameter here that a
  // request must bring, so the flag is overwritten.
  parameters["exercicio"].as_object()["required"] = true;
  parameters["exercicio"].as_object()["example"] = AExamples.at("exercicio");
  parameters["fields"] = QueryParameter(
      "fields", TextSchema(),
      "Field filters: field[,operator[,value...]] entries. " + entries + reference +
          "Operator codes (case-sensitive; eq when absent): " + OperatorCodes() +
          ". A ge and a le entry on the same field and value become one eq entry. A malformed "
          "entry is refused with 400; a field the statement does not know fails with 500.");
  parameters["commands"] = QueryParameter(
      "commands", TextSchema(),
      "Predefined filter commands of the data dictionary: id[,operator[,value...]] entries. " +
          entries + "An id must not be blank; an id the dictionary does not hold fails with 500.");
  parameters["sort"] = QueryParameter(
      "sort", TextSchema(),
      "Orderings: entries of the form field,asc or field,desc (parts between the field and the "
      "direction are ignored), or a list of fields separated by \",\" each optionally followed by "
      "blanks and asc or desc. Entries are separated by \";\"; blank entries are skipped. " +
          reference + "A field the statement does not know fails with 500.");
  parameters["limit"] = QueryParameter("limit", {{"type", "integer"}, {"default", 50}},
                                       "Page size; 50 when absent or not a number.");
  parameters["offset"] = QueryParameter("offset", {{"type", "integer"}, {"default", 0}},
                                        "Rows to skip; 0 when absent or not a number.");
  parameters["ignore-pagination"] =
      QueryParameter("ignore-pagination", {{"type", "string"}, {"enum", {"S", "N"}}},
                     "\"S\" (exactly) turns paging off and answers every row.");
  parameters["x-generate-filter-description"] =
      QueryParameter("x-generate-filter-description", TextSchema(),
                     "Switch: present with any value, or none, describes the filters built.");
  parameters["x-find-data-type"] =
      QueryParameter("x-find-data-type", TextSchema(),
                     "Switch: present with any value, or none, looks field types up in the "
                     "database catalogue when the design does not give them.");
  // OpenAPI defines allowEmptyValue for query parameters only, so the header parameters stay out
  // of this list. Each name must have been added above: operator[] would otherwise create a null,
  // on which as_object throws.
  for (const char* name : {"fields", "commands", "sort", "x-generate-filter-description",
                           "x-find-data-type", "ignore-pagination"})
    parameters[name].as_object()["allowEmptyValue"] = true;
  parameters["If-None-Match"] = {
      {"name", "If-None-Match"},
      {"in", "header"},
      {"required", false},
      {"description",
       "ETags of answers the client holds (a list, or \"*\"; \"W/\" prefixes are ignored): when "
       "one is the current answer's, the answer is 304 without a body. A malformed value is "
       "ignored."},
      {"schema", TextSchema()}};
  parameters["RequestId"] = HeaderParameter(
      "X-Request-Id",
      "The caller's id of the request, kept when it is 1 to 128 characters of A-Z, a-z, 0-9, "
      "\".\", \"_\", \":\" and \"-\", else replaced by a new one. The answer sends it back, the "
      "authentication call made for the request passes it on, and the service's log lines about "
      "the request end with it.");
  parameters["traceparent"] = HeaderParameter(
      "traceparent",
      "W3C trace context, passed on unchanged to the authentication call made for the request "
      "when it is a well-formed version-00 one, else ignored.");
  return parameters;
}

// Takes over the finished parameters and adds the schemas, headers, answers and security schemes
// that operations refer to. The headers are not complete on return: OpenApiDocument still adds
// RequestId to them and declares it on the answers.
json::object Components(json::object AParameters) {
  json::object error{
      {"type", "object"},
      {"description",
       "A failure or a refusal. Failures the service raises itself may add members that say more."},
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
                       {"description", "One message of a write, optionally tied to a field"},
                       {"properties",
                        {{"field", TextSchema()},
                         {"error", TextSchema()},
                         {"warning", TextSchema()},
                         {"info", TextSchema()}}},
                       {"minProperties", 1}};
  // ErrorResponse returns an answer without headers, so Retry-After can be set as a whole object
  // below. DeclareRequestId later adds its header to that object and leaves Retry-After in place.
  json::object busy = ErrorResponse(
      "Every worker is busy and the queue of waiting requests is full: try again after the "
      "seconds Retry-After gives",
      "Service Unavailable");
  busy["headers"] = {{"Retry-After",
                      {{"description", "Seconds to wait before trying again"},
                       {"schema", {{"type", "integer"}}}}}};
  // Has no content member because a 304 never carries a body; the headers are all there is to
  // describe.
  json::object notModified{
      {"description",
       "Not modified: the If-None-Match of the request names the answer's current ETag"},
      {"headers",
       {{"ETag",
         {{"description", "The tag the request named: the identity answer's, or the gzipped one's"},
          {"required", true},
          {"schema", TextSchema()}}},
        {"Vary",
         {{"description", "As the 200 answer would carry it"}, {"schema", TextSchema()}}}}}};
  // The keys "bearer" and "cookie" are the names that the document's security list uses; renaming
  // one here means renaming it there.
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
        {"Messages",
         {{"type", "array"},
          {"description", "The messages of a write that was not stored"},
          {"items", std::move(message)}}}}},
      {"parameters", std::move(AParameters)},
      {"headers",
       {{"ETag",
         {{"description",
           "The strong tag of this answer's body; a gzipped answer's has \"-gzip\" before its "
           "closing quote. Given in If-None-Match, it is answered 304 while it holds. Absent "
           "when the body is streamed (a list of more than about 64 KiB, a log file)."},
          {"schema", TextSchema()}}}}},
      {"responses",
       {{"NotModified", std::move(notModified)},
        {"TokenMissing",
         ErrorResponse("No token: neither an Authorization header nor a \"_token\" cookie",
                       "Token not found")},
        {"PayloadTooLarge", ErrorResponse("A request body over 1 MiB (the connection is closed)",
                                          "Payload Too Large")},
        {"HeaderFieldsTooLarge",
         ErrorResponse("Request headers over 16 KiB (the connection is closed)",
                       "Request Header Fields Too Large")},
        {"Busy", std::move(busy)}}},
      {"securitySchemes", std::move(security)}};
}

// "/api/vorn/empenhos/:id" -> "/api/vorn/empenhos/{id}", with the names of the parameters.
std::string OpenApiPath(const std::string& APattern, std::vector<std::string>& ANames) {
  // For "/empenhos/:id" the first turn takes "/empenhos" (positions 0 to 8) and copies it; the
  // second takes "/:id", stores "id" in ANames and appends "/{id}", giving "/empenhos/{id}".
  // ANames receives the names in path order.
  std::string path;
  std::size_t start = 0;
  while (start < APattern.size()) {
    // The search starts one past the segment's own "/". Starting at it would find the same slash
    // again, leave end equal to start and never finish the loop.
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
  // An empty pattern makes no turn of the loop, and OpenAPI paths must begin with a slash, so it
  // becomes "/".
  return path.empty() ? "/" : path;
}

// A path that does not begin with the prefix comes back whole, and an empty prefix removes
// nothing. The result is a view into APath's text and must not outlive it.
std::string_view BelowPrefix(std::string_view APath, std::string_view APrefix) {
  if (APath.substr(0, APrefix.size()) == APrefix) APath.remove_prefix(APrefix.size());
  return APath;
}

// "get" + the path's segments: "get_empenhos_by_id" for GET /api/vorn/empenhos/:id.
std::string OperationId(const platform::TRouteEntry& ARoute, std::string_view APrefix) {
  std::string id = platform::Lower(ARoute.Method);
  // Below the prefix "/api/vorn", "/empenhos/:id" yields "_" for the slash, "empenhos", "_" again,
  // "by_" for the colon and "id", which after "get" makes "get_empenhos_by_id". Any other
  // character that is no letter or digit becomes "_" too, so "/openapi.json" ends as
  // "_openapi_json". The cast is needed because isalnum is undefined for negative char values.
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
  // Without a further "/" find gives npos and substr takes all that is left: "empenhos/{id}" and
  // "empenhos" both give "empenhos". A route at the prefix itself leaves nothing and is grouped as
  // "root".
  const std::string_view first = path.substr(0, path.find('/'));
  return first.empty() ? "root" : std::string(first);
}

// One operation as it is assembled: its own parts first, then the answers every route shares,
// whose 400 and 500 descriptions list the cases the parts added.
struct TOperationParts {
  json::array Parameters;
  json::object RequestBody;
  json::object Responses;
  // Joined with "; " into the description of the 400 answer, so each entry is a phrase without a
  // final stop, and their order here is the order readers see.
  std::vector<std::string> Refusals;  // what answers 400
  std::vector<std::string> Failures;  // what answers 500
  json::object FailureExamples;
  // Set for inserts by DescribeAnswer and read by AddSharedAnswers, which then lets the 400 body
  // be either the array of messages or the usual error object.
  bool Messages = false;  // a 400 may carry the messages of a write
};

json::object JsonResponse(std::string_view ADescription, json::value ASchema) {
  return {{"description", ADescription}, {"content", JsonContent(std::move(ASchema))}};
}

json::object Header(std::string_view ADescription, json::object ASchema) {
  return {{"description", ADescription}, {"schema", std::move(ASchema)}};
}

// A list's 200 answer, also as CSV for a request whose Accept prefers text/csv: a header row of
// the member names, then one row a record, named as a file of the route and the year.
json::object ListResponse(std::string ADescription, json::value ASchema, bool APage) {
  json::object response =
      JsonResponse(ADescription +
                       "; as CSV (RFC 4180, UTF-8: a header row of the member names, then one row "
                       "a record) when Accept prefers text/csv to application/json",
                   std::move(ASchema));
  // Both forms belong to the same 200 answer, so CSV is a second media type beside the JSON one.
  // OpenAPI has no schema for its rows, hence a plain string.
  response["content"].as_object()["text/csv"] = {{"schema", TextSchema()}};
  json::object headers{
      {"Content-Disposition",
       Header("CSV only: attachment; filename=\"<the route's literal segments>-<exercicio>.csv\"",
              TextSchema())}};
  // A page's JSON holds the count in its "records" member; the CSV form has only rows, so the
  // count travels in a header. A plain list needs none, as it is sent complete.
  if (APage)
    headers["X-Total-Count"] =
        Header("CSV only: the count of the whole list", {{"type", "integer"}, {"minimum", 0}});
  response["headers"] = std::move(headers);
  return response;
}

// Query parameters, request body, answers and failures of a resource route.
void DescribeAnswer(const TRouteAnswer& AAnswer, TOperationParts& AParts) {
  // Each resource route takes the year, whatever its kind. The list filters and the paging that
  // follow depend on two separate flags, so a route may have one group without the other.
  AParts.Parameters.push_back(Ref("parameters", "exercicio"));
  if (AAnswer.ListParams)
    for (const char* name :
         {"fields", "commands", "sort", "x-generate-filter-description", "x-find-data-type"})
      AParts.Parameters.push_back(Ref("parameters", name));
  if (AAnswer.Paging)
    for (const char* name : {"limit", "offset", "ignore-pagination"})
      AParts.Parameters.push_back(Ref("parameters", name));
  // Each kind declares its success answer here, and with it the refusals and failures that only
  // this kind has. The schemas come from AnswerSchema, which decides by the same Kind, so a new
  // kind has to be handled in both.
  switch (AAnswer.Kind) {
    case TAnswerKind::List:
      AParts.Responses["200"] = ListResponse("The rows, as an array", AnswerSchema(AAnswer), false);
      break;
    case TAnswerKind::Object:
      AParts.Responses["200"] = JsonResponse("The record", AnswerSchema(AAnswer));
      AParts.Responses["404"] = {
          {"description", "No such record: {\"error\": \"Registro não encontrado!\"}"},
          {"content", JsonContent(Ref("schemas", "Error"))}};
      break;
    case TAnswerKind::Page:
      AParts.Responses["200"] = ListResponse("One page of the rows and the count of the whole list",
                                             AnswerSchema(AAnswer), true);
      break;
    case TAnswerKind::Json:
      AParts.Responses["200"] = JsonResponse("The answer", AnswerSchema(AAnswer));
      break;
    case TAnswerKind::Insert:
      // The design that the insert writes is the first one, so the route must have at least one:
      // front() on an empty list is undefined. BodySchema leaves out read-only and auto-increment
      // fields.
      AParts.RequestBody = {{"required", true},
                            {"content", JsonContent(BodySchema(*AAnswer.Designs.front()))}};
      AParts.Responses["204"] = {{"description", "Stored"}};
      AParts.Messages = true;
      AParts.Refusals.push_back(
          "the write stored nothing: the messages of the write, an array of {\"field\", "
          "\"error\"} objects");
      AParts.Failures.push_back(
          "a body that is not a JSON object ({\"error\": \"Invalid class typecast\"}) or lacks a "
          "required member");
      break;
    case TAnswerKind::NoContent:
      AParts.Responses["204"] = {{"description", "Done"}};
      break;
  }
  // Checked before the database is reached.
  const bool list = AAnswer.Kind == TAnswerKind::List || AAnswer.Kind == TAnswerKind::Page;
  const std::string types = list ? "application/json or text/csv" : "application/json";
  const std::string refused =
      "Refused: an Accept that takes " +
      std::string(list ? "neither application/json nor text/csv" : "no application/json") +
      " ({\"error\": \"Not Acceptable\"})";
  json::object notAcceptable = JsonContent(Ref("schemas", "Error"));
  notAcceptable[kJson].as_object()["examples"] = {
      {"answer",
       {{"summary", "An Accept the route cannot answer"},
        {"value", {{"error", "Not Acceptable"}, {"hint", "The route answers " + types}}}}}};
  AParts.Responses["406"] = {{"description", refused}, {"content", std::move(notAcceptable)}};
  if (AAnswer.ListParams)
    AParts.Refusals.push_back("a malformed fields, commands, sort or paging entry");
  // Put in front of the failures the switch may have added, because the year is looked at before
  // anything the kind itself does; an insert's body failure therefore reads after the two about
  // exercicio.
  AParts.Failures.insert(
      AParts.Failures.begin(),
      {"no exercicio ({\"error\": \"Informe o exercício para se conectar no banco de dados!\"})",
       "an exercicio that is not four digits or has no database ({\"error\": \"Erro ao se "
       "conectar com o banco de dados do VORN. Não existem dados para o exercício de ...\"})"});
  // A bad path value is listed as a failure (500), not as a refusal (400), although the
  // parameter's schema declares it an integer.
  if (!AAnswer.DigitParams.empty())
    AParts.Failures.push_back("a path value that is not a whole number");
  if (AAnswer.ListParams)
    AParts.Failures.push_back(
        "a field or command the statement or the dictionary does not know (the database's "
        "message)");
  AParts.Failures.push_back("the database's failures");
  AParts.FailureExamples["noExercicio"] =
      ErrorExample("No exercicio", "Informe o exercício para se conectar no banco de dados!");
}

// The texts parsed here are written by hand in the code that registers routes, so broken JSON is a
// programming error: the exception names the part and the route. It surfaces when the document is
// built, not when the route is registered.
json::value ParseText(const std::string& AText, std::string_view AWhat, std::string_view APath) {
  boost::system::error_code ec;
  json::value value = json::parse(AText, ec);
  if (ec)
    throw std::logic_error("The OpenAPI " + std::string(AWhat) + " of " + std::string(APath) +
                           " is no JSON: " + ec.message());
  return value;
}

// The route's own parts as the host wrote them.
void DescribeHostRoute(const THostRouteDoc& ADoc, std::string_view APath, TOperationParts& AParts,
                       json::object& AOperation) {
  // Parameters and Responses are parsed unconditionally, so each must hold JSON, an array and an
  // object respectively; an empty text is a parse error. RequestBody alone may be empty, meaning
  // the route takes none.
  json::value parameters = ParseText(ADoc.Parameters, "parameters", APath);
  for (auto& parameter : parameters.as_array()) AParts.Parameters.push_back(std::move(parameter));
  if (!ADoc.RequestBody.empty())
    AParts.RequestBody = ParseText(ADoc.RequestBody, "request body", APath).as_object();
  // Responses and Failures are assigned, not appended, so this has to run before the shared
  // answers are added or they would be lost.
  AParts.Responses = ParseText(ADoc.Responses, "responses", APath).as_object();
  AParts.Failures = ADoc.Failures;
  AOperation["summary"] = ADoc.Summary;
  AOperation["description"] = ADoc.Description;
}

// A GET's 200 answer sent whole carries the tag of its body, and a request naming that tag in
// If-None-Match is answered 304 in its place.
void AddConditionalAnswers(TOperationParts& AParts) {
  // Null when the route declares no 200, such as one that answers 204: there is no body to tag,
  // and neither the 304 nor the If-None-Match parameter is added.
  json::value* ok = AParts.Responses.if_contains("200");
  if (!ok) return;
  json::value& headers = ok->as_object()["headers"];
  if (!headers.is_object()) headers = json::object{};
  // The ETag must be written before the 304 is inserted below: that insertion can make Responses
  // reallocate, after which ok and headers would point at freed memory.
  headers.as_object()["ETag"] = Ref("headers", "ETag");
  if (!AParts.Responses.contains("304")) AParts.Responses["304"] = Ref("responses", "NotModified");
  AParts.Parameters.push_back(Ref("parameters", "If-None-Match"));
}

// The answers every route shares: refusals and failures of the transport and the token
// middleware, the transport's limits and its full queue.
void AddSharedAnswers(TOperationParts& AParts, bool AToken, bool AReadsBody) {
  // Inserted at the front because the request target is judged before the route sees the request;
  // the refusals added by the route's description follow, then those about the token and the body.
  AParts.Refusals.insert(AParts.Refusals.begin(),
                         {"a request target that is not a valid URI reference ({\"error\": \"Bad "
                          "Request\"})",
                          "a path segment or query value whose percent-encoded bytes are not "
                          "UTF-8"});
  if (AToken) {
    AParts.Refusals.push_back(
        "a token holding a control character, or a \"_token\" cookie whose JSON lacks "
        "\"access_key\" ({\"error\": \"Invalid Token\"})");
    // Only a missing token gives 401. One that the authentication service refuses is listed among
    // the failures instead, so a client has to read the 500's error text to tell that a new token
    // is needed.
    AParts.Responses["401"] = Ref("responses", "TokenMissing");
    AParts.Failures.insert(
        AParts.Failures.begin(),
        {"a token the authentication service refused: {\"error\": the status line it answered, "
         "e.g. \"HTTP/1.1 401 Unauthorized\"} (never a 401)",
         "no answer from the authentication service ({\"error\": \"Authentication service "
         "unavailable\"})"});
    AParts.FailureExamples["tokenRefused"] =
        ErrorExample("A token the authentication service refused", "HTTP/1.1 401 Unauthorized");
    AParts.FailureExamples["authenticationUnavailable"] = ErrorExample(
        "No answer from the authentication service", "Authentication service unavailable");
  }
  if (AReadsBody)
    AParts.Refusals.push_back(
        "a body declared as JSON that is not JSON (the plain text \"Invalid JSON\"), or a body "
        "not declared as JSON that is not JSON ({\"error\": \"Invalid JSON\"})");
  // The catch-all closes the list, so it has to come after each other failure has been added and
  // before the join below.
  AParts.Failures.push_back("any other failure");

  json::object refused;
  refused["description"] = "Refused: " + platform::Join(AParts.Refusals, "; ");
  // Both branches are made json::value so that the conditional has one type. For an insert the
  // schema is anyOf the two shapes, since a refused body gives an error object while a refused
  // write gives an array of messages.
  json::object content = JsonContent(
      AParts.Messages
          ? json::value{{"anyOf", {Ref("schemas", "Messages"), Ref("schemas", "Error")}}}
          : json::value(Ref("schemas", "Error")));
  // A POST can be refused with plain text before its handler runs, so its 400 has a second media
  // type beside the JSON one.
  if (AReadsBody)
    content[kText] = {
        {"schema", TextSchema()},
        {"examples",
         {{"invalidJson", {{"summary", "A body that is not JSON"}, {"value", "Invalid JSON"}}}}}};
  refused["content"] = std::move(content);
  // Replaces a 400 that the route's own description may have declared; the 500, 413 and 431 below
  // do the same. Only 503 is left alone when present, so a route that uses 503 for a meaning of
  // its own keeps its text.
  AParts.Responses["400"] = std::move(refused);

  json::object failed =
      JsonResponse("Failed: " + platform::Join(AParts.Failures, "; "), Ref("schemas", "Error"));
  if (!AParts.FailureExamples.empty())
    failed["content"].as_object()[kJson].as_object()["examples"] =
        std::move(AParts.FailureExamples);
  AParts.Responses["500"] = std::move(failed);
  AParts.Responses["413"] = Ref("responses", "PayloadTooLarge");
  AParts.Responses["431"] = Ref("responses", "HeaderFieldsTooLarge");
  if (!AParts.Responses.contains("503")) AParts.Responses["503"] = Ref("responses", "Busy");
}

// Responses in the order of their status.
json::object Sorted(const json::object& AResponses) {
  // A boost::json object keeps the order of insertion, so inserting in sorted order fixes the
  // order of the output. Comparing as text is enough because status codes all have three digits:
  // "200" comes before "304" and "304" before "400".
  std::vector<std::string> statuses;
  for (const auto& response : AResponses) statuses.emplace_back(response.key());
  std::sort(statuses.begin(), statuses.end());
  json::object sorted;
  for (const auto& status : statuses) sorted[status] = AResponses.at(status);
  return sorted;
}

// The examples of the operation AKey ("GET /api/vorn/empenhos/{id}"): its parameters' values, and
// its answers (with the request that gave each) and request bodies by name.
void AddExamples(const json::object& AExamples, const json::object& AParameters,
                 const std::string& AKey, json::object& AOperation) {
  // Most of what follows trusts the layout of the examples: as_object, as_array and at throw on a
  // wrong type or a missing member. An operation without an entry stays as it is, but an entry
  // must have "answers", even if that is empty.
  const json::value* found = AExamples.at("operations").as_object().if_contains(AKey);
  if (!found) return;
  const json::object& examples = found->as_object();
  if (const json::value* values = examples.if_contains("parameters")) {
    json::array& parameters = AOperation["parameters"].as_array();
    for (const auto& member : values->as_object()) {
      const json::string_view name = member.key();
      const json::value& value = member.value();
      auto parameter =
          std::find_if(parameters.begin(), parameters.end(), [&](const json::value& p) {
            // A parameter of the operation's own is matched by its name, a shared one by the last
            // part of its reference, so an example for X-Request-Id must be called "RequestId".
            // The "/" in front makes the whole key count: "fields" does not match a key that
            // merely ends in it.
            const json::object& object = p.as_object();
            if (const json::value* ref = object.if_contains("$ref"))
              return ref->as_string().ends_with("/" + std::string(name));
            return object.at("name") == name;
          });
      if (parameter == parameters.end())
        throw std::logic_error("An example names no parameter of " + AKey + ": " +
                               std::string(name));
      // A shared parameter with an example of its own becomes a copy of it.
      if (const json::value* ref = parameter->as_object().if_contains("$ref")) {
        // The copy is needed because OpenAPI ignores members beside a $ref, so an example put
        // there would not show. target is a view into the string that the assignment destroys and
        // must not be used after it.
        const std::string_view target = ref->as_string();
        *parameter = AParameters.at(target.substr(target.rfind('/') + 1));
      }
      parameter->as_object()["example"] = value;
    }
  }
  for (const json::value& item : examples.at("answers").as_array()) {
    const json::object& answer = item.as_object();
    const std::string name(answer.at("name").as_string());
    // Responses are keyed by text, so a status of 200 becomes "200" to be looked up below.
    const std::string status = std::to_string(answer.at("status").to_number<int>());
    json::object example{{"summary", answer.at("summary")}};
    if (const json::value* request = answer.if_contains("request"))
      example["description"] = "Answered to " + std::string(AKey.substr(0, AKey.find(' '))) + " " +
                               std::string(request->as_string()) + " on the demo rows.";
    if (const json::value* body = answer.if_contains("body")) {
      // An answer that quotes a request body needs an operation declaring a JSON one; at() throws
      // otherwise. The body is filed under the same name as the answer, so readers can pair the
      // two.
      json::object& content = AOperation.at("requestBody").at("content").at(kJson).as_object();
      if (!content.contains("examples")) content["examples"] = json::object{};
      content["examples"].as_object()[name] = {{"summary", answer.at("summary")}, {"value", *body}};
    }
    const json::value* value = answer.if_contains("value");
    // Comes after the request body has been stored: an insert answered 204 has no value to show,
    // yet its body example is still kept.
    if (!value) continue;  // an answer without a body
    example["value"] = *value;
    json::value* response = AOperation.at("responses").as_object().if_contains(status);
    const json::value* mediaType = answer.if_contains("mediaType");
    const std::string type(mediaType ? mediaType->as_string() : kJson);
    // The answer must be declared in the operation itself with this media type, application/json
    // when the example names none. A shared answer such as the 401 is only a $ref without content,
    // so an example for it throws here too.
    if (!response || !response->as_object().contains("content") ||
        !response->at("content").as_object().contains(type))
      throw std::logic_error("An example of " + AKey + " is no declared answer: " + status + " " +
                             type);
    json::object& content = response->at("content").at(type).as_object();
    if (!content.contains("examples")) content["examples"] = json::object{};
    content["examples"].as_object()[name] = std::move(example);
  }
}

// Assembles one operation and returns its path through APath. The order of the steps matters: the
// route's own parts come first, the shared answers build on them, the request id is declared on
// the complete set of responses, and the examples come last because they look up parameters and
// answers in the finished operation.
json::object Operation(const platform::TRouteEntry& ARoute, std::string_view APrefix,
                       const std::vector<std::string>& APublicPaths, const json::object& AExamples,
                       const json::object& AParameters, std::string& APath) {
  std::vector<std::string> names;
  APath = OpenApiPath(ARoute.Pattern, names);
  json::object operation{{"operationId", OperationId(ARoute, APrefix)},
                         {"tags", {Tag(APath, APrefix)}}};
  TOperationParts parts;
  // The pointer form of any_cast gives null when the description holds another type or nothing, so
  // the three cases can be tried in turn without exceptions.
  const auto* answer = std::any_cast<TRouteAnswer>(&ARoute.Description);
  for (const std::string& name : names) {
    // For a pattern ending in "/:id" whose DigitParams holds "id", the parameter becomes an
    // integer of at least 0; otherwise it is a plain string. Path parameters are required because
    // OpenAPI demands it.
    const bool digits = answer && std::find(answer->DigitParams.begin(), answer->DigitParams.end(),
                                            name) != answer->DigitParams.end();
    parts.Parameters.push_back(
        {{"name", name},
         {"in", "path"},
         {"required", true},
         {"schema", digits ? json::object{{"type", "integer"}, {"minimum", 0}} : TextSchema()}});
  }
  if (answer) {
    operation["summary"] = answer->Summary;
    if (!answer->Description.empty()) operation["description"] = answer->Description;
    DescribeAnswer(*answer, parts);
  } else if (const auto* doc = std::any_cast<THostRouteDoc>(&ARoute.Description)) {
    DescribeHostRoute(*doc, ARoute.Pattern, parts, operation);
  } else {
    // A route registered without a description: what little is known of it.
    operation["summary"] = ARoute.Method + " " + APath;
    parts.Responses["200"] = {{"description", "The answer of the route (not described)"}};
  }
  const bool token = !jwt::IsPublicPath(ARoute.Pattern, APublicPaths);
  // An empty list overrides the security that the document sets for all operations; leaving the
  // member out would make the public route inherit it.
  if (!token) operation["security"] = json::array{};
  // Needs the 200 answer in place, so it follows the description of the route, whichever of the
  // three forms that took.
  if (ARoute.Method == "GET") AddConditionalAnswers(parts);
  const bool readsBody = ARoute.Method == "POST";  // the JSON body middleware reads it
  AddSharedAnswers(parts, token, readsBody);
  // Must follow AddSharedAnswers, which creates the 400 and 500 objects in the operation; run
  // earlier, it would leave them without the header.
  DeclareRequestId(parts.Responses);
  parts.Parameters.push_back(Ref("parameters", "RequestId"));
  parts.Parameters.push_back(Ref("parameters", "traceparent"));
  operation["parameters"] = std::move(parts.Parameters);
  if (!parts.RequestBody.empty()) operation["requestBody"] = std::move(parts.RequestBody);
  operation["responses"] = Sorted(parts.Responses);
  // The key pairs the method as registered with the OpenAPI form of the path, for example "GET
  // /api/vorn/empenhos/{id}", not with the router's ":id" pattern.
  AddExamples(AExamples, AParameters, ARoute.Method + " " + APath, operation);
  return operation;
}

// The tags in the order their first operation comes.
json::array Tags(const json::object& APaths) {
  json::array tags;
  for (const auto& [path, item] : APaths)
    for (const auto& [method, operation] : item.as_object()) {
      // Operation gives each operation exactly one tag, so the first is the only one. The search
      // through the tags already listed keeps them unique while preserving the order in which they
      // first appear.
      const json::value& tag = operation.at("tags").at(0);
      if (std::none_of(tags.begin(), tags.end(),
                       [&](const json::value& t) { return t.at("name") == tag; }))
        tags.push_back(
            {{"name", tag}, {"description", "Routes below /" + std::string(tag.as_string())}});
    }
  return tags;
}

// This text is fixed, unlike the operations: the routes it names as needing no token are written
// by hand, while each operation's security follows the public paths passed in. A change to those
// paths has to be made here as well.
constexpr const char* kDescription =
    "Accounting data of the municipality for its suppliers and drivers. Generated from the route "
    "table; the examples are the answers of the demo rows (db/demo).\n\n"
    "Every answer with a body is JSON (\"application/json; charset=UTF-8\") unless an operation "
    "says otherwise; a failure or refusal is {\"error\": text}. Every route needs a token (an "
    "Authorization header, or the \"_token\" cookie) except ping, ready and openapi.json. Beside "
    "the operations: a path no route has answers 404 and a method its path does not have 405, "
    "both as the plain text \"Not Found\" and \"Method Not Allowed\"; OPTIONS on any path answers "
    "204 with the cross-origin headers. Every answer, those too, carries X-Request-Id.";

}  // namespace

std::string OpenApiDocument(const platform::TRouter& ARouter,
                            const std::vector<std::string>& APublicPaths) {
  const json::object examples = json::parse(OpenApiExamples()).as_object();
  // Made before the loop because Operation copies a shared parameter out of it when an example
  // gives that parameter a value. It can be moved into components only after the last route is
  // done.
  json::object parameters = Parameters(examples);
  json::object paths;
  for (const platform::TRouteEntry& route : ARouter.Routes()) {
    std::string path;
    json::object operation =
        Operation(route, ARouter.Prefix(), APublicPaths, examples, parameters, path);
    // Routes with the same path and different methods share one item: a GET and a POST of
    // "/empenhos" become its members "get" and "post". The first of them finds a null and turns it
    // into an object.
    json::value& item = paths[path];
    if (!item.is_object()) item = json::object{};
    item.as_object()[platform::Lower(route.Method)] = std::move(operation);
  }
  // Has to be collected before paths is moved into the document, which leaves it empty.
  json::array tags = Tags(paths);
  json::object components = Components(std::move(parameters));
  components["headers"].as_object()["RequestId"] = RequestIdHeader();
  DeclareRequestId(components["responses"].as_object());
  // The two entries of the security list are alternatives: a token in the header or in the cookie
  // is enough. One object holding both names would demand both at once.
  json::object document{
      {"openapi", "3.1.0"},
      {"info",
       {{"title", "vorn"},
        {"version", FileVersion(ApplicationFile())},
        {"description", kDescription}}},
      {"servers",
       {{{"url", "/"},
         {"description",
          "The host that served this document: the service itself, or nginx in front of it, "
          "which passes /api/vorn/ on unchanged (deploy/nginx)"}}}},
      {"tags", std::move(tags)},
      {"paths", std::move(paths)},
      {"components", std::move(components)},
      {"security",
       {json::object{{"bearer", json::array{}}}, json::object{{"cookie", json::array{}}}}}};
  return json::serialize(document);
}

// The router must outlive its handler, which keeps a pointer to it and reads the routes only at
// the first request. Routes registered after this call but before that request are therefore
// included, and this route, which describes itself below, appears too.
void RegisterOpenApi(platform::TRouter& ARouter, std::string_view APath,
                     std::vector<std::string> APublicPaths) {
  // A once_flag can be neither copied nor moved, so the flag and the text live behind a shared
  // pointer that the handler captures; copies of the handler then use the same text.
  struct TCache {
    std::once_flag Built;
    std::string Text;
  };
  auto cache = std::make_shared<TCache>();
  const platform::TRouter* router = &ARouter;
  ARouter
      .Get(APath,
           [router, cache, publicPaths = std::move(APublicPaths)](
               platform::THttpRequest&, platform::THttpResponse& AResponse) {
             // Requests arriving together wait while one of them builds the text, and later ones
             // only read it. If the build throws, the flag stays unset: that request fails and the
             // next one tries again.
             std::call_once(cache->Built,
                            [&] { cache->Text = OpenApiDocument(*router, publicPaths); });
             AResponse.SendJson(cache->Text);
           })
      .Describe(THostRouteDoc{
          .Summary = "This document",
          .Description = "The OpenAPI 3.1 description of every route, generated from the route "
                         "table at the first request.",
          .Responses = R"json({"200": {"description": "The OpenAPI document", "content":
              {"application/json": {"schema": {"type": "object",
                "required": ["openapi", "info", "paths"],
                "properties": {"openapi": {"type": "string", "const": "3.1.0"},
                               "info": {"type": "object"}, "paths": {"type": "object"}}}}}}})json"});
}

}  // namespace vorn
