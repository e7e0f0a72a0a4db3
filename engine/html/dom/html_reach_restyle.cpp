// The restyle of the elements a changed attribute reaches (see the header).
#include "engine/html/dom/html_reach_restyle.h"

#include "engine/html/css/html_style_bag.h"
#include "engine/html/dom/html_class_words.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_walkers.h"
#include "engine/html/style/html_master_styles.h"
#include "engine/html/style/html_style_record.h"
#include "engine/html/view/html_view.h"

namespace html {

namespace {

// The bags whose rules can style the element, each once; each answers
// for its named sets as well. The master bag is the stock document's own
// once that exists (the two are installed together), so the stock bag,
// which takes the global lock, is asked for only before then.
int collect_bags(document* d, const style_bag* (&out)[4]) {
  const style_bag* const master = master_style_bag();
  const style_bag* const all[] = {&d->get_style_bag(), &d->styles, master, master ? nullptr : stock_style_bag()};
  int n = 0;
  for (const style_bag* b : all) {
    bool seen = !b;
    for (int i = 0; i < n && !seen; ++i) seen = out[i] == b;
    if (!seen) out[n++] = b;
  }
  return n;
}

// The words of a class value.
void words_of(const tool::ustring* value, tool::array<tool::ustring>& out) {
  if (!value) return;
  const tool::slice<char16_t> text = value->chars();
  class_words::each_word(text, [&](uint32_t, uint32_t start, uint32_t length) {
    out.push(tool::ustring(tool::slice<char16_t>(text.start + start, length)));
  });
}

bool holds(const tool::array<tool::ustring>& list, const tool::ustring& w) {
  for (const tool::ustring& x : list)
    if (x == w) return true;
  return false;
}

// What the change reaches: the union of the entries of every name involved.
struct reach_plan {
  uint8_t reach = 0;
  tool::array<const reach_entry*> entries;
  void take(const reach_entry* en) {
    if (!en) return;
    reach |= en->reach;
    entries.push(en);
  }
};

void plan_change(const element* e, symbol_v name, const tool::ustring* old_value, document* d, reach_plan& plan) {
  const style_bag* bags[4];
  const int bag_count = collect_bags(d, bags);
  const int symbol = name.val();
  const tool::ustring* now =
      e->attributes.exists(name) ? &e->attributes.items[e->attributes.find(name)].value : nullptr;
  tool::array<tool::ustring> changed;
  if (symbol == ATTR_CLASS) {
    tool::array<tool::ustring> before, after;
    words_of(old_value, before);
    words_of(now, after);
    for (const tool::ustring& w : before)
      if (!holds(after, w) && !holds(changed, w)) changed.push(w);
    for (const tool::ustring& w : after)
      if (!holds(before, w) && !holds(changed, w)) changed.push(w);
  } else if (symbol == ATTR_ID) {
    const bool same = old_value && now && *old_value == *now;
    if (!same) {
      if (old_value && old_value->length()) changed.push(*old_value);
      if (now && now->length()) changed.push(*now);
    }
  }
  for (int i = 0; i < bag_count; ++i) {
    const change_reach& r = bags[i]->change_reaches();
    plan.take(r.of_attribute(symbol));
    for (const tool::ustring& w : changed) plan.take(symbol == ATTR_CLASS ? r.of_class(w.chars()) : r.of_id(w.chars()));
  }
}

// Whether a rule that reaches past its subject can match the element: its
// subject compound, which tests only the element's own attributes and
// states, holds. A rule of a pseudo-element is tested on its owner, which
// makes its pseudo-elements again when restyled.
bool may_match(element* x, const reach_plan& plan) {
  match_context ctx;
  for (const reach_entry* en : plan.entries)
    for (const tool::handle<style_def>& rule : en->subjects)
      if (rule->match_compound(x, ctx)) return true;
  return false;
}

bool unresolved(const element* x) {
  return x->c_style.ptr() == null_style() || x->cascaded_style.ptr() == null_style();
}

struct restyler {
  view* v;
  tool::array<element*>* restyled;

  // Drops the element's style and resolves it now; answers whether the
  // record differs from the one it replaced.
  bool once(element* x) {
    const tool::handle<style> was(x->c_style);
    x->reset_style();
    x->used_style(v);
    if (restyled) restyled->push(x);
    const style* now = x->c_style.ptr();
    return was.ptr() != now && !(*was == *now);
  }

  // The element, and when its record changed, every resolved element
  // below it, parents first. Answers whether the subtree was taken whole.
  bool element_and_heirs(element* x) {
    if (unresolved(x)) return true;
    if (!once(x)) return false;
    for (element* y = next_element(x, x); y;) {
      if (unresolved(y)) {
        y = next_element_after(x, y);
        continue;
      }
      once(y);
      y = next_element(x, y);
    }
    return true;
  }

  // The elements below `root` (and `root` itself when `with_root`) that a
  // reaching rule may match.
  void candidates_in(element* root, bool with_root, const reach_plan& plan) {
    element* x = with_root ? root : next_element(root, root);
    while (x) {
      if (unresolved(x)) {
        x = next_element_after(root, x);
        continue;
      }
      if (may_match(x, plan) && element_and_heirs(x)) {
        x = x == root ? nullptr : next_element_after(root, x);
        continue;
      }
      x = next_element(root, x);
    }
  }
};

}  // namespace

bool restyle_by_reach(element* e, symbol_v name, const tool::ustring* old_value, view* v,
                      tool::array<element*>* restyled) {
  // The document's root takes the whole restyle: its attributes ("window-state",
  // "page-parity") are rare and restyle the page, whose layout is rebuilt.
  if (!e || e->behaviors || e->is_document()) return false;
  document* d = e->get_document();
  view* shown = v ? v : e->get_view();
  if (!d || !shown) return false;
  reach_plan plan;
  plan_change(e, name, old_value, d, plan);
  if (!plan.reach) return true;
  // Inside a batch of edits the batch lays its element out again instead.
  if (v && !v->absorb_change(e, CHANGE_ATTRIBUTES)) return true;
  const tool::handle<element> hold(e);
  restyler r{shown, restyled};
  bool whole = false;
  if (plan.reach & REACH_SELF) whole = r.element_and_heirs(e);
  if ((plan.reach & REACH_DESCENDANTS) && !whole) r.candidates_in(e, false, plan);
  const uint8_t siblings = REACH_NEXT_SIBLING | REACH_LATER_SIBLINGS | REACH_SIBLING_SUBTREES;
  if (!(plan.reach & siblings)) return true;
  const bool later = plan.reach & (REACH_LATER_SIBLINGS | REACH_SIBLING_SUBTREES);
  const bool subtrees = plan.reach & REACH_SIBLING_SUBTREES;
  for (element* s = e->next_element_sibling(); s; s = later ? s->next_element_sibling() : nullptr) {
    const tool::handle<element> keep(s);
    if (subtrees)
      r.candidates_in(s, true, plan);
    else if (!unresolved(s) && may_match(s, plan))
      r.element_and_heirs(s);
  }
  return true;
}

}  // namespace html
