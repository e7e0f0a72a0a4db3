// html::style_def: one compound selector of a CSS rule, with the rule's
// declarations; html::mark_set, the span classes a rule or a text run
// carries; html::shadow_def, one shadow of a box or text shadow list.
//
// A complex selector such as "ul > li.item:hover" is a chain of style
// definitions, one per compound, linked from the rightmost compound (the one
// the element itself must match) to the left through `previous`. The
// rightmost definition is the rule: it carries the source position, the
// selector text, the rule's property list, its order in the bag, its order
// key and its media condition. Combinators are stored on the compound to
// their left: "a > b" gives `a` one child combinator, "a + b" gives `a` the
// sibling combinator 1.
//
// The selector compiler (html_selector.cpp) fills definitions from text;
// the style bag keeps the rules; the cascade matches and applies them.
#pragma once

#include <cstdint>

#include "engine/gool/gool_types.h"
#include "engine/html/base/html_names.h"
#include "engine/html/css/html_style_prop_list.h"
#include "engine/html/dom/html_ui_state.h"
#include "engine/html/style/html_length.h"
#include "engine/tool/eval/tl_conduit.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_string_t.h"
#include "engine/tool/tl_ternary_tree.h"
#include "engine/tool/tl_tvalue.h"

namespace html {

class selector_source;
class node;
class element;

// --- mark sets ---------------------------------------------------------------------------
// Up to eight span-class codes (1-254) in one 64-bit word, slot 0 in the low
// byte; 0 ends the used slots. Adding shifts the word left by one slot and
// puts the new code in slot 0, so slot 0 holds the newest code.
class mark_set {
 public:
  mark_set() : bits(0) {}
  explicit mark_set(uint64_t b) : bits(b) {}

  // Slot i (0-7); a slot outside reports "at <= 7" and reads 0 / writes
  // nothing.
  uint8_t get(int at) const;
  void set(int at, uint8_t code);
  // False for a zero code (reported), a code already present and a full
  // set.
  bool add(uint8_t code);
  // Takes a code out, the codes in later slots moving down one slot; false
  // for a zero code (reported) and a code that is not present.
  bool remove(uint8_t code);
  // The 1-based slot of a code, 0 when absent (the search stops at the
  // first empty slot).
  int index_of(uint8_t code) const;
  // The number of leading used slots (0-8).
  int count() const;
  // Every code of this set is in `other`.
  bool contains_all(const mark_set& other_set) const;
  // The set holds the code of the span class `name` (interned when new);
  // false for an empty set.
  bool contains_name(tool::slice<char> name) const;
  bool is_empty() const { return bits == 0; }
  bool operator==(const mark_set& o) const { return bits == o.bits; }

  uint64_t bits;
};

// The code of a span-class name in the process-wide vocabulary, interning
// the name: its 1-based place in order of first use. A name whose code would
// be 255 or more reports "false" and gets 0.
int span_class_index(tool::slice<char> name);
// The names of the slots of a set, in slot order, up to the first empty one.
tool::array<tool::string> span_class_names(const mark_set& m);
// The set of the codes of the names, added in order.
mark_set span_classes_of(tool::slice<tool::string> names);
// A 32-bit name of a whole mark set, for records that keep one word per
// run of equally marked text: 0 for the empty set, and the same number
// for equal sets for the life of the process. mark_set_of_id turns it back
// (the empty set for 0 and for numbers never given).
uint32_t mark_set_id(const mark_set& m);
mark_set mark_set_of_id(uint32_t id);
// The vocabulary itself, empty at start; used under tool::global_mutex.
extern tool::ternary_tree<char, int> span_class_vocabulary;

// --- attribute conditions --------------------------------------------------------------------
// Operators of an attribute condition: 0 the attribute exists; '=' equal;
// '~' one of the space-separated words (the class list for "class"); '^'
// starts with; '$' ends with; '*' contains; '|' the part before the first
// "-" equals; '%' and '#' further comparisons of the matcher.
struct attribute_condition {
  int attribute;  // symbol of the global name table
  tool::ustring value;
  int op;
};

// The three counts of a selector's specificity.
struct specificity {
  int ids = 0;
  int classes = 0;  // conditions, state bits, marks, nth pairs and structural tests
  int tags = 0;
  bool operator==(const specificity& o) const { return ids == o.ids && classes == o.classes && tags == o.tags; }
};

// --- matching -----------------------------------------------------------------------------
// What one match sees: the element's state bits, the scope root (the
// element whose subtree the rule is matched in, or null for the whole
// document) and whether any one required state suffices (the test of "could
// a state change matter", rather than "does it match now"). The effective
// state of the element last asked about is kept: nothing a match does
// changes an element's state, so one context serves the rules of one
// matching, and is not kept past it.
struct match_context {
  node* scope = nullptr;
  bool any_state = false;
  const element* state_of = nullptr;
  ui_state state = 0;
};

// The element a selector takes as an element's parent and a compound's
// type and id tests: html_compound_tests.h.

// --- style definitions ---------------------------------------------------------------------
class style_def : public style_prop_bag {
  TOOL_CLASS_ID("html::style_def", style_prop_bag)

 public:
  style_def();
  ~style_def() override;

  // --- the property-bag operations: forwarded to the rule's list -------------------------------
  bool apply(element_context* ctx, style* s, void* arg, bool important) override;
  void apply_variables(style* s) override;
  // Applies the declarations only when every mark of this rule is in
  // `marks`; answers false.
  bool apply_marked(element_context* ctx, style* s, const mark_set& marks) override;
  void style_set_name(tool::string& out) override;
  void style_set_base_name(tool::string& out) override;
  void content_isolate(tool::int_v& out) override;
  bool appearance(int& out) override;
  bool has_important() override;
  bool is_rule() override { return true; }
  // {"type": "style-rule", "selector": the trimmed selector text, "file",
  // "lineNo", "properties": the declarations, important ones wrapped in a
  // function value named "!important"}.
  void to_value(tool::value& out) override;

  // --- the selector ------------------------------------------------------------------------
  // The counts of the chain that ends here.
  html::specificity get_specificity() const;
  // Whether a change of the state bits `changed` can change the match: the
  // required state (or else the negation's) intersects the change; of the
  // high word only the bits of 0x07C0000F count.
  bool depends_on_state(ui_state changed) const;
  // Adds state bits to the required state; "checked" and "unchecked",
  // "expanded" and "collapsed", "ltr" and "rtl", "content-editable" and
  // "content-non-editable" exclude each other.
  void require_state(ui_state bits) { required_state = ui_state_with(required_state, bits); }

  // --- matching (html_selector_match.cpp) --------------------------------------------------
  // This compound alone against the element: pseudo-element, tag, bound
  // attributes, id, attribute conditions, the positional tests (which mark
  // the element as styled by its position whether or not they pass), the
  // child-tag tests, lang and theme, then the required states (which the
  // element records in its state mask). The negation is not consulted.
  bool match_compound(element* e, match_context& ctx) const;
  // Whether the compound has positional tests (:nth-child, :last-child,
  // :only-of-type, ...) and child-tag tests, and whether they all hold for
  // the element where it stands now (true when it has none).
  bool has_place_tests() const;
  bool place_tests_hold(const element* e) const;
  // The negation list: true when one of its compounds matches the element
  // and that compound's own negation does not.
  bool match_nested(element* e, match_context& ctx) const;
  // The compound and not its negation.
  bool match_here(element* e, match_context& ctx) const { return match_compound(e, ctx) && !match_nested(e, ctx); }
  // From `at`, matched on `e`, through the sibling and child combinators
  // to the left (stored on the compounds to the left): on success `at` and
  // `e` are the compound and element where the chain ends or a descendant
  // combinator follows; false when a combinator's element does not match.
  static bool match_chain(match_context& ctx, const style_def*& at, element*& e);
  // Whether a change of the states `changed` can matter for the element:
  // the rule depends on them and the compound or its negation matches with
  // any one required state sufficing.
  bool match_with_nested(element* e, match_context& ctx, ui_state changed) const;
  // The whole rule against the element within the scope (null: the
  // document): its media condition holds, this compound matches, and the
  // compounds to the left match through their combinators, a descendant
  // combinator searching the ancestors (an open popup's owner counting as
  // its parent) up to the scope root. Every element a "~" or a descendant
  // combinator reaches is tried, not only the nearest one that matches.
  bool matches(element* e, node* scope) const;
  // The same within the context's scope, keeping what it learnt for the
  // next rule matched on the element.
  bool matches(element* e, match_context& ctx) const;
  // The order in which rules apply: specificity, then level, then the
  // order key (bytes, a prefix first), then the order.
  bool less(const style_def& other) const;

  // --- the compiler's parts (html_selector.cpp) ---------------------------------------------
  bool parse_compound(style_bag* bag, selector_source& s, bool pseudo_elements);
  bool parse_attribute(selector_source& s);
  bool parse_pseudo_class(style_bag* bag, selector_source& s);
  bool parse_pseudo_element(style_bag* bag, selector_source& s);
  static bool parse_mark_names(selector_source& s, mark_set& out);
  static bool parse_nth(selector_source& s, int& step, int& offset);
  static bool parse_tag_argument(selector_source& s, int& tag_field);
  static bool parse_name_argument(selector_source& s, tool::ustring& out);
  bool parse_negation(style_bag* bag, selector_source& s);

  // --- fields ------------------------------------------------------------------------------
  tool::string source_url;      // the sheet the selector was read from (rule only)
  int line;                     // where the selector starts (rule only)
  tool::ustring selector_text;  // the whole complex selector (rule only)
  int tag;                      // 0 none, -1 "*", else the tag symbol
  tool::string tag_name;        // the type selector as written
  tool::ustring id;
  tool::array<attribute_condition> conditions;
  tool::string sheet_url;            // set when a bag takes the rule
  int order;                         // the bag's rule counter then
  int child_combinators;             // ">" between this compound and the next one
  uint32_t level;                    // the derivation level of the bag
  tool::handle<style_def> previous;  // the compound to the left
  tool::handle<style_def> negation;  // the rightmost compound of :not(...) list
  int sibling_combinator;            // 0 none, 1 "+", 2 "~"
  int nth_child_offset, nth_child_step;
  int nth_last_child_offset, nth_last_child_step;
  int child_of_type_tag;     // :has-child-of-type(t)
  int children_of_type_tag;  // :has-children-of-type(t), :has(t)
  bool only_child, first_of_type, last_of_type, only_of_type;
  ui_state required_state;
  tool::int_v pseudo_element;  // a pseudo_element_kind, or undefined
  mark_set marks;
  bool needs_bound_attributes;
  tool::ustring lang;
  tool::ustring theme;
  tool::handle<tool::eval::conduit> condition;  // the media condition, null: always
  int hits;
  tool::handle<style_prop_list> properties;
  tool::string order_key;  // orders equally specific rules of different sheets
};

// Sorts rules by style_def::less: an in-place quicksort without recursion
// (the median moved to the front, an explicit stack of ranges that pushes
// the smaller part, insertion sort below 10 entries).
void sort_rules(tool::array<tool::handle<style_def>>& rules);

// Compiles a comma-separated selector list into `list`, which must be
// empty. True when the list ended at a "{" (left unread); false when a
// selector failed (the list emptied, the stream at the next "{" or ",")
// and when the text ended after the last selector (the list kept). Without
// a bag, pseudo-elements are refused.
bool parse_selector_list(style_bag* bag, selector_source& s, tool::array<tool::handle<style_def>>& list);
// Whether a token of the selector tokenizer begins a compound selector:
// "(", "*", "[", a name, "#name", ":name", "::name" or ".name".
bool starts_compound(int token);
// One complex selector: its rightmost definition, or null.
tool::handle<style_def> parse_selector(style_bag* bag, selector_source& s);

// A function value (kind 11) over the payload (one reference taken), or
// over a new empty one when given none.
tool::value function_value_of(tool::function_value* f);

// --- shadows ---------------------------------------------------------------------------
// One shadow of a box or text shadow list.
class shadow_def : public tool::resource {
  TOOL_CLASS_ID("shadow_def", tool::resource)

 public:
  shadow_def() = default;
  ~shadow_def() override = default;

  // Same kind at every position and the same length of list; lengths and
  // colours are not compared.
  bool is_compatible(const shadow_def& other) const;
  // The whole list equal: kind, the four lengths and the colour at every
  // position, and the same length.
  bool operator==(const shadow_def& other) const;
  uint32_t hash() const;
  // The shared default shadow, made on first use.
  static shadow_def* default_instance();

  tool::byte_v kind;  // undefined: 255
  length_v offset_x, offset_y, blur, spread;
  gool::color_v color;
  tool::handle<shadow_def> next;
};

}  // namespace html
