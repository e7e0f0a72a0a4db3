// The selector context and the walk over the elements it accepts.
#include "engine/html/css/html_selector_context.h"

#include "engine/html/base/html_debug.h"
#include "engine/html/css/html_css_istream.h"
#include "engine/html/css/html_style_def.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/view/html_view.h"

namespace html {

// The result of the parse is ignored because a query text has no "{" and so gives false even when
// it compiled; what counts is whether rules were left. The list must be empty beforehand, as
// parse_selector_list asserts.
void selector_list::compile(tool::slice<char16_t> text, style_bag* bag) {
  selector_source src(text, tool::string(), 1);
  parse_selector_list(bag, src, rules);
  // Both arrays share their indexes: simple[i] is the short form of rules[i].
  simple.size(rules.size());
  for (int i = 0; i < rules.size(); ++i) simple[i].compile(rules[i].ptr());
}

selector_list::selector_list() = default;

selector_list::selector_list(tool::slice<char16_t> text, style_bag* bag) { compile(text, bag); }

selector_list::~selector_list() = default;

bool selector_list::matches(element* e, node* scope) const {
  for (int i = 0; i < rules.size(); ++i) {
    const bool hit =
        i < simple.size() && simple[i].is_usable() ? simple[i].matches(e, scope) : rules[i]->matches(e, scope);
    if (hit) return true;
  }
  return false;
}

selector_context::selector_context(element* s, tool::slice<char16_t> text, bool visible, bool into)
    : scope(s), into_documents(into), visible_only(visible) {
  // With a scope whose parent is the topmost element, "<<<b" moves to that parent, then to null,
  // which ends this loop; the third "<" is dropped by the next one.
  while (scope && text.length && text[0] == u'<') {
    text.prune(1, 0);
    scope = scope->parent_element();
  }
  // Without a scope the rest of the "<" go too.
  while (!scope && text.length && text[0] == u'<') text.prune(1, 0);
  // Without a bag a selector that names a pseudo-element does not compile, and it takes the rest
  // of its list with it.
  selectors.compile(text, nullptr);
  if (selectors.is_empty()) {
    // The slice need not end in a zero, which %S requires, so the text is copied first.
    const tool::ustring rest(text);
    debug_printf(DEBUG_MARKUP, 1, "bad selector %S\n", rest.c_str());
  }
}

selector_context::~selector_context() = default;

bool selector_context::accept(view* v, element* e) {
  if (visible_only && !e->is_visible_in(v)) return false;
  return selectors.matches(e, scope);
}

bool selector_context::skip(view* v, node* n) { return !into_documents && n->is_document(); }

element* selector_context::first_match(view* v, element* root) {
  if (is_empty()) return nullptr;
  each_matching_element walk(v, root, this, false);
  element* e = nullptr;
  return walk(e) ? e : nullptr;
}

void selector_context::all_matches(view* v, element* root, tool::array<element*>& out) {
  if (is_empty()) return;
  // Several rules need the general walk: one walk per rule would group the results by rule and
  // repeat an element that two rules match.
  if (root && !visible_only && selectors.rules.size() == 1 && selectors.simple[0].is_usable()) {
    // One simple rule: the subtree in one walk that asks nothing of the
    // elements but the rule's tests.
    selectors.simple[0].find_all(root, scope, out, into_documents);
    return;
  }
  each_matching_element walk(v, root, this, false);
  // Results are added behind what out already holds.
  for (element* e = nullptr; walk(e);) out.push(e);
}

each_matching_element::each_matching_element(view* v, element* r, element_visitor_context* vis, bool skip_matched)
    : pview(v), root(r), visitor(vis), skip_matched_children(skip_matched) {}

// Each call resumes from current, and resume tells a fresh walk from a continued one. The step
// past a result is taken at the start of the next call, when skip_matched_children decides whether
// its descendants are entered. With neither a root nor a view, bound is null and the walk ends at
// once.
bool each_matching_element::operator()(element*& out) {
  // Without a root the walk is bounded by the view's document.
  element* bound = root ? root.ptr() : (pview ? static_cast<element*>(pview->doc()) : nullptr);
  if (resume == 0)
    current = root ? root->first_element_child() : bound;
  else
    current = skip_matched_children ? next_element_after(bound, current) : next_element(bound, current);
  while (current) {
    ++elements_looked_at;
    if (visitor->skip(pview, current)) {
      current = next_element_after(bound, current);
      continue;
    }
    if (visitor->accept(pview, current)) {
      resume = 1;
      out = current;
      return true;
    }
    // A refused element is still entered, since its descendants may be accepted.
    current = next_element(bound, current);
  }
  resume = 0;
  return false;
}

}  // namespace html
