#include "Resource.Routes.h"

#include "Json.DataSetWriter.h"

namespace vorn {

void SendList(platform::THttpResponse& AResponse, platform::TQuery& AQuery) {
  std::string body;
  platform::ToJsonArray(AQuery, body);
  AResponse.SendJson(std::move(body));
}

void SendObject(platform::THttpResponse& AResponse, platform::TQuery& AQuery) {
  if (AQuery.Eof()) throw platform::EHttpError(404, "Registro não encontrado!");
  std::string body;
  platform::ToJsonObject(AQuery, body);
  AResponse.SendJson(std::move(body));
}

}  // namespace vorn
