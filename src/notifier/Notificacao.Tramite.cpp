/*
 * Builds the workflow step in stages. ValueText renders a database value according to the type its
 * variant holds, TramiteText puts the texts of a payment's columns into the template and joins its
 * lines, and TramiteBody wraps the finished text in JSON. The functions keep no state between
 * calls, and the helpers append to the caller's string or return a new one.
 */
#include "Notificacao.Tramite.h"

#include "Text.h"

#include <charconv>
#include <cstdio>
#include <vector>

namespace vorn {
namespace {

std::string DateText(const platform::TDate& ADate) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d", ADate.Day, ADate.Month, ADate.Year);
  return text;
}

std::string TimeText(const platform::TTime& ATime) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", ATime.Hour, ATime.Minute, ATime.Second);
  return text;
}

// Without a precision, to_chars gives the shortest digits that read back as the same double, so
// 1234.50 becomes "1234,5" and 10.0 becomes "10". The buffer is this large because fixed notation
// writes the biggest doubles with 309 digits.
std::string DecimalText(double AValue) {
  char text[400];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, AValue, std::chars_format::fixed);
  std::string result(text, ec == std::errc() ? end : text);
  if (const auto point = result.find('.'); point != std::string::npos) result[point] = ',';
  return result;
}

struct TValueText {
  std::string operator()(std::monostate) const { return {}; }
  std::string operator()(bool AValue) const { return AValue ? "True" : "False"; }
  std::string operator()(std::int32_t AValue) const { return std::to_string(AValue); }
  std::string operator()(std::int64_t AValue) const { return std::to_string(AValue); }
  std::string operator()(double AValue) const { return DecimalText(AValue); }
  std::string operator()(const std::string& AValue) const { return AValue; }
  std::string operator()(const platform::TDate& AValue) const { return DateText(AValue); }
  std::string operator()(const platform::TTime& AValue) const { return TimeText(AValue); }
  std::string operator()(const platform::TDateTime& AValue) const {
    if (AValue.Time == platform::TTime{}) return DateText(AValue.Date);
    return DateText(AValue.Date) + " " + TimeText(AValue.Time);
  }
  std::string operator()(const platform::TBytes& AValue) const { return AValue.Data; }
};

// Splits at CR LF, LF or CR: "a\r\n\nb" gives "a", "" and "b". The views point into AText, which
// must outlive them.
std::vector<std::string_view> Lines(std::string_view AText) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < AText.size(); ++i) {
    if (AText[i] != '\r' && AText[i] != '\n') continue;
    lines.push_back(AText.substr(start, i - start));
    if (AText[i] == '\r' && i + 1 < AText.size() && AText[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < AText.size()) lines.push_back(AText.substr(start));
  return lines;
}

void AppendEscape(std::string& AOut, std::uint32_t AUnit) {
  char text[16];
  std::snprintf(text, sizeof text, "\\u%04x", static_cast<unsigned>(AUnit));
  AOut += text;
}

void AppendJsonString(std::string& AOut, std::string_view AText) {
  AOut += '"';
  for (std::size_t at = 0; at < AText.size();) {
    std::uint32_t code = 0;
    if (!platform::NextCodePoint(AText, at, code)) {
      code = 0xFFFD;  // a byte that is no UTF-8 still yields a readable body
      ++at;
    }
    if (code == '"' || code == '\\') {
      AOut += '\\';
      AOut += static_cast<char>(code);
    } else if (code < 32 || (code > 127 && code < 0x10000)) {
      AppendEscape(AOut, code);
    } else if (code >= 0x10000) {
      AppendEscape(AOut, 0xD800 + ((code - 0x10000) >> 10));
      AppendEscape(AOut, 0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      AOut += static_cast<char>(code);
    }
  }
  AOut += '"';
}

}  // namespace

std::string ValueText(const platform::TValue& AValue) {
  return std::visit(TValueText{}, AValue);
}

void ReplaceAll(std::string& AText, std::string_view AFrom, std::string_view ATo) {
  // An empty AFrom would be found at every position and the loop would not end.
  if (AFrom.empty()) return;
  for (std::size_t at = AText.find(AFrom); at != std::string::npos;
       at = AText.find(AFrom, at + ATo.size()))
    AText.replace(at, AFrom.size(), ATo);
}

std::string TramiteText(std::string_view ATemplate,
                        const std::map<std::string, std::string, std::less<>>& AColumns) {
  std::string text(ATemplate);
  // Each pass searches the whole text, values put in earlier included, so the order of
  // kPlaceholders can show in the result.
  for (const auto& placeholder : kPlaceholders) {
    const auto column = AColumns.find(placeholder.Column);
    ReplaceAll(text, placeholder.Name, column == AColumns.end() ? "" : column->second);
  }
  std::string joined;
  // The split comes after the replacements, so a line break inside a column's value is turned into
  // a separator as well.
  for (const auto line : Lines(text)) {
    // The test looks at what was joined so far, not at the line: "\nA\nB" gives "A <br><br/> B".
    if (!platform::IsBlank(joined)) joined += " <br><br/> ";
    joined += line;
  }
  return joined;
}

std::string TramiteBody(std::string_view AText) {
  std::string body = R"({"tipo_ftr":5,"id_dst_ftr":0,"texto_ftr":)";
  AppendJsonString(body, AText);
  body += '}';
  return body;
}

}  // namespace vorn
