/*
 * Exercises the style record from the outside: copying, comparing, hashing, exporting, merging,
 * inheriting, box queries, change classification and image loading, plus the named-value map,
 * shadows and transforms it can hold. The tests run on one fixture whose set-up readies the names
 * before a symbol or record is made. Most follow one pattern: build fresh records, change one
 * member, then check both the result and what had to stay as it was. Larger groups are tables
 * whose rows carry a change and the expected answer. Hashes come up repeatedly because a record
 * and a map each keep a computed hash that must not outlive a change or pass to a copy.
 */
#include "engine/html/style/html_style_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/base/html_names.h"
#include "engine/html/css/html_style_def.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/style/html_style_startup.h"
#include "tests/support/report_recorder.h"

namespace {

using html::length_v;
using html::style;
using html::unit_type;

// The new record goes straight into a handle, so it lives as long as some handle holds it and no
// test deletes one by hand.
tool::handle<style> fresh() { return new style; }

// A property getter for the few properties these tests set.
struct test_getter : html::property_getter {
  // The empty value at the end stands for a property that is not set, and the export leaves such
  // properties out. The colour is tested first because word() would give a number for an unset
  // colour too, and make_color would turn that into a real entry.
  tool::value get_property(const style* s, int id) override {
    if (id == html::CSS_WIDTH) return s->width.to_value();
    if (id == html::CSS_COLOR && s->color.is_defined()) return tool::value::make_color(s->color.word());
    return tool::value();
  }
};

// The name registries come first: the records intern symbols.
class StyleRecord : public ::testing::Test {
 protected:
  // Runs again before each test, not once for the suite, so the call has to bear being repeated in
  // one process.
  void SetUp() override { html::names_and_styles_init(true); }
};
using NamedValueMap = StyleRecord;
using StyleParts = StyleRecord;

TEST_F(StyleRecord, CopiesDropFlagsHashFontAndNamedValues) {
  tool::handle<style> s = fresh();
  s->width = length_v(10, unit_type::px);
  s->unshared = true;
  s->animated = true;
  s->font = new tool::resource;
  s->variables.set(gool::symbol_of("v"), tool::value(1));
  // Fills cached_hash. It must be nonzero here, or the zero found in the copy further down would
  // prove nothing.
  s->hash();
  ASSERT_NE(s->cached_hash, 0u);
  tool::handle<style> c = new style(*s);
  // Holds although the flags, the font and the stored hash differ at this point, so none of these
  // takes part in the comparison.
  EXPECT_TRUE(*c == *s);
  EXPECT_FALSE(c->unshared);
  EXPECT_FALSE(c->animated);
  EXPECT_EQ(c->cached_hash, 0u);
  EXPECT_TRUE(c->font.is_null());
  EXPECT_EQ(c->hash(), s->hash());  // equal records hash alike
  // Named values are not copied.
  s->named_values.set(gool::symbol_of("n"), tool::value(2));
  tool::handle<style> c2 = new style(*s);
  EXPECT_TRUE(c2->named_values.is_empty());
  // Named values do count in the comparison, so a plain copy of a record that has some is not
  // equal to its source.
  EXPECT_FALSE(*c2 == *s);
  // A private copy keeps the values and is flagged.
  const int32_t before = style::live_count();
  // Contrast with the copy constructor above: this way of copying carries the named values over,
  // which is why the result equals s again. The live count rises by exactly one, so no helper
  // record is left behind.
  tool::handle<style> u = style::create_unshared(s);
  EXPECT_EQ(style::live_count(), before + 1);
  EXPECT_TRUE(u->unshared);
  EXPECT_TRUE(*u == *s);
  // A null source is allowed and gives a new flagged record. The temporary handle takes the raw
  // pointer and frees the record at the end of the statement.
  EXPECT_TRUE(tool::handle<style>(style::create_unshared(nullptr))->unshared);
}

TEST_F(StyleRecord, EqualityFieldByField) {
  struct {
    const char* why;
    // Lambdas without captures convert to plain function pointers, so a row can hold its change
    // directly.
    void (*change)(style&);
    bool equal;
  } cases[] = {
      {"transitions take no part",
       [](style& s) {
         s.transitions = new html::transition_def;
         s.transitions->items[1].duration = 300;
       },
       true},
      {"neither do the flags and the font", [](style& s) { s.unshared = true, s.font = new tool::resource; }, true},
      {"one border colour", [](style& s) { s.border_color[2] = gool::color_v(gool::argb(1, 1, 1, 255)); }, false},
      {"one radius component", [](style& s) { s.border_radius[5] = length_v(2, unit_type::px); }, false},
      {"one dash entry",
       [](style& s) {
         // A new array 1, 3 replaces the 1, 2 that the loop gives both records, so only the second
         // entry differs.
         s.stroke_dasharray = tool::value::make_array(0);
         s.stroke_dasharray.push(tool::value(1));
         s.stroke_dasharray.push(tool::value(3));
       },
       false},
      {"a float of the character part", [](style& s) { s.zoom = 1.5f; }, false},
      {"the pseudo-element mask", [](style& s) { s.pseudo_elements = 0x1000000; }, false},
      {"the variables", [](style& s) { s.variables.set(gool::symbol_of("x"), tool::value(1)); }, false},
      {"a text shadow", [](style& s) { s.text_shadow = new html::shadow_def; }, false},
      {"the foreground layer", [](style& s) { s.foreground.position[1] = length_v(50, unit_type::pr); }, false},
  };
  for (auto& c : cases) {
    tool::handle<style> a = fresh(), b = fresh();
    // The two records get separate arrays with the same numbers. The assertion below passes only
    // if the comparison looks at the entries and not at which array object is held.
    a->stroke_dasharray = tool::value::make_array(0);
    a->stroke_dasharray.push(tool::value(1));
    a->stroke_dasharray.push(tool::value(2));
    b->stroke_dasharray = tool::value::make_array(0);
    b->stroke_dasharray.push(tool::value(1));
    b->stroke_dasharray.push(tool::value(2));
    // Checked before the change, so that a difference found afterwards can come only from this
    // row.
    ASSERT_TRUE(*a == *b);
    c.change(*b);
    EXPECT_EQ(*a == *b, c.equal) << c.why;
    // Hashes are compared only for equal records. Unequal ones may share a hash by chance, so
    // nothing is asked of them.
    if (c.equal) {
      EXPECT_EQ(a->hash(), b->hash()) << c.why;
    }
  }
  // Handles compare their objects' contents where these have a comparison.
  tool::handle<style> a = fresh(), b = fresh();
  a->box_shadow = new html::shadow_def;
  b->box_shadow = new html::shadow_def;
  EXPECT_TRUE(*a == *b);
  // Changes only b's shadow object. The records were equal with two different shadow objects, so
  // it is the contents that decide.
  b->box_shadow->blur = length_v(3, unit_type::px);
  EXPECT_FALSE(*a == *b);
}

TEST_F(StyleRecord, ExportThroughTheGetter) {
  test_getter g;
  // to_value takes no getter argument and reads through the installed one. The call returns the
  // getter that was there before, kept for putting back.
  html::property_getter* old = html::set_property_getter(&g);
  tool::handle<style> s = fresh();
  tool::value out;
  s->to_value(out);
  EXPECT_TRUE(out.is_map());
  // A record with nothing set still exports as a map, just an empty one, so callers can read
  // params without testing the kind first.
  EXPECT_EQ(out.get_map()->params.size(), 0);
  s->width = length_v(20, unit_type::px);
  s->to_value(out);
  ASSERT_EQ(out.get_map()->params.size(), 1);
  EXPECT_EQ(tool::string(out.get_map()->params.key(0).to_string()), "width");
  EXPECT_EQ(tool::string(out.get_map()->params.value(0).to_string()), "20px");
  // g lives on this stack frame, so the earlier getter goes back before the test ends.
  html::set_property_getter(old);
}

TEST_F(StyleRecord, BagOperations) {
  tool::handle<style> s = fresh();
  // Starts at 7, a number neither setting below produces, so an untouched output can be told from
  // a written one.
  tool::int_v isolate(7);
  s->content_isolate(isolate);
  EXPECT_EQ(isolate._v, 7);  // not set: the output stays
  // The qualified name is needed because style has a method of the same name that hides the field.
  // A field of 1 comes out as 1, and a field of 2 comes out as 0.
  s->para_style::content_isolate = 1;
  s->content_isolate(isolate);
  EXPECT_EQ(isolate._v, 1);
  s->para_style::content_isolate = 2;
  s->content_isolate(isolate);
  EXPECT_EQ(isolate._v, 0);
  int appearance = -5;
  // The result says whether the property is set. When it is not, the output keeps what the caller
  // put in, so a caller can pass its default.
  EXPECT_FALSE(s->appearance(appearance));
  EXPECT_EQ(appearance, -5);
  s->para_style::appearance = 3;
  EXPECT_TRUE(s->appearance(appearance));
  EXPECT_EQ(appearance, 3);
  tool::string name("old");
  s->style_set_name(name);
  EXPECT_EQ(name, "old");
  s->style_set = "buttons";
  s->style_set_name(name);
  EXPECT_EQ(name, "buttons");
  EXPECT_TRUE(s->is_style());
  EXPECT_FALSE(s->is_rule());
  EXPECT_FALSE(s->has_important());

  // Applying merges the parts named by the flags; the important pass does
  // nothing.
  tool::handle<style> target = fresh();
  s->width = length_v(5, unit_type::px);
  s->color = gool::color_v(gool::argb(9, 9, 9, 255));
  // The third argument is a pointer by type but carries the part flags, hence the cast through
  // uintptr_t. With only the character part named, the colour goes over and the width, set on the
  // same source, does not.
  EXPECT_FALSE(s->apply(nullptr, target, reinterpret_cast<void*>(uintptr_t(html::STYLE_CHAR_PART)), false));
  EXPECT_EQ(target->color.word(), s->color.word());
  EXPECT_TRUE(target->width.is_undefined());
  EXPECT_FALSE(s->apply(nullptr, target, nullptr, true));
  EXPECT_TRUE(target->width.is_undefined());
  // A null mask does not mean "no parts": the width, which the character-only call left out, is
  // merged now.
  s->apply(nullptr, target, nullptr, false);
  EXPECT_EQ(target->width, s->width);
  s->variables.set(gool::symbol_of("a"), tool::value(1));
  // The variable was set after the last apply, so target can have it only from this call.
  s->apply_variables(target);
  tool::value a;
  EXPECT_TRUE(target->variables.find(gool::symbol_of("a"), a));
}

TEST_F(StyleRecord, MergeAndInherit) {
  tool::handle<style> base = fresh(), src = fresh();
  base->width = length_v(1, unit_type::px);
  base->height = length_v(2, unit_type::px);
  base->background_color = gool::color_v(gool::argb(1, 1, 1, 255));
  src->width = length_v(3, unit_type::px);
  src->background_color = gool::color_v(gool::argb(2, 2, 2, 255));
  src->named_values.set(gool::symbol_of("k"), tool::value(1));
  src->transforms = new html::transforms;
  // Flag 8 alone leaves the background group as it is.
  base->merge(src, html::STYLE_RECT_PART_2);
  EXPECT_EQ(base->width, src->width);
  EXPECT_EQ(base->height, length_v(2, unit_type::px));  // a source that is not set changes nothing
  EXPECT_EQ(base->background_color.word(), gool::color_v(gool::argb(1, 1, 1, 255)).word());
  // Transforms and named values are outside the part named by flag 8 as well. They arrive only
  // with the merge of all parts below.
  EXPECT_TRUE(base->transforms.is_null());
  EXPECT_TRUE(base->named_values.is_empty());
  base->merge(src, html::STYLE_ALL_PARTS);
  EXPECT_EQ(base->background_color.word(), src->background_color.word());
  // The merge shares the transforms object and does not clone it, so a change made through one
  // record would show in the other.
  EXPECT_EQ(base->transforms.ptr(), src->transforms.ptr());
  EXPECT_EQ(base->named_values.size(), 1);
  // A null source is accepted and leaves the record alone.
  base->merge(nullptr, html::STYLE_ALL_PARTS);  // nothing

  tool::handle<style> parent = fresh(), child = fresh();
  parent->color = gool::color_v(gool::argb(5, 5, 5, 255));
  parent->font_family = u"serif";
  // Two margins try both cases of the rectangle part: side 0 is left unset in the child, side 1
  // asks for "inherit".
  parent->margin[0] = length_v(4, unit_type::px);
  parent->margin[1] = length_v(6, unit_type::px);
  parent->para_style::appearance = 2;
  parent->text_align = 1;
  // For the font family the request to inherit is the literal text "inherit"; for a length it is a
  // keyword.
  child->font_family = u"inherit";
  child->margin[1].set_keyword(html::LK_INHERIT);
  child->inherit_from(nullptr, parent);
  EXPECT_EQ(child->color.word(), parent->color.word());  // inherited part: taken when not set
  EXPECT_TRUE(child->font_family == u"serif");           // or "inherit"
  EXPECT_EQ(child->text_align._v, 1);
  EXPECT_TRUE(child->margin[0].is_undefined());  // rectangle part: only on "inherit"
  EXPECT_EQ(child->margin[1], parent->margin[1]);
  EXPECT_TRUE(child->para_style::appearance.is_undefined());  // "appearance" too
}

TEST_F(StyleRecord, BoxQueries) {
  tool::handle<style> s = fresh();
  s->padding[0] = length_v(3, unit_type::px);
  // Side 0 has a style but no width, side 1 a width but style 0, so each falls back for a
  // different reason: medium for the first, 0px for the second even though 7px is declared.
  s->border_style[0] = 1;
  s->border_style[1] = 0;
  s->border_width[1] = length_v(7, unit_type::px);
  EXPECT_EQ(s->box_sizing_code(true), 0);
  EXPECT_EQ(s->outer_padding(0), length_v(3, unit_type::px));
  EXPECT_TRUE(s->used_border_width(0).is_keyword(html::LK_MEDIUM));  // no width declared
  EXPECT_EQ(s->used_border_width(1), length_v(0.0, unit_type::px));  // style none
  s->overflow_x = 3;                                                 // auto scrolls: paddings go inside
  EXPECT_EQ(s->box_sizing_code(true), 1);
  // With false passed, the scrolling overflow is not taken into account and the code stays 0.
  EXPECT_EQ(s->box_sizing_code(false), 0);
  EXPECT_EQ(s->outer_padding(0), length_v(0.0, unit_type::px));
  // With box_sizing at 2 the border counts as inside too: side 0, which gave medium before, now
  // gives 0px.
  s->box_sizing = 2;
  EXPECT_EQ(s->used_border_width(0), length_v(0.0, unit_type::px));
  EXPECT_FALSE(s->is_collapsed());
  s->visibility = 3;
  EXPECT_TRUE(s->is_collapsed());
  s->overflow_y = 5;
  // overflow_x is still 3 from above, so the larger of 3 and 5 is returned.
  EXPECT_EQ(s->larger_overflow(), 5);
}

TEST_F(StyleRecord, FitsCornerRadii) {
  struct {
    const char* why;
    int w, h;
    // Two numbers per corner, horizontal then vertical, going round the box. Corners 0 and 1 share
    // the top edge through their horizontal radii, corners 3 and 0 the left edge through their
    // vertical ones.
    int in[8];
    // Results are cut to whole numbers, not rounded: 20 * 100 / 120 is 16.67 and gives 16. In the
    // last row the left edge needs 40 + 40 = 80 but has 50, so the factor is 0.625 for all
    // corners: 40 becomes 25 and 10 becomes 6.
    int out[8];
  } cases[] = {
      {"60 and 60 on a 100-wide edge scale everything by 100/120",
       100,
       200,
       {60, 10, 60, 20, 0, 0, 0, 0},
       {50, 8, 50, 16, 0, 0, 0, 0}},
      {"radii that fit stay", 100, 100, {40, 40, 50, 50, 10, 10, 0, 0}, {40, 40, 50, 50, 10, 10, 0, 0}},
      {"an edge whose radii sum to 0 sets no limit",
       0,
       100,
       {0, 30, 0, 30, 0, 30, 0, 30},
       {0, 30, 0, 30, 0, 30, 0, 30}},
      {"the tightest edge decides", 100, 50, {10, 40, 10, 0, 10, 0, 10, 40}, {6, 25, 6, 0, 6, 0, 6, 25}},
  };
  for (auto& c : cases) {
    int r[8];
    // The radii are changed in place, so the function works on a copy and the row keeps its input.
    std::copy(c.in, c.in + 8, r);
    html::fit_corner_radii(c.w, c.h, r);
    EXPECT_EQ(std::vector<int>(r, r + 8), std::vector<int>(c.out, c.out + 8)) << c.why;
  }
}

TEST_F(StyleRecord, LoadsItsImages) {
  // A record is marked requested by its first load.
  tool::handle<html::document> d = new html::document(tool::string("file:///nowhere/page.htm"), html::tag::T_HTML);
  tool::handle<style> s = fresh();
  s->load_images(nullptr, d);  // nothing set: nothing asked
  tool::handle<html::image_rec> a = new html::image_rec(tool::string("file:///nowhere/a.png"));
  tool::handle<html::image_rec> b = new html::image_rec(tool::string("file:///nowhere/b.png"));
  // Never attached to the record. It is the control: its state must stay undefined while the other
  // two are marked.
  tool::handle<html::image_rec> c = new html::image_rec(tool::string("file:///nowhere/c.png"));
  s->list_style_image.rec = a;
  s->foreground.image.rec = b;
  s->load_images(nullptr, d);
  EXPECT_EQ(a->state._v, 1u);
  EXPECT_EQ(b->state._v, 1u);
  EXPECT_TRUE(c->state.is_undefined());
}

// The update kind a change asks for, one member changed per row, the
// first test that holds deciding.
TEST_F(StyleRecord, ChangeKinds) {
  struct row {
    void (*change)(style& s);
    // As the rows show: 0 for no difference, 2 for a repaint, 3 for a move or restacking of a
    // positioned box, 4 for layout, 5 for display, overflow and visibility.
    int kind;
    const char* why;
  } rows[] = {
      {[](style&) {}, 0, "equal records"},
      {[](style& s) { s.color = gool::color_v(gool::argb(1, 2, 3, 255)); }, 2, "a colour only repaints"},
      {[](style& s) { s.padding[0] = length_v(3, unit_type::px); }, 4, "a padding lays the element out"},
      {[](style& s) { s.width = length_v(30, unit_type::px); }, 4, "a size"},
      {[](style& s) { s.font_size = length_v(30, unit_type::px); }, 4, "text metrics set by the first record"},
      {[](style& s) { s.font_weight = 700; }, 4, "a weight only the second record sets moves the glyphs"},
      {[](style& s) { s.left = length_v(4, unit_type::px); }, 3, "an offset of a positioned box"},
      {[](style& s) { s.z_index = 3; }, 3, "stacking"},
      {[](style& s) { s.display = 1; }, 5, "display"},
      {[](style& s) { s.overflow_y = 3; }, 5, "overflow"},
      {[](style& s) { s.visibility = 2; }, 5, "visibility (unset is visible)"},
      {[](style& s) { s.border_width[1] = length_v(9, unit_type::px); }, 2,
       "a border width without a style is no width"},
  };
  for (const row& r : rows) {
    tool::handle<style> a(new style()), b(new style());
    for (style* s : {a.ptr(), b.ptr()}) {
      // Both records start with these members set. Without a position an offset would count only
      // as a repaint, and a display unset in the first record would not be compared, so those rows
      // would give 2.
      s->position = 1;
      s->display = 3;
      s->overflow_y = 0;
      s->font_size = length_v(12, unit_type::px);
      s->left = length_v(1, unit_type::px);
    }
    r.change(*b);
    EXPECT_EQ(style::change_kind(a, b), r.kind) << r.why;
  }
  tool::handle<style> one(new style());
  EXPECT_EQ(style::change_kind(one, one), 0) << "a record with itself";
  // An offset of a static box is only a repaint.
  tool::handle<style> a(new style()), b(new style());
  b->left = length_v(4, unit_type::px);
  EXPECT_EQ(style::change_kind(a, b), 2);
  // Members the first record leaves unset are not compared.
  tool::handle<style> unset(new style()), shown(new style());
  shown->display = 1;
  // The order of the arguments matters. A display only the second record has is passed over and
  // leaves a repaint, while a display only the first has gives 5.
  EXPECT_EQ(style::change_kind(unset, shown), 2);
  EXPECT_EQ(style::change_kind(shown, unset), 5);
}

TEST_F(StyleRecord, InitialKindsAndOverflowPairs) {
  struct {
    void (*set)(style& s);
    // There is no earlier record to compare with, so even an empty record gives 2 here, where two
    // equal records give 0 in the test above.
    int kind;
  } rows[] = {
      {[](style&) {}, 2},
      {[](style& s) { s.color = gool::color_v(gool::argb(1, 2, 3, 255)); }, 2},
      {[](style& s) { s.margin[0] = length_v(1, unit_type::px); }, 4},
      {[](style& s) { s.top = length_v(1, unit_type::px); }, 3},
      {[](style& s) {
         s.top = length_v(1, unit_type::px);
         // An offset alone gives 3, as in the row before; with display set as well the stronger
         // kind wins.
         s.display = 3;
       },
       5},
  };
  for (const auto& r : rows) {
    tool::handle<style> s(new style());
    r.set(*s);
    EXPECT_EQ(style::initial_kind(s), r.kind);
  }
  struct {
    int x, y;
    // One value above zero is enough, whatever the other is: 5 and -1 pass, -1 and 0 do not.
    bool positive;
  } pairs[] = {{0, 0, false}, {-1, 0, false}, {1, 0, true}, {0, 3, true}, {5, -1, true}};
  for (const auto& p : pairs) {
    tool::handle<style> s(new style());
    s->overflow_x = p.x;
    s->overflow_y = p.y;
    EXPECT_EQ(style::has_positive_pair(s), p.positive) << p.x << " " << p.y;
  }
  tool::handle<style> unset(new style());
  EXPECT_FALSE(style::has_positive_pair(unset));
}

// The suite name is an alias of the fixture, so its set-up runs here too; symbol_of needs it.
TEST_F(NamedValueMap, MergeAndCompare) {
  html::named_value_map a, b;
  a.set(gool::symbol_of("x"), tool::value(1));
  b.set(gool::symbol_of("y"), tool::value(2));
  b.set(gool::symbol_of("x"), tool::value(3));
  // Traced: b holds y=2, x=3. The walk meets x first and writes 3 over the 1 in place, then adds
  // y=2 at the end, giving x=3, y=2.
  a.merge(b);  // from the last to the first: x overwritten, y appended
  ASSERT_EQ(a.size(), 2);
  EXPECT_TRUE(a.entries[0].value == tool::value(3));
  EXPECT_TRUE(a.entries[1].name == gool::symbol_of("y"));
  html::named_value_map c;
  c.set(gool::symbol_of("x"), tool::value(3));
  c.set(gool::symbol_of("y"), tool::value(2));
  EXPECT_TRUE(a == c);
  // Also leaves a computed hash in c, which gives the next write something to drop.
  EXPECT_EQ(a.hash(), c.hash());
  c.set(gool::symbol_of("y"), tool::value(4));  // the cached hash is dropped
  EXPECT_FALSE(a == c);
  // Into an empty map the source's entries arrive last first, as the
  // entry-by-entry merge appends them.
  html::named_value_map e;
  e.merge(b);
  ASSERT_EQ(e.size(), 2);
  EXPECT_TRUE(e.entries[0].name == gool::symbol_of("x"));
  EXPECT_TRUE(e.entries[1].name == gool::symbol_of("y"));
  EXPECT_TRUE(e == a);
}

// Maps that share entries (a copy, an assignment, merges into empty maps
// from one source) each change alone: every write below goes to one map,
// and every map is then checked against what it was given, by its entries
// and by a hash computed afresh; merged siblings share one block until one
// changes, and the source's reversed copy follows the source's changes.
TEST_F(NamedValueMap, SharedEntriesChangeOneMapAtATime) {
  const gool::symbol x = gool::symbol_of("x"), y = gool::symbol_of("y"), z = gool::symbol_of("z");
  // Writes the entries in stored order, so the expected texts below check the order as well as the
  // values.
  const auto text = [](const html::named_value_map& m) {
    std::string out;
    for (const html::named_value_map::entry& e : m.entries)
      out += std::string(gool::symbol_name(e.name).c_str()) + "=" + std::to_string(e.value.get_int()) + " ";
    return out;
  };
  // Building a new map entry by entry leaves no stored hash to reuse. A map that kept an old hash
  // after a write would differ from this one.
  const auto rehashed = [](const html::named_value_map& m) {
    html::named_value_map fresh;
    for (const html::named_value_map::entry& e : m.entries) fresh.set(e.name, e.value);
    return fresh.hash();
  };
  html::named_value_map parent;
  parent.set(x, tool::value(1));
  parent.set(y, tool::value(2));
  html::named_value_map a, b;
  a.merge(parent);
  b.merge(parent);
  EXPECT_EQ(a.entries.get_block(), b.entries.get_block());  // siblings share
  EXPECT_TRUE(a == b);
  html::named_value_map copy(a), assigned;
  assigned = b;
  // Overwrites x where it stands, so a reads y=2 x=10 and the order stays. The block was shared
  // with b, copy and assigned, which must all still see x=1.
  a.set(x, tool::value(10));  // one sibling changes
  // Merging an empty map must change nothing, whether or not b still shares its entries.
  b.merge(html::named_value_map());
  assigned.set(z, tool::value(3));
  parent.set(y, tool::value(20));  // the source changes after the merges
  html::named_value_map late;
  // Must read y=20 x=1. An old reversed copy, kept from the merges into a and b, would still say
  // y=2.
  late.merge(parent);
  copy.clear();
  const struct {
    const char* why;
    // A reference, not a copy: copying a map into the row could itself share entries and blur what
    // is being checked.
    const html::named_value_map& m;
    const char* entries;
  } cases[] = {
      {"changed sibling", a, "y=2 x=10 "},
      {"other sibling", b, "y=2 x=1 "},
      {"assigned, then grown", assigned, "y=2 x=1 z=3 "},
      {"source", parent, "x=1 y=20 "},
      {"merged after the source changed", late, "y=20 x=1 "},
      {"copy, cleared", copy, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text(c.m), c.entries) << c.why;
    EXPECT_EQ(c.m.hash(), rehashed(c.m)) << c.why;
  }
  EXPECT_FALSE(a == b);
}

TEST_F(StyleRecord, RecordsMadeAfterOthersWereDroppedStartUnset) {
  // The allocator hands out the blocks of dropped records again: a new
  // record must not show anything of the one that lived there before.
  const tool::handle<style> blank = fresh();
  for (int round = 0; round < 3; ++round) {
    std::vector<tool::handle<style>> dropped;
    for (int i = 0; i < 80; ++i) {
      tool::handle<style> s = fresh();
      s->width = length_v(10 + i, unit_type::px);
      s->display = 3;
      s->font_family = tool::ustring(u"serif");
      s->unshared = true;
      s->variables.set(gool::symbol_of("v"), tool::value(i));
      s->hash();
      // The vector keeps the 80 records alive together, so they occupy 80 different blocks until
      // the clear below releases them.
      dropped.push_back(s);
    }
    dropped.clear();
    for (int i = 0; i < 80; ++i) {
      tool::handle<style> s = fresh();
      ASSERT_TRUE(*s == *blank) << "round " << round << " record " << i;
      EXPECT_EQ(s->hash(), blank->hash());
      // The flag and the stored hash take no part in the comparison above, so leftovers in them
      // need checks of their own. Both records have computed their hash by now, so the stored
      // values must agree.
      EXPECT_FALSE(s->unshared);
      EXPECT_EQ(s->cached_hash, blank->cached_hash);
    }
  }
}

TEST_F(StyleParts, ShadowsAndTransforms) {
  // Two lists of two shadows, the second inset in both.
  auto list = [](int blur2) {
    tool::handle<html::shadow_def> s = new html::shadow_def;
    s->offset_x = length_v(1, unit_type::px);
    s->next = new html::shadow_def;
    // Kind 1 marks the inset shadow.
    s->next->kind = 1;
    s->next->blur = length_v(blur2, unit_type::px);
    return s;
  };
  EXPECT_TRUE(*list(2) == *list(2));
  EXPECT_EQ(list(2)->hash(), list(2)->hash());
  // The lists differ only in the blur of the second shadow, so the comparison has to follow next
  // and not stop at the first one.
  EXPECT_FALSE(*list(2) == *list(3));
  EXPECT_TRUE(list(2)->is_compatible(*list(3)));

  struct step : html::transform_t {
    explicit step(int n) : n(n) {}
    // The unchecked cast relies on the lists in this test holding nothing but steps.
    bool equal(const html::transform_t& o) const override { return n == static_cast<const step&>(o).n; }
    uint32_t hash() const override { return uint32_t(n); }
    tool::handle<html::transform_t> clone() const override { return new step(n); }
    int n;
  };
  tool::handle<html::transforms> t = new html::transforms;
  t->items.push(new step(1));
  t->items.push(new step(2));
  tool::handle<html::transforms> c = t->clone();
  ASSERT_EQ(c->items.size(), 2);
  EXPECT_NE(c->items[0].ptr(), t->items[0].ptr());  // new steps, in the same order
  EXPECT_TRUE(*c == *t);
  // Changes the clone's second step only. The original must still hold 2, which it would not if
  // the clone shared its steps the way a merge shares the whole object.
  static_cast<step*>(c->items[1].ptr())->n = 5;
  EXPECT_FALSE(*c == *t);
  EXPECT_EQ(static_cast<step*>(t->items[1].ptr())->n, 2);

  // Repeated calls give the same object, so the "none" transition can be recognised by its
  // address.
  EXPECT_EQ(html::transition_def::none_instance(), html::transition_def::none_instance());
  EXPECT_EQ(html::transition_def::none_instance()->items.size(), 0);
}

}  // namespace
