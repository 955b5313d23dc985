#pragma once
// What a resource route answers, attached to its registration for the route listing (the host
// describes every route from it), e.g.
//   ARouter.Get("/empenhos", ListRoute(&TService::GetEmpenhos))
//       .Describe(ListAnswer(&TService::GetEmpenhos, {"qryPesquisa"}));
// Designs are named as the service lists them; an unknown name fails the registration.

#include "Db.Types.h"
#include "Request.Params.h"
#include "Services.Design.h"

#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace vorn {

enum class TAnswerKind {
  List,       // the rows of the designs, one after the other, as one array
  Object,     // the current row of the design, its details nested
  Page,       // {"data": the rows of the design, "records": the count of the whole list}
  Json,       // an object the operation builds, with the members listed
  Insert,     // a JSON body filling a new row of the design; 204, or 400 with the messages
  NoContent,  // 204 without body
};

// A member of an object built in code, written under this exact name.
struct TAnswerMember {
  std::string Name;
  platform::TFieldType Type;
};

struct TRouteAnswer {
  TAnswerKind Kind = TAnswerKind::Json;
  TDesigns Designs;                    // the designs the answer (or an insert's body) is made of
  TDesigns ServiceDesigns;             // every design of the service: where details are found
  std::vector<TAnswerMember> Members;  // the members of a Json answer
  bool ListParams = false;             // the route reads "fields", "commands" and "sort"
  bool Paging = false;                 // the route reads "limit", "offset" and "ignore-pagination"

  // The designs of ServiceDesigns whose master is ADesign, in their order.
  TDesigns DetailsOf(const TQueryDesign& ADesign) const;
};

// An answer of AKind made of the designs of AService named ADesigns.
TRouteAnswer MakeAnswer(TAnswerKind AKind, const TDesigns& AService,
                        std::initializer_list<std::string_view> ADesigns, bool AListParams = false);

// True when an operation with these arguments takes the request's list parameters.
template <class... TArgs>
inline constexpr bool kTakesListParams =
    (std::is_same_v<std::remove_cvref_t<TArgs>, TQueryParams> || ...);

template <class TService, class TResult, class... TArgs>
TRouteAnswer ListAnswer(TResult (TService::*)(TArgs...),
                        std::initializer_list<std::string_view> ADesigns) {
  return MakeAnswer(TAnswerKind::List, TService::Designs(), ADesigns, kTakesListParams<TArgs...>);
}
// A list sent by a handler of its own (no list parameters).
template <class TService>
TRouteAnswer ListAnswer(std::initializer_list<std::string_view> ADesigns) {
  return MakeAnswer(TAnswerKind::List, TService::Designs(), ADesigns);
}

template <class TService, class TResult, class... TArgs>
TRouteAnswer ObjectAnswer(TResult (TService::*)(TArgs...), std::string_view ADesign) {
  return MakeAnswer(TAnswerKind::Object, TService::Designs(), {ADesign},
                    kTakesListParams<TArgs...>);
}

template <class TService, class TResult, class... TArgs>
TRouteAnswer PageAnswer(TResult (TService::*)(TArgs...), std::string_view ADesign) {
  TRouteAnswer answer =
      MakeAnswer(TAnswerKind::Page, TService::Designs(), {ADesign}, kTakesListParams<TArgs...>);
  answer.Paging = answer.ListParams;
  return answer;
}

template <class TService, class TResult, class... TArgs>
TRouteAnswer InsertAnswer(TResult (TService::*)(TArgs...), std::string_view ADesign) {
  return MakeAnswer(TAnswerKind::Insert, TService::Designs(), {ADesign});
}

template <class TService, class TResult, class... TArgs>
TRouteAnswer NoContentAnswer(TResult (TService::*)(TArgs...)) {
  return MakeAnswer(TAnswerKind::NoContent, TService::Designs(), {});
}

// An object built in code with AMembers.
TRouteAnswer JsonAnswer(std::vector<TAnswerMember> AMembers);

}  // namespace vorn
