#include "Resource.Send.h"

#include "Json.DataSetWriter.h"

#include <boost/json/parse.hpp>

#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace vorn {

namespace {

// How much of a list is written before it is handed on: the whole answer when it fits, else each
// chunk of the streamed body.
constexpr std::size_t kPiece = 64 * 1024;

// A list answer's body written as its rows are read: AOpen, the elements of each query in turn
// (one array), AClose. It holds AOwner, the scope whose connection reads the rows, until the
// last row is written or the answer breaks off.
class TListBody final : public platform::IBodyStream {
 public:
  TListBody(std::shared_ptr<void> AOwner, std::vector<platform::TQuery*> AQuerys, std::string AOpen,
            std::string AClose)
      : FOwner(std::move(AOwner)),
        FQuerys(std::move(AQuerys)),
        FOpen(std::move(AOpen)),
        FClose(std::move(AClose)) {}

  bool Fill(std::string& ABuffer) override {
    const std::size_t until = ABuffer.size() + kPiece;
    if (!FOpened) {
      ABuffer += FOpen;
      FOpened = true;
    }
    for (; FIndex < FQuerys.size(); ++FIndex, FWriter.reset()) {
      if (!FWriter) FWriter = std::make_unique<platform::TJsonElementWriter>(*FQuerys[FIndex]);
      if (!FWriter->Write(ABuffer, until, FFirst)) return true;
    }
    ABuffer += FClose;
    return false;
  }

 private:
  std::shared_ptr<void> FOwner;  // first member: the queries' scope goes last
  std::vector<platform::TQuery*> FQuerys;
  std::string FOpen, FClose;
  std::unique_ptr<platform::TJsonElementWriter> FWriter;
  std::size_t FIndex = 0;
  bool FOpened = false;
  bool FFirst = true;
};

// Writes the first piece of the list here, so that errors opening it or reading its first rows
// answer as usual. A list that fits in it is sent whole; a longer one streams the rest from a
// body that takes AOwner, or, without an owner to keep its queries alive, is written whole here.
void SendRows(platform::THttpResponse& AResponse, std::vector<platform::TQuery*> AQuerys,
              std::string AOpen, std::string AClose, std::shared_ptr<void> AOwner) {
  const bool owned = AOwner != nullptr;
  auto body = std::make_shared<TListBody>(std::move(AOwner), std::move(AQuerys), std::move(AOpen),
                                          std::move(AClose));
  std::string text;
  bool more = body->Fill(text);
  if (more && !owned)
    while (body->Fill(text)) {
    }
  AResponse.SendJson(std::move(text));
  if (more && owned) AResponse.BodyStream = std::move(body);
}

}  // namespace

void SendList(platform::THttpResponse& AResponse, platform::TQuery& AQuery,
              std::shared_ptr<void> AOwner) {
  SendRows(AResponse, {&AQuery}, "[", "]", std::move(AOwner));
}

void SendObject(platform::THttpResponse& AResponse, platform::TQuery& AQuery) {
  if (AQuery.Eof()) throw platform::EHttpError(404, "Registro não encontrado!");
  std::string body;
  platform::ToJsonObject(AQuery, body);
  AResponse.SendJson(std::move(body));
}

void SendList(platform::THttpResponse& AResponse, const std::vector<platform::TQuery*>& AQuerys,
              std::shared_ptr<void> AOwner) {
  // The queries' elements joined into one array.
  SendRows(AResponse, AQuerys, "[", "]", std::move(AOwner));
}

void SendPage(platform::THttpResponse& AResponse, const TPage& APage,
              std::shared_ptr<void> AOwner) {
  SendRows(AResponse, {&APage.Data}, "{\"data\":[",
           "],\"records\":" + std::to_string(APage.Records) + "}", std::move(AOwner));
}

void SendNoContent(platform::THttpResponse& AResponse) {
  AResponse.Status = 204;
  AResponse.Send("");
}

boost::json::object BodyObject(const platform::THttpRequest& ARequest) {
  boost::json::value body;
  if (ARequest.JsonBody) {
    body = *ARequest.JsonBody;
  } else {
    boost::system::error_code ec;
    body = boost::json::parse(ARequest.Body, ec);
    if (ec) throw platform::EHttpError(400, "Invalid JSON");
  }
  if (!body.is_object()) throw std::runtime_error("Invalid class typecast");
  return std::move(body.get_object());
}

}  // namespace vorn
