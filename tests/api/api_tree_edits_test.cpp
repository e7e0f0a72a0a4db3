// The element entries that select elements, parse markup into and around
// an element, and create, clone, insert, detach and delete elements.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/dom/html_element.h"
#include "engine/tool/tl_ustring.h"
#include "tests/api/api_host_c.h"
#include "tests/support/api_fixture.h"
#include "tests/support/shown_traces.h"

namespace {

using dravin_test::api_page;

// The true asks for the element's own tag as well as its content, which is why the expected texts
// start with the tag of the element asked about.
std::string outer_html(api_page& p, DV_HELEMENT e) { return dravin_test::markup_of(p, e, true); }

// Turns a handle into text a table row can state: "0" for no element, "?" when the attribute call
// fails, otherwise the id.
std::string id_of(api_page& p, DV_HELEMENT e) {
  if (!e) return "0";
  std::u16string id;
  if (p.api->api_get_attribute_by_name(e, "id", dravin_test::wide_into, &id) != DV_OK) return "?";
  // wide_into ends the text with a mark of its own, so "mid" arrives as "mid|" and the last
  // character is cut. Had nothing arrived, size() - 1 would wrap to the largest size, which substr
  // clamps, and the answer would be an empty string.
  return dravin_test::utf8(id.substr(0, id.size() - 1));
}

// What collect needs from one call, passed through the void pointer. It accumulates, so a second
// call needs a fresh one, and it has to outlive the call that uses it.
struct seen {
  api_page* p;
  std::string ids;
  int stop_after = 0;  // the call that answers true; 0 never
  int calls = 0;
};

// Writes the ids in the order the engine yields them, each followed by a space, so "mid leaf "
// checks both the set and the order.
int32_t collect(DV_HELEMENT e, void* param) {
  seen* s = static_cast<seen*>(param);
  // Counted before the comparison below: a stop_after of 1 stops at the first element, and 0 can
  // never match because calls is already at least 1.
  ++s->calls;
  s->ids += id_of(*s->p, e) + " ";
  return s->calls == s->stop_after ? 1 : 0;
}

// Nesting is what the rows test: leaf lies in mid, mid and side in outer, outer and tail in the
// body. side is the one of these without the class, so a ".box" selector that yielded it would
// show at once.
const char* tree =
    "<html><body id=body><div id=outer class=box><div id=mid class=box><p id=leaf class=box>x</p></div>"
    "<p id=side>y</p></div><p id=tail class=box>z</p></body></html>";

TEST(ApiTreeEdits, SelectorRows) {
  api_page p(tree);
  const DV_HELEMENT mid = p.find("#mid");
  struct row {
    DV_HELEMENT from;
    const char* selector;
    int stop_after;
    const char* ids;
    const char* why;
  } rows[] = {
      {p.find("#outer"), ".box", 0, "mid leaf ", "the root is never yielded, even when it matches"},
      {p.find("#outer"), ".box", 1, "mid ", "true stops at the first"},
      {mid, "<.box", 0, "mid leaf ", "one \"<\": from the parent"},
      {mid, "<<.box", 0, "outer mid leaf tail ", "two: from the grandparent"},
      {mid, "p", 0, "leaf ", "descendants only"},
      {mid, "p:not(", 0, "", "a bad selector matches nothing"},
      {mid, "", 0, "", "empty"},
  };
  for (const row& r : rows) {
    seen s{&p, "", r.stop_after};
    EXPECT_EQ(p.api->api_select_elements(r.from, r.selector, collect, &s), DV_OK) << r.why;
    EXPECT_EQ(s.ids, r.ids) << r.why;
    // The wide form answers the same.
    seen w{&p, "", r.stop_after};
    // The same selector as UTF-16, so both forms are held to one expected list.
    const tool::ustring wide = tool::utf8_to_ustring(tool::make_slice(r.selector));
    EXPECT_EQ(p.api->api_select_elements_w(r.from, wide.c_str(), collect, &w), DV_OK) << r.why;
    EXPECT_EQ(w.ids, r.ids) << r.why;
  }
  // No stop is set, so a single yielded element would raise calls above 0.
  seen none{&p, ""};
  EXPECT_EQ(p.api->api_select_elements(mid, nullptr, collect, &none), DV_OK);
  EXPECT_EQ(none.calls, 0) << "a null selector is empty";
  EXPECT_EQ(p.api->api_select_elements(0x1FFFFFu, "p", nullptr, nullptr), DV_BAD_PARAMETER)
      << "the callback is checked before the handle";

  const DV_HELEMENT leaf = p.find("#leaf");
  struct parent_row {
    DV_HELEMENT from;
    const char* selector;
    uint32_t depth;
    const char* id;
    const char* why;
  } parents[] = {
      {leaf, ".box", 1, "leaf", "depth 1 tests the element alone"},
      {leaf, "div", 1, "0", "depth 1 and the element does not match"},
      {leaf, "div", 2, "mid", "depth 2: the element and its parent"},
      {leaf, "#outer", 2, "0", "beyond depth 2"},
      {leaf, "#outer", 0, "outer", "depth 0: no limit"},
      {leaf, "html", 0, "0", "the document element is never tested"},
      {p.root(), "html", 0, "0", "on the document element itself"},
      {leaf, "#body, #mid", 0, "mid", "any rule of the list"},
  };
  // Where the rows above walk down from an element, these walk up from it. The depth counts the
  // elements tested, starting with the element itself: from leaf, depth 2 tests leaf and mid and
  // never gets to outer.
  for (const parent_row& r : parents) {
    // Neither 0 nor an element the rows expect: a row that wants "0" passes only if the call
    // itself writes 0 for no match.
    DV_HELEMENT out = 77;
    EXPECT_EQ(p.api->api_select_parent(r.from, r.selector, r.depth, &out), DV_OK) << r.why;
    EXPECT_EQ(id_of(p, out), r.id) << r.why;
  }
  // A selector that does not compile: the line on the debug output.
  const dravin_test::shown_traces traces;
  // The capture is opened right before the one call and closed right after it, so the text
  // searched below cannot come from an earlier step.
  testing::internal::CaptureStderr();
  DV_HELEMENT out = 77;
  // A selector that cannot be compiled is still answered with DV_OK and no element; the trace is
  // the one sign of the mistake.
  EXPECT_EQ(p.api->api_select_parent(leaf, "p:not(", 0, &out), DV_OK);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out, 0u);
  EXPECT_NE(err.find("wrong selector:p:not("), std::string::npos) << err;
  // Handle, selector and output are all bad here, and the answer names the handle.
  EXPECT_EQ(p.api->api_select_parent_w(0x1FFFFFu, nullptr, 0, nullptr), DV_BAD_HANDLE) << "the handle first";
  // Unlike api_select_elements, which takes a null selector as an empty one, the parent search
  // refuses it.
  EXPECT_EQ(p.api->api_select_parent_w(leaf, nullptr, 0, &out), DV_BAD_PARAMETER);
  // A created element is in no view until it is inserted, and both searches need one: they answer
  // DV_NO_VIEW although the handle itself is good. The creating call leaves the caller a use,
  // which is given back at the end.
  DV_HELEMENT loose = 0;
  ASSERT_EQ(p.api->api_create_element("p", nullptr, &loose), DV_OK);
  EXPECT_EQ(p.api->api_select_parent(loose, "p", 0, &out), DV_NO_VIEW);
  seen s{&p, ""};
  EXPECT_EQ(p.api->api_select_elements(loose, "p", collect, &s), DV_NO_VIEW);
  p.api->api_unuse_element(loose);
}

// The leading text "t" and the neighbour b make a wrong place visible: markup put one node too
// early or too late changes the text of the whole list.
TEST(ApiTreeEdits, MarkupPositions) {
  const char* page = "<html><body><ul id=list>t<li id=a>a</li><li id=b>b</li></ul></body></html>";
  struct row {
    uint32_t where;
    const char* html;
    const char* why;
  } rows[] = {
      {DV_HTML_REPLACE_CONTENT, "<ul id=\"list\">t<li id=\"a\"><p>1</p><p>2</p></li><li id=\"b\">b</li></ul>",
       "the content replaced"},
      {DV_HTML_PREPEND, "<ul id=\"list\">t<li id=\"a\"><p>1</p><p>2</p>a</li><li id=\"b\">b</li></ul>", "at the start"},
      {DV_HTML_APPEND, "<ul id=\"list\">t<li id=\"a\">a<p>1</p><p>2</p></li><li id=\"b\">b</li></ul>", "at the end"},
      {DV_HTML_REPLACE_ELEMENT, "<ul id=\"list\">t<p>1</p><p>2</p><li id=\"b\">b</li></ul>", "the element replaced"},
      {DV_HTML_BEFORE, "<ul id=\"list\">t<p>1</p><p>2</p><li id=\"a\">a</li><li id=\"b\">b</li></ul>", "before it"},
      {DV_HTML_AFTER, "<ul id=\"list\">t<li id=\"a\">a</li><p>1</p><p>2</p><li id=\"b\">b</li></ul>", "after it"},
      {6, "<ul id=\"list\">t<li id=\"a\">a</li><li id=\"b\">b</li></ul>", "6 does nothing"},
  };
  // Two elements rather than one, so that markup inserted in reverse order would fail as well.
  const std::string markup = "<p>1</p><p>2</p>";
  for (const row& r : rows) {
    // Each row edits the tree, so each gets a page of its own.
    api_page p(page);
    const DV_HELEMENT a = p.find("#a");
    // DV_HTML_REPLACE_ELEMENT takes the element out of the tree. This use keeps it alive, so its
    // handle can still be asked for a parent afterwards.
    p.api->api_use_element(a);
    EXPECT_EQ(p.api->api_set_element_html(a, reinterpret_cast<const uint8_t*>(markup.data()), uint32_t(markup.size()),
                                          r.where),
              DV_OK)
        << r.why;
    EXPECT_EQ(outer_html(p, p.find("#list")), r.html) << r.why;
    if (r.where == DV_HTML_REPLACE_ELEMENT) {
      // Starts at a value that is not 0, so the 0 expected below has to be written by the call.
      DV_HELEMENT parent = 7;
      EXPECT_EQ(p.api->api_get_parent_element(a, &parent), DV_OK);
      EXPECT_EQ(parent, 0u) << "the replaced element leaves for good";
    }
    p.api->api_unuse_element(a);
  }
  api_page p(page);
  // Eight bytes with the closing zero; the calls below pass 7 for the markup alone, or 3 where
  // they are refused before the bytes matter.
  const uint8_t bytes[] = "<b></b>";
  // A length of 0 is refused even with a good handle and good bytes.
  EXPECT_EQ(p.api->api_set_element_html(p.find("#a"), bytes, 0, DV_HTML_APPEND), DV_BAD_PARAMETER);
  // These two calls show the order of the checks: with null bytes and a bad handle the bytes are
  // reported, with good bytes the handle is.
  EXPECT_EQ(p.api->api_set_element_html(0x1FFFFFu, nullptr, 3, DV_HTML_APPEND), DV_BAD_PARAMETER);
  EXPECT_EQ(p.api->api_set_element_html(0x1FFFFFu, bytes, 3, DV_HTML_APPEND), DV_BAD_HANDLE);
  DV_HELEMENT loose = 0;
  ASSERT_EQ(p.api->api_create_element("p", nullptr, &loose), DV_OK);
  // For an element in no view this entry answers DV_BAD_WINDOW, not the DV_NO_VIEW of the selector
  // entries.
  EXPECT_EQ(p.api->api_set_element_html(loose, bytes, 7, DV_HTML_APPEND), DV_BAD_WINDOW);
  p.api->api_unuse_element(loose);
  // Around the root there is no parent: nothing parsed.
  EXPECT_EQ(p.api->api_set_element_html(p.root(), bytes, 7, DV_HTML_BEFORE), DV_OK);
}

// The index counts element children and skips text. In the list t, a, u, b the index 1 means b, so
// the new element lands after "u" and directly before b. Any index not below the element count of
// 2 appends; 0xFFFFFFFF would be -1 if it were read as signed.
TEST(ApiTreeEdits, InsertByElementIndex) {
  const char* page = "<html><body><ul id=list>t<li id=a>a</li>u<li id=b>b</li></ul></body></html>";
  struct row {
    uint32_t index;
    const char* html;
    const char* why;
  } rows[] = {
      {0, "<ul id=\"list\">t<em></em><li id=\"a\">a</li>u<li id=\"b\">b</li></ul>", "a leading text stays first"},
      {1, "<ul id=\"list\">t<li id=\"a\">a</li>u<em></em><li id=\"b\">b</li></ul>", "before the element child 1"},
      {2, "<ul id=\"list\">t<li id=\"a\">a</li>u<li id=\"b\">b</li><em></em></ul>", "the count appends"},
      {0xFFFFFFFFu, "<ul id=\"list\">t<li id=\"a\">a</li>u<li id=\"b\">b</li><em></em></ul>", "compared unsigned"},
  };
  for (const row& r : rows) {
    api_page p(page);
    DV_HELEMENT em = 0;
    // The upper-case name comes out as "em" in the markup below.
    ASSERT_EQ(p.api->api_create_element("EM", u"", &em), DV_OK);
    EXPECT_EQ(p.element(em)->children.size(), 0) << "an empty text makes no child";
    EXPECT_EQ(p.api->api_insert_element(em, p.find("#list"), r.index), DV_OK) << r.why;
    EXPECT_EQ(outer_html(p, p.find("#list")), r.html) << r.why;
    p.api->api_unuse_element(em);
  }
  api_page p(page);
  DV_HELEMENT loose = 0, other = 0;
  ASSERT_EQ(p.api->api_create_element("x-unknown-tag", nullptr, &loose), DV_OK);
  ASSERT_EQ(p.api->api_create_element("p", nullptr, &other), DV_OK);
  // Here the element to insert is good and the parent is at fault; the next call has it the other
  // way round. Both answer DV_BAD_HANDLE.
  EXPECT_EQ(p.api->api_insert_element(other, loose, 0), DV_BAD_HANDLE) << "a parent in no view";
  EXPECT_EQ(p.api->api_insert_element(0x1FFFFFu, p.find("#list"), 0), DV_BAD_HANDLE);
  EXPECT_EQ(p.api->api_create_element(nullptr, nullptr, &loose), DV_BAD_PARAMETER);
  EXPECT_EQ(p.api->api_create_element("p", nullptr, nullptr), DV_BAD_PARAMETER);
  // Detaching or deleting what has no parent is no error.
  EXPECT_EQ(p.api->api_detach_element(other), DV_OK);
  EXPECT_EQ(p.api->api_delete_element(other), DV_OK);
  p.api->api_unuse_element(loose);
  p.api->api_unuse_element(other);
  // The caller's use was the last reference: the handles name nothing now.
  uint32_t count = 0;
  EXPECT_EQ(p.api->api_get_child_count(loose, &count), DV_BAD_HANDLE);
  EXPECT_EQ(p.api->api_get_child_count(other, &count), DV_BAD_HANDLE);
}

TEST(ApiTreeEdits, CloneIsDeepAndDetached) {
  api_page p("<html><body><div id=src a=1><p>one</p>two</div></body></html>");
  DV_HELEMENT copy = 0;
  // With a good handle the null output is what gets reported; the next call adds a bad handle,
  // which then comes first.
  EXPECT_EQ(p.api->api_clone_element(p.find("#src"), nullptr), DV_BAD_PARAMETER);
  EXPECT_EQ(p.api->api_clone_element(0x1FFFFFu, nullptr), DV_BAD_HANDLE) << "the handle first";
  ASSERT_EQ(p.api->api_clone_element(p.find("#src"), &copy), DV_OK);
  EXPECT_EQ(outer_html(p, copy), "<div id=\"src\" a=\"1\"><p>one</p>two</div>");
  DV_HELEMENT parent = 7;
  EXPECT_EQ(p.api->api_get_parent_element(copy, &parent), DV_OK);
  EXPECT_EQ(parent, 0u);
  // Equal markup could also come from shared children, so the nodes themselves are compared.
  html::element* c = p.element(copy);
  html::element* s = p.element(p.find("#src"));
  EXPECT_NE(c->children[0].ptr(), s->children[0].ptr()) << "the children are copies";
  // The second proof of depth: a change to the copy must not show in the source. The 7 is the
  // length of "changed".
  p.api->api_set_element_text(copy, u"changed", 7);
  EXPECT_EQ(outer_html(p, p.find("#src")), "<div id=\"src\" a=\"1\"><p>one</p>two</div>");
  p.api->api_unuse_element(copy);
}

// c_host_edit makes the edits from C and leaves in r, for each step, the answer code and the
// markup of the list. The comparison happens here, after all steps are done.
TEST(ApiTreeEdits, RoundTripFromTheCHost) {
  api_page p("<html><body><ul id=list>t<li id=a>a</li></ul></body></html>");
  c_edit_result r;
  c_host_edit(p.find("#list"), &r);
  // Each entry is the whole list after its step, so a wrong step also shows in the ones after it.
  // Entries 2 and 3 are equal: that step leaves the list as it was. Every step needs an entry,
  // since a missing one would be a null pointer in the comparison below.
  const char* want[C_EDIT_STEPS] = {
      "<ul id=\"list\">t<div>new</div><li id=\"a\">a</li></ul>",
      "<ul id=\"list\">t<div>new</div><li id=\"a\">a</li><div>new</div></ul>",
      "<ul id=\"list\">t<div>new</div><li id=\"a\">a</li><div>new<b>b</b></div></ul>",
      "<ul id=\"list\">t<div>new</div><li id=\"a\">a</li><div>new<b>b</b></div></ul>",
      "<ul id=\"list\">t<div><u>u</u></div><li id=\"a\">a</li><div>new<b>b</b></div></ul>",
      "<ul id=\"list\">t<div><u>u</u></div><li id=\"a\">a</li><i>i</i><div>new<b>b</b></div></ul>",
      "<ul id=\"list\">t<li id=\"a\">a</li><i>i</i><div>new<b>b</b></div></ul>",
      "<ul id=\"list\">t<li id=\"a\">a</li><i>i</i></ul>",
  };
  for (int i = 0; i < C_EDIT_STEPS; ++i) {
    // The code is checked apart from the markup, so a step that answers an error yet leaves the
    // expected text still fails.
    EXPECT_EQ(r.codes[i], DV_OK) << "step " << i;
    EXPECT_EQ(std::string(r.html[i]), want[i]) << "step " << i;
  }
}

}  // namespace
