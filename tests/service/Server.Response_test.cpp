/*
 * Exercises an envelope that collects errors, warnings and notes, and the handler that turns it
 * into an HTTP answer. Calls on an envelope chain, and each adds a message only if its text, and
 * its field name when given, is not blank. A handler is bound to one response, and IsValid writes
 * to it only when the envelope holds messages.
 */
#include "Server.Response.Handler.h"
#include "Server.Response.h"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

using vorn::TResponse;
using vorn::TResponseHandler;

namespace {

// A null list becomes "absent", which keeps it apart from an empty list, serialized as "[]".
std::string MessagesOf(const vorn::IResponse& AResponse) {
  return AResponse.Messages() ? boost::json::serialize(*AResponse.Messages()) : "absent";
}

// The comparison is on serialized text, so the order of members counts too: "field" comes before
// the kind of message.
TEST(MessageEnvelope, AddsMessagesInOrderWithTheirShapes) {
  auto envelope = TResponse::New();
  envelope->Error("e1")
      ->Error("e2", "CPF")
      ->Warning("w1")
      ->Warning("w2", "NOME")
      ->Info("i1")
      ->Info("i2", "DATA");
  EXPECT_EQ(MessagesOf(*envelope),
            R"([{"error":"e1"},{"field":"CPF","error":"e2"},{"warning":"w1"},)"
            R"({"field":"NOME","warning":"w2"},{"info":"i1"},{"field":"DATA","info":"i2"}])");
}

// A blank field name drops the whole message, even with a text beside it; it is not kept as a
// message without a field. The list stays null until a message is added.
TEST(MessageEnvelope, BlankTextsAndFieldNamesAddNothing) {
  auto envelope = TResponse::New();
  envelope->Error("   ")->Warning("")->Info("\t")->Error("texto", "  ")->Warning("texto", "");
  EXPECT_TRUE(envelope->IsEmpty());
  EXPECT_FALSE(envelope->HasMessages());
  EXPECT_EQ(envelope->Messages(), nullptr);
  EXPECT_EQ(envelope->ToString(), "");
}

// Zero counts as not set, while -1 counts as set. Texts of blanks only count as empty, and a
// condition that holds still adds nothing when the message is blank.
TEST(MessageEnvelope, ConditionalWarnings) {
  struct TCase {
    const char* Name;
    std::function<void(vorn::IResponse&)> Add;
    bool Added;
  } cases[] = {
      {"set 7", [](auto& r) { r.WarningIfSet(7, "m"); }, true},
      {"set 0", [](auto& r) { r.WarningIfSet(0, "m"); }, false},
      {"not set 0", [](auto& r) { r.WarningIfNotSet(0, "m"); }, true},
      {"not set -1", [](auto& r) { r.WarningIfNotSet(-1, "m"); }, false},
      {"empty blank", [](auto& r) { r.WarningIfEmpty("  ", "m"); }, true},
      {"empty text", [](auto& r) { r.WarningIfEmpty(" a ", "m"); }, false},
      {"not empty text", [](auto& r) { r.WarningIfNotEmpty("a", "m"); }, true},
      {"not empty blank", [](auto& r) { r.WarningIfNotEmpty(" ", "m"); }, false},
      {"if true", [](auto& r) { r.WarningIf(true, "m"); }, true},
      {"if false", [](auto& r) { r.WarningIf(false, "m"); }, false},
      {"if not false", [](auto& r) { r.WarningIfNot(false, "m"); }, true},
      {"if not true", [](auto& r) { r.WarningIfNot(true, "m"); }, false},
      {"holding but blank text", [](auto& r) { r.WarningIf(true, " "); }, false},
  };
  for (const auto& c : cases) {
    auto envelope = TResponse::New();
    c.Add(*envelope);
    EXPECT_EQ(envelope->HasMessages(), c.Added) << c.Name;
    if (c.Added) {
      EXPECT_EQ(MessagesOf(*envelope), R"([{"warning":"m"}])") << c.Name;
    }
  }
}

// Texts are trimmed and field names left out. "Campo A" gains a full stop before the next text,
// "Campo B." keeps its single one, and the last text gets none.
TEST(MessageEnvelope, ToStringJoinsMessagesIntoOneSentence) {
  auto envelope = TResponse::New();
  envelope->Error(" Campo A ")->Warning("Campo B.", "X")->Info("C");
  EXPECT_EQ(envelope->ToString(), "Campo A. Campo B. C");
}

TEST(EnvelopeSender, AnyMessageAnswers400WithACopyOfTheMessages) {
  vorn::platform::THttpResponse answer;
  auto envelope = TResponse::New();
  auto sender = TResponseHandler::New(answer);
  // An empty envelope is valid and leaves the response at its initial status 200 with no body.
  EXPECT_TRUE(sender->IsValid(*envelope));
  EXPECT_EQ(answer.Status, 200);
  EXPECT_TRUE(answer.Body.empty());

  // The same sender is asked again after the envelope changed, and a single warning, without any
  // error, is enough for a 400.
  envelope->Warning("Só um aviso");
  EXPECT_FALSE(sender->IsValid(*envelope));
  EXPECT_EQ(answer.Status, 400);
  EXPECT_TRUE(answer.JsonContent);
  EXPECT_EQ(answer.ContentType, "application/json");
  envelope.reset();  // the answer holds its own copy
  // Both sides are parsed, so spacing or escaping in the body does not affect the comparison.
  EXPECT_EQ(boost::json::parse(answer.Body), boost::json::parse(R"([{"warning":"Só um aviso"}])"));
}

}  // namespace
