// Selector queries: the searches below a root run the selector context's
// walk; the upward searches compile the text and climb.
#include "engine/html/css/html_selector_query.h"

#include "engine/html/css/html_style_bag.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/tool/tl_assert.h"
#include "engine/tool/tl_debug_output.h"

namespace html {

void find_all(view* v, tool::array<element*>& out, element* root, tool::slice<char16_t> selector, bool visible_only) {
  selector_context ctx(root, selector, visible_only, false);
  ctx.all_matches(v, root, out);
}

void find_all(view* v, tool::array<tool::handle<element>>& out, element* root, tool::slice<char16_t> selector,
              bool visible_only) {
  // Plain pointers first, which grow without touching reference counts;
  // the handles are made once, into a list of the right size.
  tool::array<element*> found;
  // The element type of `found` selects the overload above, so the two forms give the same matches
  // in the same order.
  find_all(v, found, root, selector, visible_only);
  // An empty result leaves `out` untouched; otherwise matches are appended after whatever the
  // caller already had there.
  if (!found.size()) return;
  out.reserve(out.size() + found.size());
  for (element* e : found) out.push(e);
}

void find_each(view* v, element* root, tool::slice<char16_t> selector, const std::function<bool(element*)>& callback,
               bool visible_only) {
  if (!TOOL_ASSERT(callback)) return;
  selector_context ctx(root, selector, visible_only, false);
  if (ctx.is_empty()) return;
  each_matching_element walk(v, root, &ctx, false);
  // The callback runs between two steps of the walk, not over a finished list as in find_all, so a
  // callback that answers true also spares the search of the rest of the tree.
  for (element* e = nullptr; walk(e);)
    if (callback(e)) return;
}

element* find_first(view* v, element* root, tool::slice<char16_t> selector, bool visible_only, bool into_documents) {
  // This test comes before selector[0] is read below, which needs at least one character.
  if (!selector.length) return nullptr;
  TOOL_ASSERT(selector[0] != '<');
  selector_context ctx(root, selector, visible_only, into_documents);
  return ctx.first_match(v, root);
}

element* find_first_in_closest(view* v, element* root, tool::slice<char16_t> selector,
                               tool::slice<char16_t> ancestor_selector, bool visible_only) {
  element* a = root;
  if (ancestor_selector.length) a = find_closest_of(v, root, ancestor_selector, 0);
  if (selector.length) return find_first(v, a, selector, visible_only, false);
  return ancestor_selector.length && a != root ? a : nullptr;
}

element* find_closest(view* v, document* d, element* e, const selector_list& selector, int depth) {
  if (!d || !e || selector.is_empty()) return nullptr;
  int tested = 0;
  for (element* x = e; x; x = x->parent_element()) {
    // Tested before the match, so a selector that fits the document as well still cannot return
    // it.
    if (x == d) return nullptr;
    if (selector.matches(x, d)) return x;
    // Counted after the match test, so the last element allowed is still tested: depth 1 tries `e`
    // alone, depth 2 `e` and its parent. With depth 0 the count never starts and the climb ends at
    // the document or at the top of the chain.
    if (depth && ++tested >= depth) return nullptr;
  }
  return nullptr;
}

element* find_closest(view* v, document* d, element* e, tool::slice<char16_t> selector, int depth) {
  if (!d || !e) return nullptr;
  // Declared before the list and so destroyed after it: the bag handed to the compiled selector is
  // held until the climb below has returned.
  const tool::handle<style_bag> bag = new style_bag();
  const selector_list list(selector, bag);
  if (list.is_empty()) {
    // The slice is a start and a length; the copy supplies the terminated string that %S reads.
    const tool::ustring text(selector);
    tool::debug_printf("wrong selector:%S\n", text.c_str());
    TOOL_REPORT("0");
    return nullptr;
  }
  return find_closest(v, d, e, list, depth);
}

element* find_closest_of(view* v, element* e, const selector_list& selector, int depth) {
  // The null test has to come first, because the document is asked of the element itself.
  return e ? find_closest(v, e->get_document(), e, selector, depth) : nullptr;
}

element* find_closest_of(view* v, element* e, tool::slice<char16_t> selector, int depth) {
  return e ? find_closest(v, e->get_document(), e, selector, depth) : nullptr;
}

element* find_closest_within(view*, element* root, element* e, tool::slice<char16_t> selector) {
  if (!root || !e) return nullptr;
  const tool::handle<style_bag> bag = new style_bag();
  const selector_list list(selector, bag);
  if (list.is_empty()) return nullptr;
  for (element* x = e; x; x = x->parent_element()) {
    // The match is tried before the comparison with the root, the reverse of find_closest, and
    // this order is what lets the root itself be returned.
    if (list.matches(x, root)) return x;
    if (x == root) return nullptr;
  }
  return nullptr;
}

element* find_closest_layout(view* v, element* root, element* e, const selector_list& selector, int depth) {
  if (selector.is_empty()) return nullptr;
  int tested = 0;
  for (element* x = e; x; x = x->find_layout_parent(v)) {
    // `x` is never null inside the loop, so a null root never stops the climb here, and it goes on
    // until the layout parents run out. The root also serves as the scope of the match below.
    if (x == root) return nullptr;
    if (selector.matches(x, root)) return x;
    if (depth && ++tested >= depth) return nullptr;
  }
  return nullptr;
}

element* find_closest_layout(view* v, element* root, element* e, tool::slice<char16_t> selector, int depth) {
  const selector_list list(selector, nullptr);
  if (list.is_empty()) {
    TOOL_REPORT("0");
    return nullptr;
  }
  return find_closest_layout(v, root, e, list, depth);
}

}  // namespace html
