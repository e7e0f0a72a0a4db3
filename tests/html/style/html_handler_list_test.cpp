// The aspect list of a record: adding and replacing handlers by name, and
// the copy a shared list takes before it changes.
#include <gtest/gtest.h>

#include <string>

#include "engine/html/style/html_style_parts.h"
#include "engine/html/style/html_style_record.h"
#include "tests/support/css_fixture.h"
#include "tests/support/markup_support.h"

namespace {

using html::handler_list;
using html::handler_list_v;

handler_list::item handler(const char* name, int param = 0, const char* url = "") {
  handler_list::item it;
  it.name = tool::string(name);
  it.url = tool::string(url);
  if (param) {
    tool::function_value* m = new tool::function_value();
    m->params[tool::value(tool::ustring(u"k"))] = tool::value(param);
    it.params = tool::value::make_map(m);
  }
  return it;
}

// "name(param)@url" for each item.
std::string text(const handler_list_v& l) {
  if (!l.items) return "-";
  std::string out;
  for (const handler_list::item& it : l.items->items) {
    out += (out.empty() ? "" : " ") + std::string(it.name.c_str());
    if (it.params.is_defined()) out += "(" + dravin_test::dump(it.params) + ")";
    if (it.url.length()) out += "@" + std::string(it.url.c_str());
  }
  return out;
}

TEST(HandlerList, SetAddsOrReplacesByName) {
  handler_list_v l;
  l.set(handler("A", 1));
  EXPECT_EQ(l.owned, 1u);
  ASSERT_TRUE(l.items);
  const handler_list* first = l.items.ptr();
  l.set(handler("B"));
  l.set(handler("a"));  // another case, another handler
  EXPECT_EQ(text(l), "A({\"k\"=1}) B a");
  // equal parameters, whatever the URL: nothing changes
  l.set(handler("A", 1, "x.js"));
  EXPECT_EQ(text(l), "A({\"k\"=1}) B a");
  // other parameters: replaced where it stood, in the same items (owned)
  l.set(handler("A", 2, "y.js"));
  EXPECT_EQ(text(l), "A({\"k\"=2})@y.js B a");
  EXPECT_EQ(l.items.ptr(), first);
  int index = 7;
  EXPECT_TRUE(l.find(tool::string("B"), index));
  EXPECT_EQ(index, 1);
  EXPECT_FALSE(l.find(tool::string("b"), index));
  EXPECT_EQ(index, -1);
  EXPECT_FALSE(handler_list_v().find(tool::string("A"), index));
}

TEST(HandlerList, ACopyChangesAloneOnce) {
  handler_list_v original;
  original.set(handler("A"));
  handler_list_v copy(original);
  EXPECT_EQ(copy.owned, 0u);
  EXPECT_EQ(copy.items.ptr(), original.items.ptr());
  // an equal A changes nothing and keeps sharing
  copy.set(handler("A"));
  EXPECT_EQ(copy.items.ptr(), original.items.ptr());
  copy.set(handler("B"));
  EXPECT_EQ(text(copy), "A B");
  EXPECT_EQ(text(original), "A");
  EXPECT_EQ(original.owned, 1u);
  // replacing in a copied list leaves the source's item alone too
  handler_list_v other;
  other = copy;
  other.set(handler("A", 3));
  EXPECT_EQ(text(other), "A({\"k\"=3}) B");
  EXPECT_EQ(text(copy), "A B");
}

TEST(HandlerList, RecordsCopiedFromEachOther) {
  tool::handle<html::document> doc = dravin_test::parse("<p id=p>x</p>");
  html::element* p = doc->find_by_id(tool::ustring(u"p"));
  ASSERT_TRUE(p);
  dravin_test::diagnostics quiet;
  tool::handle<html::style> a = new html::style;
  dravin_test::declare_inline(doc, p, *a, "aspect: A");
  tool::handle<html::style> b = new html::style;
  b->assign(*a);
  dravin_test::declare_inline(doc, p, *b, "aspect: B url(b.js) C(k: 1) D");
  EXPECT_EQ(text(a->aspect), "A");
  EXPECT_EQ(text(b->aspect), "A B@file:///b.js C({k=1}) D");
}

}  // namespace
