// The OpenAPI document as the started service answers it: every route of the real route table with
// its method, the answers read off the designs, public routes without security, and the document
// valid against the OpenAPI 3.1 schema.
#include "Host.h"
#include "Host.OpenAPI.Schema.h"
#include "Host.OpenAPI.h"
#include "Json.DataSetWriter.h"
#include "Resources.Modules.h"
#include "TempSettings.h"
#include "TestSources.h"
#include "Text.h"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <regex>

namespace vorn::test {
namespace {

namespace json = boost::json;
using enum platform::TFieldType;

// "/api/vorn/empenhos/:id" -> "/api/vorn/empenhos/{id}".
std::string OpenApiPath(const std::string& APattern) {
  return std::regex_replace(APattern, std::regex(":([A-Za-z0-9_]+)"), "{$1}");
}

const TQueryDesign& DesignOf(std::string_view AModule, std::string_view AName) {
  for (const TQueryDesign* design : FindResourceModule(AModule)->Designs)
    if (design->Name == AName) return *design;
  throw std::logic_error("no design " + std::string(AName));
}

struct OpenApiDocument : ::testing::Test {
  TTempSettings Settings{R"({"urlBase": "http://127.0.0.1:9/quorvale"})"};
  std::unique_ptr<THost> Host;
  platform::THttpResponse Answer;
  json::object Document;

  void SetUp() override {
    THostOptions options;
    options.LogFolder = (Settings.Folder() / "logs").string();
    options.Listen = [](THost&) {};
    options.StartNotifier = false;
    options.SettingsFile = TestSources().SettingsFile;
    Host = StartHost(options);
    Answer = Send("GET", "/api/vorn/openapi.json");  // no token: the document is public
    ASSERT_EQ(Answer.Status, 200) << Answer.Body;
    Document = json::parse(Answer.Body).as_object();
  }

  // A request without a token.
  platform::THttpResponse Send(const std::string& AMethod, const std::string& APath) const {
    platform::THttpRequest request;
    request.Method = AMethod;
    request.Path = APath;
    request.Version = "HTTP/1.1";
    return Host->Router.Handle(request);
  }

  const json::object& Operation(const std::string& APath, const char* AMethod) const {
    return Document.at("paths").at(APath).at(AMethod).as_object();
  }
  static json::object& FirstOperation(json::object& ADocument) {
    return ADocument["paths"].as_object().begin()->value().as_object().begin()->value().as_object();
  }

  // Runs the check ACommand(file) on the served document, which it must pass (exit 0; its output
  // is printed), and on ABroken, which it must fail (exit 1).
  void CheckServedAndBroken(const json::object& ABroken,
                            const std::function<std::string(const std::string&)>& ACommand) const {
    const struct {
      const char* Name;
      std::string Text;
      int Exit;
    } cases[] = {{"served", Answer.Body, 0}, {"broken", json::serialize(ABroken), 1}};
    const std::filesystem::path folder = Settings.Folder();
    for (const auto& c : cases) {
      const auto file = folder / (std::string(c.Name) + ".json");
      const auto report = folder / (std::string(c.Name) + ".out");
      std::ofstream(file) << c.Text;
      const std::string command = ACommand(file.string()) + " >" + report.string() + " 2>&1";
      const int status = std::system(command.c_str());
      std::ifstream in(report);
      const std::string output((std::istreambuf_iterator<char>(in)), {});
      ASSERT_TRUE(WIFEXITED(status)) << command;
      EXPECT_EQ(WEXITSTATUS(status), c.Exit) << c.Name << ": " << command << "\n" << output;
      if (c.Exit == 0) std::cout << output;
    }
  }

  const json::value& Schema200(const std::string& APath) const {
    return Operation(APath, "get")
        .at("responses")
        .at("200")
        .at("content")
        .at("application/json")
        .at("schema");
  }
};

TEST_F(OpenApiDocument, ListsEveryRegisteredRouteWithItsMethodAndAccess) {
  EXPECT_EQ(Document.at("openapi"), "3.1.0");
  const auto& routes = Host->Router.Routes();
  ASSERT_GT(routes.size(), 20u);
  std::size_t operations = 0;
  for (const auto& [path, item] : Document.at("paths").as_object())
    operations += item.as_object().size();
  EXPECT_EQ(operations, routes.size());
  for (const platform::TRouteEntry& route : routes) {
    const std::string path = OpenApiPath(route.Pattern);
    const std::string method = platform::Lower(route.Method);
    const auto* item = Document.at("paths").as_object().if_contains(path);
    ASSERT_TRUE(item && item->as_object().contains(method)) << route.Method << " " << route.Pattern;
    const json::object& operation = item->at(method).as_object();
    // Every route says what it answers: a resource's table entry, or the host's own description.
    EXPECT_TRUE(route.Description.has_value()) << route.Method << " " << route.Pattern;
    // Public as the token middleware treats it: without a token, anything but its 401.
    const std::string sample = std::regex_replace(route.Pattern, std::regex(":[A-Za-z0-9_]+"), "1");
    const bool isPublic = Send(route.Method, sample).Status != 401;
    EXPECT_EQ(operation.contains("security"), isPublic) << route.Pattern;
    EXPECT_EQ(operation.at("responses").as_object().contains("401"), !isPublic) << route.Pattern;
    // Every ":name" segment is a required path parameter.
    std::size_t pathParams = 0;
    if (const auto* params = operation.if_contains("parameters"))
      for (const auto& p : params->as_array())
        if (const auto* in = p.as_object().if_contains("in"); in && *in == "path") ++pathParams;
    EXPECT_EQ(pathParams, static_cast<std::size_t>(std::count(path.begin(), path.end(), '{')))
        << route.Pattern;
  }
}

TEST_F(OpenApiDocument, ListAnswersCarryTheDesignFieldsInOrderWithTheirTypes) {
  const json::value& schema = Schema200("/api/vorn/contratos");
  EXPECT_EQ(schema.at("type"), "array");
  const json::object& properties = schema.at("items").at("properties").as_object();
  const TQueryDesign& design = DesignOf("Contratos", "qryContratos");
  struct TFamily {
    platform::TFieldType Type;
    const char* Json;
  } families[] = {{ftString, "string"},    {ftMemo, "string"},    {ftInteger, "integer"},
                  {ftLargeint, "integer"}, {ftFloat, "number"},   {ftFMTBcd, "number"},
                  {ftDate, "string"},      {ftDateTime, "string"}};
  auto member = properties.begin();
  for (const platform::TFieldDef& field : design.Fields) {
    ASSERT_NE(member, properties.end()) << field.Name;
    EXPECT_EQ(member->key(), platform::JsonMemberName(field.Name));
    const auto family = std::find_if(std::begin(families), std::end(families),
                                     [&](const TFamily& f) { return f.Type == field.DataType; });
    ASSERT_NE(family, std::end(families)) << field.Name;
    EXPECT_EQ(member->value().at("type"), (json::array{family->Json, "null"})) << field.Name;
    ++member;
  }
  EXPECT_EQ(member, properties.end());
  EXPECT_EQ(properties.at("dataassinatura").at("format"), "date");
  const auto& parameters = Operation("/api/vorn/contratos", "get").at("parameters").as_array();
  // Shared parameters by reference, or copied where the operation gives them an example.
  std::vector<std::string> names;
  for (const auto& p : parameters)
    names.push_back(p.as_object().contains("$ref")
                        ? std::string(p.at("$ref").as_string())
                        : "#/components/parameters/" + std::string(p.at("name").as_string()));
  EXPECT_EQ(names.front(), "#/components/parameters/exercicio");
  EXPECT_NE(std::find(names.begin(), names.end(), "#/components/parameters/fields"), names.end());
}

TEST_F(OpenApiDocument, ObjectPageInsertAndBuiltAnswersHaveTheirShapes) {
  const json::object& record = Schema200("/api/vorn/empenhos/{id}").as_object();
  const json::object& members = record.at("properties").as_object();
  for (const char* detail : {"liquidacoes", "pagamentos", "parcelas"}) {
    ASSERT_TRUE(members.contains(detail)) << detail;
    EXPECT_EQ(members.at(detail).at("type"), "array");
    const json::array& required = record.at("required").as_array();
    EXPECT_EQ(std::find(required.begin(), required.end(), json::value(detail)), required.end());
  }
  EXPECT_EQ(members.at("liquidacoes").at("items").at("properties").at("data").at("format"),
            "date-time");
  EXPECT_TRUE(
      Operation("/api/vorn/empenhos/{id}", "get").at("responses").as_object().contains("404"));

  const json::value& page = Schema200("/api/vorn/abastecimentos/{cpf}");
  EXPECT_EQ(page.at("required"), (json::array{"data", "records"}));
  EXPECT_EQ(page.at("properties").at("records").at("type"), "integer");
  EXPECT_EQ(json::serialize(Operation("/api/vorn/abastecimentos/{cpf}", "get").at("parameters"))
                    .find("limit") != std::string::npos,
            true);

  const json::object& insert = Operation("/api/vorn/funcionarios/autorizados", "post");
  EXPECT_EQ(
      insert.at("requestBody").at("content").at("application/json").at("schema").at("required"),
      (json::array{"codif", "codif_socio", "cpf"}));
  EXPECT_TRUE(insert.at("responses").as_object().contains("204"));
  // Refused: the messages of the write, or {"error"} (as JSON), or "Invalid JSON" (as text).
  const json::object& refused = insert.at("responses").at("400").at("content").as_object();
  EXPECT_EQ(refused.at("application/json").at("schema").at("anyOf").at(0).at("$ref"),
            "#/components/schemas/Messages");
  EXPECT_TRUE(refused.contains("text/plain"));

  const json::value& validar = Schema200("/api/vorn/fornecedores/{cpf}/validar");
  EXPECT_EQ(validar.at("properties").at("idSocio").at("type"), "integer");
  // A list of several designs that declare the same fields has one row schema.
  EXPECT_EQ(Schema200("/api/vorn/fornecedores/{cpf}/empresas").at("items").at("required"),
            (json::array{"codigo_empresa", "cnpj_empresa", "nomeempresa", "endereco"}));
  EXPECT_EQ(Operation("/api/vorn/ping", "get").at("security"), json::array{});
}

// Every operation says what it is for and names every status it answers: 400, 413, 431, 500 and
// 503 on every route, 401 where a token is needed, 404 where a record or a file can be missing.
TEST_F(OpenApiDocument, EveryOperationNamesEveryStatusItAnswers) {
  for (const auto& [path, item] : Document.at("paths").as_object())
    for (const auto& [method, value] : item.as_object()) {
      const json::object& operation = value.as_object();
      const std::string what = std::string(method) + " " + std::string(path);
      EXPECT_FALSE(operation.at("summary").as_string().empty()) << what;
      std::vector<std::string> statuses;
      for (const auto& response : operation.at("responses").as_object())
        statuses.emplace_back(response.key());
      for (const char* status : {"400", "413", "431", "500", "503"})
        EXPECT_NE(std::find(statuses.begin(), statuses.end(), status), statuses.end())
            << what << " " << status;
      // Each by its own number: no default, no range such as 4XX.
      for (const auto& status : statuses)
        EXPECT_TRUE(status.size() == 3 && std::all_of(status.begin(), status.end(),
                                                      [](char c) { return std::isdigit(c); }))
            << what << " " << status;
      const bool success = std::any_of(statuses.begin(), statuses.end(),
                                       [](const auto& s) { return s == "200" || s == "204"; });
      EXPECT_TRUE(success) << what;
      // A route that needs a digit path value declares an integer (a CPF and a file name are
      // text).
      if (const auto* parameters = operation.if_contains("parameters")) {
        for (const auto& parameter : parameters->as_array()) {
          const json::object& p = parameter.as_object();
          if (p.contains("in") && p.at("in") == "path" && p.at("name") != "cpf" &&
              p.at("name") != "file") {
            EXPECT_EQ(p.at("schema").at("type"), "integer") << what;
          }
        }
      }
    }
  const auto responses = [&](const char* APath, const char* AMethod) -> const json::object& {
    return Operation(APath, AMethod).at("responses").as_object();
  };
  // The host's own routes: the log listing or a file, the log's empty 404, readiness's 503 body,
  // the connection test's body and its refusal of a server the settings do not name.
  const json::object& log = responses("/api/vorn/log", "get");
  EXPECT_TRUE(log.at("200").at("content").as_object().contains("text/plain"));
  EXPECT_FALSE(log.at("404").as_object().contains("content"));
  EXPECT_EQ(Operation("/api/vorn/log", "get").at("parameters").at(0).at("name"), "file");
  EXPECT_NE(json::serialize(responses("/api/vorn/ready", "get").at("503")).find("\"ready\""),
            std::string::npos);
  const json::object& connection = Operation("/api/vorn/test/connection", "post");
  EXPECT_EQ(
      connection.at("requestBody").at("content").at("application/json").at("schema").at("required"),
      (json::array{"server", "port", "database"}));
  EXPECT_TRUE(connection.at("responses").as_object().contains("403"));
  EXPECT_TRUE(responses("/api/vorn/ping", "get")
                  .at("200")
                  .at("content")
                  .at("application/json")
                  .at("schema")
                  .as_object()
                  .contains("required"));
  // A token the authentication service refuses is a 500 that says so.
  EXPECT_EQ(responses("/api/vorn/empenhos", "get")
                .at("500")
                .at("content")
                .at("application/json")
                .at("examples")
                .at("tokenRefused")
                .at("value"),
            json::parse(R"({"error": "HTTP/1.1 401 Unauthorized"})"));
  EXPECT_EQ(Document.at("servers").at(0).at("url"), "/");
}

// Every answer declares the X-Request-Id it carries, itself or in the shared answer it refers to,
// and every operation takes the caller's id and trace context as header parameters.
TEST_F(OpenApiDocument, EveryAnswerDeclaresTheRequestIdItCarries) {
  const json::object& components = Document.at("components").as_object();
  const auto declares = [&](const json::value& AResponse) {
    const json::value* response = &AResponse;
    if (const auto* ref = AResponse.as_object().if_contains("$ref")) {
      const std::string_view target = ref->as_string();
      response = &components.at("responses").at(target.substr(target.rfind('/') + 1));
    }
    const auto* headers = response->as_object().if_contains("headers");
    return headers && headers->as_object().contains("X-Request-Id");
  };
  const json::value idParameter{{"$ref", "#/components/parameters/RequestId"}},
      traceParameter{{"$ref", "#/components/parameters/traceparent"}};
  for (const auto& [path, item] : Document.at("paths").as_object())
    for (const auto& [method, value] : item.as_object()) {
      const std::string what = std::string(method) + " " + std::string(path);
      for (const auto& response : value.at("responses").as_object())
        EXPECT_TRUE(declares(response.value())) << what << " " << response.key();
      const json::array& parameters = value.at("parameters").as_array();
      EXPECT_NE(std::find(parameters.begin(), parameters.end(), idParameter), parameters.end())
          << what;
      EXPECT_NE(std::find(parameters.begin(), parameters.end(), traceParameter), parameters.end())
          << what;
    }
  EXPECT_EQ(components.at("headers").at("RequestId").at("required"), true);
  EXPECT_EQ(components.at("parameters").at("RequestId").at("in"), "header");
}

TEST(OpenApiSchemas, FieldTypesBecomeJsonSchemaTypes) {
  struct TCase {
    platform::TFieldType Type;
    int Size;
    bool Nullable;
    const char* Schema;
  } cases[] = {
      {ftString, 20, true, R"({"type":["string","null"],"maxLength":20})"},
      {ftFixedChar, 0, false, R"({"type":"string"})"},
      {ftSmallint, 0, false, R"({"type":"integer"})"},
      {ftAutoInc, 0, true, R"({"type":["integer","null"]})"},
      {ftBCD, 0, false, R"({"type":"number"})"},
      {ftBoolean, 0, false, R"({"type":"boolean"})"},
      {ftDate, 0, false, R"({"type":"string","format":"date"})"},
      {ftTimeStamp, 0, true, R"({"type":["string","null"],"format":"date-time"})"},
      {ftTime, 0, false,
       R"({"type":"string","pattern":"^[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}$"})"},
      {ftVarBytes, 0, false, R"({"type":"string","pattern":"^([0-9A-F]{2})*$"})"},
      {ftBlob, 0, false, R"({"type":"string","contentEncoding":"base64"})"},
      {ftUnknown, 0, true, R"({})"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ValueSchema(c.Type, c.Size, c.Nullable), json::parse(c.Schema))
        << platform::FieldTypeName(c.Type);
}

TEST(OpenApiSchemas, SingleFieldListsAreBareValues) {
  // Bare values are never null; some types are sent as text, some cannot be sent at all.
  struct TCase {
    platform::TFieldDef Field;
    const char* Items;
  } cases[] = {
      {{"NOME", ftString, 10, "NOME"}, R"({"type":"string","maxLength":10})"},
      {{"ID", ftAutoInc, 0, "ID"}, R"({"type":"string"})"},
      {{"N", ftWord, 0, "N"}, R"({})"},
  };
  for (const auto& c : cases) {
    const TQueryDesign one{"qryUm", {"select 1 from T"}, {c.Field}};
    const TResource resource{"Um", {&one}, {{.Method = "GET", .Path = "/um", .Design = &one}}};
    const TRouteAnswer answer = AnswerOf(resource, resource.Routes.front());
    EXPECT_EQ(AnswerSchema(answer).at("items"), json::parse(c.Items)) << c.Field.Name;
  }
}

// The python check of the document against the OpenAPI 3.1 schema, on the served document and on
// one broken on purpose (so a check that passes everything fails here).
TEST_F(OpenApiDocument, ValidatesAgainstTheOpenApiSchema) {
  json::object broken = Document;
  // A response without its description, deep inside the first operation.
  FirstOperation(broken)["responses"] = json::object{{"200", json::object{}}};
  CheckServedAndBroken(broken, [](const std::string& AFile) {
    return std::string("python3 ") + VORN_SOURCE_DIR + "/tests/host/openapi_check.py " +
           VORN_SOURCE_DIR + "/tests/host/openapi-3.1.schema.json " + AFile;
  });
}

// Redocly's linter with its recommended rules finds no error in the served document, and finds
// one in a document broken on purpose (an operation without its summary). Its warnings are
// printed.
TEST_F(OpenApiDocument, PassesRedoclyLintWithTheRecommendedRules) {
  const std::filesystem::path tool = std::filesystem::path(VORN_CONTRACT_TOOLS) / "redocly";
  ASSERT_TRUE(std::filesystem::exists(tool))
      << tool << " is missing: scripts/test installs it into the build tree";
  json::object broken = Document;
  FirstOperation(broken).erase("summary");
  CheckServedAndBroken(broken, [&](const std::string& AFile) {
    return "REDOCLY_TELEMETRY=off REDOCLY_SUPPRESS_NOTIFICATIONS=true " + tool.string() +
           " lint --config " + VORN_SOURCE_DIR + "/tests/contract/redocly.yaml " + AFile;
  });
}

}  // namespace
}  // namespace vorn::test
