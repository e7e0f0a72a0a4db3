// The request table: reading a request and answering it, as a host does
// with the requests its callback is handed.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "engine/html/resources/html_request.h"
#include "sdk/include/dravin_request_api.h"
#include "tests/support/api_fixture.h"
#include "tests/support/run_until.h"

namespace {

using dravin_test::api_page;
using dravin_test::utf8;

const dv_request_api* table() { return static_cast<const dv_request_api*>(api_get_table()->api_get_request_api()); }

std::string gzip(const std::string& text) {
  z_stream zs{};
  deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
  std::string out(text.size() + 64, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  zs.avail_in = uInt(text.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = uInt(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

uint32_t state_of(DV_HREQUEST rq, uint32_t* status = nullptr) {
  uint32_t state = 99, st = 99;
  table()->api_request_get_completion_status(rq, &state, &st);
  if (status) *status = st;
  return state;
}

TEST(ApiRequests, ReadingARequest) {
  const dv_request_api* t = table();
  ASSERT_NE(t, nullptr);
  const tool::handle<html::request> rq(new html::request(tool::string("http://x.test/a?b"), html::REQUEST_DATA));
  DV_HREQUEST h = rq.ptr();
  uint32_t status = 7;
  EXPECT_EQ(state_of(h, &status), uint32_t(DV_REQUEST_PENDING));
  EXPECT_EQ(status, 0u);
  std::string url;
  EXPECT_EQ(t->api_request_get_url(h, dravin_test::narrow_into, &url), DV_REQUEST_OK);
  EXPECT_EQ(url, "http://x.test/a?b|");
  const char* method = nullptr;
  EXPECT_EQ(t->api_request_get_request_type(h, &method), DV_REQUEST_OK);
  EXPECT_STREQ(method, "GET");
  uint32_t type = 0;
  EXPECT_EQ(t->api_request_get_requested_data_type(h, &type), DV_REQUEST_OK);
  EXPECT_EQ(type, uint32_t(DV_DATA_RAW));

  rq->params.push(tool::pair<tool::ustring, tool::ustring>(tool::ustring(u"q"), tool::ustring(u"\u00e9")));
  t->api_request_set_request_header(h, u"X-One", u"1");
  t->api_request_set_request_header(h, u"X-Two", u"2");
  t->api_request_set_request_header(h, u"X-One", u"\u00fc");  // replaced, keeps its place
  enum what { PARAM_NAME, PARAM_VALUE, REQUEST_NAME, REQUEST_VALUE, RESPONSE_NAME };
  struct row {
    what w;
    uint32_t index;
    uint32_t code;
    const char16_t* got;
    const char* why;
  } rows[] = {
      {PARAM_NAME, 0, DV_REQUEST_OK, u"q|", "a parameter's name"},
      {PARAM_VALUE, 0, DV_REQUEST_OK, u"\u00e9|", "its value"},
      {PARAM_NAME, 1, DV_REQUEST_OUT_OF_RANGE, u"", "index equal to the count: the receiver is never called"},
      {PARAM_VALUE, 0xFFFFFFFFu, DV_REQUEST_OUT_OF_RANGE, u"", "a negative index is out of range"},
      {REQUEST_NAME, 0, DV_REQUEST_OK, u"X-One|", "headers keep their order"},
      {REQUEST_VALUE, 0, DV_REQUEST_OK, u"\u00fc|", "a replaced value, UTF-8 there and back"},
      {REQUEST_VALUE, 1, DV_REQUEST_OK, u"2|", "the second header"},
      {REQUEST_NAME, 2, DV_REQUEST_OUT_OF_RANGE, u"", "past the headers"},
      {RESPONSE_NAME, 0, DV_REQUEST_OUT_OF_RANGE, u"", "no response headers yet"},
  };
  for (const row& r : rows) {
    std::u16string got;
    uint32_t code = 99;
    switch (r.w) {
      case PARAM_NAME: code = t->api_request_get_nth_parameter_name(h, r.index, dravin_test::wide_into, &got); break;
      case PARAM_VALUE: code = t->api_request_get_nth_parameter_value(h, r.index, dravin_test::wide_into, &got); break;
      case REQUEST_NAME:
        code = t->api_request_get_nth_request_header_name(h, r.index, dravin_test::wide_into, &got);
        break;
      case REQUEST_VALUE:
        code = t->api_request_get_nth_request_header_value(h, r.index, dravin_test::wide_into, &got);
        break;
      case RESPONSE_NAME:
        code = t->api_request_get_nth_response_header_name(h, r.index, dravin_test::wide_into, &got);
        break;
    }
    EXPECT_EQ(code, r.code) << r.why;
    EXPECT_EQ(got, r.got) << r.why;
  }
  uint32_t count = 0;
  EXPECT_EQ(t->api_request_get_request_header_count(h, &count), DV_REQUEST_OK);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(t->api_request_get_parameter_count(h, &count), DV_REQUEST_OK);
  EXPECT_EQ(count, 1u);
  uint32_t started = 0, ended = 9;
  EXPECT_EQ(t->api_request_get_times(h, &started, &ended), DV_REQUEST_OK);
  EXPECT_EQ(started, uint32_t(rq->start_time));
  EXPECT_EQ(ended, 0u);
  int32_t port = 0;
  EXPECT_EQ(t->api_request_get_number_field(h, &port), DV_REQUEST_OK);
  EXPECT_EQ(port, DV_REQUEST_NO_NUMBER);
  // Null pointers, in every family.
  EXPECT_EQ(t->api_request_get_url(nullptr, dravin_test::narrow_into, &url), DV_REQUEST_BAD_PARAMETER);
  EXPECT_EQ(t->api_request_get_url(h, nullptr, nullptr), DV_REQUEST_BAD_PARAMETER);
  EXPECT_EQ(t->api_request_get_times(h, &started, nullptr), DV_REQUEST_BAD_PARAMETER);
  EXPECT_EQ(t->api_request_set_request_header(h, u"a", nullptr), DV_REQUEST_BAD_PARAMETER);
  EXPECT_EQ(t->api_request_append_data_chunk(h, nullptr, 3), DV_REQUEST_BAD_PARAMETER);
  EXPECT_EQ(t->api_request_add_ref(nullptr), DV_REQUEST_BAD_PARAMETER);
}

TEST(ApiRequests, CompletionStates) {
  const dv_request_api* t = table();
  struct row {
    bool succeeded;
    uint32_t status;
    uint32_t state;
  } rows[] = {
      {true, 200, DV_REQUEST_SUCCEEDED}, {true, 299, DV_REQUEST_SUCCEEDED}, {true, 300, DV_REQUEST_FAILED},
      {true, 404, DV_REQUEST_FAILED},    {true, 199, DV_REQUEST_FAILED},    {false, 200, DV_REQUEST_FAILED},
  };
  for (const row& r : rows) {
    const tool::handle<html::request> rq(new html::request(tool::string("file:///x"), html::REQUEST_DATA));
    const uint8_t bytes[] = "abc";
    EXPECT_EQ(t->api_request_append_data_chunk(rq.ptr(), bytes, 2), DV_REQUEST_OK);
    // Null data with a length appends nothing.
    const uint32_t code = r.succeeded ? t->api_request_set_succeeded(rq.ptr(), r.status, nullptr, 10)
                                      : t->api_request_set_failed(rq.ptr(), r.status, bytes + 2, 1);
    EXPECT_EQ(code, DV_REQUEST_OK);
    uint32_t status = 0;
    EXPECT_EQ(state_of(rq.ptr(), &status), r.state) << r.status << " succeeded " << r.succeeded;
    EXPECT_EQ(status, r.status);
    std::string data;
    EXPECT_EQ(t->api_request_get_data(rq.ptr(), dravin_test::bytes_into, &data), DV_REQUEST_OK);
    EXPECT_EQ(data, r.succeeded ? "ab|" : "abc|");
  }
  // A request without data hands out an empty block, once.
  const tool::handle<html::request> empty(new html::request(tool::string("file:///y"), html::REQUEST_DATA));
  std::string data;
  EXPECT_EQ(t->api_request_get_data(empty.ptr(), dravin_test::bytes_into, &data), DV_REQUEST_OK);
  EXPECT_EQ(data, "|");
}

TEST(ApiRequests, AnswersReachTheViewOnceDecoded) {
  api_page p("<html></html>");
  const dv_request_api* t = table();
  const tool::handle<html::request> rq(new html::request(tool::string("http://x.test/z"), html::REQUEST_DATA));
  rq->attach(p.v);
  int deliveries = 0;
  std::string body;
  rq->add_callback([&](html::request* r) {
    ++deliveries;
    body.assign(reinterpret_cast<const char*>(r->data.head()), r->data.size());
    return true;
  });
  const std::string packed = gzip("hello, compressed world");
  t->api_request_set_response_header(rq.ptr(), u"Content-Encoding", u"gzip");
  t->api_request_set_received_data_type(rq.ptr(), "text/plain");
  t->api_request_set_text_field(rq.ptr(), "utf-8");
  t->api_request_append_data_chunk(rq.ptr(), reinterpret_cast<const uint8_t*>(packed.data()), 10);
  EXPECT_EQ(t->api_request_set_succeeded(rq.ptr(), 200, reinterpret_cast<const uint8_t*>(packed.data()) + 10,
                                         uint32_t(packed.size() - 10)),
            DV_REQUEST_OK);
  // The second completion changes nothing and delivers nothing.
  EXPECT_EQ(t->api_request_set_failed(rq.ptr(), 500, nullptr, 0), DV_REQUEST_OK);
  EXPECT_EQ(t->api_request_set_succeeded(rq.ptr(), 201, nullptr, 0), DV_REQUEST_OK);
  dravin_test::run_for(tool::async::dispatch::current(), 50);
  EXPECT_EQ(deliveries, 1);
  EXPECT_EQ(body, "hello, compressed world");
  uint32_t status = 0;
  EXPECT_EQ(state_of(rq.ptr(), &status), uint32_t(DV_REQUEST_SUCCEEDED));
  EXPECT_EQ(status, 200u);
  uint32_t count = 9;
  t->api_request_get_response_header_count(rq.ptr(), &count);
  EXPECT_EQ(count, 0u) << "the encoding header goes with the decoding";
  std::string mime;
  t->api_request_get_received_data_type(rq.ptr(), dravin_test::narrow_into, &mime);
  EXPECT_EQ(mime, "text/plain|");
  EXPECT_EQ(rq->charset, tool::string("utf-8"));
  // The host's own reference.
  EXPECT_EQ(t->api_request_add_ref(rq.ptr()), DV_REQUEST_OK);
  EXPECT_EQ(t->api_request_release(rq.ptr()), DV_REQUEST_OK);
}

}  // namespace
