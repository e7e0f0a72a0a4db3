// Shadow lists: declarations into chains and chains back into values.
#include "engine/html/style/html_shadow_values.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/html/css/html_css_istream.h"
#include "engine/html/css/html_css_values.h"
#include "tests/support/css_fixture.h"

namespace {

using tool::value;

// One item as a declaration reads it (words are identifiers there).
value css(const char16_t* text) {
  tool::array<value> items;
  html::selector_source s(tool::make_slice(text), tool::string(), 1);
  uint8_t important = 0;
  EXPECT_TRUE(html::parse_value_list(nullptr, tool::string(), s, items, important, nullptr, 0))
      << dravin_test::u8(text);
  EXPECT_EQ(items.size(), 1) << dravin_test::u8(text);
  return items.size() ? items[0] : value();
}
// One shadow's items as an array, the way a list of shadows declares them.
value shadow(std::initializer_list<const char16_t*> items) {
  value a = value::make_array(0);
  for (const char16_t* t : items) a.push(css(t));
  return a;
}

TEST(ShadowValues, OneShadowTakesAWordAColourAndUpToFourLengths) {
  struct row {
    std::vector<const char16_t*> items;
    const char* dump;  // of the shadow, "-" when null
    const char* why;
  } rows[] = {
      {{u"1px"}, "[1px undefined undefined]0", "one length is a shadow; the rest stay undefined"},
      {{u"red"}, "[undefined undefined undefined]0", "a colour alone"},
      {{u"0", u"2px"}, "[0dip 2px undefined]0", "the integer 0 counts as a length"},
      {{u"1px", u"5", u"2px"}, "[1px 2px undefined]0", "a bare number other than 0 is passed over"},
      {{u"1px", u"2px", u"\"x\""}, "[1px 2px undefined]0", "quoted text is passed over"},
      {{u"1px", u"2px", u"3px", u"4px", u"5px"}, "-", "a fifth length"},
      {{u"inset", u"1px", u"2px", u"inset"}, "-", "inset twice"},
      {{u"1px", u"2px", u"outset"}, "-", "a word other than inset"},
      {{u"1px", u"2px", u"red", u"blue"}, "-", "two colours"},
      {{u"1px", u"none"}, "-", "none anywhere"},
  };
  for (const row& r : rows) {
    std::vector<value> items;
    for (const char16_t* t : r.items) items.push_back(css(t));
    const tool::handle<html::shadow_def> one =
        html::parse_shadow(tool::slice<value>(items.data(), uint32_t(items.size())));
    EXPECT_EQ(one ? dravin_test::dump(html::shadow_to_value(one)) : "-", r.dump) << r.why;
  }
  value inset_red[] = {css(u"2px"), css(u"red"), css(u"inset"), css(u"3px")};
  const tool::handle<html::shadow_def> one = html::parse_shadow(tool::slice<value>(inset_red));
  ASSERT_TRUE(one);
  EXPECT_EQ(one->kind._v, html::SHADOW_INSET) << "the word may come anywhere";
  EXPECT_EQ(one->color.to_argb(), gool::argb(255, 0, 0, 255));
  EXPECT_EQ(dravin_test::dump(one->offset_y.to_value()), "3px");
}

TEST(ShadowValues, ListsAndValues) {
  const value a = shadow({u"inset", u"1px", u"2px", u"3px"});
  const value b = shadow({u"4px", u"5px", u"6px", u"7px", u"red"});
  const value bad = shadow({u"4px", u"outset"});
  struct row {
    std::vector<value> items;
    bool ok;
    const char* dump;  // of the chain, "-" when null
    const char* why;
  } rows[] = {
      {{a, b}, true, "[[inset 1px 2px 3px]0 [4px 5px 6px 7px]0]0", "the first declared at the head"},
      {{css(u"1px"), css(u"2px"), css(u"3px"), css(u"red")},
       true,
       "[1px 2px 3px]0",
       "one shadow reads back flat, without its colour"},
      {{a, bad, b}, false, "-", "one shadow that does not parse clears the list"},
      {{css(u"inset"), css(u"1px"), css(u"2px"), css(u"inset")}, false, "-", "inset twice"},
      {{css(u"1px"), css(u"2px"), css(u"red"), css(u"blue")}, false, "-", "two colours"},
      {{css(u"1px"), css(u"2px"), css(u"3px"), css(u"4px"), css(u"5px")}, false, "-", "five lengths"},
      {{css(u"1px"), css(u"2px"), css(u"outset")}, false, "-", "an identifier other than inset"},
  };
  for (const row& r : rows) {
    tool::handle<html::shadow_def> chain;
    EXPECT_EQ(html::set_shadow_list(chain, tool::slice<value>(r.items.data(), uint32_t(r.items.size()))), r.ok)
        << r.why;
    EXPECT_EQ(chain ? dravin_test::dump(html::shadow_to_value(chain)) : "-", r.dump) << r.why;
  }
}

TEST(ShadowValues, AnEarlierChainStaysBehindAList) {
  tool::handle<html::shadow_def> chain;
  value one[] = {css(u"1px"), css(u"1px")};
  ASSERT_TRUE(html::set_shadow_list(chain, tool::slice<value>(one)));
  value list[] = {shadow({u"2px", u"2px"})};
  ASSERT_TRUE(html::set_shadow_list(chain, tool::slice<value>(list)));
  EXPECT_EQ(dravin_test::dump(html::shadow_to_value(chain)), "[[2px 2px undefined]0 [1px 1px undefined]0]0");
  // A single shadow replaces the chain.
  ASSERT_TRUE(html::set_shadow_list(chain, tool::slice<value>(one)));
  EXPECT_TRUE(chain->next.is_null());
}

}  // namespace
