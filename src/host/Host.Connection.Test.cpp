#include "Host.Connection.Test.h"

#include "Db.Connection.h"
#include "Host.OpenAPI.h"
#include "Http.Types.h"
#include "Json.Text.h"
#include "Settings.File.h"
#include "Text.h"

#include <algorithm>

namespace vorn {
namespace {

std::string MemberText(const boost::json::object& AParams, const std::string& AName) {
  const boost::json::value* value = AParams.if_contains(AName);
  if (!value || value->is_null())
    throw platform::EHttpError::Internal("Value '" + AName + "' not found");
  return platform::JsonText(*value);
}

std::string HostKey(std::string_view AHost) {
  return platform::Lower(platform::Trim(AHost));
}

void TestConnection(TDataSources& ASources, platform::THttpRequest& ARequest,
                    platform::THttpResponse& AResponse) {
  boost::json::object params;
  if (ARequest.JsonBody) {
    if (!ARequest.JsonBody->is_object())
      throw platform::EHttpError::Internal("The request body is not a JSON object");
    params = ARequest.JsonBody->get_object();
  }
  TryConnection(ASources, params);
  AResponse.Status = 204;
  AResponse.Send("");
}

}  // namespace

std::vector<std::string> AllowedServers(const TSettings& ASettings) {
  std::vector<std::string> servers = {ASettings.Vorn.Server.ValueOr(""),
                                      ASettings.Fluxo.Server.ValueOr("")};
  servers.insert(servers.end(), ASettings.ServidoresTesteConexao.begin(),
                 ASettings.ServidoresTesteConexao.end());
  std::erase_if(servers, [](const std::string& s) { return HostKey(s).empty(); });
  return servers;
}

void TryConnection(TDataSources& ASources, const boost::json::object& AParams) {
  const std::string server = MemberText(AParams, "server");
  const std::string port = MemberText(AParams, "port");
  const std::string database = MemberText(AParams, "database");

  const auto settings = ASources.ReadSettings();
  const auto allowed = AllowedServers(*settings);
  if (std::none_of(allowed.begin(), allowed.end(),
                   [&](const std::string& s) { return HostKey(s) == HostKey(server); }))
    throw platform::EHttpError(403, "Servidor não permitido para o teste de conexão: " + server);

  platform::TDbConnection connection(ASources.Pools);
  connection.Params({.Server = server,
                     .Port = port,
                     .Database = database,
                     .User = settings->Vorn.User,
                     .Password = settings->Vorn.Password,
                     .CharacterSet = "WIN1252",
                     .Dialect = 3});
  connection.Open();
  connection.Close();
}

void RegisterConnectionTest(platform::TRouter& ARouter, TDataSources& ASources) {
  ARouter
      .Post("/test/connection",
            [&ASources](platform::THttpRequest& ARequest, platform::THttpResponse& AResponse) {
              TestConnection(ASources, ARequest, AResponse);
            })
      .Describe(THostRouteDoc{
          .Summary = "Try a connection to a database",
          .Description = "Connects to the Firebird database the body names, with the user and "
                         "password of the accounting databases from the settings, unpooled, and "
                         "disconnects again. Only a server the settings name (servidorVorn, "
                         "servidorFluxo, servidoresTesteConexao) may be tried.",
          .RequestBody = R"json({"required": true, "content": {"application/json": {"schema": {
              "type": "object", "required": ["server", "port", "database"],
              "properties": {"server": {"type": "string"},
                             "port": {"type": ["integer", "string"]},
                             "database": {"type": "string"}}},
              "examples": {"dictionary": {"summary": "The dictionary database of the demo",
                "value": {"server": "127.0.0.1", "port": "3056",
                          "database": "/srv/vorn/data/DICIONARIO.FDB"}}}}}})json",
          .Responses = R"json({
            "204": {"description": "Connected"},
            "403": {"description": "A server the settings do not name", "content": {
              "application/json": {"schema": {"$ref": "#/components/schemas/Error"},
                "examples": {"notAllowed": {"summary": "A server the settings do not name",
                  "value": {"error": "Servidor não permitido para o teste de conexão: 10.0.0.9"}}}}}}})json",
          .Failures = {"a body that is not a JSON object, or lacks a member ({\"error\": \"Value "
                       "'server' not found\"})",
                       "the connection failed (the database client's message)"}});
}

}  // namespace vorn
