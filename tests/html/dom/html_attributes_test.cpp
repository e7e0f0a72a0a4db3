#include "engine/html/dom/html_attributes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gool/gool_names.h"
#include "engine/html/style/html_style_startup.h"
#include "tests/support/report_recorder.h"

namespace {

struct recording_observer : html::attribute_observer {
  void on_attribute_edit(html::symbol_v name) override { edits.push_back(name.val()); }
  std::vector<int> edits;
};

TEST(AttributeBag, SetGetRemoveAndObserve) {
  html::names_and_styles_init(true);
  html::attribute_bag bag;
  tool::handle<recording_observer> obs = new recording_observer;
  bag.observer = obs;
  EXPECT_TRUE(bag.set(html::ATTR_ID, tool::ustring(u"main")));
  EXPECT_FALSE(bag.set(html::ATTR_ID, tool::ustring(u"main")));  // the same value: no edit
  EXPECT_TRUE(bag.set(tool::make_slice("class"), tool::make_slice(u"a b")));
  EXPECT_TRUE(bag.set(html::ATTR_ID, tool::ustring(u"other")));                 // replaced in place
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

// Boolean readings: only the exact words "false", "no" and "off" read
// false; an empty (bare) attribute and other cases read true; an absent
// one answers false and leaves the output alone.
// Each bag that holds an "accesskey" pair counts once, through every way
// its pairs change, and stops counting when it is gone.
TEST(AttributeBag, AccessKeyHoldersFollowThePairs) {
  html::names_and_styles_init(true);
  const html::symbol_v key(gool::symbol("accesskey").id());
  const int base = html::attribute_bag::accesskey_holders();
  auto held = [&] { return html::attribute_bag::accesskey_holders() - base; };
  {
    html::attribute_bag a;
    a.set(html::ATTR_ID, tool::ustring(u"x"));
    EXPECT_EQ(held(), 0);
    a.set(key, tool::ustring(u"!KeyA"));
    a.set(key, tool::ustring(u"!KeyB"));  // the same pair, another value
    EXPECT_EQ(held(), 1);
    html::attribute_bag copy(a);
    EXPECT_EQ(held(), 2);
    html::attribute_bag other;
    other = a;
    EXPECT_EQ(held(), 3);
    other = html::attribute_bag();
    EXPECT_EQ(held(), 2);
    html::attribute_bag empty;
    empty.swap_pairs(copy);  // the pairs and the count move over
    EXPECT_EQ(held(), 2);
    EXPECT_TRUE(empty.exists(key));
    EXPECT_FALSE(copy.exists(key));
    empty.clear();
    EXPECT_EQ(held(), 1);
    html::attribute_bag merged;
    merged.merge(a);
    EXPECT_EQ(held(), 2);
    EXPECT_TRUE(a.remove(key));
    EXPECT_EQ(held(), 1);
  }
  EXPECT_EQ(held(), 0);
}

TEST(AttributeBag, BooleanReadings) {
  html::names_and_styles_init(true);
  struct row {
    const char16_t* text;  // null: the attribute is absent
    bool present;
    bool value;
  };
  const row rows[] = {
      {u"", true, true},     {u"true", true, true},  {u"false", true, false}, {u"no", true, false},
      {u"off", true, false}, {u"False", true, true}, {u"OFF", true, true},    {u" no", true, true},
      {u"0", true, true},    {u"yes", true, true},   {nullptr, false, true},
  };
  for (const row& r : rows) {
    html::attribute_bag bag;
    if (r.text) bag.set(html::ATTR_DISABLED, tool::ustring(r.text));
    bool out = true;  // an absent attribute keeps this
    EXPECT_EQ(bag.get_bool(html::ATTR_DISABLED, out), r.present) << (r.text ? "present" : "absent");
    EXPECT_EQ(out, r.value) << (r.text ? std::string(tool::string(tool::ustring(r.text)).c_str()) : "absent");
  }
}

// Merging: a pair of the same name takes the other's value, a new one is
// appended; the class list follows the merged value; an "@" attribute
// counts once however often it is merged, and removing it uncounts it.
TEST(AttributeBag, MergeClassListAndAtSignCount) {
  html::names_and_styles_init(true);
  auto words = [](const html::attribute_bag& b) {
    tool::array<tool::ustring> list;
    b.class_names(list);
    std::string s;
    for (const tool::ustring& w : list) s += tool::string(w).c_str() + std::string("|");
    return s;
  };
  html::attribute_bag bag, other, at;
  bag.set(tool::make_slice("class"), tool::make_slice(u"c"));
  other.set(tool::make_slice("class"), tool::make_slice(u"a  b"));
  other.set(tool::make_slice("title"), tool::make_slice(u"t"));
  bag.merge(other);
  EXPECT_EQ(bag.count_of(), 2);
  EXPECT_EQ(words(bag), "a|b|");
  at.set(tool::make_slice("@click"), tool::make_slice(u"go"));
  EXPECT_EQ(bag.at_sign_count(), 0);
  bag.merge(at);
  EXPECT_EQ(bag.at_sign_count(), 1);
  at.set(tool::make_slice("@click"), tool::make_slice(u"again"));
  bag.merge(at);
  EXPECT_EQ(bag.at_sign_count(), 1);
  EXPECT_EQ(bag.count_of(), 3);
  int name = -1;
  tool::ustring value;
  bag.pair_at(2, name, value);
  EXPECT_EQ(name, gool::symbol_of("@click").id());
  EXPECT_EQ(value, u"again");
  EXPECT_TRUE(bag.remove(html::symbol_v(name)));
  EXPECT_EQ(bag.at_sign_count(), 0);
  EXPECT_TRUE(bag.remove(html::ATTR_CLASS));
  EXPECT_EQ(words(bag), "");
  EXPECT_FALSE(bag.remove(html::ATTR_CLASS));
}

// Reading outside the list is a caller's error: reported, a spare pair.
TEST(AttributeBag, PairOutsideTheListIsReported) {
  html::attribute_bag bag;
  bag.set(html::ATTR_ID, tool::ustring(u"x"));
  dravin_test::report_recorder rec;
  int name = 5;
  tool::ustring value(u"old");
  bag.pair_at(1, name, value);
  EXPECT_EQ(rec.size(), 1u);
  EXPECT_EQ(name, 0);
  EXPECT_EQ(value, u"");
  bag.pair_at(0, name, value);
  EXPECT_EQ(name, html::ATTR_ID);
  EXPECT_EQ(value, u"x");
}

// "height" reads negated as a bare number and positive as a percentage;
// "cellspacing" as its number; both undefined when missing or empty.
TEST(AttributeBag, PresentationalNumbers) {
  const struct {
    const char16_t* text;
    bool defined;
    int height, cellspacing;
  } rows[] = {
      {u"50%", true, 50, 50}, {u"50", true, -50, 50}, {u"", false, 0, 0}, {u"px", false, 0, 0}, {u"7px", true, -7, 7},
  };
  for (const auto& r : rows) {
    html::attribute_bag bag;
    bag.set(html::ATTR_HEIGHT, tool::ustring(r.text));
    bag.set(html::ATTR_CELLSPACING, tool::ustring(r.text));
    EXPECT_EQ(bag.get_height_int().is_defined(), r.defined) << tool::string(tool::ustring(r.text)).c_str();
    EXPECT_EQ(bag.get_height_int().val(), r.height) << tool::string(tool::ustring(r.text)).c_str();
    EXPECT_EQ(bag.get_cellspacing().val(), r.cellspacing) << tool::string(tool::ustring(r.text)).c_str();
  }
  EXPECT_FALSE(html::attribute_bag().get_height_int().is_defined());
  EXPECT_FALSE(html::attribute_bag().get_cellspacing().is_defined());
}

// The typed readers of presentational attributes; a null row stands for an
// absent attribute.
TEST(AttributeBag, PresentationalReaders) {
  const int null_int = -32768, null_size = 2147483647;
  const struct {
    const char16_t* text;  // null: absent
    int border;            // read with a default of 3
    int width;
    const char* width_length;  // "-" undefined
  } rows[] = {
      {nullptr, null_int, null_size, "-"}, {u"", 3, null_size, "-"},       {u"2", 2, 2, "2dip"},
      {u"2px", null_int, 2, "2px"},        {u"50%", null_int, -50, "50%"}, {u"-4", -4, -4, "-4dip"},
  };
  for (const auto& r : rows) {
    const std::string what = r.text ? tool::string(tool::ustring(r.text)).c_str() : "absent";
    html::attribute_bag bag;
    if (r.text) {
      bag.set(html::ATTR_BORDER, tool::ustring(r.text));
      bag.set(html::ATTR_WIDTH, tool::ustring(r.text));
    }
    EXPECT_EQ(bag.get_border(3)._v, r.border) << what;
    EXPECT_EQ(bag.get_width_int()._v, r.width) << what;
    const html::length_v l = bag.get_width_length();
    EXPECT_EQ(l.is_defined() ? std::string(tool::string(l.to_string()).c_str()) : "-", r.width_length) << what;
  }
  html::attribute_bag bag;
  EXPECT_TRUE(bag.get_color(html::symbol_v(html::ATTR_BGCOLOR)).is_undefined());
  bag.set(html::ATTR_BGCOLOR, tool::ustring(u"#ff0000"));
  EXPECT_EQ(bag.get_color(html::symbol_v(html::ATTR_BGCOLOR)).to_argb(), gool::argb(255, 0, 0, 255));
  bag.set(html::ATTR_BGCOLOR, tool::ustring(u"no colour"));
  EXPECT_TRUE(bag.get_color(html::symbol_v(html::ATTR_BGCOLOR)).is_undefined());
  EXPECT_FALSE(bag.get_valign().is_defined());
  bag.set(html::ATTR_VALIGN, tool::ustring(u"middle"));
  EXPECT_TRUE(bag.get_valign().is(html::kw::vertical_align::middle));
  bag.set(html::ATTR_VALIGN, tool::ustring(u"sideways"));
  EXPECT_FALSE(bag.get_valign().is_defined());
}

}  // namespace
