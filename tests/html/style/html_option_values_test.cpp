// The readers of one declaration each - mapping, page breaks, outline,
// overflow, popup position, list style, drag and drop, floats, animation
// times, filters, cursors, image frames and corner radii - from declared
// text to the fields they write, and the aspect list's copy on write.
#include "engine/html/style/html_option_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/gool/gool_resources.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/style/html_mapping_values.h"
#include "engine/html/style/html_style_getter.h"
#include "engine/html/style/html_style_record.h"
#include "tests/support/css_fixture.h"
#include "tests/support/markup_support.h"
#include "tests/support/style_fields.h"
#include "tests/support/test_view.h"

namespace {

using html::mapping_v;
using html::style;

// One table line for check(). The whole text of changed fields is compared, so a row also proves
// that its declaration writes no field besides those it lists.
struct row {
  const char* decl;
  const char* fields;  // the fields written, as changed_fields prints them; "" nothing
  const char* why;
};

// Each test gets its own view, document and paragraph, and each declaration goes into a new
// record, so no row of a table sees fields left by the row before it.
class OptionValues : public ::testing::Test {
 protected:
  void check(std::initializer_list<row> rows) {
    // EXPECT rather than ASSERT lets the remaining rows run after one fails; the declaration and
    // its reason are printed to tell which row it was.
    for (const row& r : rows) EXPECT_EQ(written(r.decl), r.fields) << r.decl << ": " << r.why;
  }
  void SetUp() override {
    view = new dravin_test::test_view;
    doc = dravin_test::parse("<p id=p>x</p>", view);
    doc->set_view(view);
    p = doc->find_by_id(tool::ustring(u"p"));
    // A fatal failure in SetUp keeps the test body from running, which matters because declared()
    // dereferences nothing itself but passes p on for every declaration.
    ASSERT_TRUE(p);
  }
  // Reads the text as an inline declaration of p, but into a new record that the returned handle
  // keeps alive. A refused declaration still gives a record, with the field left unset.
  tool::handle<style> declared(const std::string& decl) {
    tool::handle<style> s = new style;
    dravin_test::declare_inline(doc, p, *s, decl);
    return s;
  }
  // The fields a declaration writes into a fresh record.
  std::string written(const std::string& decl) {
    // The baseline is an untouched record, so the result is a pure difference: "page-break-after:
    // 5px" is refused, both records are alike and the text is "".
    tool::handle<style> before = new style;
    return dravin_test::changed_fields(*before, *declared(decl));
  }
  // Goes the other way from written(): the field is read through the getter by its property name.
  // "-" stands for an undefined answer, which keeps it apart from a defined but empty one.
  std::string read_back(const std::string& decl, const char* name) {
    tool::value out;
    html::get_style_property_by_name(declared(decl), out, tool::string(name));
    return out.is_defined() ? std::string(tool::string(out.to_string()).c_str()) : std::string("-");
  }

  // Members are destroyed in reverse order: the document's handle goes before the view's, and this
  // one goes last.
  dravin_test::diagnostics quiet;
  tool::handle<dravin_test::test_view> view;
  tool::handle<html::document> doc;
  // A plain pointer into the tree of doc, valid only as long as that document is held.
  html::element* p = nullptr;
};

// Mapping words by group, margin in the lowest bits.
uint32_t all(uint32_t code) {
  mapping_v m;
  m.set_all(code);
  return m.word;
}

TEST_F(OptionValues, MappingWordsAndTheirText) {
  struct mapping_row {
    const char* decl;
    // Zero can mean "nothing written" because the codes used here start at 1: inherit 1, none 2,
    // left-to-right 3, top-to-right 4.
    uint32_t word;  // 0: nothing written
    // Null leaves the text unchecked, as for inherit and the refused rows. The text has its own
    // order of parts: background-image is printed before background-position although its bits lie
    // higher.
    const char* text;
    const char* why;
  };
  // Each constant is a 1 in the lowest bit of its part's group, so multiplying by a code puts the
  // code into that group. With groups three bits wide, 2 * margin | 2 * padding is 2 | 16 = 18,
  // and 3 * padding is 24. A code above 7 would spill into the next group.
  const uint32_t margin = 1, padding = 1u << 3, bg_pos = 1u << 9, bg_image = 1u << 12;
  const mapping_row rows[] = {
      {"mapping: left-to-right", all(3),
       "left-to-right(margin,padding,border,background-image,background-position,"
       "foreground-image,foreground-position,layout,list-style-image,alignment) ",
       "a keyword sets every group"},
      {"mapping: none(margin, padding)", 2 * margin | 2 * padding, "none(margin,padding) ", "a call names its parts"},
      {"mapping: left-to-right(margin) left-to-right(padding)", 3 * padding, "left-to-right(padding) ",
       "a later call replaces the whole word"},
      {"mapping: top-to-right(background)", 4 * bg_pos | 4 * bg_image,
       "top-to-right(background-image,background-position) ", "background names both of its fields"},
      {"mapping: inherit", all(1), nullptr, "inherit everywhere"},
      {"mapping: left-to-right(margins)", 0, nullptr, "a misspelt part is refused"},
      {"mapping: sideways", 0, nullptr, "an unknown keyword too"},
  };
  for (const mapping_row& r : rows) {
    tool::handle<style> s = declared(r.decl);
    EXPECT_EQ(uint32_t(s->mapping._v), r.word) << r.decl << ": " << r.why;
    // The text is made from the stored word, so a row checks the reader and the printing
    // separately.
    if (r.text) EXPECT_EQ(std::string(mapping_v{uint32_t(s->mapping._v)}.to_text().c_str()), r.text) << r.why;
  }
  // The groups of two codes: two blanks between them, one at the end.
  mapping_v two;
  two.set(mapping_v::LIST_STYLE_IMAGE, mapping_v::LEFT_TO_RIGHT);
  two.set(mapping_v::ALIGNMENT, mapping_v::LEFT_TO_RIGHT);
  // Set last but printed first: the text goes by code, none (2) before left-to-right (3), and not
  // by the order of the calls.
  two.set(mapping_v::BORDER, mapping_v::NONE);
  EXPECT_EQ(std::string(two.to_text().c_str()), "none(border)  left-to-right(list-style-image,alignment) ");
  EXPECT_EQ(std::string(mapping_v().to_text().c_str()), "");
  // Set, then read: the getter has no read form for the mapping.
  EXPECT_EQ(read_back("mapping: left-to-right", "mapping"), "-");
}

// Several rows show what stays after a partial refusal. Two popup keywords are anchor, then point,
// so "top-left nowhere" leaves 7 as the anchor, while "top-left" alone writes 7 as the point. In
// "outline: 4 dotted" the 4 is taken as a style code, dotted then replaces it with 2, and no width
// is written.
TEST_F(OptionValues, KeywordOptions) {
  check({
      {"page-break-inside: avoid", "page_break_inside=100", "a keyword"},
      {"page-break-before: 150%", "page_break_before=100", "a percentage held to 100"},
      {"page-break-after: 37.9%", "page_break_after=37", "truncated"},
      {"page-break-after: -5%", "page_break_after=0", "and held to 0"},
      {"page-break-after: 5px", "", "another unit is refused"},
      {"page-break-after: 50", "", "and so is a plain number"},
      {"page-break-before: auto", "page_break_before=-1", "auto"},
      {"outline: 2px solid red 3px",
       "outline_color=rgb(255,0,0); outline_width=2px; outline_style=1; outline_offset=3px",
       "width, style, colour, then the offset"},
      {"outline: red 1px 2px", "outline_color=rgb(255,0,0); outline_width=1px; outline_offset=2px",
       "the colour may come first"},
      {"outline: 4 dotted", "outline_style=2", "an integer is a style code first, as for borders"},
      {"outline: dotted 1.5", "outline_width=1.5#; outline_style=2", "a bare float stays a number"},
      {"overflow: auto none", "scroll_manner_x=<none>; scroll_manner_y=<none>; overflow_x=3; overflow_y=3",
       "both axes with the scroll manner none"},
      {"overflow-y: hidden 12px", "overflow_y=1", "a second item that is no manner is refused, the keyword kept"},
      {"overflow-x: sideways", "", "an unknown keyword"},
      {"popup-position: top-left", "popup_position=-,7", "one keyword sets the popup's point only"},
      {"popup-position: bottom-right top-left", "popup_position=3,7", "two keywords: anchor, then point"},
      {"popup-position: TOP-LEFT", "popup_position=-,7", "placements ignore case"},
      {"popup-position: none", "popup_position=0,0", "none sets both to default"},
      {"popup-position: inherit", "popup_position=inherit,inherit", "inherit both"},
      {"popup-position: top-left nowhere", "popup_position=7,-", "the first stays when the second is refused"},
      {"popup-position: a b c", "", "three items are refused"},
      {"list-style: none", "list_style_type=0", "none sets the type and leaves image and position"},
      {"list-style: inside square", "list_style_position=1; list_style_type=3", "position and type"},
      {"draggable: copy-move", "draggable=3", "copy-move"},
      {"draggable: none", "draggable=0", "none"},
      {"draggable: move-copy", "", "refused"},
      {"drop: replace", "drop=4", "replace"},
      {"drop: none", "", "none is refused"},
      {"drop: inherit", "drop=inherit", "inherit"},
      {"float: left", "float_value=1", "an identifier"},
      {"float: 'left'", "float_value=\"left\"", "quoted text is kept as it is"},
      {"float: middle", "", "another identifier is refused"},
  });
  EXPECT_EQ(read_back("page-break-after: 37.9%", "page-break-after"), "37");
  // Both halves come back as one array in the order of the declaration, anchor 3 before point 7.
  EXPECT_EQ(read_back("popup-position: bottom-right top-left", "popup-position"), "[3,7]");
}

// Times are kept as whole milliseconds in a 32-bit field: 0.3s becomes 300, and 99999999s would be
// 99999999000, so it is held at 2147483647. A negative time is accepted and written as 0, whereas
// a plain number is refused and leaves the field unset.
TEST_F(OptionValues, AnimationTimes) {
  check({
      {"animation-duration: 0.3s", "animation_duration=300", "seconds"},
      {"animation-duration: 250ms", "animation_duration=250", "milliseconds"},
      {"animation-duration: 3", "", "a plain number is not given"},
      {"animation-delay: -2s", "animation_delay=0", "a negative time is none"},
      {"animation-delay: 99999999s", "animation_delay=2147483647", "a huge one the largest the field holds"},
      {"animation-iteration-count: infinite", "animation_iteration_count=-3", "infinite"},
      {"animation-iteration-count: 4", "animation_iteration_count=4", "a count"},
      {"animation-iteration-count: 0", "", "0 is the code of no count"},
  });
  // The readers alone, on values the style-sheet reader cannot make.
  EXPECT_FALSE(html::parse_duration_ms(tool::value(1.5)).is_defined());
  // NaN needs its own case: it compares false with both limits of a range, and converting it to an
  // integer is undefined in C++. The expected answer is 0, as for a negative time.
  tool::value nan = tool::value::make_duration(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(html::parse_duration_ms(nan)._v, 0);
  // A fraction is not rounded to a count; it gives 0, the same code for which the declaration with
  // 0 is refused.
  EXPECT_EQ(html::parse_iteration_count(tool::value(2.5))._v, 0);
}

TEST_F(OptionValues, FiltersCheckTheirArguments) {
  struct filter_row {
    const char* decl;
    // Zero and -1 differ: "none" gives a list that exists and is empty, a refused declaration
    // leaves the handle null.
    int items;  // -1: the declaration is refused
    const char* why;
  };
  const filter_row rows[] = {
      {"filter: blur(5px) sepia(50%)", 2, "both functions kept"},
      {"filter: blur(5)", -1, "a number is no length"},
      {"filter: none", 0, "none is the empty list"},
      {"filter: blur(5px) none", 0, "also after other functions"},
      {"filter: drop-shadow(2px, 2px)", 1, "two lengths"},
      {"filter: drop-shadow(0, 0, 4px, black)", 1, "zeros count as lengths, one colour"},
      {"filter: drop-shadow(2px)", -1, "one length"},
      {"filter: drop-shadow(1px, 2px, 3px, 4px, 5px)", -1, "five lengths"},
      {"filter: drop-shadow(1px, 2px, red, blue)", -1, "two colours"},
      {"filter: drop-shadow(2px 2px black)", -1, "one parameter holding an array"},
      {"filter: hue-rotate(90deg)", 1, "an angle"},
      {"filter: hue-rotate(90)", -1, "a number is no angle"},
      {"filter: invert(anything, 3)", 1, "invert takes anything"},
      {"filter: brightness(1.5) contrast(120%)", 2, "numbers and percentages"},
      {"filter: brightness(1, 2)", -1, "two arguments"},
      {"filter: glow(3px)", -1, "no such filter"},
      {"backdrop-filter: grayscale(1)", 1, "the backdrop filter reads the same"},
  };
  for (const filter_row& r : rows) {
    tool::handle<style> s = declared(r.decl);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    const bool backdrop = std::string(r.decl).rfind("backdrop", 0) == 0;
    // A reference to the field inside the record, valid while s lives, which is until the end of
    // this pass.
    const tool::handle<html::filter_list>& list = backdrop ? s->backdrop_filter : s->filter;
    if (r.items < 0) {
      EXPECT_FALSE(list) << r.decl << ": " << r.why;
      continue;
    }
    // Must be fatal, since the next check dereferences the list; "none" has to pass here with its
    // empty list.
    ASSERT_TRUE(list) << r.decl << ": " << r.why;
    EXPECT_EQ(list->items.size(), r.items) << r.decl << ": " << r.why;
  }
}

TEST_F(OptionValues, CursorsRadiiAndFrames) {
  // The bytes of one built-in cursor serve all four addresses, so the url rows have real cursor
  // data to find. They are copied with their length because binary data may hold zero bytes.
  const tool::slice<uint8_t> cur = gool::builtin_resource(u"cursors/drag-copy.cur");
  for (const char* name : {"file:///a.cur", "file:///b.cur", "file:///c.cur", "file:///d.cur"})
    view->resources[name] = std::string(reinterpret_cast<const char*>(cur.start), cur.length);
  struct cursor_row {
    const char* decl;
    const char* url;  // of the cursor asked for; nullptr: no URL cursor
    // The -1 of the url rows is only a filler, as those rows compare the address instead.
    int stock;        // its stock index when no URL; -2 none set
    const char* why;
  };
  const cursor_row rows[] = {
      {"cursor: url(a.cur) 3 4", "file:///a.cur", -1, "a url and a hot spot"},
      {"cursor: url(b.cur)", "file:///b.cur", -1, "a url alone"},
      {"cursor: url(c.cur) 3", "file:///c.cur", -1, "one integer: no hot spot, the url counts"},
      {"cursor: url(d.cur) x 4", nullptr, -2, "three items whose second is no integer are refused"},
      {"cursor: none", nullptr, 16, "none is stock cursor 16"},
      {"cursor: Pointer", nullptr, -2, "names are case-sensitive"},
      {"cursor: ew-resize", nullptr, 7, "a resize name"},
  };
  for (const cursor_row& r : rows) {
    tool::handle<style> s = declared(r.decl);
    // Comes before the fatal check below, because a refused declaration leaves no cursor to look
    // into.
    if (r.stock == -2) {
      EXPECT_FALSE(s->cursor) << r.decl << ": " << r.why;
      continue;
    }
    ASSERT_TRUE(s->cursor) << r.decl << ": " << r.why;
    if (r.url)
      EXPECT_EQ(std::string(s->cursor->url.c_str()), r.url) << r.why;
    else
      EXPECT_EQ(s->cursor->stock_index, r.stock) << r.why;
  }
  // "inherit" is the one inherit cursor, replaced by the parent's when the
  // record inherits.
  tool::handle<style> child = declared("cursor: inherit");
  // Compared by address: the inherit cursor is one shared object serving as a marker, not a cursor
  // with particular contents.
  EXPECT_EQ(child->cursor.ptr(), html::inherit_cursor());
  tool::handle<style> parent = declared("cursor: pointer");
  child->inherit_from(nullptr, parent);
  // Inheriting takes over the parent's cursor object itself, so the addresses are equal.
  EXPECT_EQ(child->cursor.ptr(), parent->cursor.ptr());

  // The eight radii are x and y pairs for top-left, top-right, bottom-right and bottom-left. In
  // "1px / 2px 3px 4px" every x is 1, the y values are 2, 3, 4 and again 3 for the missing fourth.
  // The first list fills both x and y, which is why 1px remains everywhere when the list after the
  // slash is refused.
  check({
      {"border-radius: 4px / 8px", "border_radius=4px 8px 4px 8px 4px 8px 4px 8px", "x and y across the slash"},
      {"border-radius: 1px 2px / 3px", "border_radius=1px 3px 2px 3px 1px 3px 2px 3px",
       "the second list replaces the y radii only"},
      {"border-radius: 1px / 2px 3px 4px", "border_radius=1px 2px 1px 3px 1px 4px 1px 3px",
       "three vertical radii: bottom-left takes the second"},
      {"border-radius: 4px 8px", "border_radius=4px 4px 8px 8px 4px 4px 8px 8px", "two corners across"},
      {"border-radius: 1px 2px 3px 4px 5px", "", "five values are refused"},
      {"border-radius: 1px / 1px 2px 3px 4px 5px", "border_radius=1px 1px 1px 1px 1px 1px 1px 1px",
       "five vertical values: the horizontal radii stay"},
      {"foreground-image-frame: last", "foreground={- repeat - at - pos - - - - size - - clip - frame -1}",
       "the last frame is -1"},
      {"background-image-frame: current", "background={- repeat - at - pos - - - - size - - clip - frame -2}",
       "the current frame -2"},
  });
}

// A record copied from another shares its aspect list until one of them
// changes it; either side's change leaves the other's list alone.
TEST_F(OptionValues, AspectListsCopyOnWrite) {
  // Joins the names in list order with a blank after each, so the texts below check order and
  // duplicates as well; a record without a list gives "".
  auto names = [](const style& s) {
    std::string out;
    if (s.aspect.items)
      for (const html::handler_list::item& it : s.aspect.items->items) out += std::string(it.name.c_str()) + " ";
    return out;
  };
  tool::handle<style> original = declared("aspect: A");
  tool::handle<style> copy = new style(*original);
  // Equal addresses show that copying the record shared the list instead of duplicating it.
  EXPECT_EQ(copy->aspect.items.ptr(), original->aspect.items.ptr());
  html::handler_list::item b;
  b.name = tool::string("B");
  // The list is shared at this point, so it has to be copied before B is added; otherwise B would
  // turn up in the original too.
  copy->aspect.set(b);
  EXPECT_EQ(names(*copy), "A B ");
  EXPECT_EQ(names(*original), "A ");
  // The record copied from changes after the copy: its shared items are
  // copied first too.
  tool::handle<style> second = new style(*original);
  html::handler_list::item c;
  c.name = tool::string("C");
  // Now the original shares its list with the second record, and this time the source of the copy
  // is the one that changes.
  original->aspect.set(c);
  EXPECT_EQ(names(*second), "A ");
  EXPECT_EQ(names(*original), "A C ");
  // An equal A changes nothing; another A replaces it in place.
  const html::handler_list* before = original->aspect.items.ptr();
  html::handler_list::item a;
  a.name = tool::string("A");
  // Has the same name and, with nothing else filled in, equals the item declared as "aspect: A",
  // so the list object stays the same one.
  original->aspect.set(a);
  EXPECT_EQ(original->aspect.items.ptr(), before);
  a.params = tool::value(1);
  // Only the parameters differ now. The name finds the existing item, which keeps index 0 and its
  // place before C instead of being added a second time.
  original->aspect.set(a);
  EXPECT_EQ(names(*original), "A C ");
  EXPECT_EQ(original->aspect.items->items[0].params, tool::value(1));
}

}  // namespace
