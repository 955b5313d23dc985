// Drivers and their open fuel refills: the driver's flags by CPF, and the refill items still open
// for the driver, a page at a time with the count of all of them.

#include "List.Lookups.h"
#include "List.Plan.h"
#include "Request.Scope.h"
#include "Resource.Send.h"
#include "Resources.Modules.h"
#include "SimNao.Types.h"
#include "Text.h"
#include "Utils.Mascaras.h"
#include "Utils.StringUtils.h"

#include <boost/json/object.hpp>

#include <chrono>
#include <ctime>
#include <initializer_list>
#include <memory>
#include <optional>
#include <tuple>
#include <variant>
#include <vector>

namespace vorn {

using enum platform::TFieldType;

namespace {

// Statement lines made of parts.
std::vector<std::string> Lines(std::initializer_list<std::vector<std::string>> AParts) {
  std::vector<std::string> lines;
  for (const auto& part : AParts) lines.insert(lines.end(), part.begin(), part.end());
  return lines;
}

// The statements as designed; the driver query is one text whose lines end in "\r\n".
// clang-format off
const TQueryDesign kMotorista{
    "Motorista",
    {"  select m.cod, m.cpf, m.nome, m.apelido, m.cnh, m.dtemisscnh, m.dtinicnh, m.dtvenccnh, m.categcnh, m.bloqmotor\r\n"
     "    from motor m\r\n"
     "   where (m.cpf = :cpf_numeros or m.cpf = :cpf_formatado)"},
    {}};

// The open items of a driver: the part the list pages through and the count counts, kept once so
// that the two cannot differ.
const std::vector<std::string> kItensAbertos{
    "  from icadorc i",
    " inner join cadorc s on i.fk_cadorc = s.pk_cadorc",
    " inner join centrocusto c on c.pk_centrocusto = i.fk_centrocusto",
    " inner join cadest p on p.pk_cadest = i.fk_cadest",
    " inner join cadunimedida u on u.pk_cadunimedida = p.fk_cadunimedida",
    " left join veiculo v on v.pk_veiculo = c.fk_veiculo",
    " left join motor m on m.pk_motor = s.fk_motor",
    " left join desfor f on f.db = s.db and f.codif = coalesce(s.codif_rp, s.codif)",
    " where (s.status = 'AB')",
    "   and (s.autorizacao_abastecimento = 'S')",
    "   and (p.tipopro = 'C')",
    "   and (i.abast_data is null)",
    "   and (m.cpf = :cpf_numeros or m.cpf = :cpf_formatado)",
    " !filters",
};

const TQueryDesign kPesquisa{
    "qryPesquisa",
    Lines({{
        "select s.pk_cadorc, s.numorc, s.ano, s.num, s.dtorc, s.descr, s.codif_rp, f.codif, f.insmf, f.nomefor,",
        "       c.descr as nome_ccusto, c.placa, v.modelo, coalesce(v.tipo_marcador, 'Hodômetro') as tipo_marcador, s.fk_motor,",
        "       m.cod, m.nome, i.pk_icadorc, i.itemorc, i.cadpro, p.disc1, p.unid1, u.descricao, i.qtd, i.abast_hash",
    }, kItensAbertos, {
        " order by s.dtorc, s.pk_cadorc, i.itemorc ",
    }}),
    {
        {"PK_CADORC", ftLargeint, 0, "PK_CADORC"},
        {"NUMORC", ftString, 8, "NUMORC"},
        {"ANO", ftString, 4, "ANO"},
        {"NUM", ftString, 5, "NUM"},
        {"DTORC", ftDateTime, 0, "DTORC"},
        {"DESCR", ftString, 1024, "DESCR"},
        {"CODIF_RP", ftInteger, 0, "CODIF_RP"},
        {"CODIF", ftInteger, 0, "CODIF"},
        {"INSMF", ftString, 18, "INSMF"},
        {"NOMEFOR", ftString, 255, "NOMEFOR"},
        {"NOME_CCUSTO", ftString, 60, "NOME_CCUSTO"},
        {"PLACA", ftString, 7, "PLACA"},
        {"MODELO", ftString, 45, "MODELO"},
        {"TIPO_MARCADOR", ftString, 9, "TIPO_MARCADOR"},
        {"FK_MOTOR", ftLargeint, 0, "FK_MOTOR"},
        {"COD", ftInteger, 0, "COD"},
        {"NOME", ftString, 50, "NOME"},
        {"PK_ICADORC", ftLargeint, 0, "PK_ICADORC"},
        {"ITEMORC", ftInteger, 0, "ITEMORC"},
        {"CADPRO", ftString, 11, "CADPRO"},
        {"DISC1", ftString, 1024, "DISC1"},
        {"UNID1", ftString, 5, "UNID1"},
        {"DESCRICAO", ftString, 30, "DESCRICAO"},
        {"QTD", ftFloat, 0, "QTD"},
        {"ABAST_HASH", ftString, 50, "ABAST_HASH"},
    },
    {},
    // "!filters" continues the where clause; sort items follow its ordering.
    {.ConditionsFollowWithAnd = true, .OrderFollowsWithComma = true}};

const TQueryDesign kRecordCount{
    "qryRecordCount",
    Lines({{
        "select count(s.pk_cadorc)",
    }, kItensAbertos}),
    {
        {"COUNT", ftLargeint, 0, "COUNT"},
    },
    {},
    // "!filters" continues the where clause.
    {.ConditionsFollowWithAnd = true}};
// clang-format on

// The driver's CPF matches written with or without its mask.
TBindings CPFBindings(const std::string& ACPF) {
  return {{"cpf_numeros", TStringUtils::ExtractNumber(ACPF), ftString},
          {"cpf_formatado", ComparableText(TMascaras::CPF(ACPF)), ftString}};
}

using TMoment = std::tuple<int, int, int, int, int, int, int>;

TMoment MomentOf(const platform::TDateTime& AValue) {
  const auto& [d, t] = AValue;
  return {d.Year, d.Month, d.Day, t.Hour, t.Minute, t.Second, t.Millisecond};
}

// The server's local date and time.
TMoment Now() {
  const std::tm local = platform::LocalTime(std::chrono::system_clock::now());
  return {local.tm_year + 1900,
          local.tm_mon + 1,
          local.tm_mday,
          local.tm_hour,
          local.tm_min,
          local.tm_sec,
          0};
}

// A date counts from the first moment of its day; null is no moment at all.
std::optional<TMoment> MomentOf(const platform::TValue& AValue) {
  if (const auto* date = std::get_if<platform::TDate>(&AValue)) return MomentOf({*date, {}});
  if (const auto* stamp = std::get_if<platform::TDateTime>(&AValue)) return MomentOf(*stamp);
  return std::nullopt;
}

const TDesigns kDesigns{&kMotorista, &kPesquisa, &kRecordCount};

constexpr const char* kMotoristaDescription =
    "Whether the CPF (with or without its mask) is a driver's, whether the driver is blocked and "
    "whether the driving licence has expired (also when there is no such driver, or no expiry).";
constexpr const char* kAbastecimentosDescription =
    "The open refill items of the driver of the CPF (with or without its mask), a page at a time, "
    "with the count of all of them: {\"data\": [...], \"records\": n}. Filter and sort with "
    "the aliases of the statement (i: ICADORC, s: CADORC, c: CENTROCUSTO, v: VEICULO, "
    "m: MOTOR, f: DESFOR).";

// {"isMotorista", "isMotoristaBloqueado", "isMotoristaCNHVencida"}.
void Motorista(platform::THttpRequest& ARequest, platform::THttpResponse& AResponse,
               TDataSources& ASources) {
  TRequestScope scope(ARequest, kDesigns, ASources);
  platform::TCursor& motorista = scope.Open(kMotorista, CPFBindings(ARequest.PathParams.at("cpf")));
  // Only the first driver with the CPF counts. Without one, or without an expiry, the licence
  // counts as expired.
  bool bloqueado = false;
  bool vencida = true;
  if (!motorista.Eof()) {
    const auto* flag = std::get_if<std::string>(&motorista.FieldValue("bloqmotor"));
    bloqueado = flag && TSimNaoHelper::FromString(*flag) == TSimNao::Sim;
    const auto expiry = MomentOf(motorista.FieldValue("dtvenccnh"));
    vencida = !expiry || *expiry < Now();
  }
  AResponse.SendJson(boost::json::object{{"isMotorista", !motorista.Eof()},
                                         {"isMotoristaBloqueado", bloqueado},
                                         {"isMotoristaCNHVencida", vencida}});
}

// The page of qryPesquisa that "limit", "offset" and "ignore-pagination" ask for, narrowed and
// ordered by the list parameters, with the count of every item the filters leave.
void Abastecimentos(platform::THttpRequest& ARequest, platform::THttpResponse& AResponse,
                    TDataSources& ASources) {
  auto scope = std::make_shared<TRequestScope>(ARequest, kDesigns, ASources);
  const TListRequest request = ParseListRequest(scope->QueryParams(), true);
  TPlanLookups lookups = RequestLookups(ASources, scope->Connection());
  // The design opened on its planned statement, with the driver's CPF.
  const TBindings cpf = CPFBindings(ARequest.PathParams.at("cpf"));
  const auto open = [&](const TQueryDesign& ADesign, const TListPlan& APlan) -> platform::TCursor& {
    platform::TCursorSpec spec = SpecOf(ADesign, kDesigns);
    spec.Statement = APlan.Statement;
    spec.Statement.Bindings.insert(spec.Statement.Bindings.begin(), cpf.begin(), cpf.end());
    return scope->Open(spec);
  };
  const TListPlan page =
      PlanList({kPesquisa.Lines, kPesquisa.Fields, kPesquisa.Slots}, request, lookups);
  platform::TCursor& pesquisa = open(kPesquisa, page);

  // The same filters and commands, neither ordering nor paging.
  const TListPlan count =
      PlanList({kRecordCount.Lines, kRecordCount.Fields, kRecordCount.Slots}, request, lookups,
               {.Sort = false, .Window = false, .FirstName = page.NextName});
  platform::TCursor& total = open(kRecordCount, count);
  const TPage result{pesquisa, std::get<std::int64_t>(total.Value(0))};
  SendPage(ARequest, AResponse, result, std::move(scope));
}

const TResource kResource{"Abastecimentos",
                          kDesigns,
                          {
                              {.Method = "GET",
                               .Path = "/abastecimentos/motorista/:cpf/validar",
                               .Summary = "A driver's flags",
                               .Kind = TAnswerKind::Json,
                               .Handler = &Motorista,
                               .Members = {{"isMotorista", ftBoolean},
                                           {"isMotoristaBloqueado", ftBoolean},
                                           {"isMotoristaCNHVencida", ftBoolean}},
                               .Description = kMotoristaDescription},
                              {.Method = "GET",
                               .Path = "/abastecimentos/:cpf",
                               .Summary = "A driver's open fuel refills, a page at a time",
                               .Kind = TAnswerKind::Page,
                               .Design = &kPesquisa,
                               .ListParams = true,
                               .Paging = true,
                               .Handler = &Abastecimentos,
                               .Description = kAbastecimentosDescription},
                          }};

}  // namespace

const TResource& AbastecimentosResource() {
  return kResource;
}

}  // namespace vorn
