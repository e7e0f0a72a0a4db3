// The first style resolution that waits (see the header).
#include "engine/html/style/html_first_style_wait.h"

#include "engine/html/base/html_names.h"
#include "engine/html/css/html_style_bag.h"
#include "engine/html/css/html_style_prop_list.h"
#include "engine/html/dom/html_class_words.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/style/html_intrinsic_styles.h"
#include "engine/html/style/html_master_styles.h"
#include "engine/html/style/html_style_record.h"

namespace html {

namespace {

bool is_null(const style* s, const style* blank) { return !s || s == blank; }
bool is_null(const style* s) { return is_null(s, null_style()); }

// Properties whose value acts beyond the element's record when the record
// is made or compared: behaviors, script classes and aspects; style sets;
// images loaded; generated content; animations and transitions started
// against the previous record; the marks a resolution leaves on the parent
// (transforms, letter spacing).
bool acts_beyond_record(int id) {
  switch (id) {
    case CSS_BEHAVIOR:
    case CSS_PROTOTYPE:
    case CSS_ASPECT:
    case CSS_STYLE_SET:
    case CSS_STYLE_SET_BASE:
    case CSS_APPEARANCE:
    case CSS_CONTENT:
    case CSS_BACKGROUND:
    case CSS_BACKGROUND_IMAGE:
    case CSS_FOREGROUND:
    case CSS_FOREGROUND_IMAGE:
    case CSS_LIST_STYLE:
    case CSS_LIST_STYLE_IMAGE:
    case CSS_POPUP_ANIMATION:
    case CSS_VERTICAL_SCROLLBAR:
    case CSS_HORIZONTAL_SCROLLBAR:
    case CSS_CONTEXT_MENU:
    case CSS_TRANSFORM:
    case CSS_LETTER_SPACING: return true;
    default: return id >= CSS_TRANSITION && id <= CSS_ANIMATION_PLAY_STATE;
  }
}

bool acts_on_record_alone(const tool::array<prop_entry>& list) {
  for (const prop_entry& p : list)
    if (acts_beyond_record(p.id)) return false;
  return true;
}

// A property list (a rule's body, a tag's intrinsic style, presentational
// styles) whose declarations act on the record alone.
bool inert_list(const style_prop_list* l) {
  if (!l) return true;
  return !l->attributes.size() && !l->set_name.length() && !l->set_base_name.length() &&
         acts_on_record_alone(l->normal) && acts_on_record_alone(l->important);
}

// Whether the tag's intrinsic list acts on the record alone. The list is
// read under the names' lock: the answer is kept per tag while the lists
// stay as they are.
bool intrinsic_inert(tag_id t) {
  enum : uint8_t { unknown, inert, active };
  constexpr int kept_tags = 4096;
  thread_local tool::array<uint8_t> known;
  thread_local uint32_t known_generation = 0;
  const uint32_t now = tag::intrinsic_styles_generation();
  if (known_generation != now) {
    known.clear();
    known_generation = now;
  }
  const int i = t.val();
  if (i >= 0 && i < known.size() && known[i] != unknown) return known[i] == inert;
  const bool answer = inert_list(tag::intrinsic_style_of(t, true).ptr());
  if (i >= 0 && i < kept_tags) {
    if (known.size() <= i) known.size(i + 1, uint8_t(unknown));
    known[i] = answer ? inert : active;
  }
  return answer;
}

// A rule that tests the element itself only and declares nothing that acts
// beyond its record.
bool inert_rule(const style_def* r) {
  if (!r || r->pseudo_element.is_defined() || r->previous || r->negation || r->sibling_combinator) return false;
  if (r->nth_child_step || r->nth_child_offset || r->nth_last_child_step || r->nth_last_child_offset) return false;
  if (r->only_child || r->first_of_type || r->last_of_type || r->only_of_type) return false;
  if (r->child_of_type_tag || r->children_of_type_tag || r->lang.length() || r->theme.length()) return false;
  // states worked out from the element's own children
  constexpr uint64_t by_children =
      uint64_t(STATE_HAS_CHILD) | uint64_t(STATE_HAS_CHILDREN) | uint64_t(STATE_NODE) | uint64_t(STATE_EMPTY);
  if (uint64_t(r->required_state) & by_children) return false;
  return inert_list(r->properties.ptr());
}

// A rule that needs a stored state bit the element lacks, the window
// root's state (only a document or a popup's root has it) or the document
// root's place cannot match it now; a change of state or place catches the
// element up before the rule could.
bool cannot_match_now(const style_def* r, const element* e) {
  const uint64_t wanted = uint64_t(r->required_state);
  if ((wanted & ~uint64_t(STATE_ROOT)) & ~effective_state_bits & ~uint64_t(e->state)) return true;
  if (!e->is_document() && !(e->flags.bits & EF_POPUP_ROOT) &&
      (wanted & (uint64_t(STATE_WINDOW_ROOT) | uint64_t(STATE_BLUR_BEHIND))))
    return true;
  if (wanted & uint64_t(STATE_ROOT)) {
    const element* p = e->parent_element();
    return p && !p->is_document();
  }
  return false;
}

// The class a rule's rightmost compound asks for (the rule index's class
// key), or null.
const attribute_condition* class_condition(const style_def& r) {
  for (const attribute_condition& c : r.conditions)
    if (c.attribute == ATTR_CLASS && c.op == '~' && c.value.length()) return &c;
  return nullptr;
}

// Whether the element is one of those whose own place or kind decides
// rules (a document, a popup's root, the document's root element); for
// every other element a rule's stored state alone decides.
bool placed_specially(const element* e) {
  if (e->is_document() || (e->flags.bits & EF_POPUP_ROOT)) return true;
  const element* p = e->parent_element();
  return !p || p->is_document();
}

// Whether the element is placed specially, worked out when a rule first
// asks: most elements meet no rule that needs it.
class placement {
 public:
  explicit placement(const element* e) : e_(e) {}
  bool special() const {
    if (known_ < 0) known_ = placed_specially(e_) ? 1 : 0;
    return known_ == 1;
  }

 private:
  const element* e_;
  mutable int known_ = -1;
};

// Rules that are not inert under one key. For an element that is not
// placed specially, `cannot_match_now` comes down to the stored state
// bits a rule needs: those masks are worked out as the rules are filed,
// once each, so the element's test is a few bit tests.
struct unsafe_set {
  tool::array<const style_def*> rules;
  // The distinct stored state each rule needs, of the rules the window
  // and document roots' tests do not already rule out.
  tool::array<uint64_t> needs;
  // A rule needs nothing stored (or is unknown): no element waits.
  bool blocks = false;

  void add(const style_def* r) {
    rules.push(r);
    if (!r) {
      blocks = true;
      return;
    }
    const uint64_t wanted = uint64_t(r->required_state);
    if (wanted & (uint64_t(STATE_WINDOW_ROOT) | uint64_t(STATE_BLUR_BEHIND) | uint64_t(STATE_ROOT))) return;
    const uint64_t need = wanted & ~effective_state_bits;
    if (!need)
      blocks = true;
    else if (needs.get_index(need) < 0)
      needs.push(need);
  }

  bool inert_for(const element* e, const placement& at) const {
    if (!rules.size()) return true;
    if (at.special()) {
      for (const style_def* r : rules)
        if (!r || !cannot_match_now(r, e)) return false;
      return true;
    }
    if (blocks) return false;
    const uint64_t have = uint64_t(e->state);
    for (uint64_t need : needs)
      if (!(need & ~have)) return false;
    return true;
  }
};

// Keys (tags, attribute symbols, class hashes) and their buckets. The
// sheets' unsafe rules sit under few keys, and most elements carry none of
// them: a bit per key's low bits answers those at once, and the few hits
// look through the list.
struct key_buckets {
  static constexpr uint32_t kBits = 1024;
  uint64_t seen[kBits / 64] = {};
  tool::array<uint32_t> keys;
  tool::array<int> buckets;

  int size() const { return keys.size(); }
  void clear() {
    for (uint64_t& w : seen) w = 0;
    keys.clear();
    buckets.clear();
  }
  bool find(uint32_t key, int& bucket) const {
    const uint32_t b = key % kBits;
    if (!(seen[b / 64] & (uint64_t(1) << (b % 64)))) return false;
    const int at = keys.get_index(key);
    if (at < 0) return false;
    bucket = buckets[at];
    return true;
  }
  int& operator[](uint32_t key) {
    const uint32_t b = key % kBits;
    seen[b / 64] |= uint64_t(1) << (b % 64);
    keys.push(key);
    buckets.push(-1);
    return buckets[buckets.size() - 1];
  }
};

// The rules of a bag that are not inert, filed under the key the bag's
// rule index files them under (html_rule_index.h): the test looks at the
// rules under the element's own keys alone, and asks only whether one of
// them could match, so it neither gathers nor orders them. Kept for the
// last few bags asked about, each as of the bags' change count and its
// rule count.
struct unsafe_rules {
  tool::weak_handle<style_bag> bag;
  uint32_t generation = 0;
  int count = -1;
  // Rules filed under no key: looked at for every element.
  unsafe_set for_all;
  key_buckets by_tag;
  tool::hash_table<tool::ustring, int> by_id{16};
  key_buckets by_class;
  key_buckets by_attribute;
  key_buckets pseudo_by_tag;
  tool::array<unsafe_set> buckets;
  // Holds the rules while the bag may drop them: the filing keeps plain
  // pointers.
  tool::array<tool::handle<style_def>> held;

  template <class T, class K> void file(T& table, const K& key, const style_def* r) {
    int bucket = -1;
    if (!table.find(key, bucket)) {
      bucket = buckets.size();
      buckets.push(unsafe_set());
      table[key] = bucket;
    }
    buckets[bucket].add(r);
  }

  void build(const style_bag* b) {
    for_all = unsafe_set();
    by_tag.clear();
    by_id.clear();
    by_class.clear();
    by_attribute.clear();
    pseudo_by_tag.clear();
    buckets.clear();
    held.clear();
    for (const tool::handle<style_def>& h : b->rules) {
      const style_def* r = h.ptr();
      if (r && inert_rule(r)) continue;
      held.push(h);
      if (!r) {
        for_all.add(r);
      } else if (r->pseudo_element.is_defined()) {
        if (r->tag > 0)
          file(pseudo_by_tag, uint32_t(r->tag), r);
        else
          for_all.add(r);
      } else if (r->tag > 0) {
        file(by_tag, uint32_t(r->tag), r);
      } else if (r->id.length()) {
        file(by_id, r->id, r);
      } else if (const attribute_condition* c = class_condition(*r)) {
        file(by_class, class_words::hash_of(c->value.chars()), r);
      } else if (r->conditions.size()) {
        file(by_attribute, uint32_t(r->conditions[0].attribute), r);
      } else {
        for_all.add(r);
      }
    }
  }

  template <class T, class K>
  bool key_inert(const T& table, const K& key, const element* e, const placement& at) const {
    int bucket = -1;
    return !table.find(key, bucket) || buckets[bucket].inert_for(e, at);
  }

  bool inert_for(const element* e) const {
    const placement special(e);
    if (!for_all.inert_for(e, special)) return false;
    if (by_tag.size() && !key_inert(by_tag, uint32_t(e->tag.val()), e, special)) return false;
    if (by_id.size()) {
      const int at = e->attributes.find(ATTR_ID);
      if (at >= 0 && !key_inert(by_id, e->attributes.items[at].value, e, special)) return false;
    }
    if (by_class.size()) {
      bool inert = true;
      each_class_hash(e, [&](uint32_t hash) { inert = inert && key_inert(by_class, hash, e, special); });
      if (!inert) return false;
    }
    if (by_attribute.size())
      for (const attribute_bag::item& a : e->attributes.items)
        if (!key_inert(by_attribute, uint32_t(a.name._v), e, special)) return false;
    if (pseudo_by_tag.size()) {
      // the rules of pseudo-elements go by the tag of the element they
      // belong to
      const element* owner = e->is_pseudo_element() ? e->layout_parent() : e;
      if (owner && !key_inert(pseudo_by_tag, uint32_t(owner->tag.val()), e, special)) return false;
    }
    return true;
  }
};

const unsafe_rules& unsafe_rules_of(const style_bag* bag) {
  constexpr int kept = 4;
  thread_local unsafe_rules cache[kept];
  thread_local int next = 0;
  // The bag asked about last, which the next element mostly asks about
  // again.
  thread_local unsafe_rules* last = nullptr;
  const uint32_t now = style_bag_generation();
  if (last && last->bag.ptr() == bag && last->generation == now && last->count == bag->rules.size()) return *last;
  unsafe_rules* slot = nullptr;
  for (unsafe_rules& u : cache)
    if (u.bag.ptr() == bag) slot = &u;
  if (!slot) {
    slot = &cache[next];
    next = (next + 1) % kept;
    slot->bag = const_cast<style_bag*>(bag);
    slot->count = -1;
  }
  if (slot->generation != now || slot->count != bag->rules.size()) {
    slot->build(bag);
    slot->generation = now;
    slot->count = bag->rules.size();
  }
  last = slot;
  return *slot;
}

bool candidates_inert(const style_bag* bag, const element* e) {
  if (!bag || !bag->rules.size()) return true;
  return unsafe_rules_of(bag).inert_for(e);
}

void clear_mark(element* e) { e->flags.layout_bits &= ~(LF_FIRST_STYLE_WAITS | LF_FIRST_STYLE_RESET); }

// The parent counts the child that began to wait.
void count_waiting_child(element* e) {
  if (element* p = e->parent_element(); p && p->waiting_children != UINT16_MAX) ++p->waiting_children;
}

// The most waiting elements a document lists; past it a catch-up walks the
// document, at most once per this many marks.
constexpr int listed_waiting_max = 4096;

}  // namespace

bool first_style_waits(const element* e) { return e && (e->flags.layout_bits & LF_FIRST_STYLE_WAITS); }

namespace {
bool waiting_allowed = true;
}  // namespace

void let_first_styles_wait(bool allowed) { waiting_allowed = allowed; }

document* first_style_can_wait(element* e, view* v) {
  if (!waiting_allowed || !v || !e || e->is_document() || e->is_synthetic() || e->is_document_fragment() ||
      e->is_template() || e->is_svg())
    return nullptr;
  if (e->flags.bits & (EF_CONTEXT_RELEASED | EF_MOUNT_PENDING | EF_WANTS_VISUAL_STATE_CHANGE)) return nullptr;
  // the shared empty record, compared with five times below
  const style* blank = null_style();
  if (!is_null(e->c_style, blank) || !is_null(e->cascaded_style, blank) || !is_null(e->prev_style, blank) ||
      !is_null(e->shown_style, blank))
    return nullptr;
  if (e->behaviors || e->animations() || e->runtime_style() || e->generated_content()) return nullptr;
  if (!e->is_connected() || e->attributes.exists(symbol_v(ATTR_STYLE))) return nullptr;
  document* d = e->get_document();
  if (!d || d->is_document_fragment() || d->get_view() != v) return nullptr;
  element* p = e->layout_parent();
  if (!p || p != e->parent_element() || p->is_synthetic() || is_null(p->c_style, blank)) return nullptr;
  if (!p->c_style->list_style_image.is_empty()) return nullptr;
  if (e->style_set_in_force()) return nullptr;
  if (!intrinsic_inert(e->tag)) return nullptr;
  if (e->attribute_styles(v, d)) return nullptr;
  return candidates_inert(stock_style_bag(), e) && candidates_inert(&d->get_style_bag(), e) ? d : nullptr;
}

void let_first_style_wait(element* e, document* d) {
  // What the resolution does to the state before the cascade, and the
  // "ready" its change reaction sets: selectors and scripts see the same
  // state as after a resolution.
  e->init_state_from_attributes();
  if (element* p = e->layout_parent()) inherit_direction_state(e, p);
  e->state |= STATE_READY;
  e->flags.layout_bits = (e->flags.layout_bits & ~LF_FIRST_STYLE_RESET) | LF_FIRST_STYLE_WAITS;
  count_waiting_child(e);
  // The list is kept while it covers every waiting element: from the first
  // mark after a catch-up on, and up to its bound.
  if (!d->first_styles_wait || d->waiting_first_styles.size()) {
    if (d->waiting_first_styles.size() < listed_waiting_max)
      d->waiting_first_styles.push(e);
    else
      d->waiting_first_styles.clear();
  }
  d->first_styles_wait = true;
}

void inherit_direction_state(element* e, const element* p) {
  if (p->state & STATE_LTR)
    e->state = ui_state_with(e->state, STATE_LTR);
  else if (p->state & STATE_RTL)
    e->state = ui_state_with(e->state, STATE_RTL);
  if (p->state & STATE_CONTENT_EDITABLE) e->state = ui_state_with(e->state, STATE_CONTENT_EDITABLE);
}

void catch_up_first_style(element* e, view* v) {
  if (!first_style_waits(e)) return;
  const bool reset = e->flags.layout_bits & LF_FIRST_STYLE_RESET;
  clear_mark(e);
  if (!v) v = e->get_view();
  e->ensure_style_for(v, nullptr);
  // Without the wait the element was resolved and then reset (moved): it
  // stands unresolved again, its resolution kept as the previous style.
  if (reset) e->reset_style();
}

void catch_up_waiting_children(element* p, view* v) {
  if (!p || !p->waiting_children || is_null(p->c_style)) return;
  // Children begin to wait as they are appended: the search goes from the
  // last child and ends with the last of the counted ones.
  int left = p->waiting_children == UINT16_MAX ? INT32_MAX : p->waiting_children;
  p->waiting_children = 0;
  tool::array<tool::handle<element>> waiting;
  for (int i = p->children.size() - 1; i >= 0 && left > 0; --i) {
    node* c = p->children[i];
    ++waiting_looks;
    if (!c->is_element() || !first_style_waits(static_cast<element*>(c))) continue;
    waiting.push(static_cast<element*>(c));
    --left;
  }
  // in the children's order
  for (int i = waiting.size() - 1; i >= 0; --i) catch_up_first_style(waiting[i], v);
}

void catch_up_document_styles(document* d) {
  if (!d || !d->first_styles_wait) return;
  d->first_styles_wait = false;
  view* v = d->get_view();
  tool::array<tool::handle<element>> waiting;
  if (d->waiting_first_styles.size()) {
    // Marked in order, so parents before their children (a child waits
    // only below a resolved parent).
    for (const tool::weak_handle<element>& w : d->waiting_first_styles)
      if (element* x = w.ptr(); ++waiting_looks && x && first_style_waits(x)) waiting.push(x);
    d->waiting_first_styles.clear();
    for (const tool::handle<element>& x : waiting) catch_up_first_style(x, v);
    return;
  }
  tool::array<element*> pending;
  pending.push(d);
  while (pending.size()) {
    element* x = pending.pop();
    ++waiting_looks;
    if (first_style_waits(x)) waiting.push(x);
    for (int i = x->children.size() - 1; i >= 0; --i)
      if (x->children[i]->is_element()) pending.push(static_cast<element*>(x->children[i].ptr()));
  }
  // Parents before children, as the document's order has them.
  for (int i = waiting.size() - 1; i >= 0; --i) catch_up_first_style(waiting[i], v);
}

namespace {

// Resolves the waiting elements of the subtree below `root`, parents
// first. A moved item is rarely more than a few elements deep: the
// elements still to visit stand on the machine stack while they are few.
void catch_up_below(element* root, view* v) {
  constexpr int near_size = 32;
  element* near[near_size];
  int near_count = 0;
  tool::array<element*> far;
  tool::array<tool::handle<element>> waiting;
  auto push_children = [&](element* x) {
    if (!x->children.element_size()) return;
    for (int i = x->children.size() - 1; i >= 0; --i) {
      node* c = x->children[i];
      if (!c->is_element()) continue;
      if (near_count < near_size && !far.size())
        near[near_count++] = static_cast<element*>(c);
      else
        far.push(static_cast<element*>(c));
    }
  };
  push_children(root);
  while (near_count || far.size()) {
    element* x = far.size() ? far.pop() : near[--near_count];
    if (first_style_waits(x)) waiting.push(x);
    push_children(x);
  }
  for (const tool::handle<element>& x : waiting) catch_up_first_style(x, v);
}

// The disabled and read-only state children take over from their
// ancestors: the stored bits of the element and every ancestor.
uint64_t passed_down_state(const element* e) {
  constexpr uint64_t passed_down = uint64_t(STATE_DISABLED) | uint64_t(STATE_READ_ONLY);
  uint64_t out = 0;
  for (; e; e = e->parent_element()) out |= uint64_t(e->state) & passed_down;
  return out;
}

// The new parent gives the moved element what the old one gave: the same
// record, the same stored state, the same disabled and read-only state
// (which children take over), no style set, the same document.
bool same_place(element* from, element* to) {
  if (!from || !to || from == to) return from == to;
  if (is_null(from->c_style) || from->c_style.ptr() != to->c_style.ptr()) return false;
  if (uint64_t(from->state) != uint64_t(to->state) || to->style_set_in_force()) return false;
  // Siblings stand in one document and pass down what their common
  // ancestors pass down and their own state, which is the same: only
  // parents further apart walk up.
  if (from->parent_element() && from->parent_element() == to->parent_element()) return true;
  return passed_down_state(from) == passed_down_state(to) && from->get_document() == to->get_document();
}

}  // namespace

first_style_move::first_style_move(element* to, element* moved, view* v) {
  if (!moved) return;
  if (moved->children.size()) catch_up_below(moved, v);
  if (!first_style_waits(moved)) return;
  element* from = moved->parent_element();
  if (!moved->is_connected() || !same_place(from, to)) {
    catch_up_first_style(moved, v);
    return;
  }
  // The detach that follows keeps the record's inputs: the mark is lifted
  // over it and put back once the element stands in its new place.
  clear_mark(moved);
  moved_ = moved;
}

first_style_move::~first_style_move() {
  // The attach reset the element, as it would have reset its resolution.
  if (moved_ && is_null(moved_->c_style) && moved_->is_connected()) {
    moved_->flags.layout_bits |= LF_FIRST_STYLE_WAITS | LF_FIRST_STYLE_RESET;
    count_waiting_child(moved_);
  }
}

}  // namespace html
