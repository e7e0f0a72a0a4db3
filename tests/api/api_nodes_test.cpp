// The node entries: walking, text, creating, inserting and removing nodes,
// and the notification a host posts to its own callback.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/dom/html_document.h"
#include "tests/support/api_fixture.h"

namespace {

using dravin_test::api_page;
using dravin_test::utf8;

// <ul> holds: text "a", <li id=one>, comment " c ", <li id=two>, text "z".
const char* page_markup =
    "<html><body><ul id=list>a<li id=one>one</li><!-- c --><li id=two>two</li>z</ul>"
    "<p id=lone></p></body></html>";

std::string outer_html(api_page& p, DV_HELEMENT e) { return dravin_test::markup_of(p, e, true) + "|"; }

TEST(ApiNodes, WalkRowsWithTheirCodes) {
  api_page p(page_markup);
  const dv_api_table* api = p.api;
  const DV_HELEMENT list = p.find("#list");
  DV_HNODE first = 0, last = 0, one = 0, comment = 0;
  ASSERT_EQ(api->api_node_first_child(list, &first), DV_OK);
  ASSERT_EQ(api->api_node_last_child(list, &last), DV_OK);
  ASSERT_EQ(api->api_node_next_sibling(first, &one), DV_OK);
  ASSERT_EQ(api->api_node_next_sibling(one, &comment), DV_OK);
  EXPECT_EQ(one, p.find("#one"));

  // The function under test, its argument and the expected code and out.
  enum op { FIRST, LAST, NEXT, PREV, PARENT, NTH, COUNT, TYPE, TO_ELEMENT, FROM_ELEMENT };
  struct row {
    op what;
    DV_HNODE n;
    uint32_t index;
    int32_t code;
    uint32_t out;
    const char* why;
  } rows[] = {
      {FIRST, list, 0, DV_OK, first, "a leading text is the first child"},
      {FIRST, first, 0, DV_NOT_HANDLED, 77, "a text has no child"},
      {LAST, p.find("#lone"), 0, DV_NOT_HANDLED, 77, "an empty element has no last child"},
      {PREV, first, 0, DV_NOT_HANDLED, 77, "no neighbour before the first"},
      {NEXT, last, 0, DV_NOT_HANDLED, 77, "no neighbour after the last"},
      {PREV, comment, 0, DV_OK, one, "a comment has neighbours"},
      {PARENT, comment, 0, DV_OK, list, "a comment's parent"},
      {PARENT, p.root(), 0, DV_NOT_HANDLED, 77, "the root has no parent element"},
      {NTH, list, 4, DV_OK, last, "the last index"},
      {NTH, list, 5, DV_BAD_PARAMETER, 77, "index equal to the count"},
      {NTH, first, 0, DV_NOT_HANDLED, 77, "a text has no children"},
      {COUNT, list, 0, DV_OK, 5, "texts and comments count"},
      {COUNT, comment, 0, DV_OK, 0, "a comment counts none"},
      {TYPE, one, 0, DV_OK, DV_NODE_ELEMENT, "element"},
      {TYPE, first, 0, DV_OK, DV_NODE_TEXT, "text"},
      {TYPE, comment, 0, DV_OK, DV_NODE_COMMENT, "comment, asked before text"},
      {TO_ELEMENT, first, 0, DV_NOT_HANDLED, 77, "a text is no element"},
      {TO_ELEMENT, one, 0, DV_OK, one, "an element's node handle is its element handle"},
      {FROM_ELEMENT, one, 0, DV_OK, one, "the same number"},
      {FROM_ELEMENT, first, 0, DV_OK, 0, "a text handle names no element"},
      {FIRST, 0, 0, DV_BAD_PARAMETER, 77, "handle 0"},
      {FIRST, 0x1FFFFFu, 0, DV_BAD_HANDLE, 77, "a handle that names nothing"},
      {NTH, 0x1FFFFFu, 0, DV_BAD_HANDLE, 77, "a handle that names nothing"},
  };
  for (const row& r : rows) {
    uint32_t out = 77;
    int32_t code = 99;
    switch (r.what) {
      case FIRST: code = api->api_node_first_child(r.n, &out); break;
      case LAST: code = api->api_node_last_child(r.n, &out); break;
      case NEXT: code = api->api_node_next_sibling(r.n, &out); break;
      case PREV: code = api->api_node_prev_sibling(r.n, &out); break;
      case PARENT: code = api->api_node_parent(r.n, &out); break;
      case NTH: code = api->api_node_nth_child(r.n, r.index, &out); break;
      case COUNT: code = api->api_node_children_count(r.n, &out); break;
      case TYPE: code = api->api_node_type(r.n, &out); break;
      case TO_ELEMENT: code = api->api_node_cast_to_element(r.n, &out); break;
      case FROM_ELEMENT: code = api->api_node_cast_from_element(r.n, &out); break;
    }
    EXPECT_EQ(code, r.code) << r.why;
    EXPECT_EQ(out, r.out) << r.why;
  }
  // Missing out pointers are bad parameters, whatever the handle.
  EXPECT_EQ(api->api_node_type(list, nullptr), DV_BAD_PARAMETER);
  EXPECT_EQ(api->api_node_parent(0x1FFFFFu, nullptr), DV_BAD_PARAMETER);
}

TEST(ApiNodes, TextOfTextsAndComments) {
  api_page p(page_markup);
  const dv_api_table* api = p.api;
  DV_HNODE first = 0, comment = 0;
  api->api_node_first_child(p.find("#list"), &first);
  api->api_node_next_sibling(p.find("#one"), &comment);
  std::u16string got;
  EXPECT_EQ(api->api_node_get_text(comment, dravin_test::wide_into, &got), DV_OK);
  EXPECT_EQ(utf8(got), " c |");
  got.clear();
  EXPECT_EQ(api->api_node_get_text(p.find("#one"), dravin_test::wide_into, &got), DV_NOT_HANDLED);
  EXPECT_EQ(got, u"") << "the receiver is never called for an element";
  EXPECT_EQ(api->api_node_get_text(first, nullptr, nullptr), DV_BAD_PARAMETER);

  EXPECT_EQ(api->api_node_set_text(first, u"A!x", 2), DV_OK);
  EXPECT_EQ(api->api_node_set_text(comment, u"k", 1), DV_OK);
  EXPECT_EQ(api->api_node_set_text(p.find("#one"), u"no", 2), DV_NOT_HANDLED);
  EXPECT_EQ(outer_html(p, p.find("#list")),
            "<ul id=\"list\">A!<li id=\"one\">one</li><!--k--><li id=\"two\">two</li>z</ul>|");
}

TEST(ApiNodes, InsertAndRemoveRowsWithTheirCodes) {
  api_page p(page_markup);
  const dv_api_table* api = p.api;
  const DV_HELEMENT list = p.find("#list");
  const DV_HELEMENT one = p.find("#one");
  DV_HNODE first = 0;
  api->api_node_first_child(list, &first);

  DV_HNODE x = 0, free_text = 0;
  ASSERT_EQ(api->api_create_comment_node(u"x", 1, &x), DV_OK);
  ASSERT_EQ(api->api_create_text_node(u"free", 4, &free_text), DV_OK);
  struct row {
    DV_HNODE target;
    uint32_t where;
    DV_HNODE n;
    int32_t code;
    const char* html;
    const char* why;
  } rows[] = {
      {free_text, DV_NODE_BEFORE, x, DV_NO_VIEW, nullptr, "before a target without a parent"},
      {first, DV_NODE_APPEND, x, DV_BAD_PARAMETER, nullptr, "append to a text"},
      {first, DV_NODE_PREPEND, x, DV_BAD_PARAMETER, nullptr, "prepend to a text"},
      {one, 7, x, DV_OK, nullptr, "an unknown position does nothing"},
      {list, DV_NODE_APPEND, first, DV_BAD_HANDLE, nullptr, "a node still in the tree"},
      {0, DV_NODE_APPEND, x, DV_BAD_PARAMETER, nullptr, "target 0"},
      {list, DV_NODE_APPEND, 0x1FFFFFu, DV_BAD_HANDLE, nullptr, "a node that is gone"},
      {one, DV_NODE_AFTER, x, DV_OK, "a<li id=\"one\">one</li><!--x--><!-- c -->", "after"},
  };
  const std::string before = outer_html(p, list);
  for (const row& r : rows) {
    EXPECT_EQ(api->api_node_insert(r.target, r.where, r.n), r.code) << r.why;
    if (!r.html)
      EXPECT_EQ(outer_html(p, list), before) << r.why;
    else
      EXPECT_NE(outer_html(p, list).find(r.html), std::string::npos) << r.why << ": " << outer_html(p, list);
  }
  // Taken out (not for good), a node can be inserted again elsewhere.
  EXPECT_EQ(api->api_node_remove(x, 0), DV_OK);
  uint32_t type = 9;
  EXPECT_EQ(api->api_node_parent(x, &type), DV_NOT_HANDLED);
  EXPECT_EQ(api->api_node_insert(list, DV_NODE_PREPEND, x), DV_OK);
  EXPECT_EQ(api->api_node_insert(list, DV_NODE_APPEND, free_text), DV_OK);
  EXPECT_EQ(api->api_node_insert(first, DV_NODE_BEFORE, p.find("#lone")), DV_BAD_HANDLE);
  EXPECT_EQ(outer_html(p, list),
            "<ul id=\"list\"><!--x-->a<li id=\"one\">one</li><!-- c --><li id=\"two\">two</li>zfree</ul>|");
  EXPECT_EQ(api->api_node_remove(p.find("#two"), 1), DV_OK);
  EXPECT_EQ(outer_html(p, list), "<ul id=\"list\"><!--x-->a<li id=\"one\">one</li><!-- c -->zfree</ul>|");
  EXPECT_EQ(api->api_node_remove(0, 1), DV_BAD_PARAMETER);
  api->api_node_release(x);
  api->api_node_release(free_text);
}

TEST(ApiNodes, TheCreatorsReferenceIsTheFirstUse) {
  api_page p("<html></html>");
  const dv_api_table* api = p.api;
  struct row {
    const dv_wchar* text;
    uint32_t length;
    bool with_out;
    int32_t code;
    const char* why;
  } rows[] = {
      {u"t", 0, true, DV_BAD_PARAMETER, "length 0"},
      {nullptr, 3, true, DV_BAD_PARAMETER, "no text"},
      {u"t", 1, false, DV_BAD_PARAMETER, "no out pointer"},
  };
  for (const row& r : rows) {
    DV_HNODE n = 77;
    EXPECT_EQ(api->api_create_text_node(r.text, r.length, r.with_out ? &n : nullptr), r.code) << r.why;
    EXPECT_EQ(api->api_create_comment_node(r.text, r.length, r.with_out ? &n : nullptr), r.code) << r.why;
    EXPECT_EQ(n, 77u) << r.why;
  }
  // The creator's release is the last: the node dies and its handle names
  // nothing; a second release of the dead handle is a bad handle.
  for (int comment = 0; comment < 2; ++comment) {
    DV_HNODE n = 0;
    ASSERT_EQ(comment ? api->api_create_comment_node(u"abc", 3, &n) : api->api_create_text_node(u"abc", 3, &n), DV_OK);
    uint32_t type = 9;
    EXPECT_EQ(api->api_node_type(n, &type), DV_OK);
    EXPECT_EQ(type, comment ? uint32_t(DV_NODE_COMMENT) : uint32_t(DV_NODE_TEXT));
    EXPECT_EQ(api->api_node_add_ref(n), DV_OK);
    EXPECT_EQ(api->api_node_release(n), DV_OK);
    EXPECT_EQ(api->api_node_type(n, &type), DV_OK) << "one use is left";
    EXPECT_EQ(api->api_node_release(n), DV_OK);
    EXPECT_EQ(api->api_node_type(n, &type), DV_BAD_HANDLE);
    EXPECT_EQ(api->api_node_release(n), DV_BAD_HANDLE);
  }
}

struct notifications {
  std::vector<dv_posted_notification> got;
  uint32_t other = 0;
};

uint32_t collect_notification(void* record, void* param) {
  notifications* n = static_cast<notifications*>(param);
  const uint32_t code = *static_cast<uint32_t*>(record);
  if (code == DV_POSTED_NOTIFICATION)
    n->got.push_back(*static_cast<dv_posted_notification*>(record));
  else
    ++n->other;
  return 0;
}

TEST(ApiNodes, PostedNotificationReachesTheHostCallback) {
  api_page p("<html></html>");
  notifications n;
  // Without a callback nothing is posted.
  EXPECT_EQ(p.api->api_post_host_notification(p.w, 1, 2, 3), DV_OK);
  EXPECT_EQ(p.v->run_tasks(), 0);
  p.api->api_set_callback(p.w, collect_notification, &n);
  EXPECT_EQ(p.api->api_post_host_notification(p.w, 41, 42, 0), DV_OK);
  EXPECT_EQ(p.api->api_post_host_notification(reinterpret_cast<DV_HWINDOW>(uintptr_t(0x5151)), 1, 2, 0), DV_OK);
  EXPECT_TRUE(n.got.empty()) << "posted, not called at once";
  p.v->run_tasks();
  ASSERT_EQ(n.got.size(), 1u);
  EXPECT_EQ(n.got[0].code, uint32_t(DV_POSTED_NOTIFICATION));
  EXPECT_EQ(n.got[0].window, p.w);
  EXPECT_EQ(n.got[0].first, 41u);
  EXPECT_EQ(n.got[0].second, 42u);
  p.api->api_set_callback(p.w, nullptr, nullptr);
}

}  // namespace
