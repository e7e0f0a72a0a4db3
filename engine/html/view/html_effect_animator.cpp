// Blend effects: choosing the effect and its timing, the two snapshots,
// the drawing of each kind, reversal, and changes made through a function.
#include "engine/gool/gool_application.h"
#include "engine/gool/gool_bitmap.h"
#include "engine/gool/gool_graphics.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/layout/html_floats_ctx.h"
#include "engine/html/style/html_easing.h"
#include "engine/html/style/html_style_record.h"
#include "engine/html/view/html_css_animators.h"
#include "engine/html/view/html_update_queue.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_assert.h"

namespace html {

namespace {

using pointi = gool::geom::point_t<int>;
using recti = gool::geom::rect_t<int>;
using rectf = gool::geom::rect_t<float>;

enum effect_kind : int {
  FX_BLEND = 1,
  FX_BLEND_ATOP = 2,
  FX_SLIDE_TOP = 3,
  FX_SLIDE_OVER_TOP = 7,
  FX_REMOVE_TOP = 11,
  FX_SCROLL_TOP = 15,
  FX_LAST = 18,
};

// The four directions of the kinds 3-18, in their order: top, bottom,
// left, right; the opposite of each is its pair.
enum side : int { TOWARD_TOP = 0, TOWARD_BOTTOM = 1, TOWARD_LEFT = 2, TOWARD_RIGHT = 3 };

// Two records that paint alike (the same record, or no difference the
// style comparison sees).
bool same_look(const style* a, const style* b) { return a == b || (a && b && style::change_kind(a, b) == 0); }

// An effect record whose number is 0 counts as no effect.
bool has_effect(const style* s) { return s && s->transition_effect && s->transition_effect->effect != 0; }

// Easing can leave the 0 to 1 range, and converting an out-of-range float to a byte is undefined,
// so the ends are cut first. Inside the range the result is truncated: 0.5 gives 127.
uint8_t alpha_of(float t) {
  const float a = t * 255.0f;
  return a <= 0 ? 0 : a >= 255.0f ? 255 : uint8_t(a);
}

void draw_at(gool::graphics* gx, gool::image* img, float x, float y, gool::geom::size_t<int> sz, uint8_t alpha) {
  if (!img) return;
  gx->draw_image_blended(img, rectf(x, y, x + float(sz.x), y + float(sz.y)), recti(pointi(), sz), alpha);
}

}  // namespace

effect_animator::effect_animator() = default;
effect_animator::~effect_animator() = default;

// Chooses the effect, takes both pictures and makes the first step. State 0 is an element coming
// in and 2 one leaving; retarget turns them into 1 and 3 for the same runs played backwards.
uint32_t effect_animator::start(view* v, element* e, const style* current, const style* previous) {
  // 1. The effect and its timing.
  const bool preset = has_preset_effect() && effect;
  if (!preset) {
    if (!state.is_defined()) state = has_effect(current) ? 0 : 2;
    // A leaving element uses the effect of the style it leaves, since the current one need not
    // have any.
    const style* from = state.val() == 0 ? current : previous;
    effect = from ? from->transition_effect : nullptr;
  }
  if (!effect) return 0;
  const bool leaving = !preset && state.val() != 0;
  easing = leaving && !effect->out_timing.is_null() ? effect->out_timing : effect->timing;
  // A negative out_duration means unset, and the ordinary duration is used.
  duration = leaving && effect->out_duration >= 0 ? uint32_t(effect->out_duration) : effect->duration;

  // 2. The times and the looks.
  start_ms = now = v->get_time();
  end = start_ms + duration;
  old_style = const_cast<style*>(previous);
  new_style = const_cast<style*>(current);
  if (effect->effect == FX_BLEND || effect->effect == FX_BLEND_ATOP)
    snapshot_whole(v, e);
  else
    snapshot_content(v, e);
  return step(v, e, now);
}

void effect_animator::snapshot_whole(view* v, element* e) { snapshot(v, e, true); }
void effect_animator::snapshot_content(view* v, element* e) { snapshot(v, e, false); }

// Measures both looks, then paints the old and the new one into bitmaps of the joint size. Each
// path calls apply_new_look exactly once: the worker class runs its change there, so a second call
// would make the change twice and a skipped one would lose it.
void effect_animator::snapshot(view* v, element* e, bool whole) {
  // draw_frame draws only when its hook equals this number, which ties whole-element pictures to
  // hook 0 and content pictures to hook 1.
  pass = whole ? 0 : 1;
  gool::application* app = v->get_app();
  // Without pictures the effect draws nothing, but the change it carries
  // is made all the same.
  if (!app || !e->has_layout()) {
    apply_new_look(v, e);
    return;
  }
  const pointi pos = e->view_position(v);
  const recti area_new = whole ? e->outline_rect(v) : recti(pointi(), e->dim());
  if (whole && area_new.empty()) {
    apply_new_look(v, e);
    return;
  }
  apply_old_look(v, e);
  const pointi pos_old = e->view_position(v);
  const recti area_old = whole ? e->outline_rect(v) : recti(pointi(), e->dim());
  const recti a(area_new.p1 + pos, area_new.size()), b(area_old.p1 + pos_old, area_old.size());
  // The union of both areas in view coordinates. An old area from 10 to 50 and a new one from 30
  // to 90 give 10 to 90; with the element now at 30, the offset is -20 and the size 80.
  const recti u(tool::min(a.p1.x, b.p1.x), tool::min(a.p1.y, b.p1.y), tool::max(a.p2.x, b.p2.x),
                tool::max(a.p2.y, b.p2.y));
  offset = u.p1 - pos;
  size = u.size();
  tool::handle<gool::bitmap> first, second;
  app->create_bitmap(first, size);
  app->create_bitmap(second, size);
  if (!first || !second || !paint_picture(v, e, first, pos, whole)) {
    apply_new_look(v, e);
    return;
  }
  apply_new_look(v, e);
  // The restyle may have put another record in place, and draw_frame compares the shown style with
  // this one.
  new_style = e->c_style;
  if (!paint_picture(v, e, second, pos, whole)) return;
  // The pictures are stored only when both were painted. Otherwise they stay unset, and step
  // answers 0 for an effect that cannot be drawn.
  old_picture = first;
  new_picture = second;
}

bool effect_animator::paint_picture(view* v, element* e, gool::image* into, pointi pos, bool whole) {
  gool::application* app = v->get_app();
  gool::bitmap* target = static_cast<gool::bitmap*>(into);
  tool::handle<gool::graphics> gx = app->create_bitmap_graphics(target, gool::argb(175, 175, 175, 0));
  if (!gx) return false;
  const pointi at = pointi() - offset;
  if (whole) {
    gx->set_box(recti(pointi(), size));
    e->draw(v, gx, at, DRAW_APART);
  } else {
    e->draw_effect(v, gx, at, DRAW_APART);
  }
  return true;
}

uint32_t effect_animator::step(view* v, element* e, uint64_t t) {
  if (!old_picture || !new_picture) return 0;
  now = t;
  // Refreshed before the end is tested, so the last step also repaints the area, at a time when
  // draw_frame declines.
  v->refresh_area(e, recti(offset, size));
  return end >= now ? 16 : 0;
}

bool effect_animator::draw_frame(view* v, gool::graphics* gx, element* e, pointi origin, int hook) {
  // Refusing now >= end also keeps `total` above zero for the division below, even with a duration
  // of 0.
  if (pass != hook || !old_picture || !new_picture || now >= end || easing.is_null() || !effect || !gx) return false;
  const uint64_t total = end - start_ms, elapsed = now - start_ms;
  const int st = state.is_defined() ? state.val() : 0;
  const bool forward = st == 0 || st == 2;
  const style* expected = forward ? new_style.ptr() : old_style.ptr();
  const style* shown = e->c_style.ptr();
  // If the element has meanwhile taken a look other than the one this run leads to, the pictures
  // are out of date and nothing is drawn.
  if (!expected || !shown || !same_look(shown, expected)) return false;
  // With a total of 200 and 50 elapsed, this is 0.25 forwards and 0.75 backwards.
  const float raw = forward ? float(elapsed) / float(total) : float(total - elapsed) / float(total);
  float t = ease::apply(easing, raw);
  const int kind = effect->effect;
  // Only the blends are cut to 0 to 1; the moving kinds keep an easing's overshoot as extra
  // displacement.
  if (kind == FX_BLEND || kind == FX_BLEND_ATOP) t = t < 0 ? 0 : t > 1 ? 1 : t;
  const float px = float(origin.x + offset.x), py = float(origin.y + offset.y);
  const float w = float(size.x), h = float(size.y);
  gool::image* was = old_picture.ptr();
  gool::image* becomes = new_picture.ptr();
  if (kind == FX_BLEND) {
    const uint8_t a = alpha_of(t);
    draw_at(gx, was, px, py, size, uint8_t(255 - a));
    draw_at(gx, becomes, px, py, size, a);
    return true;
  }
  if (kind == FX_BLEND_ATOP) {
    draw_at(gx, was, px, py, size, 255);
    draw_at(gx, becomes, px, py, size, alpha_of(t));
    return true;
  }
  if (kind < FX_SLIDE_TOP || kind > FX_LAST) {
    TOOL_ASSERT(false);
    return false;
  }
  // Kind 12, for example, gives (12 - 3) / 4 = 2, a remove, and 9 % 4 = 1, toward the bottom.
  const int family = (kind - FX_SLIDE_TOP) / 4;  // slide, slide-over, remove, scroll
  int toward = (kind - FX_SLIDE_TOP) % 4;
  // Flipping the low bit swaps top with bottom and left with right, which relies on the pair order
  // in `side`.
  if (st >= 2) toward ^= 1;  // leaving: the opposite motion
  // The displacement of a picture that comes in (rest at 0) and of one
  // that goes out (starting at 0), along the motion.
  const float in = 1 - t;
  float ix = 0, iy = 0, ox = 0, oy = 0;
  switch (toward) {
    // At t = 0.25 and a height of 100, the incoming picture is 75 below its rest and the outgoing
    // one 25 above its start.
    case TOWARD_TOP: iy = in * h, oy = -t * h; break;
    case TOWARD_BOTTOM: iy = -in * h, oy = t * h; break;
    case TOWARD_LEFT: ix = in * w, ox = -t * w; break;
    default: ix = -in * w, ox = t * w; break;
  }
  gool::graphics::layer_guard clip(gx, recti(origin, size));
  switch (family) {
    case 0:
      draw_at(gx, was, px, py, size, alpha_of(in));
      draw_at(gx, becomes, px + ix, py + iy, size, 255);
      break;
    case 1:
      draw_at(gx, was, px, py, size, 255);
      draw_at(gx, becomes, px + ix, py + iy, size, 255);
      break;
    case 2:
      // The new picture goes down first, so the old one uncovers it while moving off.
      draw_at(gx, becomes, px, py, size, 255);
      draw_at(gx, was, px + ox, py + oy, size, 255);
      break;
    default:
      draw_at(gx, was, px + ox, py + oy, size, 255);
      draw_at(gx, becomes, px + ix, py + iy, size, 255);
      break;
  }
  return true;
}

// Reverses a run in progress when the element returns to the look the run started from. False
// leaves the run untouched.
bool effect_animator::retarget(view* v, element* e, style* now_style, style* was_style) {
  if (!state.is_defined()) return false;
  const int st = state.val();
  const style* back_to = st == 0 || st == 2 ? old_style.ptr() : new_style.ptr();
  if (st < 0 || st > 3 || !back_to || !now_style) return false;
  if (!same_look(now_style, back_to)) return false;
  // Flips between 0 and 1 or between 2 and 3, so a leaving run stays recognisable as such.
  state = st ^ 1;
  const uint64_t elapsed = now - start_ms, remaining = end > now ? end - now : 0;
  // Elapsed and remaining time change places around the last step. A run from 1000 to 1200 turned
  // at 1050 becomes 900 to 1100; played backwards it stands at (200 - 150) / 200 = 0.25, just
  // where it was, so the picture doesn't jump.
  start_ms = now - remaining;
  end = now + elapsed;
  v->refresh_area(e, recti(offset, size));
  return true;
}

void effect_animator::apply_old_look(view* v, element* e) {
  if (old_style) e->c_style = old_style;
  note_restyle(e);
}

// Style, layout and pending updates must be settled here, because the second picture is painted
// right after.
void effect_animator::apply_new_look(view* v, element* e) {
  if (new_style) e->c_style = new_style;
  note_restyle(e);
  e->refresh(nullptr);
  e->get_style(v);
  e->ensure_layout(v);
  v->commit_updates(false);
}

effect_animator_worker::effect_animator_worker(mutator m, animated_effect* fx, int direction_state)
    : change(std::move(m)) {
  effect = fx;
  state = direction_state;
}

// The look comes from running the change, not from a stored style. The size from before is put
// back after layout, and a missing change or one answering false skips all of this.
void effect_animator_worker::apply_new_look(view* v, element* e) {
  const gool::geom::size_t<int> kept = e->dim();
  if (!change || !change(v, e)) return;
  e->refresh(nullptr);
  e->resolve_style_tree(v);
  e->ensure_layout(v);
  e->set_dim(kept);
}

tool::handle<animation> change_with_effect(view* v, element* e, effect_animator_worker::mutator m, animated_effect* fx,
                                           int direction_state) {
  if (!v || !e) return nullptr;
  const style* used = e->get_style(v);
  if (!v->animations_off() && (fx || has_effect(used))) {
    tool::handle<effect_animator_worker> w(new effect_animator_worker(std::move(m), fx, direction_state));
    // Without a given effect the state is cleared, so start picks the direction from the styles.
    if (!fx) w->state = tool::int_v();
    if (v->on_element_animation(e, w)) return w.ptr();
    return nullptr;
  }
  {
    // The inner block ends the guard's life before the updates are committed.
    view_stack_guard batch(v, e);
    if (m) m(v, e);
  }
  v->commit_updates(false);
  return nullptr;
}

}  // namespace html
