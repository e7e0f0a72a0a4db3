// An element's reaction to a changed style: the behaviors the style names,
// stacking, pseudo-elements and generated content, animations, the
// updates the change level asks for, and what the view and the behaviors
// hear of it.
#include "engine/html/css/html_style_prop_list.h"
#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_element_extras.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/events/html_events.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/style/html_style_record.h"
#include "engine/html/view/html_animation.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_value.h"

namespace html {

// Turns the difference between an element's previous style and its new cascaded one into actions.
// apply_style_change copies the old styles before it overwrites them, then lets behaviors attach
// and detach first, because they can remove the element or cost it its style. Stacking and
// generated content follow, and then a single change level, computed from old and current style,
// picks the update to request. The view and subscribed behaviors are told last, once layouts have
// been dropped and updates requested. The element's flags and the view's starting_element guard
// against re-entry along the way.
void view::notify_behaviors_changed(element* e, const tool::string& was, const tool::string& now) {
  for (ctl* b = e->behaviors; b; b = b->next) b->on_behaviors_changed(*this, e);
}

namespace {}  // namespace

bool element::notify_behaviors_changed(view* v) {
  // Without a view there is nothing to carry the event, so the result is false.
  if (!v) return false;
  event_behavior evt(this, this, EVENT_BEHAVIORS_CHANGED, 0);
  return v->send_event(evt);
}

// --- generated content ----------------------------------------------------------------------------

tool::ustring element::content_text(view* v, element* e, const tool::value& val) {
  // A string is used as it stands; a value that is neither string nor function gives empty text.
  if (val.is_string()) return val.get_string();
  if (!val.is_function()) return tool::ustring();
  const tool::function_value* f = val.get_function();
  const bool attr = f->name == u"attr";
  const bool parent_attr = f->name == u"parent-attr";
  // For example, attr("title") on a ::before reads the title of the element that owns it, and
  // parent-attr("title") reads it one parent further up. Both need exactly one string parameter.
  if ((attr || parent_attr) && f->params.size() == 1 && f->params.value(0).is_string()) {
    const element* from = e;
    // A pseudo-element shows its owner's attributes.
    if (e->tag.val() == tag::T_BEFORE || e->tag.val() == tag::T_AFTER || e->tag.val() == tag::T_MARKER)
      from = e->layout_parent();
    if (from && parent_attr) from = from->parent_element();
    if (!from) return tool::ustring();
    const tool::string name = tool::string(f->params.value(0).get_string());
    return from->attributes.get(symbol_v(gool::symbol_of(name).id()));
  }
  // Other functions, and attr forms whose parameters don't fit, show their own textual form.
  return val.to_string();
}

// Counts the changes that affect the element's own boxes and rebuilds its layout once at the end
// if there were any. The css_content holder is made only when something has to be put in it.
void element::update_pseudo_elements(view* v, style* s) {
  int changes = 0;
  css_content* pc = generated_content();
  if (s->content.is_defined()) {
    const tool::ustring text = content_text(v, this, s->content);
    tool::handle<html::text> t(new html::text(text.chars()));
    t->parent = this;
    t->set_owner(this);
    if (!pc) set_generated_content(pc = new css_content);
    // An equal text keeps the node already held, so restyling with the same content costs no
    // layout.
    if (!pc->generated || !t->is_equal_node(pc->generated)) {
      pc->generated = t;
      ++changes;
    }
  } else if (pc && pc->generated) {
    pc->generated = nullptr;
    ++changes;
  }
  if (!is_synthetic()) {
    // One row ties a style's mask bit to the tag and the css_content field of its pseudo-element.
    // The counts member says whether a change there forces the owner's layout to be made again.
    struct slot {
      uint32_t mask;
      int tag;
      tool::handle<element> css_content::*field;
      bool counts;
    };
    static const slot slots[] = {
        {PSEUDO_AFTER, tag::T_AFTER, &css_content::after, true},
        {PSEUDO_BEFORE, tag::T_BEFORE, &css_content::before, true},
        {PSEUDO_MARKER, tag::T_MARKER, &css_content::marker, false},
        {PSEUDO_SHADE, tag::T_SHADE, &css_content::shade, false},
    };
    for (const slot& sl : slots) {
      const bool wanted = (s->pseudo_elements & sl.mask) != 0;
      tool::handle<element>* held = pc ? &(pc->*sl.field) : nullptr;
      if (wanted) {
        if (!pc) {
          set_generated_content(pc = new css_content);
          // held was null while there was no holder, so it has to be taken again from the new one.
          held = &(pc->*sl.field);
        }
        if (!*held) {
          *held = create_element(tag_id(sl.tag));
          (*held)->parent = this;
          (*held)->set_owner(this);
          (*held)->slot = index_outside;
        } else if (!sl.counts) {
          // An existing marker or shade is kept without a style reset.
          continue;
        } else {
          // The owner's new style may come from a state its rules test
          // (":checked::before"): the pseudo-element resolves its own again.
          (*held)->reset_style();
        }
        // This also counts a ::before or ::after that already existed, since its style was just
        // reset: an element holding both arrives at the end with at least 2 changes and a new
        // layout.
        if (sl.counts) ++changes;
      } else if (held && *held && (*held)->tag.val() == sl.tag) {
        // the owner keeps the hover, as when its style is reset
        if (v && v->get_hover_element() == held->ptr()) v->set_hover_element(this);
        (*held)->release_context(nullptr);
        *held = nullptr;
        if (sl.counts) ++changes;
      }
    }
  }
  if (changes) {
    drop_layout(v);
    ensure_layout(v);
  }
}

// --- the reaction ---------------------------------------------------------------------------------

namespace {

// "No style" is a shared object told by its address, not a null pointer, so its fields can still
// be read.
bool is_null(const style* s) { return s == null_style(); }

// The tokens of a "behavior" text, between single spaces.
void behavior_tokens(const tool::string& text, tool::array<tool::string>& out) {
  int start = 0;
  // Runs one step past the end so that the last token is pushed too. In "a  b" the token "a" is
  // pushed at i = 1, the second space finds i equal to start and adds nothing, and "b" is pushed
  // at i = 4.
  for (int i = 0; i <= text.length(); ++i) {
    if (i < text.length() && text[i] != ' ') continue;
    if (i > start) out.push(tool::string(text.chars()(start, i)));
    start = i + 1;
  }
}

bool holds(const tool::array<tool::string>& list, const tool::string& name) {
  for (const tool::string& n : list)
    if (n == name) return true;
  return false;
}

// Every element of the subtree lets go of its layout (a zoom change
// rescales all of it).
void drop_subtree_layouts(element* root, view* v) {
  // An explicit stack instead of recursion, so a deep tree doesn't use up the call stack.
  tool::array<element*> pending;
  pending.push(root);
  while (pending.size()) {
    element* e = pending.pop();
    e->drop_layout(v);
    for (const tool::handle<node>& c : e->children)
      if (c->is_element()) pending.push(static_cast<element*>(c.ptr()));
  }
}

// The flag bit set for the scope, restored afterwards.
class flag_scope {
 public:
  // had_ is read before the bit is set. If the bit was already on, the destructor leaves it on, so
  // an inner scope can't end an outer one.
  flag_scope(uint32_t& word, uint32_t bit) : word_(word), bit_(bit), had_(word & bit) { word_ |= bit_; }
  ~flag_scope() {
    if (!had_) word_ &= ~bit_;
  }
  flag_scope(const flag_scope&) = delete;
  flag_scope& operator=(const flag_scope&) = delete;

 private:
  uint32_t& word_;
  uint32_t bit_;
  uint32_t had_;
};

}  // namespace

void element::apply_style_change(view* v, document* d) {
  // Behaviors and view calls below may drop other references to this element; the handle keeps it
  // alive until the end.
  const tool::handle<element> hold(this);
  // Both must be copied here, as the next lines overwrite the fields they come from.
  const tool::handle<style> old(prev_style), old_shown(shown_style);

  if (!is_null(cascaded_style)) {
    prev_style = cascaded_style;
    // shown_style moves to the new style at once only if nothing was shown yet or the new style is
    // collapsed. Otherwise it still holds the earlier one at this point.
    if (is_null(shown_style) || cascaded_style->is_collapsed()) shown_style = cascaded_style;
  }

  // Stays the style this call began with, even if cascaded_style is replaced while behaviors
  // attach.
  const tool::handle<style> now(cascaded_style);
  if (element* p = layout_parent()) {
    if (now->transforms) p->flags.bits |= EF_RESTYLE_PENDING;
    if (now->letter_spacing.is_defined()) {
      p->flags.bits |= EF_LETTER_SPACING_USED;
      flags.bits |= EF_LETTER_SPACING_USED;
    }
  }

  // display and collapse count too, so the behavior list is gone through again when only those
  // differ.
  const bool behaviors_same = old->behavior == now->behavior && old->display._v == now->display._v &&
                              old->is_collapsed() == now->is_collapsed();
  if (!behaviors_same) {
    {
      // Set only while behaviors attach and detach: a style change arriving for this element in
      // that time sees the flag and starts no animations.
      flag_scope attaching(flags.bits, EF_ATTACHING_BEHAVIORS);
      tool::array<tool::string> names, current;
      behavior_tokens(now->behavior, names);
      style_behavior_names(current);
      if ((flags.bits & EF_CONTEXT_RELEASED) || !now->behavior.length() || now->behavior == "none") {
        for (const tool::string& n : current) detach_behavior_by_name(v, n.chars());
      } else if (find_behavior(tool::make_slice("video"))) {
        // An element holding "video" is not compared name by name: its current behaviors are all
        // detached, then the named ones attached in order.
        for (const tool::string& n : current) detach_behavior_by_name(v, n.chars());
        for (const tool::string& n : names) attach_behavior(v, n.chars());
      } else {
        // Going from "a b" to "b c" detaches a and attaches c, while b stays attached and keeps
        // its state.
        for (const tool::string& n : current)
          if (!holds(names, n)) detach_behavior_by_name(v, n.chars());
        for (const tool::string& n : names)
          if (!holds(current, n)) attach_behavior(v, n.chars());
      }
      if (v) v->notify_behaviors_changed(this, old->behavior, now->behavior);
    }
    // An element released or without a parent after the behavior changes goes no further.
    if ((flags.bits & EF_CONTEXT_RELEASED) || !parent_element()) return;
    // The attaching may have left the element without a resolved style, which the steps below
    // read.
    if (is_null(cascaded_style)) resolve_style(v, d, false, false);
  }

  // Stacking.
  if (element* owner = stacking_owner()) {
    // An undefined position counts as 0, which takes the element out of its owner's stack.
    const int pos = now->position.is_defined() ? now->position.val() : 0;
    if (pos == 0) {
      if (v) v->unstack(owner, this);
    } else if (old->z_index._v != now->z_index._v) {
      if (v) v->unstack(owner, this);
      set_stacking_owner(nullptr);
    }
  }

  update_pseudo_elements(v, cascaded_style);

  int level = 0;
  bool notify = false;
  element* starting = v ? v->starting_element.ptr() : nullptr;
  // The test on starting keeps a style change raised from within start_style_animations for this
  // element from starting them again.
  const bool may_start = v && d && d->transitions_enabled && !(flags.bits & EF_ATTACHING_BEHAVIORS) &&
                         v->animation_suspension == 0 && !v->animations_off() && starting != this;
  if (!is_null(old)) {
    level = style::change_kind(old, c_style);
    if (may_start && !is_null(shown_style)) {
      v->starting_element = this;
      v->start_style_animations(this, old_shown, level);
      // Puts back the earlier value rather than null, so nested starts on different elements
      // unwind properly.
      v->starting_element = starting;
    }
    // A first style has no old one to compare with: level stays 0 and the update block below is
    // skipped.
    notify = true;
  } else if (is_null(old_shown) && cascaded_style->has_animation() && may_start) {
    v->starting_element = this;
    v->start_style_animations(this, old_shown, 0);
    v->starting_element = starting;
    notify = true;
  }

  if (notify && level) {
    // The change levels are the update kinds they ask for.
    switch (level) {
      case UPDATE_REPAINT:
        if (v) v->refresh_area(this, gool::geom::rect_t<int>());
        break;
      case UPDATE_REPOSITION:
        // The present area is refreshed before the move is requested.
        if (v) v->refresh_area(this, gool::geom::rect_t<int>());
        request_update(v, UPDATE_REPOSITION);
        break;
      case UPDATE_RESIZE:
      case UPDATE_RELAYOUT:
        // Lines and the anonymous text boxes of the element's own text
        // were made with the text styles it inherits: those are made again.
        // A box that takes a size from its parent by "inherit" changes
        // with the parent, mostly while the parent is laid out: the layout
        // it had is not reused there.
        if (style::inherited_parts_differ(old, c_style) || (flags.layout_bits & LF_TAKES_PARENT_VALUES)) drop_layout(v);
        request_update(v, update_kind(level));
        break;
      default: break;
    }
    const float z0 = old->zoom._v, z1 = c_style->zoom._v;
    if (!(z0 == z1)) drop_subtree_layouts(this, v);
    if (old->is_visible() != c_style->is_visible()) {
      // A box that appears or disappears changes what the parent lays out, so the parent's layout
      // goes as well.
      if (element* p = parent_element()) p->drop_layout(nullptr);
      if (v) v->notify_visibility_changed(this, c_style->is_visible());
    }
  }

  if (!is_null(old) && !is_null(cascaded_style) && v &&
      (old->overflow_x._v != cascaded_style->overflow_x._v || old->overflow_y._v != cascaded_style->overflow_y._v))
    v->update_scrollbars_later(this);

  // The scrollbars' part styles were resolved under the old style (its
  // style-set names, its theme): they resolve anew when next used.
  if (level && ldata && ldata.ptr() != null_layout_data() && ldata->sb().internals) {
    if (scrollbar* vs = ldata->sb().own_vsb()) vs->release_parts();
    if (scrollbar* hs = ldata->sb().own_hsb()) hs->release_parts();
    ldata->kept_sb().mark_unplaced();
  }

  // The view hears of the change even at level 0; behaviors hear only of a nonzero level, and only
  // if subscribed to style changes.
  if (v) v->notify_style_changed(this, old);
  if (level && v)
    for (ctl* b = behaviors; b; b = b->next)
      if (b->is_subscribed(html::EVENT_GROUP_STYLE_CHANGE)) b->on_style_change(*v, this, level);

  if (v)
    each_holder<value_holder>(this, [&](value_holder* h) {
      v->assign_element_value(this, h->value);
      return true;
    });

  // Still without a style at the end, the element is put off for another restyle.
  if (is_null(c_style) && v) v->defer_restyle(this, 1);
  if (!is_document()) state |= STATE_READY;
  // The flag is only raised here, so a change seen on one element isn't lost when the next has
  // none.
  if (v && old->cursor != c_style->cursor) v->cursor_changed = true;
}

}  // namespace html
