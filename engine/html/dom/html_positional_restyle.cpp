#include "engine/html/dom/html_positional_restyle.h"

#include "engine/html/css/html_style_def.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_element_extras.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"

namespace html {

namespace {

// What the positional tests of each compound matched on the element
// answered, last; `unknowable` once a sibling combinator looked from it.
class place_answers_holder : public tool::resource_x<place_answers_holder> {
 public:
  struct answer {
    tool::handle<style_def> compound;
    bool holds = false;
  };
  tool::array<answer> answers;
  bool unknowable = false;
};

place_answers_holder* answers_of(const element* e) {
  place_answers_holder* found = nullptr;
  each_holder<place_answers_holder>(e, [&](place_answers_holder* h) {
    found = h;
    return true;
  });
  return found;
}

// Whether every answer kept on the element stands where it is now: then no
// style of it or below it followed its place into a change.
bool answers_stand(const element* e) {
  const place_answers_holder* h = answers_of(e);
  if (!h || h->unknowable || !h->answers.size()) return false;
  for (const place_answers_holder::answer& a : h->answers)
    if (a.compound->place_tests_hold(e) != a.holds) return false;
  return true;
}

void drop_answers(element* e) {
  tool::array<tool::handle<tool::resource>>& extras = e->kept_extras();
  for (int i = extras.size() - 1; i >= 0; --i)
    if (extras[i]->is_of_type(place_answers_holder::class_id())) extras.remove(i);
}

// Weak, so that a queued parent still dies with its last owner.
tool::array<tool::weak_handle<element>>& queued_parents() {
  thread_local tool::array<tool::weak_handle<element>> list;
  return list;
}

thread_local bool in_pass = false;

// The parent the last pass took, and the resolutions made until then.
thread_local tool::weak_handle<element> last_passed;
thread_local uint64_t resolutions_at_last_pass = 0;

}  // namespace

void note_place_answer(element* e, const style_def* compound, bool holds) {
  place_answers_holder* h = answers_of(e);
  if (!h) {
    h = new place_answers_holder;
    e->kept_extras().push(h);
  }
  if (!compound) {
    h->unknowable = true;
    return;
  }
  for (place_answers_holder::answer& a : h->answers)
    if (a.compound.ptr() == compound) {
      a.holds = holds;
      return;
    }
  h->answers.push(place_answers_holder::answer{const_cast<style_def*>(compound), holds});
}

void defer_positional_restyle(element* p) {
  if (!p || (p->flags.layout_bits & LF_POSITIONS_STALE)) return;
  p->flags.layout_bits |= LF_POSITIONS_STALE;
  queued_parents().push(tool::weak_handle<element>(p));
  ++positional_restyles_queued;
}

int restyle_positional_children() {
  if (in_pass) return 0;
  in_pass = true;
  tool::array<tool::weak_handle<element>> batch;
  batch.swap(queued_parents());
  positional_restyles_queued = 0;
  int reset = 0;
  for (const tool::weak_handle<element>& w : batch) {
    const tool::handle<element> p(w.ptr());
    if (!p) continue;
    p->flags.layout_bits &= ~LF_POSITIONS_STALE;
    // Nothing resolved since this parent's children were all reset: they
    // still stand reset.
    if (last_passed.ptr() == p.ptr() && resolutions_at_last_pass == style_resolutions) continue;
    // A reset may run a behavior's hook that edits this list: the children
    // are held while the pass walks them.
    const tool::array<tool::handle<node>> kids = p->children.copy();
    bool kept_any = false;
    for (const tool::handle<node>& c : kids) {
      if (!c->is_element() || c->parent_element() != p) continue;
      element* e = static_cast<element*>(c.ptr());
      if (!(e->flags.bits & EF_NO_STYLE_SHARING)) continue;
      if (answers_stand(e)) {
        kept_any = true;
        continue;
      }
      // The answers are given again as the subtree resolves at its place.
      drop_answers(e);
      e->reset_styles_deep();
      ++reset;
    }
    // A child kept because its answers stood must be asked again after the
    // next change, resolutions or not.
    last_passed = tool::weak_handle<element>(kept_any ? nullptr : p.ptr());
    resolutions_at_last_pass = style_resolutions;
  }
  in_pass = false;
  return reset;
}

}  // namespace html
