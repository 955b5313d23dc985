// The request target as the server reads it (a URI reference, its path and query parameters
// percent-decoded) routed through a route table shaped like the service's. Line 1 of the input is
// the method, line 2 the target as sent; line 3, when present, is a value sent percent-encoded as
// the path parameter of every parameter route. Besides crashes and undefined behaviour it aborts
// when the router's answer differs from a plain match of the path against every route (same method
// first, literal segments before parameters; 405 when only other methods match; else 404), when a
// parameter does not hold its segment, or when an encoded value does not arrive whole.

#include "FuzzInput.h"
#include "Http.Router.h"

#include <boost/url/parse.hpp>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace vorn;

struct TRoute {
  const char* Method;
  const char* Path;  // below the prefix
};

constexpr std::string_view kPrefix = "/api/vorn";
const TRoute kRoutes[] = {
    {"GET", "/ping"},
    {"GET", "/log"},
    {"POST", "/test/connection"},
    {"GET", "/contas/correntes/:empresa"},
    {"GET", "/contratos"},
    {"GET", "/contratos/itens"},
    {"GET", "/empenhos"},
    {"GET", "/empenhos/:id"},
    {"GET", "/empenhos/:pkemp/liquidacoes/:numliq/itens"},
    {"GET", "/empenhos/:pkemp/liquidacoes/:numliq/notas"},
    {"GET", "/fichas/receitas/:empresa"},
    {"GET", "/fornecedores/:cpf/validar"},
    {"GET", "/fornecedores/:cpf/empresas"},
    {"GET", "/funcionarios/autorizados"},
    {"POST", "/funcionarios/autorizados"},
    {"DELETE", "/funcionarios/autorizados/:codif/:codif_socio/:cpf"},
    {"GET", "/pedidos"},
    {"GET", "/pedidos/:id/itens"},
    {"GET", "/web/params"},
    {"GET", "/abastecimentos/motorista/:cpf/validar"},
    {"GET", "/abastecimentos/:cpf"},
};

[[noreturn]] void Fault(const std::string& AWhat, const std::string& APath) {
  std::fprintf(stderr, "%s; path '%s'\n", AWhat.c_str(), APath.c_str());
  std::abort();
}

std::vector<std::string> Segments(std::string_view APath) {
  std::vector<std::string> segments;
  std::size_t from = 0;
  while (from <= APath.size()) {
    const auto slash = APath.find('/', from);
    const auto end = slash == std::string_view::npos ? APath.size() : slash;
    if (end > from) segments.emplace_back(APath.substr(from, end - from));
    from = end + 1;
  }
  return segments;
}

const std::vector<std::vector<std::string>>& RouteSegments() {
  static const auto segments = [] {
    std::vector<std::vector<std::string>> all;
    for (const TRoute& route : kRoutes) all.push_back(Segments(std::string(kPrefix) + route.Path));
    return all;
  }();
  return segments;
}

bool IsParam(const std::string& ASegment) {
  return ASegment.front() == ':';
}

bool Matches(const std::vector<std::string>& ARoute, const std::vector<std::string>& APath) {
  if (ARoute.size() != APath.size()) return false;
  for (std::size_t i = 0; i < ARoute.size(); ++i)
    if (!IsParam(ARoute[i]) && ARoute[i] != APath[i]) return false;
  return true;
}

// Whether route A wins over route B: at the first segment where one is literal and the other a
// parameter, the literal one.
bool Before(const std::vector<std::string>& A, const std::vector<std::string>& B) {
  for (std::size_t i = 0; i < A.size() && i < B.size(); ++i)
    if (IsParam(A[i]) != IsParam(B[i])) return !IsParam(A[i]);
  return false;
}

struct TExpected {
  int Status = 404;
  std::optional<std::size_t> Route;
};

TExpected Expect(const std::string& AMethod, const std::vector<std::string>& APath) {
  TExpected expected;
  const auto& routes = RouteSegments();
  for (std::size_t i = 0; i < routes.size(); ++i) {
    if (!Matches(routes[i], APath)) continue;
    if (AMethod != kRoutes[i].Method) {
      if (!expected.Route) expected.Status = 405;
      continue;
    }
    if (!expected.Route || Before(routes[i], routes[*expected.Route])) expected.Route = i;
    expected.Status = 200;
  }
  return expected;
}

// Each route answers its index, and the path parameters it got as headers.
const platform::TRouter& Router() {
  static const auto router = [] {
    auto made = std::make_unique<platform::TRouter>();
    made->SetPrefix(kPrefix);
    for (std::size_t i = 0; i < std::size(kRoutes); ++i)
      made->AddRoute(kRoutes[i].Method, kRoutes[i].Path,
                     [i](platform::THttpRequest& ARequest, platform::THttpResponse& AResponse) {
                       AResponse.Send(std::to_string(i));
                       for (const auto& [name, value] : ARequest.PathParams)
                         AResponse.Headers.emplace_back(name, value);
                     });
    return made;
  }();
  return *router;
}

// Routes AMethod and ATarget as the server fills a request from them, and compares the answer with
// the plain match. The path parameters the route got; nullopt when the target is no URI reference
// (the server answers 400) or no route was reached.
std::optional<platform::THeaderList> Route(const std::string& AMethod, const std::string& ATarget) {
  auto url = boost::urls::parse_uri_reference(ATarget);
  if (!url) return std::nullopt;
  platform::THttpRequest request;
  request.Method = AMethod;
  request.Path = url->path();
  for (auto param : url->params())
    request.QueryParams.emplace_back(std::move(param.key), std::move(param.value));

  const auto segments = Segments(request.Path);
  const TExpected expected = Expect(AMethod, segments);
  const platform::THttpResponse response = Router().Handle(request);
  if (response.Status != expected.Status)
    Fault("answered " + std::to_string(response.Status) + " instead of " +
              std::to_string(expected.Status),
          request.Path);
  if (!expected.Route) return std::nullopt;
  if (response.Body != std::to_string(*expected.Route))
    Fault(std::string("reached another route than ") + kRoutes[*expected.Route].Path, request.Path);

  platform::THeaderList params;
  const auto& route = RouteSegments()[*expected.Route];
  for (std::size_t i = 0; i < route.size(); ++i)
    if (IsParam(route[i])) params.emplace_back(route[i].substr(1), segments[i]);
  std::sort(params.begin(), params.end());
  if (response.Headers != params) Fault("a path parameter does not hold its segment", request.Path);
  return params;
}

std::string PercentEncoded(std::string_view AText) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (const unsigned char c : AText) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      encoded += static_cast<char>(c);
    } else {
      encoded += '%';
      encoded += kHex[c >> 4];
      encoded += kHex[c & 15];
    }
  }
  return encoded;
}

// A value without "/" sent encoded in a parameter segment arrives as it was sent; "." and ".." are
// segments like any other.
void SendEncoded(const std::string& AValue) {
  if (AValue.empty() || AValue.find('/') != std::string::npos) return;
  const std::string encoded = PercentEncoded(AValue);
  const struct {
    const char* Method;
    std::string Target;
    std::vector<const char*> Names;
  } sent[] = {
      {"GET", "/api/vorn/fornecedores/" + encoded + "/validar?x=" + encoded, {"cpf"}},
      {"GET", "/api/vorn/empenhos/" + encoded, {"id"}},
      {"GET",
       "/api/vorn/empenhos/" + encoded + "/liquidacoes/" + encoded + "/notas",
       {"numliq", "pkemp"}},
      {"DELETE",
       "/api/vorn/funcionarios/autorizados/1/" + encoded + "/" + encoded,
       {"codif_socio", "cpf"}},
  };
  for (const auto& s : sent) {
    const auto params = Route(s.Method, s.Target);
    if (!params) Fault("an encoded value reached no route", AValue);
    for (const char* name : s.Names) {
      const auto found = std::find_if(params->begin(), params->end(),
                                      [&](const auto& AParam) { return AParam.first == name; });
      if (found == params->end() || found->second != AValue)
        Fault(std::string("the encoded value did not arrive whole in ") + name, AValue);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize) {
  const auto pieces = fuzz::Pieces(AData, ASize, 3);
  const std::string method = pieces.size() > 0 ? pieces[0] : "GET";
  (void)Route(method, pieces.size() > 1 ? pieces[1] : "/");
  if (pieces.size() > 2) SendEncoded(pieces[2]);
  return 0;
}
