// Request ids as the transport gives them: the caller's kept when a log line can carry it as it
// stands, else a new random one; and the trace context an outbound call may pass on.
#include "Http.RequestId.h"
#include "Http.Router.h"
#include "LoopbackClient.h"
#include "LoopbackServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace vorn::platform {
namespace {

// True for the form of a generated id: exactly 32 lower-case hexadecimal digits. Capitals fail, so
// a caller's id in capitals can't pass for a new one.
bool IsNewId(const std::string& AText) {
  return AText.size() == 32 && std::all_of(AText.begin(), AText.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// What the answer's X-Request-Id is for a request that sends AHeaderLine ("" sends none); the
// route answers the id its request had.
std::string AnsweredId(unsigned short APort, const std::string& AHeaderLine) {
  // AHeaderLine must bring its own line break, because the one appended after it is the blank line
  // that ends the head.
  const auto answer = test::RawExchange(
      APort, "GET /x HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" + AHeaderLine + "\r\n");
  if (!answer) return "(no answer)";
  // The route saw the same id as the caller got back, so a log line and the answer can be matched,
  // even when the id was replaced.
  EXPECT_EQ(answer->Body, answer->Header("X-Request-Id"));
  return answer->Header("X-Request-Id");
}

TEST(RequestIds, KeptWhenLoggableAsTheyStandElseReplaced) {
  TRouter router;
  router.Get("/x", [](THttpRequest& ARequest, THttpResponse& AResponse) {
    AResponse.Send(ARequest.RequestId);
  });
  const auto server = test::ServeOnLoopback(router);
  // 127 letters and a "Z" make 128 characters, the longest id that is kept; the row that adds "b"
  // makes 129 and gets a new id.
  const std::string longest = std::string(127, 'a') + "Z";
  const struct {
    std::string Name, Line;
    std::string Kept;  // empty: replaced by a new one
  } cases[] = {
      {"one character", "X-Request-Id: a\r\n", "a"},
      {"128 characters", "X-Request-Id: " + longest + "\r\n", longest},
      {"every allowed punctuation", "X-Request-Id: a.b_c:d-e\r\n", "a.b_c:d-e"},
      {"punctuation alone", "X-Request-Id: ._:-\r\n", "._:-"},
      {"a UUID", "X-Request-Id: 123e4567-E89B-12d3-a456-426614174000\r\n",
       "123e4567-E89B-12d3-a456-426614174000"},
      {"name in any case, blanks around", "x-request-id:   gw:17  \r\n", "gw:17"},
      {"129 characters", "X-Request-Id: " + longest + "b\r\n", ""},
      {"empty", "X-Request-Id:\r\n", ""},
      {"blanks only", "X-Request-Id:    \r\n", ""},
      {"absent", "", ""},
      {"a space inside", "X-Request-Id: a b\r\n", ""},
      {"a tab inside", "X-Request-Id: a\tb\r\n", ""},
      {"non-ASCII letters", "X-Request-Id: requisi\xc3\xa7\xc3\xa3o\r\n", ""},
      {"a slash", "X-Request-Id: a/b\r\n", ""},
      {"a comma (two ids joined)", "X-Request-Id: a,b\r\n", ""},
      {"markup", "X-Request-Id: <b>\r\n", ""},
      {"a plus", "X-Request-Id: a+b\r\n", ""},
  };
  for (const auto& c : cases) {
    const std::string id = AnsweredId(server->Port(), c.Line);
    // A new id is random, so only its form can be checked; a kept one must come back unchanged,
    // with the blanks around it gone.
    if (c.Kept.empty())
      EXPECT_TRUE(IsNewId(id)) << c.Name << ": " << id;
    else
      EXPECT_EQ(id, c.Kept) << c.Name;
  }
  // Each request without a usable id gets an id of its own.
  EXPECT_NE(AnsweredId(server->Port(), ""), AnsweredId(server->Port(), ""));
}

// Four threads make 1000 ids each, and a set drops duplicates, so a size of 4000 means that no id
// came twice.
TEST(RequestIds, NewOnesNeverRepeatAcrossThreads) {
  std::mutex lock;
  std::set<std::string> seen;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      // Each thread gathers its ids locally and takes the lock only to merge them. Holding it
      // while generating would run the threads one after another and test no concurrent calls.
      std::vector<std::string> ids;
      for (int i = 0; i < 1000; ++i) ids.push_back(NewRequestId());
      std::lock_guard guard(lock);
      seen.insert(ids.begin(), ids.end());
    });
  // All threads must have ended before the set is read below without the lock.
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(seen.size(), 4000u);
  EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), IsNewId));
}

// The accepted form is "00-", 32 lower-case hexadecimal digits, "-", 16 more, "-" and two for the
// flags, with nothing after them. An id of zeros alone is refused, and so are other versions.
TEST(Traceparent, OnlyAWellFormedVersion00OneIsPassedOn) {
  const std::string trace = "4bf92f3577b34da6a3ce929d0e0e4736", parent = "00f067aa0ba902b7";
  const struct {
    std::string Text;
    bool Valid;
  } cases[] = {
      {"00-" + trace + "-" + parent + "-01", true},
      {"00-" + trace + "-" + parent + "-00", true},
      {"00-" + trace + "-" + parent + "-ff", true},
      {"00-" + std::string(32, '0') + "-" + parent + "-01", false},  // no trace id
      {"00-" + trace + "-" + std::string(16, '0') + "-01", false},   // no parent id
      {"00-4BF92F3577B34DA6A3CE929D0E0E4736-" + parent + "-01", false},
      {"01-" + trace + "-" + parent + "-01", false},
      {"ff-" + trace + "-" + parent + "-01", false},
      {"00-" + trace + "-" + parent + "-01-extra", false},
      {"00-" + trace + "-" + parent + "-1", false},
      {"00-" + trace.substr(1) + "-" + parent + "-01", false},
      {"00_" + trace + "_" + parent + "_01", false},
      {"00-" + trace.substr(0, 31) + "g-" + parent + "-01", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsValidTraceparent(c.Text), c.Valid) << c.Text;
    // The same text then goes through AddTraceHeaders, which must agree with the check: the
    // request id is passed on either way, the trace context only when valid.
    THttpRequest request;
    request.RequestId = "r1";
    // The name is capitalised here and lower-case in the expected list, so the lookup ignores case
    // and the outbound name is fixed.
    request.Headers = {{"Traceparent", c.Text}};
    THeaderList headers;
    AddTraceHeaders(request, headers);
    THeaderList expected{{"X-Request-Id", "r1"}};
    if (c.Valid) expected.emplace_back("traceparent", c.Text);
    // Comparing whole lists also proves that an invalid context adds no header at all, not even an
    // empty one.
    EXPECT_EQ(headers, expected) << c.Text;
  }
}

}  // namespace
}  // namespace vorn::platform
