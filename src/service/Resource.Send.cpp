#include "Resource.Send.h"

#include "Csv.DataSetWriter.h"
#include "Http.Accept.h"
#include "Http.Error.h"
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

constexpr std::string_view kJson = "application/json";
constexpr std::string_view kCsv = "text/csv";

platform::EHttpError NotAcceptable(const std::string& ATypes) {
  platform::EHttpError error(406, "Not Acceptable");
  error.Hint = "The route answers " + ATypes;
  return error;
}

// A name for a file: characters other than ASCII letters, digits, ".", "_" and "-" dropped.
std::string FileNamePart(std::string_view AText) {
  std::string name;
  for (char c : AText)
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
        c == '_' || c == '-')
      name += c;
  return name;
}

// A list answer's body written as its rows are read: AOpen, the rows of each cursor in turn (one
// JSON array's elements with TJsonElementWriter, one table's rows with TCsvRowWriter), AClose. It
// holds AOwner, the scope whose connection reads the rows, until the last row is written or the
// answer breaks off.
template <class TRowWriter>
class TListBody final : public platform::IBodyStream {
 public:
  TListBody(std::shared_ptr<void> AOwner, std::vector<platform::TCursor*> ACursors,
            std::string AOpen, std::string AClose)
      : FOwner(std::move(AOwner)),
        FCursors(std::move(ACursors)),
        FOpen(std::move(AOpen)),
        FClose(std::move(AClose)) {}

  bool Fill(std::string& ABuffer) override {
    const std::size_t until = ABuffer.size() + kPiece;
    if (!FOpened) {
      ABuffer += FOpen;
      FOpened = true;
    }
    for (; FIndex < FCursors.size(); ++FIndex, FWriter.reset(), FRows.reset()) {
      if (!FWriter) {
        FRows = platform::RowsOf(*FCursors[FIndex]);
        FWriter = std::make_unique<TRowWriter>(*FRows);
      }
      if (!FWriter->Write(ABuffer, until, FFirst)) return true;
    }
    ABuffer += FClose;
    return false;
  }

 private:
  std::shared_ptr<void> FOwner;  // first member: the cursors' scope goes last
  std::vector<platform::TCursor*> FCursors;
  std::string FOpen, FClose;
  std::unique_ptr<platform::IRowSource> FRows;  // the rows of the cursor being written
  std::unique_ptr<TRowWriter> FWriter;          // after FRows: goes first
  std::size_t FIndex = 0;
  bool FOpened = false;
  bool FFirst = true;
};

// Writes the first piece of the list here, so that errors opening it or reading its first rows
// answer as usual. A list that fits in it is sent whole; a longer one streams the rest from a
// body that takes AOwner, or, without an owner to keep its cursors alive, is written whole here.
// A CSV list is the table of its rows, without AOpen and AClose.
void SendRows(TListFormat AFormat, platform::THttpResponse& AResponse,
              std::vector<platform::TCursor*> ACursors, std::string AOpen, std::string AClose,
              std::shared_ptr<void> AOwner) {
  const bool owned = AOwner != nullptr;
  std::shared_ptr<platform::IBodyStream> body;
  const bool csv = AFormat == TListFormat::Csv;
  if (csv)
    body = std::make_shared<TListBody<platform::TCsvRowWriter>>(std::move(AOwner),
                                                                std::move(ACursors), "", "");
  else
    body = std::make_shared<TListBody<platform::TJsonElementWriter>>(
        std::move(AOwner), std::move(ACursors), std::move(AOpen), std::move(AClose));
  std::string text;
  bool more = body->Fill(text);
  if (more && !owned)
    while (body->Fill(text)) {
    }
  if (csv) {
    AResponse.Send(std::move(text));
    AResponse.ContentType = kCsvContentType;
  } else {
    AResponse.SendJson(std::move(text));
  }
  if (more && owned) AResponse.BodyStream = std::move(body);
}

}  // namespace

TListFormat ListFormat(const platform::THttpRequest& ARequest) {
  const auto chosen = platform::PreferredMediaType(ARequest, {kJson, kCsv});
  if (!chosen) throw NotAcceptable("application/json or text/csv");
  return *chosen == 0 ? TListFormat::Json : TListFormat::Csv;
}

std::string CsvFileName(std::string_view ARoutePath, std::string_view AExercicio) {
  std::string name;
  for (std::string_view rest = ARoutePath; !rest.empty();) {
    const auto slash = rest.find('/');
    const std::string_view segment = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (segment.empty() || segment.starts_with(':')) continue;
    const std::string part = FileNamePart(segment);
    if (!part.empty()) name += (name.empty() ? "" : "-") + part;
  }
  if (const std::string year = FileNamePart(AExercicio); !year.empty())
    name += (name.empty() ? "" : "-") + year;
  return (name.empty() ? "list" : name) + ".csv";
}

void RequireJson(const platform::THttpRequest& ARequest) {
  if (!platform::PreferredMediaType(ARequest, {kJson})) throw NotAcceptable("application/json");
}

void SendList(const platform::THttpRequest& ARequest, platform::THttpResponse& AResponse,
              platform::TCursor& ACursor, std::shared_ptr<void> AOwner) {
  SendRows(ListFormat(ARequest), AResponse, {&ACursor}, "[", "]", std::move(AOwner));
}

void SendObject(platform::THttpResponse& AResponse, platform::TCursor& ACursor) {
  if (ACursor.Eof()) throw platform::EHttpError(404, "Registro não encontrado!");
  std::string body;
  platform::ToJsonObject(*platform::RowsOf(ACursor), body);
  AResponse.SendJson(std::move(body));
}

void SendList(const platform::THttpRequest& ARequest, platform::THttpResponse& AResponse,
              const std::vector<platform::TCursor*>& ACursors, std::shared_ptr<void> AOwner) {
  // The cursors' elements joined into one array.
  SendRows(ListFormat(ARequest), AResponse, ACursors, "[", "]", std::move(AOwner));
}

void SendPage(const platform::THttpRequest& ARequest, platform::THttpResponse& AResponse,
              const TPage& APage, std::shared_ptr<void> AOwner) {
  const TListFormat format = ListFormat(ARequest);
  SendRows(format, AResponse, {&APage.Data}, "{\"data\":[",
           "],\"records\":" + std::to_string(APage.Records) + "}", std::move(AOwner));
  if (format == TListFormat::Csv)
    AResponse.SetHeader("X-Total-Count", std::to_string(APage.Records));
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
  if (!body.is_object()) throw platform::EHttpError::Internal("Invalid class typecast");
  return std::move(body.get_object());
}

}  // namespace vorn
