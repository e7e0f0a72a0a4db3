// The request record: completion, progress notices, abort, content
// decoding, url-encoded parameters and the MIME test.
#include <gtest/gtest.h>

#include <string>

#include "engine/html/resources/html_pump.h"
#include "engine/html/resources/html_request.h"
#include "tests/support/programs.h"
#include "tests/support/run_until.h"
#include "tests/support/test_view.h"

namespace {

tool::slice<unsigned char> bytes(const std::string& s) {
  return tool::slice<unsigned char>(reinterpret_cast<const unsigned char*>(s.data()), uint32_t(s.size()));
}
std::string text_of(const tool::array<unsigned char>& a) {
  return std::string(reinterpret_cast<const char*>(a.head()), size_t(a.size()));
}

// Success is a status in 200..299 only; fail() never succeeds; negative
// codes are never success (compared unsigned).
TEST(RequestRecord, CompletionStatuses) {
  struct row {
    int32_t status;
    bool fail;
    bool succeeded;
  } rows[] = {{199, false, false}, {200, false, true}, {299, false, true}, {300, false, false},
              {-1, false, false},  {200, true, false}, {404, false, false}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.status);
    tool::handle<html::request> rq = new html::request(tool::string("http://h/"), html::REQUEST_DATA);
    if (r.fail)
      rq->fail(r.status);
    else
      rq->complete(r.status);
    EXPECT_EQ(rq->succeeded, r.succeeded);
    EXPECT_EQ(rq->status, r.status);
    EXPECT_EQ(rq->state(), r.succeeded ? 1 : 2);
  }
}

// Delivery and progress go through the view's pump, on its thread: two
// appends before the view's turn give one notice, with the size at the
// moment it was queued; abort after consumption changes nothing.
TEST(RequestRecord, NoticesThroughThePump) {
  tool::handle<dravin_test::test_view> view = new dravin_test::test_view();
  tool::handle<html::request> rq = new html::request(tool::string("http://h/"), html::REQUEST_DATA);
  rq->attach(view);
  html::pump* pump = view;
  EXPECT_EQ(pump->requests.size(), 1);
  std::vector<uint64_t> notices;
  int delivered = 0;
  rq->add_progress_callback([&](html::request*, uint64_t received, uint64_t) {
    notices.push_back(received);
    return true;
  });
  rq->add_callback([&](html::request*) {
    ++delivered;
    return true;
  });
  rq->append_data(bytes("abc"));
  rq->append_data(bytes("de"));
  EXPECT_TRUE(notices.empty());  // nothing runs before the view's turn
  tool::async::dispatch* d = tool::async::dispatch::current();
  dravin_test::run_for(d, 20);
  EXPECT_EQ(notices, std::vector<uint64_t>{3});
  rq->complete(200);
  ASSERT_TRUE(dravin_test::run_until(d, [&] { return delivered == 1; }));
  EXPECT_TRUE(rq->consumed);
  EXPECT_EQ(pump->requests.size(), 0);  // delivery unregisters it
  rq->abort();
  EXPECT_EQ(rq->status, 200);
  EXPECT_TRUE(rq->succeeded);

  // A request not yet consumed: abort delivers status 0, data kept.
  tool::handle<html::request> other = new html::request(tool::string("http://h/"), html::REQUEST_DATA);
  other->attach(view);
  bool seen = false;
  other->add_callback([&](html::request* r) { return seen = r->status == 0 && !r->succeeded; });
  other->append_data(bytes("x"));
  other->abort();
  ASSERT_TRUE(dravin_test::run_until(d, [&] { return seen; }));
  EXPECT_EQ(text_of(other->data), "x");

  // Without a view the record is only filled.
  tool::handle<html::request> lone = new html::request(tool::string("http://h/"), html::REQUEST_DATA);
  lone->append_data(bytes("y"));
  lone->complete(200);
  EXPECT_EQ(lone->done.load(), 1);
}

// An abort while a loader's thread carries the request waits for that
// thread: the thread's next bytes are refused, its own end is delivered as
// the abort, once, and nothing reaches the view before the thread lets go
// (the view's thread reading a body the loader still grows was a
// use-after-free at a document's close). An abort before the thread takes
// the request keeps the thread from sending at all.
TEST(RequestRecord, AbortWaitsForTheCarryingThread) {
  tool::handle<dravin_test::test_view> view = new dravin_test::test_view();
  tool::async::dispatch* d = tool::async::dispatch::current();
  struct row {
    const char* name;
    bool carried_first;
  } rows[] = {{"abort while carried", true}, {"abort before the carrier", false}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    tool::handle<html::request> rq = new html::request(tool::string("http://h/"), html::REQUEST_DATA);
    rq->attach(view);
    int delivered = 0;
    int32_t status = -1;
    rq->add_callback([&](html::request* q) {
      ++delivered;
      status = q->status;
      return true;
    });
    if (r.carried_first) {
      ASSERT_TRUE(rq->begin_carrying());
      EXPECT_TRUE(rq->append_data(bytes("ab")));
      rq->abort();
      dravin_test::run_for(d, 20);
      EXPECT_EQ(delivered, 0);                     // the carrier still holds it
      EXPECT_FALSE(rq->append_data(bytes("cd")));  // it reads no more
      rq->fail_received(html::FAILURE_BODY_PAST_BOUND);
      rq->end_carrying();
      EXPECT_EQ(text_of(rq->data), "ab");
    } else {
      rq->abort();
      EXPECT_FALSE(rq->begin_carrying());
    }
    ASSERT_TRUE(dravin_test::run_until(d, [&] { return delivered > 0; }));
    dravin_test::run_for(d, 20);
    EXPECT_EQ(delivered, 1);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(rq->ended_by_abort());
  }
}

TEST(RequestRecord, FetchUrlKeepsTheFragment) {
  html::request rq(tool::string("http://h/a#frag"), html::REQUEST_DATA);
  EXPECT_STREQ(rq.fetch_url().c_str(), "http://h/a#frag");
  rq.content_url = "http://h/b";
  EXPECT_STREQ(rq.fetch_url().c_str(), "http://h/b#frag");
}

// Parameters: UTF-8, percent-encoded, upper-case hex, "&" between pairs.
TEST(RequestRecord, UrlEncodedParams) {
  html::request rq(tool::string("http://h/"), html::REQUEST_DATA);
  rq.params.push(tool::pair<tool::ustring, tool::ustring>(u"a", u"1"));
  rq.params.push(tool::pair<tool::ustring, tool::ustring>(u"b", u"x y"));
  rq.params.push(tool::pair<tool::ustring, tool::ustring>(u"c&d", u"\u00e9~-._/"));
  EXPECT_STREQ(rq.url_encoded_params().c_str(), "a=1&b=x%20y&c%26d=%C3%A9~-._%2F");
}

// Content encodings: gzip from the gzip program, deflate from Python's
// zlib, br left alone, a damaged stream no body at all (a failure below
// HTTP: handed over still compressed, it read as the resource's bytes).
TEST(RequestRecord, DecodeContent) {
  const std::string plain(3000, 'q');
  std::string gzip_bytes, zlib_bytes;
  ASSERT_EQ(dravin_test::program_output("head -c 3000 /dev/zero | tr '\\0' q | gzip -c", gzip_bytes), 0);
  ASSERT_EQ(dravin_test::program_output(
                "python3 -c \"import sys,zlib;sys.stdout.buffer.write(zlib.compress(b'q'*3000))\"", zlib_bytes),
            0);
  struct row {
    const char* encoding;
    std::string body;
    bool decoded;
    int32_t status;
  } rows[] = {
      {"gzip", gzip_bytes, true, 200},
      {"deflate", zlib_bytes, true, 200},
      {"br", gzip_bytes, false, 200},
      {"gzip", gzip_bytes.substr(0, gzip_bytes.size() / 2), false, html::FAILURE_BAD_ENCODING},  // truncated
      {"GZIP", gzip_bytes, false, 200},                                                          // the names are exact
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.encoding);
    tool::handle<html::request> rq = new html::request(tool::string("http://h/"), html::REQUEST_DATA);
    rq->response_headers[tool::string("X-Before")] = tool::string("1");
    rq->response_headers[tool::string("Content-Encoding")] = tool::string(r.encoding);
    rq->response_headers[tool::string("X-After")] = tool::string("2");
    rq->data.push(bytes(r.body));
    rq->complete(200);
    EXPECT_EQ(rq->status, r.status);
    EXPECT_EQ(rq->succeeded, r.status == 200);
    EXPECT_EQ(text_of(rq->data), r.decoded ? plain : r.status == 200 ? r.body : std::string());
    EXPECT_EQ(rq->response_headers.get_index(tool::string("Content-Encoding"), false) < 0, r.decoded);
    EXPECT_STREQ(rq->response_headers.key(0).c_str(), "X-Before");
  }
}

// The MIME test by data type; the charset parameter is taken on the way.
TEST(RequestRecord, AcceptContentType) {
  struct row {
    int type;
    const char* value;
    bool accepted;
    const char* charset;
  } rows[] = {
      {html::REQUEST_IMAGE, "text/html", false, ""},
      {html::REQUEST_IMAGE, "image/png", true, ""},
      {html::REQUEST_STYLE, "text/css; charset=utf-8", true, "utf-8"},
      {html::REQUEST_DOCUMENT, "application/zip", true, ""},
      {html::REQUEST_DOCUMENT, "application/json", false, ""},
      {html::REQUEST_SCRIPT, "application/javascript", true, ""},
      {html::REQUEST_SCRIPT, "application/json", true, ""},
      {html::REQUEST_SCRIPT, "image/png", false, ""},
      {html::REQUEST_CURSOR, "application/octet-stream", true, ""},
      {html::REQUEST_DATA, "anything/at-all", true, ""},
      {html::REQUEST_IMAGE, "", true, ""},
      {html::REQUEST_IMAGE, "Image/PNG", false, ""},  // compared as written
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.value);
    html::request rq(tool::string("http://h/"), r.type);
    EXPECT_EQ(rq.accept_content_type(tool::make_slice(r.value)), r.accepted);
    EXPECT_STREQ(rq.mime_type.c_str(), r.value);
    EXPECT_STREQ(rq.charset.c_str(), r.charset);
  }
}

}  // namespace
