// CSS transitions: deciding to transition, capturing each listed property
// between the old and the new style, stepping, writing the values into the
// used style, and re-targeting.
#include <typeinfo>

#include "engine/html/base/html_names.h"
#include "engine/html/css/html_style_def.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/layout/html_z_ctx.h"
#include "engine/html/resources/html_image_rec.h"
#include "engine/html/style/html_easing.h"
#include "engine/html/style/html_element_context.h"
#include "engine/html/style/html_gradient.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/style/html_style_getter.h"
#include "engine/html/style/html_style_record.h"
#include "engine/html/style/html_style_setter.h"
#include "engine/html/style/html_value_readers.h"
#include "engine/html/style/properties/html_property_conversions.h"
#include "engine/html/view/html_css_animators.h"
#include "engine/html/view/html_view.h"

namespace html {

namespace {

using vunit = tool::value::unit_type_length;

tool::value resource_value(tool::resource* r) {
  tool::value v;
  if (r) v.set_resource(r);
  return v;
}

template <class T> T* resource_of(const tool::value& v) {
  return v.type() == tool::value::t_resource ? dynamic_cast<T*>(v.get_resource()) : nullptr;
}

// A copy of the whole chain, link by link (a loop: chains may be long).
tool::handle<shadow_def> clone_shadow(const shadow_def* s, bool transparent) {
  tool::handle<shadow_def> head, *tail = &head;
  for (; s; s = s->next.ptr()) {
    tool::handle<shadow_def> link(new shadow_def());
    link->kind = s->kind;
    link->offset_x = s->offset_x;
    link->offset_y = s->offset_y;
    link->blur = s->blur;
    link->spread = s->spread;
    link->color = transparent ? gool::color_v(gool::argb(255, 255, 255, 0)) : s->color;
    *tail = link;
    tail = &link->next;
  }
  return head;
}

const shadow_def* shadow_of(const style* s, uint32_t id) {
  if (!s) return nullptr;
  return id == CSS_BOX_SHADOW ? s->box_shadow.ptr() : s->text_shadow.ptr();
}

gradient* gradient_of(const style* s, uint32_t id) {
  if (!s) return nullptr;
  return id == CSS_BACKGROUND_GRADIENT ? s->background_gradient.ptr() : s->foreground_gradient.ptr();
}

gool::image* image_of(const style* s, uint32_t id) {
  if (!s) return nullptr;
  return id == CSS_BACKGROUND_IMAGE ? s->background.image.image() : s->foreground.image.image();
}

tool::value value_of(const style* s, uint32_t id) {
  tool::value out;
  if (s) get_style_property(s, out, id);
  return out;
}

bool is_auto_or_unset(const tool::value& v) {
  if (v.is_undefined() || v.is_null()) return true;
  const length_v l(v);
  return l.is_undefined() || l.is_keyword(LK_AUTO);
}

// "min-width" and the like: an unset or "auto" side stands for the size.
tool::value bound_value(const style* s, uint32_t id, uint32_t size_id) {
  tool::value v = value_of(s, id);
  return is_auto_or_unset(v) ? value_of(s, size_id) : v;
}

// "left" and "top" in DIPs for the element; unset or "auto" is 0.
tool::value offset_dips(view* v, element* e, const style* s, uint32_t id) {
  if (!s) return tool::value::make_length(0, vunit::dip);
  const length_v& l = id == CSS_LEFT ? s->left : s->top;
  if (l.is_undefined() || l.is_keyword(LK_AUTO)) return tool::value::make_length(0, vunit::dip);
  dips d(v, e, l);
  return tool::value::make_length(id == CSS_LEFT ? d.eval_x() : d.eval_y(), vunit::dip);
}

bool is_transparent_shadow_property(uint32_t id) { return id == CSS_BOX_SHADOW; }

// Two ends taken as they are: the start shown first, done when equal.
void plain(property_ctx& c, const tool::value& from, const tool::value& to) {
  c.from = from;
  c.to = to;
  c.current = from;
  c.done = from == to;
}

}  // namespace

css_std_property_animator::css_std_property_animator(style* old_s, style* new_s)
    : properties(32), old_style(old_s), new_style(new_s) {}
css_std_property_animator::~css_std_property_animator() = default;

gool::image* css_std_property_animator::fore_image() {
  if (fore_morph) return fore_morph.ptr();
  return next ? next->fore_image() : nullptr;
}

gool::image* css_std_property_animator::back_image() {
  if (back_morph) return back_morph.ptr();
  return next ? next->back_image() : nullptr;
}

bool css_std_property_animator::needs_transition(const transition_def* def, const style* was, const style* now) {
  if (!def || !was || !now) return false;
  for (int i = 0; i < def->items.size(); ++i) {
    const uint32_t id = def->items.key(i);
    switch (id) {
      case CSS_TRANSFORM: {
        const transforms* a = was->transforms.ptr();
        const transforms* b = now->transforms.ptr();
        if (!a != !b) return true;
        if (a && b && a->compatible(*b) && !(*a == *b)) return true;
        break;
      }
      case CSS_BACKGROUND_GRADIENT:
      case CSS_FOREGROUND_GRADIENT: {
        const gradient* a = gradient_of(was, id);
        const gradient* b = gradient_of(now, id);
        if (a && b && a->is_compatible(*b) && a->not_equal(*b)) return true;
        break;
      }
      case CSS_DISPLAY:
      case CSS_VISIBILITY: break;
      default:
        if (value_of(was, id) != value_of(now, id)) return true;
        break;
    }
  }
  return false;
}

void capture_property(view* v, element* e, property_ctx& c, const style* was, const style* now, bool keyframe) {
  const uint32_t id = c.property;
  c.done = false;
  c.from_transforms = c.to_transforms = c.current_transforms = nullptr;
  // Keyframes declare what they mean: no transparent fill-in for a missing
  // box shadow, and pictures, offsets, opacity and position taken as the
  // styles hold them.
  const bool special = !keyframe || !(id == CSS_BACKGROUND_IMAGE || id == CSS_FOREGROUND_IMAGE || id == CSS_LEFT ||
                                      id == CSS_TOP || id == CSS_OPACITY || id == CSS_POSITION);
  switch (special ? id : 0xFFFFFFFFu) {
    case CSS_TEXT_SHADOW:
    case CSS_BOX_SHADOW: {
      const shadow_def* a = shadow_of(was, id);
      const shadow_def* b = shadow_of(now, id);
      tool::handle<shadow_def> fill;
      if (!keyframe && is_transparent_shadow_property(id) && !a != !b) {
        fill = clone_shadow(a ? a : b, true);
        (a ? b : a) = fill.ptr();
      }
      c.from = resource_value(const_cast<shadow_def*>(a));
      c.to = resource_value(const_cast<shadow_def*>(b));
      c.current = resource_value(clone_shadow(a, false).ptr());
      c.done = !shadows_compatible(a, b);
      if (c.done) c.from = c.to = tool::value();
      break;
    }
    case CSS_MIN_HEIGHT:
    case CSS_MAX_HEIGHT: plain(c, bound_value(was, id, CSS_HEIGHT), bound_value(now, id, CSS_HEIGHT)); break;
    case CSS_MIN_WIDTH:
    case CSS_MAX_WIDTH: plain(c, bound_value(was, id, CSS_WIDTH), bound_value(now, id, CSS_WIDTH)); break;
    case CSS_BACKGROUND_IMAGE:
    case CSS_FOREGROUND_IMAGE: {
      gool::image* a = image_of(was, id);
      gool::image* b = image_of(now, id);
      c.done = !a || !b || a == b;
      if (c.done) {
        c.from = c.to = c.current = tool::value();
        break;
      }
      c.from = resource_value(a);
      c.to = resource_value(b);
      c.current = resource_value(new gool::morphing_image(a, b));
      break;
    }
    case CSS_LEFT:
    case CSS_TOP: plain(c, offset_dips(v, e, was, id), offset_dips(v, e, now, id)); break;
    case CSS_OPACITY:
      c.from = value_of(was, id);
      c.to = value_of(now, id);
      if (c.from.is_undefined()) c.from = tool::value(1.0);
      if (c.to.is_undefined()) c.to = tool::value(1.0);
      c.current = c.from;
      c.done = c.from == c.to;
      break;
    case CSS_TRANSFORM: {
      tool::handle<transforms> a = was ? was->transforms : nullptr;
      tool::handle<transforms> b = now ? now->transforms : nullptr;
      if (a && !b) b = a->neutral();
      if (b && !a) a = b->neutral();
      c.done = !a || !b || !a->compatible(*b) || *a == *b;
      c.from_transforms = a;
      c.to_transforms = b;
      if (a) c.current_transforms = a->clone();
      break;
    }
    case CSS_BACKGROUND_GRADIENT:
    case CSS_FOREGROUND_GRADIENT: {
      gradient* a = gradient_of(was, id);
      gradient* b = gradient_of(now, id);
      c.done = !gradients_compatible(a, b);
      if (c.done) {
        c.from = c.to = c.current = tool::value();
        break;
      }
      c.from = resource_value(a);
      c.to = resource_value(b);
      c.current = resource_value(a->clone().ptr());
      break;
    }
    default: plain(c, value_of(was, id), value_of(now, id)); break;
  }
}

void css_std_property_animator::init_property(view* v, element* e, const transition_item& item, property_ctx& c,
                                              const style* was, const style* now) {
  c.property = uint32_t(item.property);
  c.duration = item.duration;
  c.delay = item.delay;
  c.elapsed = 0;
  c.easing = item.timing.is_null() ? ease::transition_default() : item.timing;
  capture_property(v, e, c, was, now, false);
  if (c.property == CSS_BACKGROUND_IMAGE || c.property == CSS_FOREGROUND_IMAGE) {
    tool::handle<gool::morphing_image>& layer = c.property == CSS_BACKGROUND_IMAGE ? back_morph : fore_morph;
    layer = resource_of<gool::morphing_image>(c.current);
  }
}

uint32_t css_std_property_animator::start(view* v, element* e, const style* current, const style* previous) {
  animation::start(v, e, current, previous);
  now = v->get_time();
  transitions = current ? current->transitions : nullptr;
  if (!transitions) return 0;
  int processed = 0;
  for (int i = 0; i < transitions->items.size(); ++i) {
    const transition_item& item = transitions->items.value(i);
    init_property(v, e, item, properties[uint32_t(item.property)], previous, current);
    ++processed;
  }
  return processed ? step(v, e, now) : 0;
}

uint32_t css_std_property_animator::step(view* v, element* e, uint64_t at) {
  now = at;
  const uint64_t elapsed = at > start_time ? at - start_time : 0;
  int running = 0;
  for (int i = properties.size() - 1; i >= 0; --i) {
    property_ctx& c = properties.value(i);
    step_property(c, v, e, elapsed);
    if (!c.done) ++running;
  }
  const int kind = apply_animated_style(v, e);
  if (kind > change_kind) change_kind = kind;
  finished = finished || running == 0;
  return finished ? 0 : 16;
}

void css_std_property_animator::stop(view* v, element* e) {
  animation::stop(v, e);
  if (v && e) v->add_to_update(e, update_kind(change_kind ? change_kind : UPDATE_REPAINT));
}

bool css_std_property_animator::apply_style(view* v, element* e, style* s) {
  write_properties(v, e, properties, s);
  animation::apply_style(v, e, s);
  return true;
}

void write_properties(view* v, element* e, tool::dictionary<uint32_t, property_ctx>& props, style* s) {
  if (!s) return;
  element_context ctx(v, e ? e->get_document() : nullptr, e, s);
  for (int i = props.size() - 1; i >= 0; --i) {
    property_ctx& c = props.value(i);
    if (c.current_transforms) {
      s->transforms = c.current_transforms;
      continue;
    }
    // Images are shown through the animator's morph image, not written.
    if (c.property == CSS_BACKGROUND_IMAGE || c.property == CSS_FOREGROUND_IMAGE) continue;
    tool::value one = c.current;
    set_style_property(&ctx, s, int(c.property), tool::slice<tool::value>(&one, 1), nullptr);
  }
}

namespace {

// The records passes let go of, kept for the next pass on the thread
// until the tick ends. A record made, zero-filled and destroyed per
// animated element and pass was most of a tick's work; the one just let go
// is also still in the cache, so the next element's copy is written into
// warm memory.
struct pass_records {
  static constexpr int most = 4;
  tool::handle<style> kept[most];
  int count = 0;
};
thread_local pass_records let_go;

// A private record holding the computed values: a kept one that nothing
// else holds any more, else a new one.
tool::handle<style> record_for_pass(const style* cascaded) {
  while (let_go.count > 0) {
    tool::handle<style> r(std::move(let_go.kept[--let_go.count]));
    if (int32_t(r->_ref_cntr) == 1 && r.ptr() != cascaded) {
      r->reassign_unshared(*cascaded);
      return r;
    }
  }
  return tool::handle<style>(style::create_unshared(cascaded));
}

// Keeps a replaced record of these passes' own that only `r` holds.
void let_go_of(tool::handle<style>& r) {
  if (r->unshared && r->animated && int32_t(r->_ref_cntr) == 1 && let_go.count < pass_records::most)
    let_go.kept[let_go.count++] = std::move(r);
}

}  // namespace

void release_kept_style_records() {
  while (let_go.count > 0) let_go.kept[--let_go.count] = nullptr;
}

namespace {

// The length field an animated property is stored in, null for one that
// is not a plain length field.
length_v* plain_length_field(style& s, uint32_t id) {
  switch (id) {
    case CSS_WIDTH: return &s.width;
    case CSS_HEIGHT: return &s.height;
    case CSS_LEFT: return &s.left;
    case CSS_TOP: return &s.top;
    default: return nullptr;
  }
}

bool written_straight(const property_ctx& c) {
  return !c.current_transforms && (c.property == CSS_WIDTH || c.property == CSS_HEIGHT || c.property == CSS_LEFT ||
                                   c.property == CSS_TOP || c.property == CSS_OPACITY);
}

// A transition animator of exactly that class (a derived one may write
// more than its properties).
css_std_property_animator* plain_transition(animation* a) {
  return a && typeid(*a) == typeid(css_std_property_animator) ? static_cast<css_std_property_animator*>(a) : nullptr;
}

// The update a pass's change kind asks for; a pass that changed nothing
// still repaints the element. Answers the kind.
int announce_change(view* v, element* e, int kind) {
  if (kind)
    v->add_to_update(e, update_kind(kind));
  else
    v->refresh_area(e, gool::geom::rect_t<int>());
  return kind;
}

}  // namespace

void css_std_property_animator::note_pass_record(const element* e, const style* written) {
  pass_record = written;
  pass_record_serial = written->layout().serial;
  pass_base = e->cascaded_style.ptr();
  pass_base_serial = pass_base ? pass_base->layout().serial : 0;
}

int css_std_property_animator::rewrite_in_place(view* v, element* e) {
  style* s = e->c_style.ptr();
  const style* base = e->cascaded_style.ptr();
  if (!pass_record || s != pass_record || !base || base == s || !s->unshared || !s->animated ||
      int32_t(s->_ref_cntr) != 1 || get_property_setter())
    return -1;
  if (s->layout().serial != pass_record_serial || base != pass_base || base->layout().serial != pass_base_serial)
    return -1;
  for (int i = 0; i < properties.size(); ++i)
    if (!written_straight(properties.value(i))) return -1;
  // What a fresh copy would not carry over.
  s->font = nullptr;
  s->transition_effect = nullptr;
  s->secondary = nullptr;
  s->cached_hash = base->cached_hash;
  // Only these fields can differ from the record as the last pass left
  // it, so the whole-record comparison reduces to them: a moved offset
  // counts when the box is positioned, before a resized box, and any other
  // difference is a repaint.
  bool moved = false, resized = false, changed = false;
  for (int i = properties.size() - 1; i >= 0; --i) {
    const property_ctx& c = properties.value(i);
    if (length_v* field = plain_length_field(*s, c.property)) {
      const length_v was = *field;
      field->from_value(c.current, LENGTH_DIP);
      if (was == *field) continue;
      changed = true;
      (c.property == CSS_LEFT || c.property == CSS_TOP ? moved : resized) = true;
    } else {
      const int was = s->opacity._v;
      s->opacity = byte_from_value(c.current);
      changed = changed || was != s->opacity._v;
      // Full opacity and less differ in whether the element forms a
      // stacking context.
      if ((was >= 255) != (s->opacity._v >= 255)) note_stacking_restyle(e);
    }
  }
  animation::apply_style(v, e, s);
  s->refresh_layout_sizes();
  pass_record_serial = s->layout().serial;
  const bool positioned = s->position.is_defined() && s->position._v > 0;
  if (positioned && moved) return UPDATE_REPOSITION;
  return resized ? UPDATE_RESIZE : changed ? UPDATE_REPAINT : UPDATE_NONE;
}

int apply_animated_style(view* v, element* e) {
  if (!v || !e) return 0;
  const tool::handle<element> keep(e);
  if (!e->c_style->unshared || !e->c_style->animated) {
    tool::handle<style> own(style::create_unshared(nullptr));
    own->assign(*e->cascaded_style);
    own->animated = true;
    e->c_style = own;
  }
  animation* first = e->animations();
  if (!first) return 0;
  css_std_property_animator* only = first->next ? nullptr : plain_transition(first);
  if (only) {
    const int kind = only->rewrite_in_place(v, e);
    if (kind >= 0) return announce_change(v, e, kind);
  }
  // Every animator writes over the computed values, so each pass starts
  // from them, in a record other than the one it replaces: that one is
  // what the change is measured against, which saves a copy of the whole
  // style a tick.
  tool::handle<style> previous(e->c_style);
  const tool::handle<style> next(record_for_pass(e->cascaded_style));
  next->animated = true;
  e->c_style = next;
  first->apply_style(v, e, next);
  next->refresh_layout();
  if (only) only->note_pass_record(e, next);
  if (forms_stacking_context(*previous) != forms_stacking_context(*next)) note_stacking_restyle(e);
  const int kind = style::change_kind(previous, next);
  let_go_of(previous);
  return announce_change(v, e, kind);
}

uint32_t css_std_property_animator::retarget(view* v, element* e, style* now_style, style* was_style) {
  start_time = v->get_time();
  transitions = now_style ? now_style->transitions : nullptr;
  uint32_t longest = 0;
  if (!transitions) return 0;
  for (int i = 0; i < transitions->items.size(); ++i) {
    const transition_item& item = transitions->items.value(i);
    const uint32_t id = uint32_t(item.property);
    const bool fresh = properties.get_index(id, false) < 0;
    property_ctx& c = properties[id];
    const bool has_ends = (c.from.is_defined() && c.to.is_defined()) || (c.from_transforms && c.to_transforms);
    if (fresh || !has_ends) {
      init_property(v, e, item, c, was_style, now_style);
    } else if (!c.easing.is_null()) {
      if (id == CSS_BACKGROUND_IMAGE || id == CSS_FOREGROUND_IMAGE) {
        init_property(v, e, item, c, was_style, now_style);
      } else if (id == CSS_TRANSFORM) {
        tool::handle<transforms> target = now_style ? now_style->transforms : nullptr;
        if (!c.current_transforms) {
          init_property(v, e, item, c, was_style, now_style);
        } else {
          const bool back_to_start = target && c.from_transforms && *target == *c.from_transforms && !c.done;
          c.from = tool::value();
          c.to = tool::value();
          c.from_transforms = c.current_transforms->clone();
          c.to_transforms = target ? target->clone() : c.current_transforms->neutral();
          if (back_to_start) {
            if (c.elapsed > c.delay) {
              if (!c.saved_duration.is_defined()) c.saved_duration = int(c.duration);
              if (!c.saved_delay.is_defined()) c.saved_delay = int(c.delay);
              c.duration = uint32_t(c.elapsed);
              c.delay = 0;
              c.elapsed = 0;
              c.easing.reversed = c.easing.reversed ? 0 : 1;
            } else {
              c.done = true;
            }
          } else {
            if (c.saved_duration.is_defined()) c.duration = uint32_t(c.saved_duration.val());
            if (c.saved_delay.is_defined()) c.delay = uint32_t(c.saved_delay.val());
            c.done = false;
            c.elapsed = 0;
            c.easing.reversed = 0;
          }
        }
      } else {
        property_ctx target;
        init_property(v, e, item, target, was_style, now_style);
        const bool shapes_ok = target.to.is_defined();
        c.from = c.current;
        c.to = target.to;
        c.elapsed = 0;
        c.done = !shapes_ok;
        c.easing.reversed = 0;
        if (resource_of<shadow_def>(c.from) &&
            !shadows_compatible(resource_of<shadow_def>(c.from), resource_of<shadow_def>(c.to)))
          c.done = true;
        if (resource_of<gradient>(c.from) &&
            !gradients_compatible(resource_of<gradient>(c.from), resource_of<gradient>(c.to)))
          c.done = true;
      }
    }
    const uint32_t span = c.duration + c.delay;
    if (span > longest) longest = span;
  }
  return longest;
}

}  // namespace html
