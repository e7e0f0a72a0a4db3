#include <gtest/gtest.h>

#include <string>

#include "engine/gool/gool_application.h"
#include "engine/gool/gool_resources.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/resources/html_request.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/markup_support.h"
#include "tests/support/test_view.h"

namespace {

std::string text_of(const tool::array<uint8_t>& a) {
  return std::string(reinterpret_cast<const char*>(a.head()), size_t(a.size()));
}

TEST(DocumentResources, LoadNowWithoutAView) {
  tool::handle<gool::application> app = new gool::application;
  tool::handle<html::document> d = dravin_test::new_document();
  const struct {
    const char* url;
    bool served;
  } rows[] = {
      {"dravin:dravin-icons.txt", true},  // the name after "dravin:"
      {"dravin:", false},                 // the empty name: no such resource
      {"file:///dravin-icons.txt", false},
      {"http://h/dravin:x", false},
  };
  for (const auto& r : rows) {
    tool::handle<html::request> rq = new html::request(tool::string(r.url), html::REQUEST_STYLE);
    EXPECT_EQ(d->load_now(rq, nullptr, false), r.served) << r.url;
    if (r.served) {
      EXPECT_EQ(rq->data.size(), int(gool::builtin_resource(u"dravin-icons.txt").length));
    }
  }
  // With a view the view answers.
  dravin_test::test_view v;
  v.resources["http://h/x.css"] = "p{}";
  tool::handle<html::request> rq = new html::request(tool::string("http://h/x.css"), html::REQUEST_STYLE);
  EXPECT_TRUE(d->load_now(rq, &v, true));
  EXPECT_TRUE(rq->wait);
  EXPECT_EQ(text_of(rq->data), "p{}");
}

TEST(DocumentResources, Cabinets) {
  tool::handle<html::document> d = dravin_test::new_document();
  tool::handle<tool::cabinet> c = new tool::cabinet;
  tool::array<uint8_t> bytes;
  bytes.push(reinterpret_cast<const uint8_t*>("hello"), 5);
  c->add_item(tool::string("a.txt"), bytes, 0, 0);
  tool::array<uint8_t> none;
  c->add_item(tool::string("dir"), none, 0, 1);
  d->mount_cabinet(tool::string("this://app/r"), c);
  EXPECT_STREQ(c->url.c_str(), "this://app/r/");
  const struct {
    const char* url;
    bool owned;
    const char* bytes;
  } rows[] = {
      {"this://app/r/a.txt", true, "hello"},
      {"this://app/r/missing.txt", true, ""},  // the prefix owns its names
      {"this://app/r/dir", true, ""},          // a folder has no bytes
      {"this://app/other/a.txt", false, ""},
  };
  for (const auto& r : rows) {
    tool::array<uint8_t> out;
    EXPECT_EQ(d->serve_from_cabinets(tool::string(r.url), out), r.owned) << r.url;
    EXPECT_EQ(text_of(out), r.bytes) << r.url;
  }
  // A nested document whose cabinets do not match asks its host.
  dravin_test::dom_fixture f;
  html::element* frame = f.el("frame", html::tag::T_IFRAME);
  d->append_child(frame, nullptr);
  tool::handle<html::document> inner = dravin_test::new_document();
  frame->append_child(inner, nullptr);
  tool::array<uint8_t> out;
  EXPECT_TRUE(inner->serve_from_cabinets(tool::string("this://app/r/a.txt"), out));
  EXPECT_EQ(text_of(out), "hello");
}

TEST(DocumentResources, Cursors) {
  dravin_test::test_view v;
  tool::handle<html::document> d = dravin_test::parse("", &v, "http://h/page.htm");
  const tool::slice<uint8_t> cur = gool::builtin_resource(u"cursors/drag-copy.cur");
  v.resources["http://h/c/x.cur"] = std::string(reinterpret_cast<const char*>(cur.start), cur.length);
  v.resources["http://h/v.svg"] = "<svg viewBox='0 0 4 4'><rect width='4' height='4'/></svg>";
  // Loaded once; backslashes and slashes name one entry.
  gool::cursor* c = d->get_cursor(tool::string("c/x.cur"), nullptr);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(d->get_cursor(tool::string("c\\x.cur"), nullptr), c);
  EXPECT_EQ(v.loads.size(), 1u);
  // An image that is no bitmap makes no cursor; the failure is kept.
  const gool::geom::point_t<int> hot(1, 1);
  EXPECT_EQ(d->get_cursor(tool::string("v.svg"), &hot), nullptr);
  EXPECT_EQ(d->get_cursor(tool::string("v.svg"), &hot), nullptr);
  EXPECT_EQ(v.loads.size(), 2u);
  // A load that fails is not kept: it is tried again.
  EXPECT_EQ(d->get_cursor(tool::string("gone.cur"), nullptr), nullptr);
  EXPECT_EQ(d->get_cursor(tool::string("gone.cur"), nullptr), nullptr);
  EXPECT_EQ(v.loads.size(), 4u);
  // Without a view there are no cursors.
  tool::handle<html::document> lone = dravin_test::new_document();
  EXPECT_EQ(lone->get_cursor(tool::string("c.cur"), nullptr), nullptr);
  // A completed cursor request replaces what its URL held.
  tool::handle<html::request> rq = new html::request(tool::string("http://h/c/x.cur"), html::REQUEST_CURSOR);
  rq->data.push(cur);
  d->on_cursor_data(rq);
  EXPECT_NE(d->get_cursor(tool::string("c/x.cur"), nullptr), c);
}

TEST(DocumentResources, RequestCompletion) {
  // On the heap: markup data for an element are parsed, which holds the view.
  tool::handle<dravin_test::test_view> held = new dravin_test::test_view;
  dravin_test::test_view& v = *held;
  tool::handle<html::document> d = dravin_test::parse("<p>x</p>", &v, "http://h/page.htm");
  d->pending_requests = 2;
  tool::handle<html::request> cursor = new html::request(tool::string("http://h/a.cur"), html::REQUEST_CURSOR);
  d->on_data_arrived(&v, cursor);
  EXPECT_TRUE(cursor->consumed);
  EXPECT_EQ(d->pending_requests.val(), 1);
  EXPECT_TRUE(v.completed.empty());
  // A consumed request changes nothing more.
  d->on_data_arrived(&v, cursor);
  EXPECT_EQ(d->pending_requests.val(), 1);
  tool::handle<html::request> image = new html::request(tool::string("http://h/a.png"), html::REQUEST_IMAGE);
  d->on_data_arrived(&v, image);
  // The last one completes the document.
  EXPECT_EQ(d->pending_requests.val(), 0);
  EXPECT_EQ(v.completed, (std::vector<html::document*>{d.ptr()}));
  // Content data of an element go to the view for it, and the parents are
  // offered the request.
  html::element* p = d->first_element_child();
  tool::handle<html::request> content = new html::request(tool::string("http://h/c.htm"), html::REQUEST_DOCUMENT);
  v.completions.clear();
  p->on_data_arrived(&v, content);
  EXPECT_TRUE(content->consumed);
  EXPECT_EQ(v.content, (std::vector<html::element*>{p}));
  EXPECT_EQ(v.completions, (std::vector<html::element*>{p, d.ptr()}));
}

}  // namespace
