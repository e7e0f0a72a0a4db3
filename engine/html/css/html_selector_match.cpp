// Matching compiled selectors against elements, and the order of rules.
#include "engine/html/css/html_compound_tests.h"
#include "engine/html/css/html_media_condition.h"
#include "engine/html/css/html_style_def.h"
#include "engine/html/dom/html_class_words.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/tool/tl_sort.h"

namespace html {

namespace {

// The element's place among its parent's element children, and their
// number; false without a parent.
bool element_position(const element* e, int& index, int& count) {
  const element* p = e->parent_element();
  if (!p) return false;
  p->number_children();
  const element* last = p->last_element_child();
  index = e->numbered_element_index();
  count = last ? last->numbered_element_index() + 1 : 0;
  return index >= 0 && index < count;
}

// An+B with B stored 1-based (B > 0) or already shifted (B <= 0).
bool nth_holds(int a, int b_stored, int index) {
  const int b = b_stored > 0 ? b_stored - 1 : b_stored;
  if (a == 0) return index == b;
  const int64_t d = int64_t(index) - b;
  if (a > 0) return d >= 0 && d % a == 0;
  return d <= 0 && (-d) % (-int64_t(a)) == 0;
}

// One of the space-separated words of `text` equals `word` (ignoring case
// when asked).
bool has_word(tool::slice<char16_t> text, tool::slice<char16_t> word, bool ignore_case) {
  while (text.length) {
    while (text.length && tool::is_space(text[0])) text.advance();
    uint32_t n = 0;
    while (n < text.length && !tool::is_space(text.start[n])) ++n;
    const tool::slice<char16_t> w(text.start, n);
    if (n && (ignore_case ? tool::equal_ignore_case(w, word) : w == word)) return true;
    text = tool::slice<char16_t>(text.start + n, text.length - n);
  }
  return false;
}

// Language tags are ASCII: only A-Z and a-z are one letter in two cases, so
// that a dotted capital I or a Kelvin sign in a selector names no tag that
// "fi" or "kl" would match.
bool equal_ignore_ascii_case(tool::slice<char16_t> a, tool::slice<char16_t> b) {
  if (a.length != b.length) return false;
  for (uint32_t i = 0; i < a.length; ++i) {
    char16_t x = a.start[i], y = b.start[i];
    if (x >= u'A' && x <= u'Z') x = char16_t(x + (u'a' - u'A'));
    if (y >= u'A' && y <= u'Z') y = char16_t(y + (u'a' - u'A'));
    if (x != y) return false;
  }
  return true;
}

// The part of a text before its first "-", and the part after it.
void split_dash(tool::slice<char16_t> s, tool::slice<char16_t>& primary, tool::slice<char16_t>& sub) {
  const int dash = s.index_of(u'-');
  if (dash < 0) {
    primary = s;
    sub = tool::slice<char16_t>();
  } else {
    primary = tool::slice<char16_t>(s.start, uint32_t(dash));
    sub = tool::slice<char16_t>(s.start + dash + 1, s.length - uint32_t(dash) - 1);
  }
}

bool condition_holds(const element* e, const attribute_condition& c) {
  const int at = e->attributes.find(symbol_v(c.attribute));
  if (at < 0) return false;
  const tool::slice<char16_t> v = e->attributes.items[at].value.chars();
  const tool::slice<char16_t> want = c.value.chars();
  switch (c.op) {
    case 0: return true;
    case '=': return v == want;
    case '#': return v.length == want.length && tool::equal_ignore_case(v, want);
    case '^': return v.starts_with(want);
    case '$': return v.ends_with(want);
    case '*': return v.index_of(want) >= 0;
    case '~': return c.attribute == ATTR_CLASS ? class_list_contains(e, want) : has_word(v, want, false);
    case '%': return has_word(v, want, true);
    case '|': {
      const int dash = v.index_of(u'-');
      return (dash < 0 ? v : tool::slice<char16_t>(v.start, uint32_t(dash))) == want;
    }
    default: return false;
  }
}

// The high-word state bits that count when any one required state
// suffices, with the whole low word.
constexpr ui_state any_state_mask = 0xFFFFFFFFull | (ui_state(0x07C0000F) << 32);

// The parent's children are styled by their places: removing one of them
// restyles the others.
void mark_children_by_position(const element* e) {
  if (element* p = e->parent_element()) p->flags.layout_bits |= LF_CHILDREN_BY_POSITION;
}

// A sibling combinator looked at `s`.
void mark_sibling_dependent(element* s) {
  s->flags.bits |= EF_SIBLING_DEPENDENT;
  mark_children_by_position(s);
}

// A sibling combinator looked from `e` at its earlier siblings: e's style
// now depends on its place (which siblings come before it), so it lends
// that style to no sibling and is restyled when the siblings change, with
// no answer kept that would tell whether they changed it (what its
// siblings hold may have).
void mark_place_dependent(element* e) {
  e->flags.bits |= EF_NO_STYLE_SHARING;
  mark_children_by_position(e);
  note_place_answer(e, nullptr, false);
}

bool is_document_root(const element* e) {
  const node* p = e->layout_parent();
  return !p || p->is_document();
}

}  // namespace

bool style_def::match_compound(element* e, match_context& ctx) const {
  if (!e) return false;
  // A rule for a pseudo-element is matched against the element it belongs
  // to; another pseudo-element never matches it.
  if (pseudo_element.is_defined()) {
    if (const int kind = e->pseudo_kind()) {
      if (kind != pseudo_element._v) return false;
      e = e->layout_parent();
      if (!e) return false;
    }
  }
  if (needs_bound_attributes && !e->attributes.size()) return false;
  if (!type_and_id_hold(e, tag, id)) return false;
  for (const attribute_condition& c : conditions)
    if (!condition_holds(e, c)) return false;

  // Positional tests: the element's style now depends on its place. The
  // answer is kept on the element, so that a change of places restyles it
  // only when one of its answers turns (html_positional_restyle.h).
  if (has_place_tests()) {
    e->flags.bits |= EF_NO_STYLE_SHARING;
    mark_children_by_position(e);
    const bool holds = place_tests_hold(e);
    note_place_answer(e, this, holds);
    if (!holds) return false;
  }

  if (lang.length()) {
    const tool::ustring el_lang = e->get_lang();
    tool::slice<char16_t> ep, es, cp, cs;
    split_dash(el_lang.chars(), ep, es);
    split_dash(lang.chars(), cp, cs);
    if (!equal_ignore_ascii_case(ep, cp)) return false;
    if (cs.length && !equal_ignore_ascii_case(es, cs)) return false;
  }
  if (theme.length()) {
    const tool::ustring el_theme = e->get_theme();
    tool::slice<char16_t> tp, ts;
    split_dash(el_theme.chars(), tp, ts);
    const tool::slice<char16_t> want = theme.chars();
    if (!tool::equal_ignore_case(tp, want) && !(ts.length && tool::equal_ignore_case(ts, want))) return false;
  }

  if (required_state) {
    e->style_state_mask |= required_state;
    if (required_state & STATE_ROOT) {
      if (ctx.scope ? ctx.scope != e : !is_document_root(e)) return false;
    }
    const ui_state want = required_state & ~STATE_ROOT;
    // A stored bit the element lacks fails the test before the derived
    // bits are worked out.
    if (!ctx.any_state && (uint64_t(want) & ~effective_state_bits & ~uint64_t(e->state))) return false;
    if (ctx.state_of != e) {
      ctx.state = e->get_state();
      ctx.state_of = e;
    }
    const ui_state have = ctx.state;
    if (ctx.any_state) {
      if (want && !(have & want & any_state_mask)) return false;
    } else if ((have & want) != want) {
      return false;
    }
  }
  return true;
}

bool style_def::has_place_tests() const {
  return nth_child_step || nth_child_offset || nth_last_child_step || nth_last_child_offset || child_of_type_tag ||
         children_of_type_tag || only_child || first_of_type || last_of_type || only_of_type;
}

bool style_def::place_tests_hold(const element* e) const {
  const bool nth = nth_child_step || nth_child_offset;
  const bool nth_last = nth_last_child_step || nth_last_child_offset;
  if (nth || nth_last) {
    int index, count;
    if (!element_position(e, index, count)) return false;
    if (nth && !nth_holds(nth_child_step, nth_child_offset, index)) return false;
    if (nth_last && !nth_holds(nth_last_child_step, nth_last_child_offset, count - 1 - index)) return false;
  }
  if (child_of_type_tag && !e->has_one_child_of_type(child_of_type_tag)) return false;
  if (children_of_type_tag && !e->has_children_of_type(children_of_type_tag)) return false;
  if (only_child) {
    int index, count;
    if (!element_position(e, index, count) || index != 0 || count != 1) return false;
  }
  if (only_of_type && !e->is_only_of_type()) return false;
  if (first_of_type && !e->is_first_of_type()) return false;
  if (last_of_type && !e->is_last_of_type()) return false;
  return true;
}

bool style_def::match_nested(element* e, match_context& ctx) const {
  for (const style_def* n = negation.ptr(); n; n = n->previous.ptr())
    if (n->match_compound(e, ctx) && !n->match_nested(e, ctx)) return true;
  return false;
}

bool style_def::match_chain(match_context& ctx, const style_def*& at, element*& e) {
  // A rule of this element's own pseudo-element continues from its owner.
  if (at->pseudo_element.is_defined() && e->pseudo_kind() == at->pseudo_element._v) {
    e = e->layout_parent();
    if (!e) return false;
  }
  while (const style_def* left = at->previous.ptr()) {
    if (left->sibling_combinator == 1) {
      mark_place_dependent(e);
      element* s = e->prev_element_sibling();
      if (s) mark_sibling_dependent(s);
      if (!s || !left->match_here(s, ctx)) return false;
      e = s;
    } else if (left->sibling_combinator == 2) {
      mark_place_dependent(e);
      element* s = e->prev_element_sibling();
      for (; s; s = s->prev_element_sibling()) {
        mark_sibling_dependent(s);
        if (left->match_here(s, ctx)) break;
      }
      if (!s) return false;
      e = s;
    } else if (left->child_combinators) {
      if (e == ctx.scope) return false;  // the parent lies outside the scope
      element* p = selector_parent(e);
      if (!p || !left->match_here(p, ctx)) return false;
      e = p;
    } else {
      return true;  // a descendant combinator: the caller searches the ancestors
    }
    at = left;
  }
  return true;
}

bool style_def::match_with_nested(element* e, match_context& ctx, ui_state changed) const {
  if (!depends_on_state(changed)) return false;
  match_context any = ctx;
  any.any_state = true;
  return match_compound(e, any) || match_nested(e, any);
}

namespace {

// The compounds to the left of `at`, which matched `e`: every combinator
// tries each element it may reach, so a compound that matches a nearer
// sibling or ancestor does not hide a farther one through which the rest
// of the selector matches ("a > b c" with two nested b, only the outer one
// a child of an a).
bool match_left(match_context& ctx, const style_def* at, element* e) {
  const style_def* left = at->previous.ptr();
  if (!left) return true;
  if (left->sibling_combinator == 1) {
    mark_place_dependent(e);
    element* s = e->prev_element_sibling();
    if (!s) return false;
    mark_sibling_dependent(s);
    return left->match_here(s, ctx) && match_left(ctx, left, s);
  }
  if (left->sibling_combinator == 2) {
    mark_place_dependent(e);
    for (element* s = e->prev_element_sibling(); s; s = s->prev_element_sibling()) {
      mark_sibling_dependent(s);
      if (left->match_here(s, ctx) && match_left(ctx, left, s)) return true;
    }
    return false;
  }
  if (left->child_combinators) {
    if (e == ctx.scope) return false;  // the parent lies outside the scope
    element* p = selector_parent(e);
    return p && left->match_here(p, ctx) && match_left(ctx, left, p);
  }
  // A descendant combinator: the ancestors up to the scope root.
  for (element* a = e == ctx.scope ? nullptr : selector_parent(e); a; a = a == ctx.scope ? nullptr : selector_parent(a))
    if (left->match_here(a, ctx) && match_left(ctx, left, a)) return true;
  return false;
}

}  // namespace

bool style_def::matches(element* e, node* scope) const {
  match_context ctx;
  ctx.scope = scope;
  return matches(e, ctx);
}

bool style_def::matches(element* e, match_context& ctx) const {
  if (!e) return false;
  if (condition && !evaluate_media_condition(condition, e->get_document())) return false;
  if (!match_here(e, ctx)) return false;
  // A rule of this element's own pseudo-element continues from its owner.
  if (pseudo_element.is_defined() && e->pseudo_kind() == pseudo_element._v) {
    e = e->layout_parent();
    if (!e) return false;
  }
  return match_left(ctx, this, e);
}

bool style_def::less(const style_def& o) const {
  const html::specificity a = get_specificity(), b = o.get_specificity();
  if (a.ids != b.ids) return uint32_t(a.ids) < uint32_t(b.ids);
  if (a.classes != b.classes) return uint32_t(a.classes) < uint32_t(b.classes);
  if (a.tags != b.tags) return uint32_t(a.tags) < uint32_t(b.tags);
  if (level != o.level) return level < o.level;
  const tool::slice<char> x = order_key.chars(), y = o.order_key.chars();
  for (uint32_t i = 0; i < x.length && i < y.length; ++i)
    if (x[i] != y[i]) return uint8_t(x[i]) < uint8_t(y[i]);
  if (x.length != y.length) return x.length < y.length;
  return order < o.order;
}

void sort_rules(tool::array<tool::handle<style_def>>& rules) {
  if (rules.size() < 2) return;
  tool::quick_sort(rules.head(), rules.size(),
                   [](const tool::handle<style_def>& a, const tool::handle<style_def>& b) { return a->less(*b); });
}

}  // namespace html
