// Element style access and resolution: the lazy resolution of an element's
// styles through its parent, a sibling's shared style or the cascade, the
// per-tag corrections, the runtime style map, and the effective state that
// selectors see.
#include <utility>

#include "engine/html/base/html_names.h"
#include "engine/html/css/html_css_keywords.h"
#include "engine/html/css/html_style_bag.h"
#include "engine/html/css/html_style_parser.h"
#include "engine/html/css/html_style_prop_list.h"
#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_element_extras.h"
#include "engine/html/dom/html_object_picture.h"
#include "engine/html/layout/html_floats_ctx.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/style/html_applied_style_list.h"
#include "engine/html/style/html_element_context.h"
#include "engine/html/style/html_first_style_wait.h"
#include "engine/html/style/html_flow_values.h"
#include "engine/html/style/html_intrinsic_styles.h"
#include "engine/html/style/html_master_styles.h"
#include "engine/html/style/html_style_record.h"
#include "engine/html/style/html_style_sets.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_animation.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_assert.h"

namespace html {

namespace {

bool is_null(const style* s) { return s == null_style(); }

// Sets EF_KEEP_STYLES for a scope: a drop that happens meanwhile (a
// parent's resolution, a behavior's attach) leaves the styles alone.
class resolving_scope {
 public:
  explicit resolving_scope(element* e) : e_(e), had_(e->flags.bits & EF_KEEP_STYLES) {
    e_->flags.bits |= EF_KEEP_STYLES;
  }
  ~resolving_scope() {
    if (!had_) e_->flags.bits &= ~EF_KEEP_STYLES;
  }
  resolving_scope(const resolving_scope&) = delete;
  resolving_scope& operator=(const resolving_scope&) = delete;

 private:
  element* e_;
  uint32_t had_;
};

// The pseudo-element kinds the layout and drawing code never share.
bool made_by_engine(const element* e) { return e->is_synthetic(); }

// A form control that its document sizes: a width or height given there
// is the control's border box, as browsers size their controls, while the
// sizes of the master sheet stay those of the content, so that a
// document's padding or border still grows a control it left unsized. A
// box-sizing declared anywhere is kept. Costs one more pass over the
// document's entries, for controls alone, when their record is made.
void size_control_by_border_box(view* v, document* d, element* e, applied_style_list& list, style* n) {
  switch (e->tag.val()) {
    case tag::T_INPUT:
    case tag::T_SELECT:
    case tag::T_TEXTAREA:
    case tag::T_BUTTON: break;
    default: return;
  }
  if (list.author_from < 0 || list.author_from >= list.entries.size() || n->box_sizing.is_defined()) return;
  tool::handle<style> own(new style());
  element_context ctx(v, d, e, own);
  list.apply_variables(own);
  list.apply_from(&ctx, own, false, list.author_from);
  if (list.important_count) list.apply_from(&ctx, own, true, list.author_from);
  const bool x = own->width.is_defined(), y = own->height.is_defined();
  if (x && y)
    n->box_sizing = int(kw::box_sizing::border_box);
  else if (x)
    n->box_sizing = style::BOX_SIZING_BORDER_BOX_X;
  else if (y)
    n->box_sizing = style::BOX_SIZING_BORDER_BOX_Y;
}

// The style set holder that marks "no style set", shared by every element
// that inherited none.
style_set_holder* empty_style_set_holder() {
  static tool::handle<style_set_holder> none(new style_set_holder);
  return none;
}

// What a read of the element's style runs first: the pass of
// html_positional_restyle.h when a queued parent stands above the element
// (its style, or an ancestor's, may follow a place that changed), and
// nothing otherwise. A script that moves a list's children one by one and
// reads the list's own style between the moves (an append asks where the
// list's content goes) so runs the pass once, when a child's style is
// read, not once a move. The view's flush settles every queued parent.
void settle_positions_above(const element* e) {
  if (!positional_restyles_queued) return;
  for (const element* p = e->parent_element(); p; p = p->parent_element())
    if (p->flags.layout_bits & LF_POSITIONS_STALE) {
      restyle_positional_children();
      return;
    }
}

}  // namespace

// --- the four entry points ----------------------------------------------------------------------

style* element::used_style(view* v, document* d) {
  settle_positions_above(this);
  if (is_null(c_style) && !(flags.bits & EF_CONTEXT_RELEASED)) {
    if (!d) d = get_document();
    if (d) resolve_style(v, d, true, false);
  }
  return c_style;
}

style* element::ensure_style() {
  settle_positions_above(this);
  if (is_null(c_style) && !(flags.bits & EF_CONTEXT_RELEASED)) {
    document* d = get_document();
    view* v = d ? d->get_view() : nullptr;
    if (v) resolve_style(v, d, true, false);
  }
  return c_style;
}

style* element::ensure_style_for(view* v, document* d) {
  settle_positions_above(this);
  if (is_null(c_style) && !(flags.bits & EF_CONTEXT_RELEASED)) {
    if (!d) d = get_document();
    resolve_style(v, d, true, true);
  }
  TOOL_ASSERT(ldata);
  return c_style;
}

style* element::get_parent_style(view* v) {
  if (element* p = layout_parent()) return p->used_style(v);
  return v ? v->get_default_style() : null_style();
}

style* element::get_rect_parent_style(view* v) {
  element* p = layout_parent();
  if (!p || !(p->flags.layout_bits & LF_ANONYMOUS_BOX)) return nullptr;
  while (p && (p->flags.layout_bits & LF_ANONYMOUS_BOX)) p = p->layout_parent();
  return p ? p->used_style(v) : nullptr;
}

// --- resolution -----------------------------------------------------------------------------------

style* element::resolve_style(view* v, document* d, bool notify, bool no_share) {
  const tool::handle<element> hold(this);
  if (flags.bits & EF_CONTEXT_RELEASED) return null_style();
  flags.layout_bits &= ~LF_FIRST_STYLE_WAITS;
  ++style_resolutions;
  resolving_scope scope(this);
  // The state selectors (":disabled", ":checked", ":expanded") must see
  // what the attributes say before the first match; a state written
  // through the state services, or kept across a detach, stays.
  init_state_from_attributes();

  TOOL_ASSERT(is_null(c_style));

  if (element* p = layout_parent()) {
    // A frame's document resolves against the outer document.
    document* pd = is_document() ? p->get_document() : d;
    p->used_style(v, pd);
    if (!is_null(cascaded_style)) return cascaded_style;
    inherit_direction_state(this, p);
  }
  const bool was_incomplete = (state & STATE_INCOMPLETE) != 0;

  style* shared = no_share ? nullptr : find_shareable_style();
  if (shared) {
    cascaded_style = shared;
    c_style = shared;
  } else {
    if (!d) return c_style;
    compute_style(v, d);
  }

  if (d->is_document_fragment()) {
    c_style = cascaded_style;
    return cascaded_style;
  }

  bool changed = false;
  if (prev_style->display._v != cascaded_style->display._v) {
    changed = true;
    drop_layout(nullptr);
  }
  if (!(prev_style->flow == cascaded_style->flow)) {
    changed = true;
    drop_layout(nullptr);
  }

  const tool::handle<style> held_prev(prev_style), held_current(c_style), held_cascaded(cascaded_style);
  const bool invisible =
      c_style->is_collapsed() || (c_style->visibility.is_defined() && c_style->visibility.val() == 1);
  if (!invisible || state.is_popup()) c_style->load_images(v, d);

  if (generated_content()) update_pseudo_elements(v, cascaded_style);

  if (!changed)
    changed = was_incomplete != ((state & STATE_INCOMPLETE) != 0) ||
              (prev_style.ptr() != cascaded_style.ptr() && *prev_style != *cascaded_style);
  if (changed && notify) apply_style_change(v, d);
  // a script component waiting to be mounted again hears its style even
  // when the style stayed the same
  else if (notify && v && (flags.bits & EF_MOUNT_PENDING))
    v->notify_style_changed(this, prev_style);
  return cascaded_style;
}

style* element::find_shareable_style() const {
  const element* p = parent_element();
  if (!p || !tag.is_defined() || tag.val() == 0 || made_by_engine(this)) return nullptr;
  const element* s = p->prev_element_child(this);
  if (!s) return nullptr;
  if (s->tag._v != tag._v || s->layout_type() != layout_type()) return nullptr;
  if (is_null(s->c_style)) return nullptr;
  if (runtime_style() || s->runtime_style() || animations() || s->animations()) return nullptr;
  // "ready" is what the sibling's own change reaction set: an element
  // being resolved for the first time has not had one yet.
  if ((uint64_t(s->state) & ~uint64_t(STATE_READY)) != (uint64_t(state) & ~uint64_t(STATE_READY))) return nullptr;
  if (s->flags.bits & EF_NO_STYLE_SHARING) return nullptr;
  if (behaviors || s->behaviors) return nullptr;
  if (!(s->attributes == attributes)) return nullptr;
  if (s->c_style->unshared) return nullptr;
  element* self = const_cast<element*>(this);
  element* sib = const_cast<element*>(s);
  if (!same_style_set(self->style_set_in_force(), sib->style_set_in_force())) return nullptr;
  return s->c_style;
}

bool element::applied_style_rules(view* v, tool::value& out) {
  applied_style_list list;
  document* d = get_document();
  collect_style_rules(v, d, list);
  tool::array<tool::value> rules;
  for (const applied_style_list::entry& en : list.entries) {
    if (!en.bag || en.bag->is_style()) continue;
    tool::value r;
    en.bag->to_value(r);
    rules.push(r);
  }
  out = tool::value::make_array(tool::slice<tool::value>(rules.head(), uint32_t(rules.size())));
  return true;
}

bool element::used_style_properties(view* v, tool::value& out) {
  style* s = ensure_style_for(v, get_document());
  if (s)
    s->to_value(out);
  else
    out = tool::value::make_map();
  return true;
}

tool::handle<style> element::collect_style_rules(view* v, document* d, applied_style_list& list) {
  const tool::handle<style> parent(get_parent_style(v));
  style_bag* master = stock_style_bag();
  style_bag* bag = d ? &d->get_style_bag() : nullptr;

  if (flags.layout_bits & LF_ANONYMOUS_BOX) {
    // An anonymous table box inherits what its parent passes on and has
    // its display; no sheet, attribute or script styles it.
    list.add_parent(parent, STYLE_CHAR_PART | STYLE_PARA_PART, false);
    if (style_prop_list* own = tag::anonymous_box_style(tag::type_of(tag))) list.add(own, STYLE_ALL_PARTS, false);
    return parent;
  }
  tool::handle<style_prop_list> intrinsic = tag::intrinsic_style_of(tag, true);
  if (!intrinsic && !(d && d->is_svg_root())) intrinsic = tag::intrinsic_style_of(tag_id(0), true);

  list.add_parent(parent, STYLE_CHAR_PART | STYLE_PARA_PART, false);
  if (intrinsic && (intrinsic->normal.size() || intrinsic->important.size()))
    list.add(intrinsic, STYLE_ALL_PARTS, false);
  list.style_set_base = intrinsic ? intrinsic->set_base_name : tool::string();
  if (is_document_fragment()) return parent;

  if (tool::handle<style_prop_list> attrs = attribute_styles(v, d)) {
    list.add(attrs, STYLE_ALL_PARTS, false);
    list.presentational = true;
  }
  if (master) master->apply_rules(this, nullptr, list, false);

  const tool::string first_set = list.style_set;
  const tool::string base_set = list.style_set_base;
  applied_style_list m;
  m.style_set = first_set;

  style_set_holder* h = style_set_in_force();
  if (h && !h->important && d) collect_style_set_rules(this, d, h, m);
  if (bag) {
    const bool isolated = list.style_set.length() && list.content_isolate.is_defined() && list.content_isolate.val();
    bag->apply_rules(this, nullptr, m, isolated);
  }
  const tool::string doc_set = m.style_set;
  if (bag && doc_set.length()) bag->apply_named_sets(this, v, m, doc_set);
  const tool::int_v& inherited = parent->para_style::appearance;
  if (m.appearance == 0 && inherited.is_defined()) m.appearance = inherited.val();
  if (master && first_set.length() && first_set == doc_set && bag && !bag->find_set(first_set)) {
    const tool::string& named = m.appearance == 1 && base_set.length() ? base_set : first_set;
    master->apply_named_sets(this, v, list, named);
  }
  if (h && h->important && d) collect_style_set_rules(this, d, h, m);
  list.author_from = list.entries.size();
  list.merge(m);

  if (d && d->styles_enabled && attributes.get(ATTR_STYLE).length()) apply_style_attribute(d);
  if (style_prop_map* own = runtime_style()) list.add(own, STYLE_ALL_PARTS, false);
  if (m.appearance == 1 && doc_set.length()) list.flags |= 1;
  return parent;
}

void element::compute_style(view* v, document* d) {
  applied_style_list list;
  const tool::handle<style> parent = collect_style_rules(v, d, list);
  // An element that carries nothing of its own and gathered what an
  // earlier one did takes that one's record. The root is left out: its
  // record also reads the style of the frame that hosts the document; so
  // is an object, whose data and their load decide its flow.
  matched_style_cache& matched = d->get_style_bag().matched;
  matched_style_cache::key key;
  // A child of an anonymous box takes "inherit" values of its rectangle
  // part from the element beyond the box, which the key does not name.
  const tool::handle<style> rect_parent(get_rect_parent_style(v));
  const bool keyed = !rect_parent && tag.val() != tag::T_HTML && tag.val() != tag::T_OBJECT && !runtime_style() &&
                     !animations() && !own_style_vars(this, false) && !list.presentational &&
                     matched_style_cache::make_key(list, this, v, d->c_style, key);
  bool takes_parent_values = false;
  style* known = keyed ? matched.find(key, &takes_parent_values) : nullptr;
  if (known) {
    cascaded_style = known;
  } else {
    tool::handle<style> n(new style());
    element_context ctx(v, d, this, n);
    list.apply_variables(n);
    if (const named_value_map* own = own_style_vars(this, false)) n->variables.merge(*own);
    list.apply_all(&ctx, n, false);
    if (list.important_count) list.apply_all(&ctx, n, true);
    size_control_by_border_box(v, d, this, list, n);
    adjust_style(v, d, n);
    if (list.flags & 1) n->para_style::appearance = tool::int_v();
    takes_parent_values = n->inherit_from(&ctx, parent, rect_parent);
    // Layout reads the packed copy of the record's layout values; it is
    // made now, while the fields are still in the cache.
    n->refresh_layout();

    // Run-time declarations make no record private: rows a script hides
    // alike resolve to equal records, kept once in the pool.
    if (n->unshared || list.has_unshared) {
      n->unshared = true;
      cascaded_style = n;
    } else {
      cascaded_style = d->get_style_bag().pool.intern(n.ptr());
      if (keyed && !ctx.element_asked) matched.keep(key, list, d->c_style, cascaded_style, takes_parent_values);
    }
  }
  if (takes_parent_values)
    flags.layout_bits |= LF_TAKES_PARENT_VALUES;
  else
    flags.layout_bits &= ~LF_TAKES_PARENT_VALUES;

  animation* styling = nullptr;
  for (animation* a = animations(); a; a = a->next)
    if (a->animates_style()) {
      styling = a;
      break;
    }
  if (styling) {
    if (!c_style->unshared) c_style = style::create_unshared(nullptr);
    c_style->assign(*cascaded_style);
    c_style->animated = true;
    if (animation* first = animations()) first->apply_style(v, this, c_style);
    c_style->refresh_layout();
  } else {
    c_style = cascaded_style;
  }
}

tool::handle<style> element::compute_style_for_state(view* v, ui_state extra) {
  document* d = get_document();
  if (!d) return tool::handle<style>();
  // The cascade once more with the extra state in force, so that the
  // state selectors see it; the element's own styles stay as they are.
  const ui_state saved = state;
  state = ui_state_with(state, extra);
  applied_style_list list;
  const tool::handle<style> parent = collect_style_rules(v, d, list);
  state = saved;
  tool::handle<style> n(new style());
  element_context ctx(v, d, this, n);
  list.apply_variables(n);
  list.apply_all(&ctx, n, false);
  if (list.important_count) list.apply_all(&ctx, n, true);
  size_control_by_border_box(v, d, this, list, n);
  adjust_style(v, d, n);
  n->inherit_from(&ctx, parent, get_rect_parent_style(v));
  return d->get_style_bag().pool.intern(n.ptr());
}

namespace {
// Styles of marked text already resolved: the element (weakly), the used
// style they were resolved under and the set.
struct marked_style_entry {
  tool::weak_handle<element> owner;
  const style* under;
  uint64_t bits;
  tool::handle<style> result;
};
inline constexpr int MARKED_STYLE_CACHE_LIMIT = 4096;
}  // namespace

tool::handle<style> element::compute_style_for_marks(view* v, const mark_set& marks) {
  document* d = get_document();
  if (!d) return tool::handle<style>();
  const style* under = used_style(v);
  thread_local tool::array<marked_style_entry> cache;
  for (const marked_style_entry& k : cache)
    if (k.owner.ptr() == this && k.under == under && k.bits == marks.bits) return k.result;
  applied_style_list list;
  const tool::handle<style> parent = collect_style_rules(v, d, list);
  tool::handle<style> n(new style());
  element_context ctx(v, d, this, n);
  list.apply_variables(n);
  list.apply_all(&ctx, n, false);
  if (list.important_count) list.apply_all(&ctx, n, true);
  list.apply_for_states(&ctx, n, STYLE_ALL_PARTS, marks);
  adjust_style(v, d, n);
  n->inherit_from(&ctx, parent, get_rect_parent_style(v));
  n->refresh_layout();
  tool::handle<style> result = d->get_style_bag().pool.intern(n.ptr());
  // Entries of elements that are gone go first; the cache never grows
  // past its limit.
  if (cache.size() >= MARKED_STYLE_CACHE_LIMIT) {
    tool::array<marked_style_entry> kept;
    for (const marked_style_entry& k : cache)
      if (k.owner.ptr()) kept.push(k);
    cache = kept;
    if (cache.size() >= MARKED_STYLE_CACHE_LIMIT) cache.clear();
  }
  cache.push(marked_style_entry{tool::weak_handle<element>(this), under, marks.bits, result});
  return result;
}

tool::value element::matched_rules(view* v) {
  tool::value out = tool::value::make_array(0);
  document* d = get_document();
  if (!d) return out;
  applied_style_list list;
  collect_style_rules(v, d, list);
  for (const applied_style_list::entry& e : list.entries) {
    if (!e.bag || e.bag->is_style()) continue;  // the parent's record is no rule
    tool::value one;
    e.bag->to_value(one);
    out.push(one);
  }
  return out;
}

style* element::compute_used_style(view* v, bool apply_changes) {
  document* d = get_document();
  if (!d) return c_style;
  // A record of the element's own: the first time, a copy of the current
  // style, shared by nobody.
  tool::handle<style> old(c_style);
  tool::handle<style> used(c_style);
  if (!used->unshared || used.ptr() == cascaded_style.ptr()) used = style::create_unshared(c_style);
  // The record changes in place: what it was is kept to compare with.
  else if (apply_changes)
    old = style::create_unshared(c_style);
  if (style_prop_map* own = runtime_style()) {
    element_context ctx(v, d, this, used);
    own->apply(&ctx, used, reinterpret_cast<void*>(uintptr_t(STYLE_ALL_PARTS)), false);
    if (own->has_important()) own->apply(&ctx, used, reinterpret_cast<void*>(uintptr_t(STYLE_ALL_PARTS)), true);
  }
  used->refresh_layout();
  c_style = used;
  note_restyle(this);
  if (apply_changes) {
    const int kind = style::change_kind(old, used);
    if (kind >= UPDATE_RESIZE) drop_layout(v);
    if (kind != UPDATE_NONE) request_update(v, update_kind(kind));
  }
  return c_style;
}

// --- the per-tag corrections ------------------------------------------------------------------------

namespace {

template <class T> void mirror(sides<T>& s) { std::swap(s[0], s[2]); }
template <class T> void rotate(sides<T>& s) {
  T last = s[3];
  for (int i = 3; i > 0; --i) s[i] = s[i - 1];
  s[0] = last;
}

// One 3-bit group of the mapping word: 3 mirrors, 4 rotates.
int mapping_group(const style* s, int shift) { return s->mapping.is_defined() ? (s->mapping.val() >> shift) & 7 : 0; }

template <class F> void map_sides(int code, F&& apply) {
  if (code == 3)
    apply(false);
  else if (code == 4)
    apply(true);
}

void set_block_display(style* s, int to) {
  if (s->display.is_defined() && s->display.val() == 3) s->display = to;
}

// The foreground an image is given by default, in the parts the page
// leaves open: drawn once, clipped to the content box, centred and as
// large as that box.
void picture_foreground(image_layer& fg) {
  if (!fg.repeat.is_defined()) {
    tool::value mode[] = {tool::value("no-repeat")};
    tool::slice<tool::value> cursor(mode, 1);
    parse_image_repeat(fg.repeat, cursor);
  }
  if (!fg.clip.is_defined()) fg.clip = int(kw::clip::content_box);
  // The sides are numbered left, top, right, bottom.
  for (int side : {1, 0})
    if (fg.position[side].is_undefined()) fg.position[side] = length_v(50.0, unit_type::pr);
  if (fg.width.is_undefined()) fg.width = length_v(100.0, unit_type::pr);
  if (fg.height.is_undefined()) fg.height = length_v(100.0, unit_type::pr);
}

// Position absolute (2) or fixed (3).
bool is_out_of_flow_position(const style* s) {
  const int position = style_code(s->position);
  return position == 2 || position == 3;
}

}  // namespace

void element::adjust_style(view* v, document* d, style* s) {
  switch (tag.val()) {
    case tag::T_P:
    case tag::T_TEXT:
      s->flow.code = 10;
      s->flow.params = nullptr;
      break;
    case tag::T_UL:
    case tag::T_OL:
    case tag::T_DIR:
    case tag::T_MENU:
    case tag::T_DD:
      if (s->direction.is_defined() && s->direction.val() == 1 && !s->padding[2].is_defined() &&
          mapping_group(s, 3) == 0)
        std::swap(s->padding[0], s->padding[2]);
      break;
    case tag::T_HTML:
      if (!s->overflow_x.is_defined() && !s->overflow_y.is_defined()) {
        element* p = layout_parent();
        const style* ps = p ? p->used_style(v) : nullptr;
        if (!ps || (!ps->overflow_x.is_defined() && !ps->overflow_y.is_defined())) {
          s->overflow_x = 3;
          s->overflow_y = 3;
        }
      }
      break;
    case tag::T_TABLE: set_block_display(s, 6); break;
    case tag::T_TD: set_block_display(s, 10); break;
    case tag::T_TBODY:
      s->overflow_x = -1;
      set_block_display(s, 8);
      break;
    case tag::T_THEAD:
    case tag::T_TFOOT: set_block_display(s, 8); break;
    case tag::T_TR: set_block_display(s, 9); break;
    case tag::T_OBJECT:
      // An object that stands for its picture is laid out as one.
      // Its sides left open are "auto", as an image's are: the picture
      // sizes them; and the picture is drawn as an image's, stretched over
      // the content box, where the page does not place it.
      if (object_shows_picture(this)) {
        s->flow.code = flow_image;
        s->flow.params = nullptr;
        if (s->width.is_undefined()) s->width = keyword_length(LK_AUTO);
        if (s->height.is_undefined()) s->height = keyword_length(LK_AUTO);
        picture_foreground(s->foreground);
      }
      break;
    case tag::T_IMG:
    case tag::T_VIDEO:
    case tag::T_CANVAS:
      // A picture is an atomic box in the line: displayed inline it stays
      // one box of its own size, as its inline-block default does, where
      // an inline box would spread its (absent) children over the line.
      if (style_code(s->display) == int(kw::display::inline_)) s->display = int(kw::display::inline_block);
      break;
    default: break;
  }
  // A box taken out of the flow stands in no table: a row group, row or
  // cell placed absolutely, fixed or floated is a block, and its own rows
  // and cells are then wrapped as table parts outside a table are.
  if (is_out_of_flow_position(s) || float_code(*s) != 0) {
    const int display = style_code(s->display);
    if (display == int(kw::display::table_body) || display == int(kw::display::table_row) ||
        display == int(kw::display::table_cell))
      s->display = int(kw::display::block);
  }
  // A picture, a control or an object given "display: inline" is still an
  // atomic box of its own size in the line: it has no text of its own that
  // an inline box could hold, and as such a box it would show nothing.
  if (style_code(s->display) == int(kw::display::inline_) && tag::type_of(tag) == tag::TYPE_INLINE_BLOCK &&
      !is_inside_svg())
    s->display = int(kw::display::inline_block);

  if (s->mapping.is_defined() && s->mapping.val() != 0) {
    map_sides(mapping_group(s, 6), [&](bool rot) {
      if (rot) {
        rotate(s->border_color);
        rotate(s->border_width);
        rotate(s->border_style);
        // The radii move by one corner: two entries.
        corner_radii r = s->border_radius;
        for (int i = 0; i < 8; ++i) s->border_radius[(i + 2) % 8] = r[i];
      } else {
        mirror(s->border_color);
        mirror(s->border_width);
        mirror(s->border_style);
        for (int i : {0, 1, 4, 5}) std::swap(s->border_radius[i], s->border_radius[i + 2]);
      }
    });
    map_sides(mapping_group(s, 0), [&](bool rot) {
      if (rot) {
        rotate(s->margin);
        rotate(s->hit_margin);
      } else {
        mirror(s->margin);
        mirror(s->hit_margin);
      }
    });
    map_sides(mapping_group(s, 3), [&](bool rot) { rot ? rotate(s->padding) : mirror(s->padding); });
    map_sides(mapping_group(s, 9),
              [&](bool rot) { rot ? rotate(s->background.position) : mirror(s->background.position); });
    map_sides(mapping_group(s, 15),
              [&](bool rot) { rot ? rotate(s->foreground.position) : mirror(s->foreground.position); });
  }

  if (s->border_collapse.is_defined() && s->border_collapse.val() == 1) {
    s->border_spacing_x = length_v(0, unit_type::px);
    s->border_spacing_y = length_v(0, unit_type::px);
  }
  // An auto horizontal margin shares the free room of the box's line of
  // blocks as a flexible one; a box laid out in a line of text has no such
  // room (the line's alignment places it) and its auto margins are 0.
  const int display = style_code(s->display);
  const bool in_text_line = (display == int(kw::display::inline_) || display == int(kw::display::inline_block) ||
                             display == int(kw::display::inline_table)) &&
                            !is_out_of_flow_position(s) && float_code(*s) == 0;
  for (int side : {0, 2})
    if (s->margin[side].is_keyword(LK_AUTO))
      s->margin[side] = in_text_line ? length_v(0, unit_type::px) : length_v(0.01, unit_type::sp);
  // A table cell whose vertical alignment nothing sets (a block given
  // "display: table-cell", an anonymous cell) stands on its row's baseline;
  // TD and TH take their row's alignment.
  if (style_code(s->display) == int(kw::display::table_cell) && !s->vertical_align.is_defined())
    s->vertical_align = int(kw::vertical_align::baseline);
}

// --- the runtime style map ------------------------------------------------------------------------

bool element::apply_style_attribute(document* d) {
  const tool::ustring text = attributes.get(ATTR_STYLE);
  if (!text.length()) return false;
  tool::handle<style_prop_map> map(new style_prop_map);
  parse_inline_style(d, map, text.chars());
  set_runtime_style(d ? d->get_style_bag().declarations.share(map) : map.ptr());
  attributes.remove(ATTR_STYLE);
  return true;
}

namespace {

bool has_styled_child(const element* e) {
  for (const tool::handle<node>& c : e->children)
    if (c->is_element() && static_cast<const element*>(c.ptr())->is_styled()) return true;
  return false;
}

}  // namespace

bool element::modify_inline_style(view* v, bool (*change)(style_prop_map* map, void* param), void* param,
                                  bool existing_only) {
  if (attributes.get(ATTR_STYLE).length()) apply_style_attribute(get_document());
  if (existing_only && !runtime_style()) return false;
  const tool::handle<style_prop_map> map(own_runtime_style());
  const bool changed = change(map, param);
  // A map left empty goes: an element shown again by removing its one
  // declaration (or told to remove one it never had) holds nothing, as
  // before the first write. Any other is exchanged for an equal one other
  // elements hold.
  document* d = get_document();
  if (map->is_empty())
    set_runtime_style(nullptr);
  else if (d)
    set_runtime_style(d->get_style_bag().declarations.share(map));
  if (!changed) return false;
  document::note_tree_edit(this);
  const update_kind kind = update_kind(map->change_level);
  const tool::handle<style> was(is_styled() && !is_null(cascaded_style) ? c_style.ptr() : nullptr);
  // The map changed: the element's cascade must run again.
  drop_layout(v);
  reset_style();
  // Without a view the update waits for one (flush_pending_style_update).
  if (!v) {
    note_pending_style_update(kind);
    return true;
  }
  request_update(v, kind);
  // Children resolved from the old record: when what they inherit from it
  // changed, the subtree resolves again; when only other values changed,
  // the children that said "inherit" for one of them do. The record is
  // resolved now to compare, and only where a child took from it (a leaf,
  // or children that never resolved, need nothing).
  if (!was || !has_styled_child(this)) return true;
  const style* now = used_style(v);
  if (now == was.ptr()) return true;
  const bool all = style::inherited_parts_differ(was, now);
  if (!all && *was == *now) return true;
  for (const tool::handle<node>& c : children) {
    if (!c->is_element()) continue;
    element* child = static_cast<element*>(c.ptr());
    if (all || (child->flags.layout_bits & LF_TAKES_PARENT_VALUES)) v->restyle_now(child);
  }
  return true;
}

void element::note_pending_style_update(update_kind kind) { html::note_pending_style_update(this, int(kind)); }

bool element::has_pending_style_update() const { return pending_style_update_of(this) >= 0; }

void element::flush_pending_style_update() {
  const int kind = pending_style_update_of(this);
  if (kind < 0) return;
  document* d = get_document();
  if (!d) {
    drop_pending_style_update(this);
    return;
  }
  view* v = d->get_view();
  if (!v || kind == 0) return;
  v->refresh_area(this, gool::geom::rect_t<int>());
  drop_pending_style_update(this);
  v->add_to_update(this, update_kind(kind));
  reset_style();
}

namespace {

bool store_change(style_prop_map* map, void* param) {
  const prop_entry& change = *static_cast<const prop_entry*>(param);
  return map->set(change.id, change.value, false);
}

}  // namespace

void element::apply_runtime_style(const prop_entry& change) {
  document* d = get_document();
  if (!TOOL_ASSERT(d && "pd")) return;
  prop_entry copy = change;
  modify_inline_style(d->get_view(), &store_change, &copy, true);
}

// --- style sets -------------------------------------------------------------------------------------

style_set_holder* element::style_set_in_force() {
  style_set_holder* none = empty_style_set_holder();
  if (style_set) return style_set.ptr() == none ? nullptr : style_set.ptr();
  if (element* p = parent_element()) {
    if (style_set_holder* h = p->style_set_in_force()) style_set = h;
  }
  if (style_set) return style_set;
  style_set = none;
  return nullptr;
}

// --- restyling -------------------------------------------------------------------------------------

void element::recompute_style(view* v) {
  flags.bits &= ~EF_RESTYLE_PENDING;
  const tool::handle<element> hold(this);
  const tool::handle<document> doc(get_document());
  catch_up_waiting_children(this, v);
  cascaded_style = null_style();
  c_style = null_style();
  note_restyle(this);
  style* s = resolve_style(v, doc, true, false);
  if (!s->is_visible()) return;
  tool::array<tool::handle<element>> kids;
  collect_children_with_pseudo(kids);
  for (element* c : kids) {
    if (is_null(c->c_style) || c->c_style->is_collapsed()) continue;
    c->restyle(v);
    c->ensure_subtree_styles(v);
  }
}

void element::ensure_subtree_styles(view* v) {
  // A walk with a stack, not a call per level.
  tool::array<tool::handle<element>> pending;
  pending.push(tool::handle<element>(this));
  while (pending.size()) {
    tool::handle<element> e = pending.pop();
    e->used_style(v);
    for (int i = e->children.size() - 1; i >= 0; --i) {
      node* c = e->children[i];
      if (c->is_element() && is_null(static_cast<element*>(c)->c_style))
        pending.push(tool::handle<element>(static_cast<element*>(c)));
    }
  }
}

void element::leave_view(view* v) {
  on_leave_view(v);
  flags.bits &= ~EF_RESTYLE_PENDING;
  reset_style();
  if (!v) return;
  if ((state & STATE_HOVER) && v->get_hover_element() == this) {
    v->set_hover_element(parent_element());
    state &= ~uint64_t(STATE_HOVER);
  }
  if ((state & STATE_FOCUS) && v->get_focus_element() == this) {
    if (element* p = parent_element()) v->move_focus_to(p, 0, false);
    state &= ~uint64_t(STATE_FOCUS);
  }
  if (v->get_capture() == this) v->release_capture(this);
}

void element::on_removed(view* v, bool all) {
  // Children before their parent, without recursion.
  struct step {
    tool::handle<element> e;
    bool expanded;
  };
  tool::array<step> pending;
  pending.push(step{tool::handle<element>(this), false});
  while (pending.size()) {
    step& top = pending.last();
    if (top.expanded) {
      tool::handle<element> e = top.e;
      pending.pop();
      e->leave_view(v);
      continue;
    }
    top.expanded = true;
    tool::handle<element> e = top.e;
    if (!all && is_null(e->c_style)) continue;
    for (int i = e->children.size() - 1; i >= 0; --i)
      if (e->children[i]->is_element())
        pending.push(step{tool::handle<element>(static_cast<element*>(e->children[i].ptr())), false});
  }
}

int element::tab_size() {
  const style* s = ensure_style();
  return s->tab_size.is_defined() ? s->tab_size.val() : 8;
}

// --- the effective state ----------------------------------------------------------------------------

ui_state element::effective_state() {
  init_state_from_attributes();
  ui_state s = state;
  s = animations() ? ui_state(s | STATE_ANIMATING) : ui_state(s & ~uint64_t(STATE_ANIMATING));
  s = query_behaviors() ? ui_state(s | STATE_EMPTY) : ui_state(s & ~uint64_t(STATE_EMPTY));
  element* p = parent_element();
  if (!(flags.bits & EF_INHERITED_STATE_VALID) && p) {
    const ui_state ps = p->effective_state();
    flags.bits &= ~(EF_PARENT_DISABLED | EF_PARENT_READONLY);
    if (ps & STATE_DISABLED) flags.bits |= EF_PARENT_DISABLED;
    if (ps & STATE_READ_ONLY) flags.bits |= EF_PARENT_READONLY;
    flags.bits |= EF_INHERITED_STATE_VALID;
    tool::ustring theme = attributes.get(ATTR_THEME);
    if (theme.length()) theme_cache = theme.to_lower();
  }
  if (flags.bits & EF_PARENT_DISABLED) s |= STATE_DISABLED;
  if (flags.bits & EF_PARENT_READONLY) s |= STATE_READ_ONLY;
  const bool focusable = !(s & STATE_DISABLED) && attributes.get(ATTR_TABINDEX).length();
  s = focusable ? ui_state(s | STATE_FOCUSABLE) : ui_state(s & ~uint64_t(STATE_FOCUSABLE));

  s &= ~uint64_t(STATE_WINDOW_ROOT | STATE_BLUR_BEHIND);
  // Only a window's root asks its view (finding it climbs to the document).
  if ((is_document() && !p) || (flags.bits & EF_POPUP_ROOT)) {
    s |= STATE_WINDOW_ROOT;
    view* v = get_view();
    if (v && v->blur_behind) s |= STATE_BLUR_BEHIND;
  }
  s = is_document() ? ui_state(s | STATE_ROOT) : ui_state(s & ~uint64_t(STATE_ROOT));

  const int n = element_count();
  s &= ~uint64_t(STATE_HAS_CHILD | STATE_HAS_CHILDREN | STATE_NODE);
  if (n == 1) s |= STATE_HAS_CHILD;
  if (n >= 1) s |= STATE_HAS_CHILDREN;
  if (tag.val() == tag::T_OPTION && n) {
    bool option_child = false;
    for (element* c = first_element_child(); c && !option_child; c = c->next_element_sibling())
      option_child = c->tag.val() == tag::T_OPTION;
    if (option_child || (s & (STATE_EXPANDED | STATE_COLLAPSED))) s |= STATE_NODE;
  }
  return s;
}

}  // namespace html
