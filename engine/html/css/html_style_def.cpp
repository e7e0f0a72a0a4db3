// Style definitions: mark sets and the span-class vocabulary, the rule's
// property-bag operations, specificity and state dependency, shadows.
#include "engine/html/css/html_style_def.h"

#include <bit>

#include "engine/tool/tl_util.h"

namespace html {

// --- mark sets -----------------------------------------------------------------------------------

uint8_t mark_set::get(int at) const {
  if (!TOOL_ASSERT(at >= 0 && at <= 7)) return 0;
  return uint8_t(bits >> (8 * at));
}

// A zero code written below a used slot hides every later slot, because index_of, count and
// contains_all stop at the first empty one.
void mark_set::set(int at, uint8_t code) {
  if (!TOOL_ASSERT(at >= 0 && at <= 7)) return;
  const uint64_t mask = uint64_t(0xFF) << (8 * at);
  bits = (bits & ~mask) | (uint64_t(code) << (8 * at));
}

bool mark_set::add(uint8_t code) {
  if (!TOOL_ASSERT(code != 0)) return false;
  // With slot 7 in use, the shift below would push its code out of the word, so a full set refuses
  // new codes.
  if (index_of(code) || get(7)) return false;
  // For example, adding 7 to a set whose bits are 0x05 gives 0x0507: 7 in slot 0, and 5 moved up
  // to slot 1.
  bits = (bits << 8) | code;
  return true;
}

bool mark_set::remove(uint8_t code) {
  if (!TOOL_ASSERT(code != 0)) return false;
  const int at = index_of(code);
  if (!at) return false;
  const int shift = 8 * (at - 1);
  // Splits the word around the removed slot and closes the gap, so no empty slot is left among the
  // used ones. Removing 2 from 0x030201 finds it at place 2, so shift is 8, below is 0x01, above
  // is 0x0300 and the result is 0x0301.
  const uint64_t below = bits & ((uint64_t(1) << shift) - 1);
  // For the last slot, shift + 8 would be 64, which is undefined for a 64-bit word; nothing lies
  // above that slot anyway.
  const uint64_t above = at < 8 ? (bits >> (shift + 8)) << shift : 0;
  bits = below | above;
  return true;
}

int mark_set::index_of(uint8_t code) const {
  for (int i = 0; i < 8; ++i) {
    const uint8_t c = get(i);
    if (!c) return 0;
    if (c == code) return i + 1;
  }
  return 0;
}

int mark_set::count() const {
  int n = 0;
  while (n < 8 && get(n)) ++n;
  return n;
}

// An empty set is contained in every other, so the test passes for it at once.
bool mark_set::contains_all(const mark_set& other_set) const {
  for (int i = 0; i < 8; ++i) {
    const uint8_t c = get(i);
    if (!c) break;
    if (!other_set.index_of(c)) return false;
  }
  return true;
}

bool mark_set::contains_name(tool::slice<char> name) const {
  // Answers before the lookup, so that testing an unmarked set neither takes the lock nor uses up
  // a code for a new name.
  if (is_empty()) return false;
  const int code = span_class_index(name);
  return code > 0 && index_of(uint8_t(code)) > 0;
}

tool::ternary_tree<char, int> span_class_vocabulary;

int span_class_index(tool::slice<char> name) {
  const tool::string key(name);
  // The vocabulary is shared by the whole process, so the lock covers both the insertion and the
  // storing of the name.
  tool::mutex_guard guard(&tool::global_mutex());
  const uint32_t n = span_class_vocabulary.insert(key.c_str());
  // A code has to fit in one byte of a mark_set, where 0 already means an empty slot.
  if (n == 0 || n >= 255) {
    TOOL_REPORT("false");
    return 0;
  }
  auto& it = span_class_vocabulary.get_item(n);
  // Only the first use of a name finds the item unnamed; the text kept here is what
  // span_class_names reads back.
  if (it.name.is_empty()) it.name = key;
  return int(n);
}

tool::array<tool::string> span_class_names(const mark_set& m) {
  tool::array<tool::string> out;
  tool::mutex_guard guard(&tool::global_mutex());
  const uint32_t size = uint32_t(span_class_vocabulary.items.size());
  for (int i = 0; i < 8; ++i) {
    const uint8_t c = m.get(i);
    if (!c) break;
    if (!TOOL_ASSERT(c <= size)) break;  // i <= span_class_vocabulary.size()
    out.push(span_class_vocabulary.get_item(c).name);
  }
  return out;
}

mark_set span_classes_of(tool::slice<tool::string> names) {
  mark_set m;
  for (const tool::string& n : names) {
    const int code = span_class_index(n.chars());
    // Refused names are skipped, since add reports a zero code. Repeated names and those past the
    // eighth distinct one are dropped by add itself.
    if (code > 0) m.add(uint8_t(code));
  }
  return m;
}

namespace {
// The sets named so far, in order of first use (index + 1 is the name).
tool::array<uint64_t>& named_mark_sets() {
  static tool::array<uint64_t> sets;
  return sets;
}
}  // namespace

// Sets are compared by their whole word, so slot order counts: 0x0201 and 0x0102 hold the same
// codes but get different ids.
uint32_t mark_set_id(const mark_set& m) {
  if (m.is_empty()) return 0;
  tool::mutex_guard g(&tool::global_mutex());
  tool::array<uint64_t>& sets = named_mark_sets();
  // Few distinct sets exist (each is a combination of names a style sheet
  // addresses): a linear search stays short.
  for (int i = 0; i < sets.size(); ++i)
    if (sets[i] == m.bits) return uint32_t(i + 1);
  // Entries are only ever appended; removing or reordering one would change the meaning of ids
  // already given out.
  sets.push(m.bits);
  return uint32_t(sets.size());
}

mark_set mark_set_of_id(uint32_t id) {
  tool::mutex_guard g(&tool::global_mutex());
  tool::array<uint64_t>& sets = named_mark_sets();
  return id && id <= uint32_t(sets.size()) ? mark_set(sets[int(id - 1)]) : mark_set();
}

// --- style definitions ---------------------------------------------------------------------------

style_def::style_def()
    : line(0),
      tag(0),
      order(0),
      child_combinators(0),
      level(0),
      sibling_combinator(0),
      nth_child_offset(0),
      nth_child_step(0),
      nth_last_child_offset(0),
      nth_last_child_step(0),
      child_of_type_tag(0),
      children_of_type_tag(0),
      only_child(false),
      first_of_type(false),
      last_of_type(false),
      only_of_type(false),
      required_state(0),
      needs_bound_attributes(false),
      hits(0) {}

// A long chain of compounds (or of negations) is released one link at a
// time rather than by a recursion per link.
style_def::~style_def() {
  tool::array<tool::handle<style_def>> pending;
  if (previous) pending.push(previous);
  if (negation) pending.push(negation);
  // The members must let go here: pending holds its own references, and a second one from this
  // object would make the count test below fail for links that are about to die.
  previous = nullptr;
  negation = nullptr;
  while (pending.size()) {
    tool::handle<style_def> d = pending.last();
    pending.pop(1);
    // A count of 1 means that only d still holds the definition, so its links move to pending and
    // its own destructor finds nothing to descend into. A definition held elsewhere keeps its
    // links.
    if (d->_ref_cntr == 1) {
      if (d->previous) pending.push(d->previous);
      if (d->negation) pending.push(d->negation);
      d->previous = nullptr;
      d->negation = nullptr;
    }
  }
}

bool style_def::apply(element_context* ctx, style* s, void* arg, bool important) {
  return properties && properties->apply(ctx, s, arg, important);
}

void style_def::apply_variables(style* s) {
  if (properties) properties->apply_variables(s);
}

bool style_def::apply_marked(element_context* ctx, style* s, const mark_set& given) {
  // The rule's marks are the subset tested: a rule with marks a and b applies to a run with a, b
  // and c, but not to one with a alone. A rule without marks applies to any run.
  if (properties && marks.contains_all(given)) properties->apply(ctx, s, nullptr, false);
  return false;
}

void style_def::style_set_name(tool::string& out) {
  // Without a property list, out keeps what the caller put in it; the next two queries do the
  // same.
  if (properties) properties->style_set_name(out);
}

void style_def::style_set_base_name(tool::string& out) {
  if (properties) properties->style_set_base_name(out);
}

void style_def::content_isolate(tool::int_v& out) {
  if (properties) properties->content_isolate(out);
}

bool style_def::appearance(int& out) { return properties && properties->appearance(out); }

bool style_def::has_important() { return properties && properties->has_important(); }

void style_def::to_value(tool::value& out) {
  auto key = [](const char16_t* k) { return tool::value(tool::ustring(k), 0); };
  tool::value props;
  if (properties) {
    tool::value list;
    properties->to_value(list);
    props = list.get_item(key(u"properties"));
  }
  // Covers both a rule without a list and a list that gave no map, so "properties" is a map in
  // every result.
  if (!props.is_map()) props = tool::value::make_map();
  out = tool::value::make_map();
  out.set_item(key(u"type"), key(u"style-rule"));
  out.set_item(key(u"selector"), tool::value(tool::ustring(tool::trim(selector_text.chars())), 0));
  out.set_item(key(u"file"), tool::value(source_url, 0));
  out.set_item(key(u"lineNo"), tool::value(line));
  out.set_item(key(u"properties"), props);
}

// Walks the compounds to the left and sums their counts. Negations are not followed, so what
// stands inside :not(...) adds nothing. With .item held as one condition and :hover as one state
// bit, "ul > li.item:hover" counts 0 ids, 2 classes and 2 tags.
html::specificity style_def::get_specificity() const {
  html::specificity s;
  for (const style_def* d = this; d; d = d->previous.ptr()) {
    if (d->id.length()) ++s.ids;
    s.classes += d->conditions.size() + std::popcount(uint64_t(d->required_state)) + d->marks.count();
    // A step and offset pair weighs one however many of its two numbers are set; 0 and 0 stands
    // for no such test.
    if (d->nth_child_offset || d->nth_child_step) ++s.classes;
    if (d->nth_last_child_offset || d->nth_last_child_step) ++s.classes;
    // Structural and language tests are pseudo-classes like :first-child:
    // a later :only-child must win over an earlier :first-child, as
    // authors expect, so each weighs as much.
    s.classes += int(d->only_child) + int(d->first_of_type) + int(d->last_of_type) + int(d->only_of_type) +
                 int(d->child_of_type_tag != 0) + int(d->children_of_type_tag != 0) + int(d->needs_bound_attributes) +
                 int(d->lang.length() > 0);
    if (d->tag != 0 && d->tag != -1) ++s.tags;
  }
  return s;
}

bool style_def::depends_on_state(ui_state changed) const {
  const ui_state mask = 0xFFFFFFFFull | (ui_state(0x07C0000F) << 32);
  // A change of bit 4 of the high word alone, for instance, is masked to 0 here and so matters to
  // no rule.
  const ui_state changes = changed & mask;
  ui_state required = required_state;
  if (!required && negation) required = negation->required_state;
  return required && (required & changes);
}

tool::value function_value_of(tool::function_value* f) {
  if (!f) return tool::value::make_function(tool::ustring());
  // Taken before the pointer goes into the value, so that the value has a reference of its own
  // beside the caller's.
  f->add_ref();
  tool::value v = tool::value::make_raw(tool::value::t_function, 0, 0);
  v._ptr(f);
  return v;
}

// --- shadows -------------------------------------------------------------------------------------

bool shadow_def::is_compatible(const shadow_def& other) const {
  const shadow_def* a = this;
  const shadow_def* b = &other;
  while (a && b) {
    if (a->kind._v != b->kind._v) return false;
    a = a->next.ptr();
    b = b->next.ptr();
  }
  // Both walks must have run out together; a list that is merely the beginning of the other is
  // different.
  return !a && !b;
}

bool shadow_def::operator==(const shadow_def& other) const {
  const shadow_def* a = this;
  const shadow_def* b = &other;
  while (a && b) {
    // From a shared node on, the two lists are the same objects, so the rest needs no comparison.
    if (a == b) return true;
    if (a->kind._v != b->kind._v || a->offset_x != b->offset_x || a->offset_y != b->offset_y || a->blur != b->blur ||
        a->spread != b->spread || a->color.word() != b->color.word())
      return false;
    a = a->next.ptr();
    b = b->next.ptr();
  }
  return !a && !b;
}

// Mixes the same fields that operator== compares, position by position, so equal lists hash alike.
// A field added to one has to be added to the other.
uint32_t shadow_def::hash() const {
  uint32_t h = 17;
  for (const shadow_def* s = this; s; s = s->next.ptr()) {
    h = tool::hash_combine(h, s->kind._v);
    for (const length_v* l : {&s->offset_x, &s->offset_y, &s->blur, &s->spread}) h = tool::hash_combine(h, l->hash());
    // Folds the 64-bit colour word into 32 bits, so that both halves influence the hash.
    h = tool::hash_combine(h, uint32_t(s->color.word()) ^ uint32_t(s->color.word() >> 32));
  }
  return h;
}

shadow_def* shadow_def::default_instance() {
  static shadow_def* const shared = [] {
    shadow_def* s = new shadow_def;
    // This reference is never released, so handles that come and go cannot delete the shared
    // instance.
    s->add_ref();
    return s;
  }();
  return shared;
}

}  // namespace html
