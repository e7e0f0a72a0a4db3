#include "engine/html/dom/html_attributes.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/gool/gool_names.h"

namespace {

struct recording_observer : html::attribute_observer {
  void on_attribute_edit(html::symbol_v name) override { edits.push_back(name.val()); }
  std::vector<int> edits;
};

TEST(AttributeBag, SetGetRemoveAndObserve) {
  html::names_init(true);
  html::attribute_bag bag;
  tool::handle<recording_observer> obs = new recording_observer;
  bag.observer = obs;
  EXPECT_TRUE(bag.set(html::ATTR_ID, tool::ustring(u"main")));
  EXPECT_FALSE(bag.set(html::ATTR_ID, tool::ustring(u"main")));  // the same value: no edit
  EXPECT_TRUE(bag.set(tool::make_slice("class"), tool::make_slice(u"a b")));
  EXPECT_TRUE(bag.set(html::ATTR_ID, tool::ustring(u"other")));  // replaced in place
  EXPECT_TRUE(bag.set(tool::make_slice("data-role"), tool::make_slice(u"x")));  // a new name is interned
  ASSERT_EQ(bag.size(), 3);
  EXPECT_EQ(bag.items[0].name.val(), html::ATTR_ID);
  EXPECT_EQ(bag.items[1].name.val(), html::ATTR_CLASS);
  EXPECT_GE(bag.items[2].name.val(), html::attr_start_up_count);
  EXPECT_TRUE(bag.get(html::ATTR_ID) == u"other");
  // An absent attribute reads as the default text, or as empty.
  tool::ustring out(u"stale");
  EXPECT_TRUE(bag.get(out, html::ATTR_TITLE, "untitled") == u"untitled");
  EXPECT_TRUE(bag.get(out, html::ATTR_TITLE).is_empty());
  EXPECT_TRUE(bag.get(out, html::ATTR_CLASS, "none") == u"a b");
  EXPECT_FALSE(bag.exists(html::ATTR_TITLE));
  // Equality is the same pairs in the same order.
  html::attribute_bag copy(bag);
  EXPECT_TRUE(copy == bag);
  EXPECT_TRUE(copy.observer.is_null());
  EXPECT_TRUE(bag.remove(html::ATTR_ID));
  EXPECT_FALSE(bag.remove(html::ATTR_ID));
  EXPECT_FALSE(copy == bag);
  EXPECT_EQ(obs->edits, (std::vector<int>{html::ATTR_ID, html::ATTR_CLASS, html::ATTR_ID, copy.items[2].name.val(),
                                          html::ATTR_ID}));
}

} // namespace
