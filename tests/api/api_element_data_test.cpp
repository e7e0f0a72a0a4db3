// The element entries of data requests, scrolling, sizes, visibility,
// sorting and swapping.
#include <gtest/gtest.h>

#include <string>

#include "engine/html/dom/html_element.h"
#include "engine/html/resources/html_request.h"
#include "tests/api/api_host_c.h"
#include "tests/support/api_fixture.h"

namespace {

using dravin_test::api_page;

std::string inner_text(api_page& p, DV_HELEMENT e) { return dravin_test::markup_of(p, e, false); }

std::string list_of(const char* numbers) {
  std::string s = "<html><body><ul id=list>";
  for (const char* n = numbers; *n;) {
    const char* end = n;
    while (*end && *end != ' ') ++end;
    s += " <li>" + std::string(n, end) + "</li>";
    n = *end ? end + 1 : end;
  }
  return s + "</ul></body></html>";
}

TEST(ApiElementData, SortByAComparatorInC) {
  struct row {
    const char* numbers;
    uint32_t first, end;
    const char* after;
    const char* why;
  } rows[] = {
      {"12 3 7 1 10 5 8 2 11 4 9 6", 0, 0xFFFFFFFFu,
       " <li>1</li> <li>2</li> <li>3</li> <li>4</li> <li>5</li> <li>6</li> <li>7</li> <li>8</li> <li>9</li> "
       "<li>10</li> <li>11</li> <li>12</li>",
       "end 0xFFFFFFFF sorts all (a quicksort above 10), the spaces stay between"},
      {"5 4 3 2 1", 1, 4, " <li>5</li> <li>2</li> <li>3</li> <li>4</li> <li>1</li>", "a slice, by insertion"},
      {"3 2 1", 2, 2, " <li>3</li> <li>2</li> <li>1</li>", "first equal to end changes nothing"},
      {"3 2 1", 7, 9, " <li>3</li> <li>2</li> <li>1</li>", "first past the count changes nothing"},
  };
  for (const row& r : rows) {
    api_page p(list_of(r.numbers));
    int32_t calls = 0;
    EXPECT_EQ(p.api->api_sort_elements(p.find("#list"), r.first, r.end, c_host_compare_numbers, &calls), DV_OK)
        << r.why;
    EXPECT_EQ(inner_text(p, p.find("#list")), r.after) << r.why;
    if (r.first >= r.end) EXPECT_EQ(calls, 0) << r.why;
    uint32_t index = 99;
    p.api->api_get_element_index(p.element(p.find("#list"))->last_element_child()->handle(), &index);
    EXPECT_EQ(index, uint32_t(p.element(p.find("#list"))->element_count() - 1)) << "numbered anew: " << r.why;
  }
  api_page p(list_of("1 2"));
  EXPECT_EQ(p.api->api_sort_elements(p.find("#list"), 0, 2, nullptr, nullptr), DV_BAD_PARAMETER);
  EXPECT_EQ(p.api->api_sort_elements(0x1FFFFFu, 0, 2, nullptr, nullptr), DV_BAD_HANDLE) << "the handle first";
}

TEST(ApiElementData, HttpRequestsByMethodCode) {
  api_page p("<html><body><p id=p>x</p></body></html>");
  const DV_HELEMENT e = p.find("#p");
  p.v->answer_at_once = false;
  const dv_http_param params[] = {{u"q", u"one"}, {u"r", u"\u00e9"}};
  struct row {
    uint32_t method;
    const dv_http_param* params;
    uint32_t count;
    int32_t code;
    const char* verb;
    int sent;
    const char* why;
  } rows[] = {
      {DV_HTTP_GET, params, 2, DV_OK, "GET", 2, "plain GET: 0 whatever the loader says"},
      {DV_HTTP_POST, params, 1, DV_OK, "POST", 1, "plain POST"},
      {DV_HTTP_GET_CHECKED, params, 2, DV_FAILED, "GET", 2, "checked: the loader did not take it"},
      {DV_HTTP_POST_CHECKED, nullptr, 5, DV_FAILED, "POST", 0, "no parameters for a null array"},
      {4, params, 2, DV_BAD_PARAMETER, nullptr, 0, "no such method: nothing asked"},
  };
  for (const row& r : rows) {
    p.v->queued.clear();
    EXPECT_EQ(p.api->api_http_request(e, u"http://127.0.0.1:9/x", DV_DATA_RAW, r.method, r.params, r.count), r.code)
        << r.why;
    if (!r.verb) {
      EXPECT_TRUE(p.v->queued.empty()) << r.why;
      continue;
    }
    ASSERT_EQ(p.v->queued.size(), 1u) << r.why;
    const tool::handle<html::request> rq = p.v->queued[0];
    EXPECT_EQ(std::string(rq->method.c_str()), r.verb) << r.why;
    EXPECT_EQ(rq->params.size(), r.sent) << r.why;
    EXPECT_EQ(rq->dst.ptr(), p.element(e)) << r.why;
    EXPECT_EQ(rq->data_type, int(DV_DATA_RAW)) << r.why;
    if (r.sent == 2) EXPECT_EQ(rq->params[1].second, tool::ustring(u"\u00e9")) << r.why;
  }
  // A loader that takes it at once: the checked form answers 0.
  p.v->answer_at_once = true;
  p.v->resources["file:///app/data.txt"] = "data";
  EXPECT_EQ(p.api->api_http_request(e, u"file:///app/data.txt", DV_DATA_RAW, DV_HTTP_GET_CHECKED, nullptr, 0), DV_OK);
  EXPECT_EQ(p.api->api_http_request(e, nullptr, DV_DATA_RAW, 0, nullptr, 0), DV_BAD_PARAMETER);
  // Element data with an initiator.
  p.v->answer_at_once = false;
  p.v->queued.clear();
  EXPECT_EQ(p.api->api_request_element_data(e, u"file:///app/img.png", DV_DATA_IMAGE, p.root()), DV_OK);
  ASSERT_EQ(p.v->queued.size(), 1u);
  EXPECT_EQ(p.v->queued[0]->source_element.ptr(), p.element(p.root()));
  EXPECT_EQ(std::string(p.v->queued[0]->url.c_str()), "file:///app/img.png");
}

TEST(ApiElementData, ScrollSizesAndVisibility) {
  api_page p(
      "<html style='margin:0'><body style='margin:0'>"
      "<div id=box style='width:100px;height:50px;overflow:hidden'><div style='height:400px'>tall</div></div>"
      "<p id=gone style='display:none'>x</p><div id=blocks><div style='width:30px'></div><div "
      "style='width:50px'></div></div><div id=words><span style='display:inline-block;width:30px;height:10px'></span>"
      "<span style='display:inline-block;width:50px;height:10px'></span></div></body></html>");
  p.v->commit_updates(false);
  const DV_HELEMENT box = p.find("#box");
  EXPECT_EQ(p.api->api_set_scroll_pos(box, 0, 30, 0), DV_OK);
  dv_point pos{};
  dv_rect shown{};
  dv_size content{};
  EXPECT_EQ(p.api->api_get_scroll_info(box, &pos, &shown, &content), DV_OK);
  EXPECT_EQ(pos.y, 30);
  const gool::geom::rect_t<int> client = p.element(box)->client_rect(p.v);
  EXPECT_EQ(shown.left, client.p1.x);
  EXPECT_EQ(shown.top, client.p1.y);
  EXPECT_EQ(shown.right, client.p2.x) << "right and bottom exclusive, as the engine's";
  EXPECT_EQ(shown.bottom, client.p2.y);
  EXPECT_EQ(shown.right - shown.left, 100) << "the box is 100 pixels wide";
  EXPECT_GE(content.cy, 400);
  EXPECT_EQ(p.api->api_get_scroll_info(box, &pos, nullptr, &content), DV_BAD_PARAMETER);

  int32_t least = 0, most = 0, height = 0;
  EXPECT_EQ(p.api->api_get_element_intrinsic_widths(p.find("#blocks"), &least, &most), DV_OK);
  EXPECT_EQ(least, 50) << "the wider block";
  EXPECT_EQ(most, 50);
  EXPECT_EQ(p.api->api_get_element_intrinsic_widths(p.find("#words"), &least, &most), DV_OK);
  EXPECT_EQ(most, 80) << "both inline boxes on one line";
  least = 50;
  EXPECT_EQ(p.api->api_get_element_intrinsic_height(p.find("#words"), least, &height), DV_OK);
  int32_t one_line = 0;
  EXPECT_EQ(p.api->api_get_element_intrinsic_height(p.find("#words"), most + 10, &one_line), DV_OK);
  // Each line is as tall as its boxes or as the strut of the block's font,
  // whichever is taller: the narrower width makes two of them.
  EXPECT_GE(one_line, 10);
  EXPECT_EQ(height, 2 * one_line) << "the narrower width breaks the line";
  EXPECT_EQ(p.api->api_get_element_intrinsic_height(p.find("#words"), 10, nullptr), DV_BAD_PARAMETER);

  struct row {
    DV_HELEMENT e;
    int32_t visible;
    const char* why;
  } rows[] = {{box, 1, "shown"}, {p.find("#gone"), 0, "display none"}};
  for (const row& r : rows) {
    int32_t v = -1;
    EXPECT_EQ(p.api->api_is_element_visible(r.e, &v), DV_OK) << r.why;
    EXPECT_EQ(v, r.visible) << r.why;
  }
  EXPECT_EQ(p.api->api_is_element_visible(0x1FFFFFu, nullptr), DV_BAD_PARAMETER) << "the pointer first";
  int32_t enabled = -1;
  EXPECT_EQ(p.api->api_is_element_enabled(box, &enabled), DV_OK);
  EXPECT_EQ(enabled, 1);
  p.api->api_set_element_state(box, 0x80, 0, 0);
  EXPECT_EQ(p.api->api_is_element_enabled(box, &enabled), DV_OK);
  EXPECT_EQ(enabled, 0);
}

TEST(ApiElementData, Swapping) {
  api_page p(
      "<html><body><table><tr><td id=cell>c</td></tr></table><div id=a>a</div><div id=b>b</div>"
      "</body></html>");
  const std::string before = inner_text(p, p.root());
  EXPECT_EQ(p.api->api_swap_elements(p.find("#cell"), p.find("#a")), DV_OK) << "refused, not reported";
  EXPECT_EQ(inner_text(p, p.root()), before) << "a TD with a DIV changes nothing";
  EXPECT_EQ(p.api->api_swap_elements(p.find("#a"), p.find("#a")), DV_BAD_PARAMETER);
  EXPECT_EQ(p.api->api_swap_elements(p.find("#a"), 0x1FFFFFu), DV_BAD_HANDLE);
  EXPECT_EQ(p.api->api_swap_elements(p.find("#a"), p.find("#b")), DV_OK);
  const std::string after = inner_text(p, p.root());
  EXPECT_LT(after.find("id=\"b\""), after.find("id=\"a\""));
  DV_HELEMENT loose = 0;
  ASSERT_EQ(p.api->api_create_element("div", nullptr, &loose), DV_OK);
  EXPECT_EQ(p.api->api_swap_elements(loose, p.find("#a")), DV_NO_VIEW);
  p.api->api_unuse_element(loose);
}

}  // namespace
