/*
 * Checks how an envelope gathers errors, warnings and notices in call order, and gives them back
 * as a JSON array or as one sentence. SendMessages then turns a filled envelope into an HTTP
 * answer.
 */
#include "Message.Envelope.h"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <optional>

using vorn::TMessageEnvelope;

namespace {

std::string MessagesOf(const TMessageEnvelope& AEnvelope) {
  return boost::json::serialize(AEnvelope.Messages());
}

TEST(MessageEnvelope, AddsMessagesInOrderWithTheirShapes) {
  TMessageEnvelope envelope;
  envelope.Error("e1")
      .Error("e2", "CPF")
      .Warning("w1")
      .Warning("w2", "NOME")
      .Info("i1")
      .Info("i2", "DATA");
  EXPECT_EQ(MessagesOf(envelope),
            R"([{"error":"e1"},{"field":"CPF","error":"e2"},{"warning":"w1"},)"
            R"({"field":"NOME","warning":"w2"},{"info":"i1"},{"field":"DATA","info":"i2"}])");
}

// A blank field name discards the whole message, even when its text is good; it is not added
// without the field.
TEST(MessageEnvelope, BlankTextsAndFieldNamesAddNothing) {
  TMessageEnvelope envelope;
  envelope.Error("   ").Warning("").Info("\t").Error("texto", "  ").Warning("texto", "");
  EXPECT_FALSE(envelope.HasMessages());
  EXPECT_TRUE(envelope.Messages().empty());
  EXPECT_EQ(envelope.ToString(), "");
}

TEST(MessageEnvelope, ToStringJoinsMessagesIntoOneSentence) {
  TMessageEnvelope envelope;
  envelope.Error(" Campo A ").Warning("Campo B.", "X").Info("C");
  // Texts are trimmed, a full stop is added only where one is missing, and the last text gets
  // none. The field "X" is left out.
  EXPECT_EQ(envelope.ToString(), "Campo A. Campo B. C");
}

TEST(EnvelopeSender, AnyMessageAnswers400WithACopyOfTheMessages) {
  vorn::platform::THttpResponse answer;
  std::optional<TMessageEnvelope> envelope(std::in_place);
  EXPECT_FALSE(SendMessages(answer, *envelope));
  // An empty envelope leaves the answer as it was.
  EXPECT_EQ(answer.Status, 200);
  EXPECT_TRUE(answer.Body.empty());

  envelope->Warning("Só um aviso");
  EXPECT_TRUE(SendMessages(answer, *envelope));
  EXPECT_EQ(answer.Status, 400);
  EXPECT_TRUE(answer.JsonContent);
  EXPECT_EQ(answer.ContentType, "application/json");
  envelope.reset();  // the answer holds its own copy
  EXPECT_EQ(boost::json::parse(answer.Body), boost::json::parse(R"([{"warning":"Só um aviso"}])"));
}

}  // namespace
