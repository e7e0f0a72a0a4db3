// The child list's own edits against a plain recount: the handles it holds
// in order and how many of them are elements, after every edit of a table
// of edit programs (both ends, the middle, growth past its block, taking,
// clearing, assigning its own handles, moving the list).
#include "engine/html/dom/html_child_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_text.h"
#include "tests/support/dom_fixture.h"

namespace {

using html::child_list;
using node_handle = tool::handle<html::node>;

// The list as letters: "e" an element, "t" a text, "0" a null handle.
std::string shape(const child_list& l) {
  std::string s;
  for (const node_handle& n : l) s += !n ? '0' : n->is_element() ? 'e' : 't';
  return s;
}

int counted(const std::string& s) { return int(std::count(s.begin(), s.end(), 'e')); }

struct program {
  const char* name;
  // Steps: "E@i" / "T@i" insert an element / a text at i (i: a digit, "$"
  // the end), "N@$" a null handle at the end, "R@i" remove at i ("$" the
  // last), "C" clear, "K" take every handle out, "A" assign the list its own
  // handles reversed, "M" move the list into another and back, "G" grow by
  // forty alternating nodes at the front.
  std::vector<std::string> steps;
  const char* final_shape;
};

TEST(ChildList, CountsItsElementsThroughEveryEdit) {
  dravin_test::dom_fixture f;
  const std::vector<program> rows = {
      {"texts only", {"T@$", "T@0", "T@$"}, "ttt"},
      {"both ends", {"E@$", "T@0", "E@0", "T@$", "E@$"}, "etete"},
      {"the middle", {"E@$", "E@$", "T@1", "E@2", "R@1", "R@1"}, "ee"},
      {"removing from the front and the back", {"E@$", "T@$", "E@$", "T@$", "R@0", "R@$", "R@0"}, "e"},
      {"down to empty and again", {"E@$", "R@0", "T@$", "E@0", "R@$", "R@0", "E@$"}, "e"},
      {"a null handle counts as nothing", {"E@$", "N@$", "T@0", "R@$"}, "te"},
      {"cleared", {"E@$", "T@$", "C", "T@$"}, "t"},
      {"taken", {"E@$", "E@$", "T@$", "K", "E@$"}, "e"},
      {"assigned its own handles", {"E@$", "T@$", "E@$", "T@$", "A"}, "tete"},
      {"moved", {"T@$", "E@$", "M", "E@0"}, "ete"},
      {"grown past its block", {"E@$", "G", "R@0", "R@$"}, nullptr},
  };
  for (const program& p : rows) {
    child_list list;
    std::string want;
    for (const std::string& step : p.steps) {
      const char op = step[0];
      const int at = step.size() > 2 ? (step[2] == '$' ? int(want.size()) : step[2] - '0') : 0;
      if (op == 'E' || op == 'T' || op == 'N') {
        node_handle n;
        if (op == 'E') n = new html::element(html::tag_id(html::tag::T_DIV));
        if (op == 'T') n = new html::text(tool::make_slice(u"x"));
        list.insert(at, n);
        want.insert(size_t(at), 1, op == 'E' ? 'e' : op == 'T' ? 't' : '0');
      } else if (op == 'R') {
        const int i = step[2] == '$' ? int(want.size()) - 1 : at;
        list.remove(i);
        want.erase(size_t(i), 1);
      } else if (op == 'C') {
        list.clear();
        want.clear();
      } else if (op == 'K') {
        EXPECT_EQ(int(list.take().size()), int(want.size())) << p.name;
        want.clear();
      } else if (op == 'A') {
        tool::array<node_handle> reversed;
        for (int i = list.size() - 1; i >= 0; --i) reversed.push(list[i]);
        list = tool::slice<node_handle>(reversed);
        want = std::string(want.rbegin(), want.rend());
      } else if (op == 'M') {
        child_list other(std::move(list));
        EXPECT_EQ(list.element_size(), 0) << p.name;
        list = std::move(other);
      } else if (op == 'G') {
        for (int i = 0; i < 40; ++i) {
          list.insert(0, i % 2 ? node_handle(new html::element(html::tag_id(html::tag::T_SPAN)))
                               : node_handle(new html::text(tool::make_slice(u"y"))));
          want.insert(want.begin(), i % 2 ? 'e' : 't');
        }
      }
      ASSERT_EQ(shape(list), want) << p.name << " after " << step;
      EXPECT_EQ(list.element_size(), counted(want)) << p.name << " after " << step;
    }
    if (p.final_shape) EXPECT_EQ(shape(list), p.final_shape) << p.name;
  }
}

}  // namespace
