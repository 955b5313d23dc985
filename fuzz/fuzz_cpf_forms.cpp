// The "cpf" path value of the supplier routes turned into the two forms compared with the document
// columns (`CPFForms`), each then converted to the accounting database's Windows-1252 as a bound
// text parameter is. Besides crashes and undefined behaviour it aborts when the digits form holds
// anything but digits or loses one, when the masked form of a value of at most eleven characters
// is more than the value with the mask's three characters, when a form bound as text cannot be
// converted to Windows-1252 or the conversion and back does not give the form again, or when a
// form the database could hold is bound as null.

#include "Db.Charset.h"
#include "Db.Error.h"
#include "Fornecedor.h"
#include "Text.h"
#include "Utils.Mascaras.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>

namespace {

using namespace vorn;

[[noreturn]] void Fault(const std::string& AWhat, const std::string& AValue) {
  std::fprintf(stderr, "%s: '%s'\n", AWhat.c_str(), AValue.c_str());
  std::abort();
}

// Characters of UTF-8 text, a byte that starts no sequence counting as one.
std::size_t Characters(const std::string& AText) {
  std::size_t count = 0, pos = 0;
  std::uint32_t code = 0;
  while (pos < AText.size()) {
    if (!platform::NextCodePoint(AText, pos, code)) ++pos;
    ++count;
  }
  return count;
}

bool IsDigit(char AChar) {
  return AChar >= '0' && AChar <= '9';
}

void CheckDigits(const std::string& AValue, const std::string& ADigits) {
  if (!std::all_of(ADigits.begin(), ADigits.end(), IsDigit))
    Fault("the digits form holds other characters", ADigits);
  if (static_cast<std::ptrdiff_t>(ADigits.size()) !=
      std::count_if(AValue.begin(), AValue.end(), IsDigit))
    Fault("the digits form lost or gained digits", AValue);
}

// Without "." and "-" in the value the mask only adds two "." and one "-" between its pieces.
void CheckMasked(const std::string& AValue, const std::string& AMasked) {
  if (AValue.find_first_of(".-") != std::string::npos) {
    if (AMasked != AValue) Fault("a value already masked was changed", AValue);
    return;
  }
  if (Characters(AValue) > 11) return;  // the mask keeps the first eleven characters only
  std::string unmasked = AMasked;
  std::erase_if(unmasked, [](char AChar) { return AChar == '.' || AChar == '-'; });
  if (AMasked.size() != AValue.size() + 3 || unmasked != AValue)
    Fault("the mask did more than add its three characters", AValue);
  if (AValue.size() == 11 && Characters(AValue) == 11 &&
      (AMasked[3] != '.' || AMasked[7] != '.' || AMasked[11] != '-'))
    Fault("the mask is not \"ddd.ddd.ddd-dd\"", AMasked);
}

void CheckRoundTrip(const platform::TCharset& ACharset, const std::string& AForm) {
  std::string stored;
  try {
    stored = ACharset.FromUtf8(AForm);
  } catch (const platform::EDatabaseError&) {
    Fault("a form bound as text cannot reach the database", AForm);
  }
  if (ACharset.ToUtf8(stored) != AForm) Fault("Windows-1252 and back changed the form", AForm);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize) {
  static const platform::TCharset charset = platform::TCharset::FromName("WIN1252");
  const std::string value(reinterpret_cast<const char*>(AData), ASize);
  const TBindings forms = CPFForms(value);
  if (forms.size() != 2 || forms[0].Name != "CPF_NUMEROS" || forms[1].Name != "CPF_FORMATADO")
    Fault("other parameters than the two forms", value);
  CheckDigits(value, std::get<std::string>(forms[0].Value));
  const std::string masked = TMascaras::CPF(value);
  CheckMasked(value, masked);
  if (const auto* text = std::get_if<std::string>(&forms[1].Value)) {
    if (*text != masked) Fault("the masked form is not the mask of the value", value);
  } else if (platform::FitsWin1252(masked)) {
    Fault("a form the database holds is bound as null", value);
  }
  for (const auto& form : forms)
    if (const auto* text = std::get_if<std::string>(&form.Value)) CheckRoundTrip(charset, *text);
  return 0;
}
