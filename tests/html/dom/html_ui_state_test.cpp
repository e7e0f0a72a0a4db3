// The element state set: the pairs kept by add and remove, and the high
// bits an element may store.
#include "engine/html/dom/html_ui_state.h"

#include <gtest/gtest.h>

namespace {

using namespace html;

TEST(UiState, AddAndRemoveKeepThePairs) {
  struct {
    uint64_t before, add, remove, after;
  } rows[] = {
      {STATE_COLLAPSED, STATE_EXPANDED, 0, STATE_EXPANDED},
      {STATE_EXPANDED, STATE_COLLAPSED, 0, STATE_COLLAPSED},
      {0, STATE_EXPANDED | STATE_COLLAPSED, 0, STATE_EXPANDED},  // the first of a pair wins
      {STATE_UNCHECKED, STATE_CHECKED, 0, STATE_CHECKED},
      {STATE_NUMERIC_B, STATE_NUMERIC_A, 0, STATE_NUMERIC_A},
      {STATE_CONTENT_EDITABLE, STATE_CONTENT_NON_EDITABLE, 0, STATE_CONTENT_NON_EDITABLE},
      {STATE_RTL, STATE_LTR, 0, STATE_RTL | STATE_LTR},                 // no pair for elements
      {0, STATE_HOVER | STATE_ROOT | STATE_HAS_CHILD, 0, STATE_HOVER},  // structural bits are never stored
      {STATE_EXPANDED, 0, STATE_EXPANDED, STATE_COLLAPSED},
      {STATE_COLLAPSED, 0, STATE_COLLAPSED, STATE_EXPANDED},
      {STATE_EXPANDED, 0, STATE_EXPANDED | STATE_COLLAPSED, 0},
      {STATE_HOVER, 0, STATE_EXPANDED, STATE_HOVER},  // not expanded before: nothing to collapse
      {STATE_CHECKED | STATE_FOCUS, 0, STATE_CHECKED, STATE_FOCUS},
  };
  for (const auto& r : rows) {
    ui_state s = r.before;
    if (r.add) s.add(r.add);
    if (r.remove) s.remove(r.remove);
    EXPECT_EQ(uint64_t(s), r.after) << std::hex << r.before << " +" << r.add << " -" << r.remove;
  }
}

TEST(UiState, NodeAndSyntheticBits) {
  const html::ui_state none(0), node(html::STATE_NODE), synthetic(html::STATE_SYNTHETIC);
  EXPECT_FALSE(none.is_node());
  EXPECT_TRUE(node.is_node());
  EXPECT_FALSE(node.is_synthetic());
  EXPECT_TRUE(synthetic.is_synthetic());
  EXPECT_FALSE(synthetic.is_node());
}

TEST(UiState, IntersectsComparesStoredBits) {
  ui_state s = STATE_HOVER | STATE_INVALID;
  EXPECT_TRUE(s.intersects(STATE_HOVER));
  EXPECT_TRUE(s.intersects(STATE_INVALID));
  ui_state root = STATE_ROOT;
  root.high |= uint32_t(STATE_ROOT >> 32);
  s.high |= uint32_t(STATE_ROOT >> 32);  // a structural bit in both: not compared
  EXPECT_TRUE(s.is_disjoint(root));
  s.set_checked(true);
  EXPECT_TRUE(s.is_checked());
  s.set_rtl(true);
  s.set_rtl(false);
  EXPECT_EQ(uint64_t(s) & (STATE_RTL | STATE_LTR), 0u);
}

}  // namespace
