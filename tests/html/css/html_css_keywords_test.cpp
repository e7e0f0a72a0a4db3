// The keyword tables of the enumerated properties: every entry reads back,
// aliases, "inherit", and the printing of codes.
#include "engine/html/css/html_css_keywords.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/css_fixture.h"

namespace {

using html::enum_def;
using html::enum_def_of;
namespace kw = html::kw;

std::string name_of(const enum_def& d) { return dravin_test::u8(tool::make_slice(d.name)); }

std::vector<const enum_def*> all_tables() {
  return {
      &enum_def_of<kw::placement>(),
      &enum_def_of<kw::animation_direction>(),
      &enum_def_of<kw::animation_fill_mode>(),
      &enum_def_of<kw::animation_play_state>(),
      &enum_def_of<kw::appearance>(),
      &enum_def_of<kw::border_collapse>(),
      &enum_def_of<kw::border_style>(),
      &enum_def_of<kw::box_sizing>(),
      &enum_def_of<kw::caption_side>(),
      &enum_def_of<kw::clear>(),
      &enum_def_of<kw::clip>(),
      &enum_def_of<kw::clip_box>(),
      &enum_def_of<kw::empty_cells>(),
      &enum_def_of<kw::line_break>(),
      &enum_def_of<kw::content_isolate>(),
      &enum_def_of<kw::direction>(),
      &enum_def_of<kw::display>(),
      &enum_def_of<kw::fill_rule>(),
      &enum_def_of<kw::font_rendering_mode>(),
      &enum_def_of<kw::font_style>(),
      &enum_def_of<kw::font_variant_caps>(),
      &enum_def_of<kw::font_variant_ligatures>(),
      &enum_def_of<kw::image_attachment>(),
      &enum_def_of<kw::image_rendering_mode>(),
      &enum_def_of<kw::layer>(),
      &enum_def_of<kw::list_style_position>(),
      &enum_def_of<kw::list_style_type>(),
      &enum_def_of<kw::overflow>(),
      &enum_def_of<kw::overflow_wrap>(),
      &enum_def_of<kw::overscroll_behavior>(),
      &enum_def_of<kw::pointer_events>(),
      &enum_def_of<html::popup_attachment>(),
      &enum_def_of<kw::position>(),
      &enum_def_of<kw::stroke_join>(),
      &enum_def_of<kw::stroke_linecap>(),
      &enum_def_of<kw::table_layout>(),
      &enum_def_of<kw::text_align>(),
      &enum_def_of<kw::text_decoration>(),
      &enum_def_of<kw::text_decoration_style>(),
      &enum_def_of<kw::text_overflow>(),
      &enum_def_of<kw::text_transform>(),
      &enum_def_of<kw::vertical_align>(),
      &enum_def_of<kw::visibility>(),
      &enum_def_of<kw::white_space>(),
      &enum_def_of<kw::word_break>(),
      &enum_def_of<kw::flow>(),
  };
}

TEST(CssKeywords, EveryEntryReadsBackToItsCanonicalKeyword) {
  int entries = 0;
  for (const enum_def* d : all_tables()) {
    std::map<int, std::string> canonical;
    for (const enum_def::item& it : d->items) canonical.emplace(it.value, dravin_test::u8(tool::make_slice(it.name)));
    for (const enum_def::item& it : d->items) {
      ++entries;
      // The keyword in upper case reads too: matching ignores case.
      std::u16string upper(it.name);
      for (char16_t& c : upper) c = tool::to_upper_char(c);
      tool::int_v code;
      ASSERT_TRUE(d->parse(code, tool::slice<char16_t>(upper.data(), uint32_t(upper.size()))))
          << name_of(*d) << " " << dravin_test::u8(upper);
      EXPECT_EQ(code._v, it.value) << name_of(*d);
      EXPECT_EQ(dravin_test::u8(tool::make_slice(enum_def::name_of(code, *d))), canonical[it.value]);
    }
    // Every table takes "inherit" in any case.
    for (const char16_t* inherit : {u"inherit", u"INHERIT", u"Inherit"}) {
      tool::int_v code;
      EXPECT_TRUE(d->parse(code, tool::make_slice(inherit)));
      EXPECT_TRUE(code.is_inherit());
    }
  }
  // The 45 tables of the keyword list and the flow table.
  EXPECT_EQ(all_tables().size(), 46u);
  EXPECT_EQ(entries, 250);
}

TEST(CssKeywords, TableNamesAsSpelled) {
  EXPECT_EQ(name_of(enum_def_of<kw::text_transform>()), "text-tranform");
  EXPECT_EQ(name_of(enum_def_of<kw::placement>()), "");
  EXPECT_EQ(name_of(enum_def_of<kw::white_space>()), "white-space");
  // One table per keyword list: "popup-attachment" is the one the window
  // attributes use.
  EXPECT_EQ(name_of(enum_def_of<html::popup_attachment>()), "popup-attachment");
}

TEST(CssKeywords, ParseAndPrint) {
  struct row {
    const enum_def* def;
    const char16_t* keyword;
    bool ok;
    int code;
    const char* printed;
  } rows[] = {
      // Aliases share a code; the first entry of a code names it.
      {&enum_def_of<kw::white_space>(), u"pre-wrap", true, 3, "prewrap"},
      {&enum_def_of<kw::white_space>(), u"PreWrap", true, 3, "prewrap"},
      {&enum_def_of<kw::white_space>(), u"no-wrap", true, 1, "nowrap"},
      {&enum_def_of<kw::clear>(), u"before", true, 1, "left"},
      {&enum_def_of<kw::overflow>(), u"none", true, -1, "none"},
      {&enum_def_of<kw::display>(), u"table-footer-group", true, 8, "table-body"},
      // A prefix of a keyword is no keyword; the output stays as it was.
      {&enum_def_of<kw::position>(), u"abs", false, tool::int_v::null_value(), ""},
      {&enum_def_of<kw::position>(), u"", false, tool::int_v::null_value(), ""},
  };
  for (const row& r : rows) {
    tool::int_v code;
    EXPECT_EQ(r.def->parse(code, tool::make_slice(r.keyword)), r.ok) << dravin_test::u8(tool::make_slice(r.keyword));
    EXPECT_EQ(code._v, r.code);
    EXPECT_EQ(dravin_test::u8(tool::make_slice(enum_def::name_of(code, *r.def))), r.printed);
  }
  // Undefined prints empty, inherit as "inherit", a code without a keyword
  // as "{unknown}".
  const enum_def& flow = enum_def_of<kw::flow>();
  EXPECT_EQ(dravin_test::u8(tool::make_slice(enum_def::name_of(tool::int_v(), flow))), "");
  EXPECT_EQ(dravin_test::u8(tool::make_slice(enum_def::name_of(tool::int_v(tool::int_v::inherit_value()), flow))),
            "inherit");
  EXPECT_EQ(dravin_test::u8(tool::make_slice(enum_def::name_of(tool::int_v(15), flow))), "{unknown}");
}

}  // namespace
