// Element members that change an element over time or put it in a window
// of its own: `animate`, `replaceContent`, `morphContent`, `popup`,
// `popupAt`, `popupFor` and `takeOff`.
//
// Numbers read from options become integers by saturation: NaN counts as
// absent, values beyond the integer range give its ends. An "FPS" of 0 or
// less counts as absent.
#include <cmath>
#include <iterator>

#include "engine/html/css/html_css_values.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/style/html_easing.h"
#include "engine/html/style/html_transitions.h"
#include "engine/html/view/html_css_animators.h"
#include "engine/html/view/html_script_animator.h"
#include "engine/html/view/html_update_queue.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_ustring.h"
#include "engine/xdomjs/element/xelement_members.h"
#include "engine/xdomjs/reactor/xreactor.h"
#include "engine/xdomjs/reactor/xreactor_walk.h"
#include "engine/xdomjs/values/xduration.h"
#include "engine/xdomjs/xdoc_context.h"
#include "engine/xdomjs/xwrap.h"

namespace dvjs {

// Text without the "cubic-bezier(" prefix goes to ease::parse as the plain string. With the prefix
// it must first parse as a CSS value into v; a malformed call ends here with the null record,
// which make_effect takes as "no effect".
html::ease::ease_function easing_of(const tool::ustring& text) {
  tool::value v(text);
  if (text.chars().starts_with(tool::make_slice(u"cubic-bezier(")) && !html::value_from_text(nullptr, text.chars(), v))
    return html::ease::ease_function();
  return html::ease::parse(v);
}

namespace {

using element_handle = tool::handle<html::element>;

// A number as an int, saturated; false for NaN and for values of no number.
bool saturated_int(xcontext& c, JSValueConst v, int& out) {
  // Booleans and objects also answer false, in the last branch; only numbers and strings are
  // converted. The string "1e3" gives 1000, while "fast" converts to NaN and counts as absent.
  if (JS_IsUndefined(v) || JS_IsNull(v) || v == JS_UNINITIALIZED) return false;
  double d = 0;
  if (JS_IsNumber(v)) {
    if (JS_ToFloat64(c, &d, v) < 0) return false;
  } else if (JS_IsString(v)) {
    if (JS_ToFloat64(c, &d, v) < 0) {
      // The caller treats the failure as an absent option, so the pending exception is taken and
      // freed; left in place, it would surface in some later, unrelated call.
      JS_FreeValue(c, JS_GetException(c));
      return false;
    }
  } else {
    return false;
  }
  if (std::isnan(d)) return false;
  // The limits are tested before the cast because converting a double outside the int range is
  // undefined in C++. 3e9 gives 2147483647, and inside the range the fraction is cut: 2.9 gives 2,
  // -2.9 gives -2.
  if (d >= 2147483647.0)
    out = 2147483647;
  else if (d <= -2147483648.0)
    out = int(-2147483647 - 1);
  else
    out = int(d);
  return true;
}

// Options that are no object read as if every property were undefined, so callers need no test of
// their own. A getter that throws becomes an exec_exception, which leaves the member through
// passing_script_errors.
hvalue option(xcontext& c, JSValueConst options, const char* name) {
  if (!JS_IsObject(options)) return hvalue(JS_UNDEFINED);
  hvalue v(JS_GetPropertyStr(c, options, name));
  if (JS_IsException(v)) throw exec_exception();
  return v;
}

tool::int_v int_option(xcontext& c, JSValueConst options, const char* name) {
  const hvalue v = option(c, options, name);
  int n = 0;
  return saturated_int(c, v, n) ? tool::int_v(n) : tool::int_v();
}

// Only undefined selects the default; any other value, null included, goes through the string
// conversion.
tool::ustring text_option(xcontext& c, JSValueConst options, const char* name, const char16_t* def) {
  const hvalue v = option(c, options, name);
  if (JS_IsUndefined(v)) return tool::ustring(def);
  return from_js<tool::ustring>(c, v);
}

// The lookup's answer is ignored: `out` starts at 0, the code of "forward".
int direction_of(const tool::ustring& text) {
  static const html::keyword_entry table[] = {
      {0, u"forward"}, {1, u"rollback-forward"}, {2, u"backward"}, {3, u"rollback-backward"}};
  int out = 0;
  html::enum_value_from_keyword(text.chars(), tool::slice<html::keyword_entry>(table, 4), 0, out);
  return out;
}

// The document's script context of the element, alive; null when gone.
context* live_context(html::element* e) {
  // Looked up anew at each callback, since an animation can outlast the script context it was
  // started from. The element, its document or the context may be missing, or the context may have
  // lost its engine side; callers then do nothing.
  html::document* d = e ? e->get_document() : nullptr;
  context* c = d ? dynamic_cast<context*>(d->script_context.get()) : nullptr;
  return c && c->has_engine_context() ? c : nullptr;
}

// Calls a function with the element's script object as `this`; an
// exception is reported and answers false.
bool call_on_element(html::element* e, const hvalue& fn, int argc, JSValueConst* argv, bool* truthy = nullptr) {
  // The result says whether the call completed, not what it returned; that goes to `truthy`, which
  // is written only on success. Script exceptions are reported here because the callers are native
  // animation callbacks with no script frame to pass them to.
  context* c = live_context(e);
  if (!c) return false;
  try {
    hvalue self(element_object(*c, e));
    hvalue r(JS_Call(*c, fn, self, argc, argv));
    // Comes before the exception test, so that promise jobs queued by a function that then threw
    // are still scheduled.
    c->schedule_pending_jobs();
    if (JS_IsException(r)) throw exec_exception();
    if (truthy) *truthy = JS_ToBool(*c, r) > 0;
    return true;
  } catch (const exec_exception&) {
    c->report_pending_exception();
    return false;
  }
}

// Calls a completion function (done, or a promise's resolve) with `this`
// undefined and one boolean.
void complete(html::element* e, const hvalue& fn, bool value) {
  // The element serves only to find the live context; the function does not receive it.
  context* c = live_context(e);
  if (!c) return;
  JSValueConst arg = JS_NewBool(*c, value);
  hvalue r(JS_Call(*c, fn, JS_UNDEFINED, 1, &arg));
  c->schedule_pending_jobs();
  if (JS_IsException(r)) c->report_pending_exception();
}

// A new promise: the promise, with its resolve function.
hvalue new_promise(xcontext& c, hvalue& resolve) {
  JSValue funcs[2];
  hvalue promise(JS_NewPromise(c, funcs));
  // Tested before funcs is read, as the two functions are not to be relied on when the promise
  // could not be made.
  if (JS_IsException(promise)) throw exec_exception();
  resolve = hvalue(funcs[0]);
  // Both functions arrive as owned values. The reject half is released at once: these promises are
  // only ever resolved, with true or false.
  JS_FreeValue(c, funcs[1]);
  return promise;
}

// Runs the completion: the end of an animation gives true, no animation
// false at once. With a done function nothing is answered, else a promise.
JSValue finish(xcontext& c, html::element* e, html::animation* running, const hvalue& done) {
  // `resolve` is the function to call in either case, done or the promise's own. `promise` stays
  // void when done is a function, and that later selects undefined as the answer.
  hvalue resolve = done;
  hvalue promise;
  if (!JS_IsFunction(c, done)) promise = new_promise(c, resolve);
  if (running) {
    // The callback holds the function strongly but the element weakly, so a running animation does
    // not keep a removed element alive through it. If the element is gone at the end, nothing is
    // called and a promise stays pending.
    const tool::weak_handle<html::element> target(e);
    running->end_callbacks.push([resolve, target](html::view*, html::element*, html::animation*) {
      tool::handle<html::element> el(target);
      if (el) complete(el, resolve, true);
    });
  } else {
    // This runs before the member returns: a done function has already been called with false, and
    // a promise is already resolved, when the script gets its answer.
    complete(e, resolve, false);
  }
  return promise.is_void() ? JS_UNDEFINED : promise.detach();
}

// Null means "make the change without an effect". It comes from an easing that does not parse, an
// unknown or empty effect name, or a zero duration. An absent duration is 200, while -5 is clamped
// to 0 and so also gives null.
tool::handle<html::animated_effect> make_effect(const tool::ustring& ease, const tool::ustring& effect,
                                                tool::int_v duration) {
  tool::handle<html::animated_effect> fx(new html::animated_effect());
  fx->timing = easing_of(ease);
  const tool::string effect_name = tool::to_utf8(effect.chars());
  if (!html::effect_code_from_name(effect_name.c_str(), fx->effect)) fx->effect = 0;
  fx->duration = uint32_t(duration.is_defined() ? (duration.val() < 0 ? 0 : duration.val()) : 200);
  if (fx->timing.is_null() || !fx->duration || !fx->effect) return nullptr;
  return fx;
}

// A step function run by a script animator: the element as `this`, the
// eased progress as its argument; its truth goes on.
html::script_animator::step_callback step_calling(const hvalue& fn) {
  // The lambda's copy of fn keeps the script function alive as long as the animator holds the
  // callback.
  return [fn](html::view*, html::element* e, double progress) {
    context* c = live_context(e);
    if (!c) return false;
    JSValueConst arg = JS_NewFloat64(*c, progress);
    bool truthy = false;
    // False comes from three cases: the step returned a falsy value, it threw, or its context went
    // away in between.
    return call_on_element(e, fn, 1, &arg, &truthy) && truthy;
  };
}

// There are two modes. Options without an "effect" run the step repeatedly with a progress value
// through a script animator. Otherwise the step is called without arguments as a single change,
// which a named effect may animate.
JSValue element_animate(xcontext& c, element_ref self, hvalue step, hvalue options, hvalue done) {
  return passing_script_errors([&]() -> JSValue {
    if (!JS_IsFunction(c, step)) return JS_UNDEFINED;
    html::view* v = c.get_view();
    const bool has_options = JS_IsObject(options);
    const tool::int_v duration = int_option(c, options, "duration");
    const tool::ustring ease = text_option(c, options, "ease", u"linear");
    const tool::ustring effect = text_option(c, options, "effect", u"");
    const int direction = direction_of(text_option(c, options, "direction", u"forward"));
    if (has_options && !effect.length()) {
      tool::handle<html::script_animator> a(new html::script_animator());
      const tool::int_v fps = int_option(c, options, "FPS");
      // Whole milliseconds per frame: 60 gives 1000 / 60 = 16. When the option is absent the
      // animator keeps its own interval.
      if (fps.is_defined() && fps.val() > 0) a->frame_interval = int(1000u / unsigned(fps.val()));
      a->easing = easing_of(ease);
      a->duration = duration;
      a->step_fn = step_calling(step);
      if (!v) return finish(c, self, nullptr, done);
      JSValue answer = finish(c, self, a.ptr(), done);
      v->on_element_animation(self, a);  // one that ends at once has run its end callbacks
      return answer;
    }
    // Without options, or when make_effect refuses them, fx is null; `running` may then be null
    // too, and finish reports false at once.
    tool::handle<html::animated_effect> fx = effect.length() ? make_effect(ease, effect, duration) : nullptr;
    const hvalue fn = step;
    const tool::handle<html::animation> running = html::change_with_effect(
        v, self, [fn](html::view*, html::element* e) { return call_on_element(e, fn, 0, nullptr); }, fx, direction);
    return finish(c, self, running, done);
  });
}

JSValue element_replace_content(xcontext& c, element_ref self, hvalue content, hvalue options) {
  return passing_script_errors([&]() -> JSValue {
    const bool is_fn = JS_IsFunction(c, content);
    if (!is_fn && !is_vnode(c, content)) throw om::type_error("JSX/VDOM or function expected");
    tool::handle<html::animated_effect> fx;
    int direction = 0;
    if (JS_IsObject(options)) {
      // "effect" defaults to "blend" here, unlike in animate, so an options object alone is enough
      // to ask for an animated change.
      fx = make_effect(text_option(c, options, "ease", u"linear"), text_option(c, options, "effect", u"blend"),
                       int_option(c, options, "duration"));
      direction = direction_of(text_option(c, options, "direction", u"forward"));
    }
    const hvalue value = content;
    // Captures by value only, since the callback may run after this member has returned. A
    // function edits the content itself; a virtual node is patched into the element, in a context
    // looked up at that moment.
    html::change_callback change = [is_fn, value](html::view*, html::element* e) {
      if (is_fn) return call_on_element(e, value, 0, nullptr);
      context* ctx = live_context(e);
      if (!ctx) return false;
      patch_element(*ctx, e, value, tool::byte_v(1u));
      return true;
    };
    // With no effect the change is made before returning, and the script gets a plain true instead
    // of a promise.
    if (!fx) {
      change(c.get_view(), self);
      return JS_TRUE;
    }
    tool::handle<html::animation> running = html::change_with_effect(c.get_view(), self, change, fx, direction);
    return finish(c, self, running, hvalue());
  });
}

// A step that is no function is an error here, where animate quietly returns undefined. There is
// no done argument, so finish always answers with a promise.
JSValue element_morph_content(xcontext& c, element_ref self, hvalue step, hvalue options) {
  return passing_script_errors([&]() -> JSValue {
    if (!JS_IsFunction(c, step)) throw om::type_error("step function expected");
    const bool has_options = JS_IsObject(options);
    tool::int_v duration = int_option(c, options, "duration");
    if (duration.is_undefined()) duration = 200;
    // The default easing depends on the options: "ease" when there is no options object, "linear"
    // when there is one that does not name an easing.
    const tool::ustring ease = has_options ? text_option(c, options, "ease", u"linear") : tool::ustring(u"ease");
    tool::handle<html::script_animator> a(new html::script_animator());
    a->easing = easing_of(ease);
    a->duration = duration;
    a->step_fn = step_calling(step);
    html::view* v = c.get_view();
    if (!v) return finish(c, self, nullptr, hvalue());
    // The completion is attached before the animator starts; one that ended inside
    // on_element_animation would otherwise leave the promise pending.
    JSValue answer = finish(c, self, a.ptr(), hvalue());
    v->on_element_animation(self, a);
    return answer;
  });
}

// --- popups ---------------------------------------------------------------------------------------------

tool::int_v keyword(const tool::ustring& text, const html::keyword_entry* table, int n) {
  if (!text.length()) return tool::int_v();
  int out = 0;
  if (!html::enum_value_from_keyword(text.chars(), tool::slice<html::keyword_entry>(table, uint32_t(n)),
                                     int(0x80000001u), out))
    return tool::int_v();
  return tool::int_v(out);
}

// Stricter than int_option: a value that is present goes through from_js and is not quietly
// dropped when it is no number.
int int_or_throw(xcontext& c, JSValueConst options, const char* name, int def) {
  const hvalue v = option(c, options, name);
  if (JS_IsUndefined(v)) return def;
  return from_js<int>(c, v);
}

// Takes only real numbers, so the string "10" counts as absent. `out` is written even when the
// number is NaN or infinite, so callers may use it only after a true answer.
bool number_option(xcontext& c, JSValueConst options, const char* name, double& out) {
  const hvalue v = option(c, options, name);
  if (!JS_IsNumber(v)) return false;
  JS_ToFloat64(c, &out, v);
  return std::isfinite(out);
}

// For coordinates that must have some value: NaN becomes 0 here, where saturated_int reports it as
// absent.
int saturate(double d) {
  if (std::isnan(d)) return 0;
  if (d >= 2147483647.0) return 2147483647;
  if (d <= -2147483648.0) return int(-2147483647 - 1);
  return int(d);
}

JSValue element_popup(xcontext& c, element_ref self, hvalue what, hvalue options) {
  return passing_script_errors([&]() -> JSValue {
    // the anchor's own window, which need not be the script's
    html::view* v = self->get_view();
    // A fallback for an anchor that stands in no view. Both may be null, and the uses of v below
    // allow for it.
    if (!v) v = c.get_view();
    element_handle popup;
    hvalue opts = options;
    if (is_vnode(c, what)) {
      html::view_stack_guard batch(v, self);
      popup = build_vnode(c, what, self, false);
      if (!popup) return JS_NULL;
      if (html::document* d = self->get_document()) {
        // A popup built from a virtual node is not one of the anchor's children. The document's
        // out_of_flow_roots holds it, and index_outside marks that it has no place in a child
        // list.
        d->out_of_flow_roots.push(popup);
        popup->parent = d;
        popup->set_index(html::index_outside);
      }
      // The anchor ends up as the parent, although the popup is not in its child list. An existing
      // element passed in `what` keeps its place and parent.
      popup->parent = self.e;
      // Without an options object, the virtual node's own attributes serve as the options.
      if (!JS_IsObject(opts)) opts = vnode_atts(c, what);
    } else if (html::element* e = element_of(c, what)) {
      popup = e;
    } else {
      throw om::type_error("expecting element to popup");
    }
    html::popup_request rq;
    if (JS_IsObject(opts)) {
      int anchor_at = int_or_throw(c, opts, "anchorAt", 0);
      int popup_at = int_or_throw(c, opts, "popupAt", 0);
      double x = 0, y = 0;
      if (number_option(c, opts, "x", x) && number_option(c, opts, "y", y)) {
        // Explicit coordinates count only when both are numbers. The popupAt value then moves to
        // the low half, 7 if it is 0 or absent, and 0xFFFF fills the high half, the same form that
        // popupAt builds.
        anchor_at = popup_at ? popup_at : 7;
        popup_at = 0xFFFF;
        if (v) {
          const auto px = v->to_pixels(float(x), float(y));
          rq.position = html::pointi(saturate(px.x), saturate(px.y));
        } else {
          rq.position = html::pointi(saturate(x), saturate(y));
        }
      }
      // popupAt goes in the high 16 bits and anchorAt in the low 16: 8 and 2 give 0x00080002. The
      // mask keeps a negative anchorAt from spilling into the high half.
      rq.placement = (uint32_t(popup_at) << 16) | (uint32_t(anchor_at) & 0xFFFF);
      static const html::keyword_entry types[] = {
          {0, u"none"}, {1, u"blend"}, {2, u"inflate"}, {3, u"slide"}, {4, u"roll"}};
      static const html::keyword_entry headings[] = {{0, u"start-to-end"}, {1, u"end-to-start"}};
      static const html::keyword_entry axes[] = {{0, u"vertical"}, {1, u"horizontal"}};
      auto text = [&](const char* name) {
        const hvalue t = option(c, opts, name);
        return JS_IsString(t) ? from_js<tool::ustring>(c, t) : tool::ustring();
      };
      rq.animation_type = keyword(text("animationType"), types, 5);
      rq.animation_heading = keyword(text("animationHeading"), headings, 2);
      rq.animation_axis = keyword(text("animationAxis"), axes, 2);
      // Accepts a number of seconds or an object with a numeric "seconds" property.
      const hvalue dur = option(c, opts, "animationDuration");
      double seconds = 0;
      bool has = false;
      if (JS_IsNumber(dur)) {
        JS_ToFloat64(c, &seconds, dur);
        has = true;
      } else if (JS_IsObject(dur)) {
        const hvalue s(JS_GetPropertyStr(c, dur, "seconds"));
        if (JS_IsNumber(s)) {
          JS_ToFloat64(c, &seconds, s);
          has = true;
        }
      }
      if (has && !std::isnan(seconds)) {
        const double ms = seconds * 1000;
        // Seconds become whole milliseconds, so 0.25 gives 250. Zero and less give 0, and 5000000
        // seconds is held at 0xFFFFFFFD, because 5e9 does not fit in 32 bits. NaN leaves the
        // duration unset.
        rq.animation_duration = ms <= 0 ? 0u : ms >= 4294967293.0 ? 0xFFFFFFFDu : unsigned(ms);
      }
    }
    // With no view nothing is shown, but the script still gets the popup's element object.
    if (v) v->show_popup(popup, self, rq);
    return element_object(c, popup);
  });
}

bool element_popup_at(xcontext& c, element_ref self, int x, int y, hvalue placement) {
  html::popup_request rq;
  int p = 7;
  if (!JS_IsUndefined(placement) && !JS_IsNull(placement) && !placement.is_void()) {
    int n = 0;
    // The default 7 stays only when the conversion throws, as for a symbol, and that exception is
    // dropped. The text "abc" converts to 0 without an error, so 0 is used.
    if (JS_ToInt32(c, &n, placement) == 0)
      p = n;
    else
      JS_FreeValue(c, JS_GetException(c));
  }
  rq.placement = 0xFFFF0000u | uint32_t(p);
  rq.position = html::pointi(x, y);
  html::view* v = c.get_view();
  return v && v->show_popup(self, c.get_document(), rq);
}

bool element_popup_for(xcontext& c, element_ref self, html::element* anchor, hvalue first, hvalue second) {
  auto nullable = [&](const hvalue& h, bool& has) {
    has = false;
    // Only undefined or a missing argument counts as not given; null converts to 0 and counts as
    // given.
    if (h.is_void() || JS_IsUndefined(h)) return 0;
    int n = 0;
    if (JS_ToInt32(c, &n, h) < 0) {
      JS_FreeValue(c, JS_GetException(c));
      return 0;
    }
    has = true;
    return n;
  };
  bool has_first = false, has_second = false;
  const int a = nullable(first, has_first), b = nullable(second, has_second);
  html::popup_request rq;
  // The second number goes in the high half and the first in the low: 2 and 8 give 0x00080002.
  // With neither, the placement is 0x00070001.
  rq.placement = (uint32_t(has_second ? b : 0) << 16) | (has_first ? uint32_t(a) : ((7u << 16) | 1u));
  html::view* v = c.get_view();
  return v && v->show_popup(self, anchor, rq);
}

bool element_take_off(xcontext& c, element_ref self, hvalue options) {
  return passing_script_errors([&] {
    html::view* v = c.get_view();
    // Called without an options object, the member is the way back: it ends the lift. An element
    // without a parent takes the same path, since lifting relies on one.
    if (!JS_IsObject(options) || !self->parent_element()) {
      if (v) v->clear_airborn(self);
      return true;
    }
    // The lift as the options ask for it: the position (device pixels of
    // the view), the size when both sides are given, the placement mode and
    // the alignment.
    struct {
      html::pointi position;
      html::sizei size;
      bool has_size = false;
      int window_kind = 1;
      int alignment = 7;
    } rq;
    double x = 0, y = 0, w = 0, h = 0;
    // has_x is kept apart from has_xy because x alone does not set a position but still decides
    // the kind of an "attached" window below.
    const bool has_x = number_option(c, options, "x", x);
    const bool has_xy = has_x && number_option(c, options, "y", y);
    if (has_xy) rq.position = html::pointi(saturate(x), saturate(y));
    // A size needs both sides and a view to convert it to pixels; otherwise set_airborn gets a
    // null size.
    if (number_option(c, options, "width", w) && number_option(c, options, "height", h) && v) {
      rq.size = v->size_to_pixels(gool::geom::size_t<float>(float(w), float(h)));
      rq.has_size = true;
    }
    const hvalue rel = option(c, options, "relativeTo");
    const tool::string relative = JS_IsString(rel) ? from_js<tool::string>(c, rel) : tool::string();
    auto dips = [&](html::pointi p) {
      if (!v) return p;
      const auto px = v->to_pixels(float(p.x), float(p.y));
      return html::pointi(saturate(px.x), saturate(px.y));
    };
    if (relative == "screen" && v) {
      // Screen coordinates are made relative to the view by taking off its client position: 500
      // with the view at 300 gives 200. They are not scaled, while the other three bases go
      // through `dips` first.
      const html::pointi origin = v->get_client_position();
      rq.position = html::pointi(rq.position.x - origin.x, rq.position.y - origin.y);
    } else if (relative == "document") {
      rq.position = dips(rq.position);
      if (html::document* d = self->get_document()) {
        const html::pointi at = d->pos_in_document(v);
        rq.position = html::pointi(rq.position.x + at.x, rq.position.y + at.y);
      }
    } else if (relative == "window") {
      rq.position = dips(rq.position);
    } else if (relative == "parent") {
      rq.position = dips(rq.position);
      const html::pointi at = self->parent_element()->pos_in_document(v);
      rq.position = html::pointi(rq.position.x + at.x, rq.position.y + at.y);
    }
    const hvalue kind = option(c, options, "window");
    const tool::string k = JS_IsString(kind) ? from_js<tool::string>(c, kind) : tool::string();
    // "attached" gives 2 when x was a number and 5 when it was not. An unknown or missing word
    // gives 1.
    if (k == "attached")
      rq.window_kind = has_x ? 2 : 5;
    else if (k == "detached")
      rq.window_kind = 3;
    else if (k == "popup")
      rq.window_kind = 4;
    else
      rq.window_kind = 1;
    rq.alignment = int_or_throw(c, options, "alignment", 7);
    if (v) v->set_airborn(self, rq.position, rq.has_size ? &rq.size : nullptr, rq.window_kind, rq.alignment);
    return true;
  });
}

// The numbers are the declared argument counts; QuickJS fills missing arguments up to that count
// with undefined, which the members read as "not given".
const JSCFunctionListEntry motion_members[] = {
    DVJS_METHOD("animate", 3, element_animate),
    DVJS_METHOD("replaceContent", 2, element_replace_content),
    DVJS_METHOD("morphContent", 2, element_morph_content),
    DVJS_METHOD("popup", 2, element_popup),
    DVJS_METHOD("popupAt", 3, element_popup_at),
    DVJS_METHOD("popupFor", 3, element_popup_for),
    DVJS_METHOD("takeOff", 1, element_take_off),
};

}  // namespace

void register_element_motion_members(JSContext* ctx, JSValueConst proto) {
  JS_SetPropertyFunctionList(ctx, proto, motion_members, int(std::size(motion_members)));
}

}  // namespace dvjs
