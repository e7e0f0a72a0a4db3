// The element entries: holding, walking, content and attributes.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/gool/gool_names.h"
#include "engine/html/dom/html_document.h"
#include "tests/support/api_fixture.h"

namespace {

using dravin_test::api_page;
using dravin_test::utf8;

const char* page_markup =
    "<html><body><ul id=list><li id=one a=\"1\" b=\"\">one</li><li>two</li>text</ul>"
    "<p id=words>just <b>text</b></p><div id=empty></div></body></html>";

TEST(ApiElements, WalkTheTree) {
  api_page p(page_markup);
  const dv_api_table* api = p.api;
  const DV_HELEMENT list = p.find("#list");
  uint32_t count = 99;
  DV_HELEMENT child = 0, parent = 0;
  // Text nodes are no children here.
  EXPECT_EQ(api->api_get_child_count(list, &count), DV_OK);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(api->api_get_nth_child(list, 0, &child), DV_OK);
  EXPECT_EQ(child, p.find("#one"));
  EXPECT_EQ(api->api_get_parent_element(child, &parent), DV_OK);
  EXPECT_EQ(parent, list);
  uint32_t index = 9;
  api->api_get_nth_child(list, 1, &child);
  EXPECT_EQ(api->api_get_element_index(child, &index), DV_OK);
  EXPECT_EQ(index, 1u);
  // The root has no parent element.
  parent = 7;
  EXPECT_EQ(api->api_get_parent_element(p.root(), &parent), DV_OK);
  EXPECT_EQ(parent, 0u);

  struct row {
    DV_HELEMENT e;
    uint32_t n;
    int32_t expected;
    const char* why;
  } rows[] = {
      {list, 2, DV_BAD_PARAMETER, "index equal to the count"},
      {list, 0xFFFFFFFFu, DV_BAD_PARAMETER, "compared unsigned"},
      {p.find("#empty"), 0, DV_BAD_PARAMETER, "no children at all"},
      {0, 0, DV_BAD_HANDLE, "no element"},
  };
  for (const row& r : rows) {
    DV_HELEMENT out = 77;
    EXPECT_EQ(api->api_get_nth_child(r.e, r.n, &out), r.expected) << r.why;
    EXPECT_EQ(out, 77u) << r.why;
  }
  // A missing out pointer is reported before the handle.
  EXPECT_EQ(api->api_get_child_count(0, nullptr), DV_BAD_PARAMETER);
}

TEST(ApiElements, HtmlTextAndType) {
  api_page p(page_markup);
  const dv_api_table* api = p.api;
  std::string html;
  EXPECT_EQ(api->api_get_element_html(p.find("#words"), 1, dravin_test::bytes_into, &html), DV_OK);
  EXPECT_EQ(html, "<p id=\"words\">just <b>text</b></p>|");
  html.clear();
  // Inner markup of an empty element: one call with nothing.
  EXPECT_EQ(api->api_get_element_html(p.find("#empty"), 0, dravin_test::bytes_into, &html), DV_OK);
  EXPECT_EQ(html, "|");
  std::u16string text;
  EXPECT_EQ(api->api_get_element_text(p.find("#words"), dravin_test::wide_into, &text), DV_OK);
  EXPECT_EQ(utf8(text), "just text|");
  const char* tag = nullptr;
  EXPECT_EQ(api->api_get_element_type(p.find("#words"), &tag), DV_OK);
  EXPECT_STREQ(tag, "p");
  std::string name;
  EXPECT_EQ(api->api_get_element_type_cb(p.find("#list"), dravin_test::narrow_into, &name), DV_OK);
  EXPECT_EQ(name, "ul|");
  EXPECT_EQ(api->api_set_element_text(p.find("#words"), u"new\0x", 5), DV_OK);
  text.clear();
  api->api_get_element_text(p.find("#words"), dravin_test::wide_into, &text);
  EXPECT_EQ(text, std::u16string(u"new\0x|", 6));
  EXPECT_EQ(p.element(p.find("#words"))->element_count(), 0);
}

TEST(ApiElements, Attributes) {
  api_page p(page_markup);
  const dv_api_table* api = p.api;
  const DV_HELEMENT one = p.find("#one");
  uint32_t count = 0;
  EXPECT_EQ(api->api_get_attribute_count(one, &count), DV_OK);
  EXPECT_EQ(count, 3u);
  std::string names;
  std::u16string values;
  for (uint32_t i = 0; i < 3; ++i) {
    api->api_get_nth_attribute_name(one, i, dravin_test::narrow_into, &names);
    api->api_get_nth_attribute_value(one, i, dravin_test::wide_into, &values);
  }
  EXPECT_EQ(names, "id|a|b|");
  EXPECT_EQ(utf8(values), "one|1||");
  EXPECT_EQ(api->api_get_nth_attribute_name(one, 3, dravin_test::narrow_into, &names), DV_BAD_PARAMETER);

  struct row {
    const char* name;
    int32_t expected;
    const char* got;
    const char* why;
  } rows[] = {
      {"a", DV_OK, "1|", "present"},
      {"b", DV_OK, "|", "present and empty: found, an empty text"},
      {"never-used-anywhere-7f3a", DV_NOT_HANDLED, "", "unknown name"},
  };
  for (const row& r : rows) {
    std::u16string got;
    EXPECT_EQ(api->api_get_attribute_by_name(one, r.name, dravin_test::wide_into, &got), r.expected) << r.why;
    EXPECT_EQ(utf8(got), r.got) << r.why;
  }
  // Asking did not add the unknown name to the process's name table.
  EXPECT_FALSE(gool::find_symbol("never-used-anywhere-7f3a").is_defined());
  EXPECT_EQ(api->api_get_attribute_by_name(one, nullptr, dravin_test::wide_into, nullptr), DV_BAD_PARAMETER);

  // Set, replace, remove; removing what is absent is no error.
  EXPECT_EQ(api->api_set_attribute_by_name(one, "c", u"3"), DV_OK);
  EXPECT_EQ(api->api_set_attribute_by_name(one, "a", u"9"), DV_OK);
  EXPECT_EQ(api->api_set_attribute_by_name(one, "b", nullptr), DV_OK);
  EXPECT_EQ(api->api_set_attribute_by_name(one, "absent-name-91", nullptr), DV_OK);
  EXPECT_FALSE(gool::find_symbol("absent-name-91").is_defined());
  // Names the markup reader would never read are refused, so that no host
  // text turns into other markup when the element is written out.
  for (const char* bad : {"bad name<>", "x><script>y", "a=b", "", "#id", "|t", "q/", "\x01ctl"}) {
    EXPECT_EQ(api->api_set_attribute_by_name(one, bad, u"v"), DV_BAD_PARAMETER) << bad;
  }
  EXPECT_EQ(api->api_set_attribute_by_name(one, std::string(256, 'n').c_str(), u"v"), DV_BAD_PARAMETER);
  names.clear();
  values.clear();
  api->api_get_attribute_count(one, &count);
  for (uint32_t i = 0; i < count; ++i) {
    api->api_get_nth_attribute_name(one, i, dravin_test::narrow_into, &names);
    api->api_get_nth_attribute_value(one, i, dravin_test::wide_into, &values);
  }
  EXPECT_EQ(names, "id|a|c|");
  EXPECT_EQ(utf8(values), "one|9|3|");
  EXPECT_EQ(api->api_clear_attributes(one), DV_OK);
  api->api_get_attribute_count(one, &count);
  EXPECT_EQ(count, 0u);
}

TEST(ApiElements, UseKeepsARemovedElementAlive) {
  api_page p(page_markup);
  const DV_HELEMENT one = p.find("#one");
  EXPECT_EQ(p.api->api_use_element(one), DV_OK);
  {
    tool::handle<html::element> e(p.element(one));
    e->detach(true, nullptr);
  }
  EXPECT_NE(p.element(one), nullptr);
  EXPECT_EQ(p.api->api_unuse_element(one), DV_OK);
  EXPECT_EQ(p.element(one), nullptr);
  // A release without a use changes nothing.
  EXPECT_EQ(p.api->api_unuse_element(p.find("#list")), DV_OK);
  EXPECT_NE(p.element(p.find("#list")), nullptr);
}

TEST(ApiElements, UidsAndUrls) {
  api_page p(page_markup, "file:///app/pages/index.htm");
  const dv_api_table* api = p.api;
  uint32_t uid = 0;
  DV_HELEMENT found = 0;
  EXPECT_EQ(api->api_get_element_uid(p.find("#words"), &uid), DV_OK);
  EXPECT_EQ(api->api_get_element_by_uid(p.w, uid, &found), DV_OK);
  EXPECT_EQ(found, p.find("#words"));
  EXPECT_EQ(api->api_get_element_by_uid(p.w, 0x7FFFFFF0u, &found), DV_FAILED);

  struct row {
    const char16_t* in;
    uint32_t capacity;
    const char* out;
    const char* why;
  } rows[] = {
      {u"img/a.png", 64, "file:///app/pages/img/a.png", "relative to the document"},
      {u"data:text/plain,x", 64, "data:text/plain,x", "data URLs unchanged"},
      {u"img/a.png", 1, "", "room for the terminator only"},
      {u"img/a.png", 9, "file:///", "cut and terminated"},
  };
  for (const row& r : rows) {
    dv_wchar buf[64] = {};
    std::char_traits<char16_t>::copy(buf, r.in, std::char_traits<char16_t>::length(r.in) + 1);
    EXPECT_EQ(api->api_combine_url(p.find("#words"), buf, r.capacity), DV_OK) << r.why;
    EXPECT_EQ(utf8(buf), r.out) << r.why;
  }
  EXPECT_EQ(api->api_combine_url(p.find("#words"), nullptr, 4), DV_BAD_PARAMETER);
  // a full buffer with no terminator is read within its capacity (a heap
  // block of exactly 16 units, so that the sanitizer sees a read past it)
  std::unique_ptr<dv_wchar[]> full(new dv_wchar[16]);
  for (int i = 0; i < 16; ++i) full[i] = dv_wchar(u"abcdefghijklmnop"[i]);
  EXPECT_EQ(api->api_combine_url(p.find("#words"), full.get(), 16), DV_OK);
  EXPECT_EQ(utf8(full.get()), "file:///app/pag") << "the combined URL, cut to 15 units";
}

TEST(ApiElements, RootFocusAndHighlight) {
  api_page p(page_markup);
  const dv_api_table* api = p.api;
  DV_HELEMENT out = 5;
  EXPECT_EQ(api->api_get_root_element(p.w, nullptr), DV_BAD_PARAMETER);
  EXPECT_EQ(api->api_get_focus_element(p.w, &out), DV_OK);
  EXPECT_EQ(out, 0u);
  p.v->focus = p.element(p.find("#one"));
  EXPECT_EQ(api->api_get_focus_element(p.w, &out), DV_OK);
  EXPECT_EQ(out, p.find("#one"));
  p.v->focus = nullptr;
  EXPECT_EQ(api->api_set_view_element(p.w, p.find("#words")), DV_OK);
  EXPECT_EQ(api->api_get_view_element(p.w, &out), DV_OK);
  EXPECT_EQ(out, p.find("#words"));
  EXPECT_EQ(api->api_set_view_element(p.w, 0), DV_OK);
  EXPECT_EQ(api->api_get_view_element(p.w, &out), DV_OK);
  EXPECT_EQ(out, 0u);
}

}  // namespace
