// The display and focus questions of input routing (html_element_display.h).
#include "engine/html/style/html_element_display.h"

#include <climits>
#include <cstdint>

#include "engine/html/css/html_selector_context.h"
#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/style/html_style_record.h"
#include "engine/html/style/html_used_style.h"

namespace html {

bool is_displayed(view* v, element* e) {
  if (!e || e->is_collapsed_now()) return false;
  // In a view the style is resolved first: an element not laid out yet (a
  // closed drop-down's list) has no computed style until asked.
  const style* s = v ? &used_style_of(v, e) : e->c_style.ptr();
  return !s || !s->display.is_defined() || s->display.val() != 0;
}

bool is_visible_up_to(view* v, element* e, element* stop) {
  for (element* cur = e; cur && cur != stop; cur = cur->parent_element()) {
    if (!is_displayed(v, cur)) return false;
    if (cur->state.is_popup()) break;
  }
  return true;
}

bool skips_focus_walk(element* e) { return e && e->init_state_from_attributes()->state.is_disabled(); }

tool::int_v tab_index_of(element* e) {
  if (!e || e->init_state_from_attributes()->state.is_disabled()) return tool::int_v();
  // The parts a number or date input makes for itself are no stops of their
  // own: the input is one stop, its caption shows the focus.
  if (e->state & (STATE_NUMERIC_B | STATE_DATE_PART)) return tool::int_v();
  const tool::ustring t = e->attributes.get(ATTR_TABINDEX);
  if (e->attributes.exists(ATTR_TABINDEX)) {
    // The optionally signed decimal number the text begins with ("12abc"
    // is 12; text that begins with no number is 0), saturating at the
    // ends of the 32-bit range (above the two lowest numbers, which a
    // nullable integer keeps for its undefined and special words).
    tool::slice<char16_t> s = t.chars();
    while (s.length && (s[0] == ' ' || s[0] == '\t')) s = s(1, int(s.length));
    bool negative = false;
    if (s.length && (s[0] == '-' || s[0] == '+')) {
      negative = s[0] == '-';
      s = s(1, int(s.length));
    }
    int64_t n = 0;
    for (uint32_t i = 0; i < s.length && s[i] >= '0' && s[i] <= '9'; ++i)
      n = tool::min<int64_t>(n * 10 + (s[i] - '0'), int64_t(INT32_MAX) + 1);
    if (negative) n = -n;
    return tool::int_v(int(tool::limit<int64_t>(n, int64_t(INT32_MIN) + 2, INT32_MAX)));
  }
  if (e->state & STATE_FOCUSABLE) return tool::int_v(0);
  // A behavior that takes the focus makes the element a tab stop.
  for (const ctl* b = e->behaviors.ptr(); b; b = b->next.ptr())
    if (b->is_focusable(e)) return tool::int_v(0);
  return tool::int_v();
}

bool accepts_text_input(view* v, element* e) {
  if (!e || e->state.is_disabled() || (e->state & STATE_READ_ONLY)) return false;
  if (e->state & STATE_CONTENT_EDITABLE) return true;
  if (e->tag.val() == tag::T_TEXTAREA) return true;
  if (e->tag.val() != tag::T_INPUT) return false;
  const tool::ustring type = e->attributes.get(ATTR_TYPE);
  static const char16_t* const text_types[] = {u"",      u"text", u"password", u"search",
                                               u"email", u"url",  u"tel",      u"number"};
  for (const char16_t* t : text_types)
    if (tool::equal_ignore_case(type.chars(), t)) return true;
  return false;
}

namespace {

// A selector context that passes over what is not displayed, and enters
// nested documents.
class displayed_matches : public selector_context {
 public:
  displayed_matches(element* root, tool::slice<char16_t> selector, bool displayed)
      : selector_context(root, selector, false, true), displayed_only(displayed) {}
  bool skip(view* v, node* n) override {
    return displayed_only && n->is_element() && !is_displayed(v, static_cast<element*>(n));
  }
  bool displayed_only;
};

}  // namespace

element* find_first_in_subtree(view* v, element* root, tool::slice<char16_t> selector, bool displayed_only) {
  if (!root) return nullptr;
  displayed_matches ctx(root, selector, displayed_only);
  if (ctx.is_empty() || ctx.skip(v, root)) return nullptr;
  if (ctx.accept(v, root)) return root;
  return ctx.first_match(v, root);
}

}  // namespace html
