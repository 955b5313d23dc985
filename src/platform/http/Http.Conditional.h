#pragma once
// Conditional GETs: the entity tag of an answer held whole, and whether a request's If-None-Match
// names a tag, so that a client holding the answer gets 304 in its place.

#include <string>
#include <string_view>

namespace vorn::platform {

// The strong tag of an answer whose identity body is ABody: the body's length and two checksums
// of its bytes, quoted ("<length>-<crc32><adler32>", hexadecimal). Equal bodies get equal tags,
// in every process and after every restart.
std::string BodyTag(std::string_view ABody);

// True when an If-None-Match value (its fields joined by ",") is "*" or a list naming ATag, by
// the weak comparison: "W/" prefixes are ignored on either side. Empty list elements are allowed;
// a malformed value (an unquoted or unterminated tag, text between tags) names nothing, so the
// answer goes whole.
bool IfNoneMatchHolds(std::string_view AIfNoneMatch, std::string_view ATag);

}  // namespace vorn::platform
