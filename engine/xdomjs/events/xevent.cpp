// Event: registration, the member table and the positions and wheel deltas
// it computes in the units of the context's view.
#include "engine/xdomjs/events/xevent.h"

#include <cmath>
#include <mutex>

#include "engine/html/behaviors/editors/html_ctl_textarea.h"
#include "engine/html/behaviors/html_key_table.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/events/html_event_target.h"
#include "engine/html/events/html_key_names.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_ustring.h"
#include "engine/xdomjs/values/xangle.h"
#include "engine/xdomjs/xclass.h"
#include "engine/xdomjs/xwrap.h"
#include "platform/window/pl_window.h"

namespace dvjs {

// Exposes native events to scripts as objects that wrap an html::event_proxy, and converts them
// back when a member is used. A getter first turns its `this` into a live_event, which throws once
// the proxy has no event left; a small function then computes the answer, where needed with the
// context's view for the units. Most setters and the methods take the bare proxy instead, while
// those of key, char, deltaX and deltaY need the live event. init_event_class must run before an
// Event object can be made, and it also installs the hook through which dispatched events reach
// the scripts of an xcontext.
JSValue event_constructor(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv);

template <> html::event_proxy* from_js<html::event_proxy*>(JSContext*, JSValueConst v) {
  // The class id is tested first, because before registration it is zero and names no class.
  // JS_GetOpaque gives null for an object of another class, so a wrong `this` ends in the same
  // error as a cleared Event.
  void* p = class_ids::event && JS_IsObject(v) ? JS_GetOpaque(v, class_ids::event) : nullptr;
  if (!p) throw om::type_error("Event was deleted");
  // The opaque pointer is taken as a tool::resource* before the cast down. Casting straight from
  // void* would give a wrong address if that base did not lie at the start of event_proxy.
  return static_cast<html::event_proxy*>(static_cast<tool::resource*>(p));
}

JSValue wrap_event_proxy(JSContext* ctx, html::event_proxy* p) { return wrap_resource(ctx, class_ids::event, p); }

// Answers null instead of throwing when the class is not registered or there is no event. Each
// call makes a new proxy, so two calls for one event give scripts two different objects.
JSValue new_event_object(JSContext* ctx, html::event* e) {
  if (!class_ids::event || !e) return JS_NULL;
  return wrap_event_proxy(ctx, new html::event_proxy(e));
}

hvalue call_with_event(xcontext& c, JSValueConst fn, JSValueConst self, html::event* e, html::element* el) {
  hvalue evt(new_event_object(c, e));
  // The hvalues own both arguments until the call is over, since JS_Call only borrows them.
  // Without an element the count passed is 1, so the handler sees one argument and not a second
  // undefined one.
  hvalue elo(el ? to_js<html::element*>(c, el) : JS_UNDEFINED);
  JSValue args[2] = {evt.value(), elo.value()};
  hvalue r(JS_Call(c, fn, self, el ? 2 : 1, args));
  // Runs before the exception test, so jobs queued by a handler that then throws are scheduled
  // too.
  c.schedule_pending_jobs();
  if (JS_IsException(r)) throw exec_exception();
  return r;
}

namespace {

using point_i = gool::geom::point_t<int>;

// An Event whose proxy still has an event: what the getters read.
struct live_event {
  // Both pointers are borrowed: the script object holds the proxy and the proxy gives the event. A
  // live_event is meant for the length of one native call and should not be stored.
  html::event_proxy* proxy = nullptr;
  html::event* e = nullptr;
  html::event* operator->() const { return e; }
};

}  // namespace

// Stands outside the unnamed namespace because a specialization must be declared in a namespace
// that encloses the primary template. Every getter with a live_event parameter gets its check for
// a vanished event from here, so the functions below use `proxy` and `e` without testing them.
template <> live_event from_js<live_event>(JSContext* ctx, JSValueConst v) {
  html::event_proxy* p = from_js<html::event_proxy*>(ctx, v);
  html::event* e = p->get_event();
  if (!e) throw om::type_error("Event was deleted");
  return live_event{p, e};
}

namespace {

// --- units ----------------------------------------------------------------------------------------

bool in_dips(html::view* v) { return v && v->px_in_dips(); }

// Without a view, or with one that counts in device pixels, the numbers pass through unchanged.
// With a view in DIPs at two pixels per DIP, (30, 10) becomes (15, 5).
point_f logical(html::view* v, point_i p) {
  if (!in_dips(v)) return point_f(float(p.x), float(p.y));
  const size_f d = v->to_dips(float(p.x), float(p.y));
  return point_f(d.x, d.y);
}

// The wheel pair of a wheel event, in DIPs whatever the mode.
bool wheel_pair(xcontext& c, const live_event& ev, point_f& out) {
  html::event_mouse* m = ev.proxy->mouse_event();
  // Other mouse events also have a mouse_event(), so the code has to be checked as well. On false
  // `out` is left untouched, and the callers go on to try a gesture.
  if (!m || m->event_code() != html::MOUSE_WHEEL) return false;
  const gool::geom::point_t<float> d = m->wheel_deltas();
  html::view* v = c.get_view();
  if (!v) {
    out = point_f(d.x, d.y);
    return true;
  }
  const size_f s = v->to_dips(d.x, d.y);
  out = point_f(s.x, s.y);
  return true;
}

// --- positions ------------------------------------------------------------------------------------

point_f position(xcontext& c, live_event ev) { return logical(c.get_view(), ev.proxy->pos()); }
double offset_x(xcontext& c, live_event ev) { return position(c, ev).x; }
double offset_y(xcontext& c, live_event ev) { return position(c, ev).y; }

point_f content_position(xcontext& c, live_event ev) {
  point_i p = ev.proxy->pos();
  // The scroll position is added while both terms are still device pixels; the sum is converted
  // once. At (10, 20) in an element scrolled by (0, 300) the point is (10, 320) before conversion.
  // With no current target the result equals `position`.
  if (html::element* ct = ev.proxy->current_target()) p = p + ct->scroll_pos();
  return logical(c.get_view(), p);
}

point_f window_position(xcontext& c, live_event ev) { return logical(c.get_view(), ev.proxy->pos_view()); }
double window_x(xcontext& c, live_event ev) { return window_position(c, ev).x; }
double window_y(xcontext& c, live_event ev) { return window_position(c, ev).y; }

// Takes the place of the target's document within the view off the view position, so a handler in
// a nested document counts from that document's own corner. View point (150, 90) in a document
// placed at (100, 50) gives (50, 40), which is then converted.
point_f client_position(xcontext& c, live_event ev) {
  html::view* v = c.get_view();
  point_i o;
  if (html::element* t = ev.proxy->target())
    if (html::document* d = t->get_document()) o = d->pos_in_document(v);
  return logical(v, ev.proxy->pos_view() - o);
}
double client_x(xcontext& c, live_event ev) { return client_position(c, ev).x; }
double client_y(xcontext& c, live_event ev) { return client_position(c, ev).y; }

// Screen coordinates do not pass through `logical`: they stay in device pixels even when the view
// counts in DIPs, unlike the window, client and offset positions. Without a view the origin is
// zero.
point_i screen_pos(xcontext& c, const live_event& ev) {
  html::view* v = c.get_view();
  const point_i origin = v ? v->get_client_position() : point_i();
  return origin + ev.proxy->pos_view();
}
point_f screen_position(xcontext& c, live_event ev) {
  const point_i s = screen_pos(c, ev);
  return point_f(float(s.x), float(s.y));
}
int screen_x(xcontext& c, live_event ev) { return screen_pos(c, ev).x; }
int screen_y(xcontext& c, live_event ev) { return screen_pos(c, ev).y; }

// --- wheel and gesture deltas ---------------------------------------------------------------------

JSValue delta_x(xcontext& c, live_event ev) {
  point_f d;
  if (wheel_pair(c, ev, d)) return JS_NewFloat64(c, double(d.x));
  // Gesture deltas are handed out as the event holds them, with no unit conversion, unlike the
  // wheel pair.
  if (html::event_gesture* g = ev.proxy->gesture_event()) return JS_NewFloat64(c, double(g->get_delta().x));
  return JS_UNDEFINED;
}

JSValue delta_y(xcontext& c, live_event ev) {
  point_f d;
  // The wheel's y changes sign here and its x does not in delta_x; set_wheel_half mirrors this, so
  // the two must change together. A gesture's y keeps its sign.
  if (wheel_pair(c, ev, d)) return JS_NewFloat64(c, -double(d.y));
  if (html::event_gesture* g = ev.proxy->gesture_event()) return JS_NewFloat64(c, double(g->get_delta().y));
  return JS_UNDEFINED;
}

JSValue delta(xcontext& c, live_event ev) {
  point_f d;
  // Both wheel axes are negated in this pair. A wheel pair of (3, 5) reads as deltaX 3, deltaY -5
  // and delta (-3, -5).
  if (wheel_pair(c, ev, d)) return to_js<size_f>(c, size_f(-d.x, -d.y));
  if (html::event_gesture* g = ev.proxy->gesture_event()) {
    const gool::geom::point_t<float> gd = g->get_delta();
    return to_js<size_f>(c, size_f(gd.x, gd.y));
  }
  return JS_UNDEFINED;
}

JSValue delta_mode(xcontext& c, live_event ev) {
  html::event_mouse* m = ev.proxy->mouse_event();
  if (!m || m->event_code() != html::MOUSE_WHEEL) return JS_UNDEFINED;
  // The values follow the DOM's WheelEvent.deltaMode, where 0 means pixels and 1 means lines. The
  // KEY_STATE_PLATFORM bit of the modifiers decides between them.
  return JS_NewInt32(c, (ev.proxy->modifiers() & html::KEY_STATE_PLATFORM) ? 0 : 1);
}

JSValue delta_zoom(xcontext& c, live_event ev) {
  html::event_gesture* g = ev.proxy->gesture_event();
  // The scale is read only after the code is known to be a pinch; other gestures answer undefined,
  // as in delta_rotation.
  if (!g || g->event_code() != html::GESTURE_CODE_PINCH) return JS_UNDEFINED;
  return JS_NewFloat64(c, double(g->params.scale));
}

JSValue delta_rotation(xcontext& c, live_event ev) {
  html::event_gesture* g = ev.proxy->gesture_event();
  if (!g || g->event_code() != html::GESTURE_CODE_PINCH) return JS_UNDEFINED;
  return to_js<angle_value>(c, angle_value{g->params.rotation, 0});
}

// The live_event parameter still matters: reading such a member on an Event without its event
// throws instead of giving undefined.
JSValue always_undefined(xcontext&, live_event) { return JS_UNDEFINED; }
void ignore_number(xcontext&, html::event_proxy*, double) {}

// Rewrites one half of the wheel word so that the getter of that axis reads
// the value back (up to whole device pixels).
void set_wheel_half(xcontext& c, const live_event& ev, double value, bool x_axis) {
  html::event_mouse* m = ev.proxy->mouse_event();
  if (!m || m->event_code() != html::MOUSE_WHEEL) return;
  html::view* v = c.get_view();
  // The getters answer DIPs, so the value goes back to device pixels first. Only the x of the
  // result is used, whichever axis is written. Without a view the fraction is cut off: 2.7 becomes
  // 2.
  const int n = v ? v->size_to_pixels(size_f(float(value), float(value))).x : int(float(value));
  const bool shift = m->is_shift();
  // without Shift x is the high half and y the low one; Shift swaps them
  const bool high = x_axis != shift;
  // The y half is stored negated because delta_y negates it on reading. At one pixel per DIP,
  // deltaY = 120 stores -120, the bits 0xFF88. Only 16 bits are kept, so a value outside -32768 to
  // 32767 wraps.
  const uint16_t half = uint16_t(x_axis ? n : -n);
  const uint32_t w = m->button_state;
  // The other half of the word is masked back in, so writing one axis leaves the other as it was.
  m->button_state = high ? (uint32_t(half) << 16) | (w & 0xFFFF) : (w & 0xFFFF0000u) | half;
}

// --- the plain members ----------------------------------------------------------------------------

bool bubbles(xcontext&, live_event ev) { return ev.proxy->bubbles(); }
bool cancelable(xcontext&, live_event ev) { return ev.proxy->cancelable(); }
html::element* current_target(xcontext&, live_event ev) { return ev.proxy->current_target(); }
int event_phase(xcontext&, live_event ev) {
  // The numbers are the DOM's phases: 1 capturing, 2 at target, 3 bubbling. The target test comes
  // first, so an event at its target answers 2 whether it is sinking or not.
  if (ev.proxy->is_at_target()) return 2;
  return ev.proxy->is_sinking() ? 1 : 3;
}
html::element* target(xcontext&, live_event ev) { return ev.proxy->target(); }
html::element* related_target(xcontext&, live_event ev) { return ev.proxy->related_target(); }
// Serves the accessors of both relatedTarget and source. Like the setters below that take the
// proxy, it is also reached when the event is gone; what happens then is up to the proxy.
void set_source(xcontext&, html::event_proxy* p, html::element* e) { p->set_source(e); }
tool::ustring type(xcontext&, live_event ev) {
  tool::ustring n = ev.proxy->event_name();
  return n.is_empty() ? tool::ustring(u"unknown") : n;
}
tool::ustring name_space(xcontext&, live_event ev) { return ev.proxy->name_space(); }
tool::value detail(xcontext&, live_event ev) { return ev.proxy->get_detail(); }
void set_detail(xcontext&, html::event_proxy* p, tool::value v) { p->set_detail(v); }
void set_data(xcontext&, html::event_proxy* p, tool::value v) { p->set_data(v); }
// An event without a reason reads 0, the same as a reason of zero, whereas `button` and `buttons`
// tell the two apart through `optional`.
int reason(xcontext&, live_event ev) { return ev.proxy->reason().val(0); }
void set_reason(xcontext&, html::event_proxy* p, int why) { p->set_reason(why); }
html::element* source(xcontext&, live_event ev) { return ev.proxy->source(); }
// The four modifier getters test single bits of one mask, so several can be true together: 0x05
// makes both altKey and ctrlKey true.
bool alt_key(xcontext&, live_event ev) { return (ev.proxy->modifiers() & 0x04) != 0; }
bool ctrl_key(xcontext&, live_event ev) { return (ev.proxy->modifiers() & 0x01) != 0; }
bool meta_key(xcontext&, live_event ev) { return (ev.proxy->modifiers() & 0x10) != 0; }
bool shift_key(xcontext&, live_event ev) { return (ev.proxy->modifiers() & 0x02) != 0; }

JSValue optional(JSContext* ctx, html::event_int v) {
  return v.is_undefined() ? JS_UNDEFINED : JS_NewInt32(ctx, v.val());
}

JSValue button(xcontext& c, live_event ev) { return optional(c, ev.proxy->button()); }
JSValue buttons(xcontext& c, live_event ev) { return optional(c, ev.proxy->buttons()); }
html::element* is_on_icon(xcontext&, live_event ev) { return ev.proxy->icon(); }

bool is_key_down_up(const live_event& ev) {
  html::event_key* k = ev.proxy->key_event();
  // Relies on the order of the key event codes: everything up to KEY_UP counts as a key down or
  // up, so a new code numbered below it would be included.
  return k && k->event_code() <= html::KEY_UP;
}
bool is_key_char(const live_event& ev) {
  html::event_key* k = ev.proxy->key_event();
  return k && k->event_code() == html::KEY_CHAR;
}

// The name of a key code in the key-name table; empty for a code without
// one.
tool::slice<char> key_code_name(int kc) {
  // KEY_ALT is answered without a name before the table is searched. key_value_of_code lists it
  // separately and still gives "Alt".
  if (kc == html::KEY_ALT) return tool::slice<char>();
  for (const html::key_code_def& d : html::key_code_defs)
    if (d.code == kc) return d.name;
  return tool::slice<char>();
}

// The physical key where the platform told it, else the key of the code.
tool::string code(xcontext&, live_event ev) {
  if (!is_key_down_up(ev)) return tool::string();
  const html::event_key* k = ev.proxy->key_event();
  const int physical = int(k->physical_code);
  // A physical code of 0 counts as not told. A key without a name gives an empty text, not
  // undefined.
  return tool::string(key_code_name(physical ? physical : ev.proxy->key_code()));
}

JSValue key_code(xcontext& c, live_event ev) {
  // A character event answers undefined here, because its code is a code point and not a key;
  // scripts read that through `key`.
  return is_key_down_up(ev) ? JS_NewInt32(c, ev.proxy->key_code()) : JS_UNDEFINED;
}

JSValue platform_key_code(xcontext& c, live_event ev) {
  return is_key_down_up(ev) ? optional(c, ev.proxy->platform_key_code()) : JS_UNDEFINED;
}

// The value of a key down or up that the platform did not tell: the
// character of a character key (shifted or not), else the key's name as
// web pages know it (the code's name, a side's key without its side).
tool::ustring key_value_of_code(int kc, bool shift) {
  // Must precede the next test, which would return capitals regardless of Shift. Code 65 gives "A"
  // with Shift and "a" (65 + 32 = 97) without.
  if (kc >= 'A' && kc <= 'Z') return tool::ustring(char16_t(shift ? kc : kc + 32), 1);
  // Shift plays no part for the other printable codes: '1' gives "1" either way, since the
  // keyboard layout is not consulted.
  if (kc > ' ' && kc < 127) return tool::ustring(char16_t(kc), 1);
  if (kc == html::KEY_SPACE) return tool::ustring(u" ");
  if (kc == html::KEY_PROCESS) return tool::ustring(u"Process");
  if (kc == html::KEY_NUMPAD_ENTER) return tool::ustring(u"Enter");
  // Needs the ten numpad digit codes to be consecutive: KEY_NUMPAD_0 + 7 gives "7".
  if (kc >= html::KEY_NUMPAD_0 && kc <= html::KEY_NUMPAD_9)
    return tool::ustring(char16_t('0' + kc - html::KEY_NUMPAD_0), 1);
  struct side_key {
    int code;
    const char16_t* value;
  };
  static const side_key sides[] = {
      {html::KEY_SHIFT_LEFT, u"Shift"},
      {html::KEY_SHIFT_RIGHT, u"Shift"},
      {html::KEY_CONTROL_LEFT, u"Control"},
      {html::KEY_CONTROL_RIGHT, u"Control"},
      {html::KEY_ALT_LEFT, u"Alt"},
      {html::KEY_ALT_RIGHT, u"Alt"},
      {html::KEY_ALT, u"Alt"},
      {html::KEY_META_LEFT, u"Meta"},
      {html::KEY_META_RIGHT, u"Meta"},
  };
  for (const side_key& s : sides)
    if (s.code == kc) return tool::ustring(s.value);
  // Reached only after the side keys, whose answers carry no left or right. A code the table does
  // not name gives "Unidentified", the value web pages expect for an unknown key.
  const tool::slice<char> name = key_code_name(kc);
  if (!name.length) return tool::ustring(u"Unidentified");
  tool::ustring out;
  // Widens one char at a time, which is right for ASCII names only.
  for (char c : name) out += char16_t(c);
  return out;
}

tool::ustring key(xcontext&, live_event ev) {
  tool::ustring out;
  if (is_key_down_up(ev)) {
    const html::event_key* k = ev.proxy->key_event();
    // Text the platform supplied wins over anything derived from the code.
    if (k->key_value.length()) return k->key_value;
    return key_value_of_code(ev.proxy->key_code(), (ev.proxy->modifiers() & html::KEY_STATE_SHIFT) != 0);
  }
  if (!is_key_char(ev)) return out;
  const uint32_t cp = uint32_t(ev.proxy->key_code());
  if (cp >= 0x10000 && cp <= 0x10FFFF) {
    // A code point beyond 16 bits becomes a surrogate pair. For 0x1F600 the rest is 0xF600: its
    // upper bits give 0xD83D, its low ten bits 0xDE00. first_code_point does the reverse.
    out += char16_t(0xD800 + ((cp - 0x10000) >> 10));
    out += char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
  } else {
    out += char16_t(cp);
  }
  return out;
}

// Key events while an input method composes, the composition's own but
// its end, and the "input" of text being composed.
bool is_composing(xcontext&, live_event ev) {
  // A key event is answered from its own flag alone and never reaches the reason test below.
  if (const html::event_key* k = ev.proxy->key_event()) return k->composing;
  const html::event* e = ev.proxy->get_event();
  // The default of -1 keeps an event without a reason from being taken for one with reason zero.
  return e->event_group() == html::EVENT_GROUP_BEHAVIOR && e->event_code() == html::EVENT_EDIT_CHANGED &&
         ev.proxy->reason().val(-1) == html::behavior::CHANGE_COMPOSING;
}

// The first code point of the text (a surrogate pair joined); 0 for none.
uint32_t first_code_point(const tool::ustring& s) {
  if (s.is_empty()) return 0;
  const uint32_t a = s[0];
  // Both halves are checked, so a lone or wrongly paired surrogate comes back as the single unit
  // it is. 0xD83D, 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
  if (a >= 0xD800 && a < 0xDC00 && s.length() > 1 && s[1] >= 0xDC00 && s[1] < 0xE000)
    return 0x10000 + ((a - 0xD800) << 10) + (uint32_t(s[1]) - 0xDC00);
  return a;
}

bool prevent_default(xcontext&, html::event_proxy* p) {
  p->prevent_default();
  return true;
}
bool stop_propagation(xcontext&, html::event_proxy* p) {
  p->stop_propagation();
  return true;
}

// Event.keyState(name): whether the named key is down (the lock keys: also
// toggled on); the void value for a name the key table lacks.
hvalue key_state(xcontext& c, tool::string name) {
  // Code 0 stands for an unknown name. No Event object is involved: the state is asked for at the
  // time of the call.
  const int code = html::key_code_by_name(name.chars());
  if (!code) return hvalue();
  return hvalue(JS_NewBool(c, html::key_table_state(int16_t(code))));
}

// --- wrappers for the members that read a live event in a setter ------------------------------------

// The setters of key, char, deltaX and deltaY write the current event only,
// and need one: the value is converted first, then `this`.
template <void (*Fn)(xcontext&, const live_event&, JSValueConst)>
JSValue live_setter(JSContext* ctx, JSValueConst this_val, JSValueConst val) {
  xcontext c(ctx);
  try {
    // `this` is converted as an argument, before the body of Fn runs and converts `val`. An
    // om::error from either is caught here and raised as a script exception, because C++
    // exceptions must not unwind through the engine's C frames.
    Fn(c, from_js<live_event>(ctx, this_val), val);
    return JS_UNDEFINED;
  } catch (om::error& e) {
    return e.raise(ctx);
  }
}

void write_key(xcontext& c, const live_event& ev, JSValueConst val) {
  // Only a character event is changed; on other live events the assignment does nothing and raises
  // no error. Just the first code point is stored, so "abc" leaves "a", and an empty text stores
  // 0.
  if (is_key_char(ev)) ev.proxy->key_event()->set_key_code(first_code_point(from_js<tool::ustring>(c, val)));
}

// key and char: the value converts to text (never fails) before `this`.
JSValue key_setter(JSContext* ctx, JSValueConst this_val, JSValueConst val) {
  return live_setter<&write_key>(ctx, this_val, val);
}

// deltaX and deltaY: "number expected" comes before "Event was deleted".
template <bool XAxis> JSValue delta_setter(JSContext* ctx, JSValueConst this_val, JSValueConst val) {
  xcontext c(ctx);
  try {
    // Converted in a statement of its own to fix the order of the errors: C++ does not specify the
    // order in which the arguments of one call are evaluated.
    const double v = from_js<double>(ctx, val);
    set_wheel_half(c, from_js<live_event>(ctx, this_val), v, XAxis);
    return JS_UNDEFINED;
  } catch (om::error& e) {
    return e.raise(ctx);
  }
}

// Several names share one getter: data with detail, x and y with offsetX and offsetY, char with
// key. A change to such a function shows under both names.
const JSCFunctionListEntry proto_funcs[] = {
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "Event", JS_PROP_CONFIGURABLE),
    DVJS_GETTER("bubbles", js_getter<&bubbles>),
    DVJS_GETTER("cancelable", js_getter<&cancelable>),
    DVJS_GETTER("currentTarget", js_getter<&current_target>),
    DVJS_GETTER("eventPhase", js_getter<&event_phase>),
    DVJS_GETTER("target", js_getter<&target>),
    DVJS_ACCESSOR("relatedTarget", js_getter<&related_target>, js_setter<&set_source>),
    DVJS_GETTER("type", js_getter<&type>),
    DVJS_GETTER("namespace", js_getter<&name_space>),
    DVJS_ACCESSOR("detail", js_getter<&detail>, js_setter<&set_detail>),
    DVJS_ACCESSOR("data", js_getter<&detail>, js_setter<&set_data>),
    DVJS_ACCESSOR("reason", js_getter<&reason>, js_setter<&set_reason>),
    DVJS_ACCESSOR("source", js_getter<&source>, js_setter<&set_source>),
    DVJS_GETTER("altKey", js_getter<&alt_key>),
    DVJS_GETTER("ctrlKey", js_getter<&ctrl_key>),
    DVJS_GETTER("metaKey", js_getter<&meta_key>),
    DVJS_GETTER("shiftKey", js_getter<&shift_key>),
    DVJS_GETTER("button", js_getter<&button>),
    DVJS_GETTER("buttons", js_getter<&buttons>),
    DVJS_GETTER("clientX", js_getter<&client_x>),
    DVJS_GETTER("clientY", js_getter<&client_y>),
    DVJS_GETTER("clientPosition", js_getter<&client_position>),
    DVJS_GETTER("screenX", js_getter<&screen_x>),
    DVJS_GETTER("screenY", js_getter<&screen_y>),
    DVJS_GETTER("screenPosition", js_getter<&screen_position>),
    DVJS_GETTER("windowX", js_getter<&window_x>),
    DVJS_GETTER("windowY", js_getter<&window_y>),
    DVJS_GETTER("windowPosition", js_getter<&window_position>),
    DVJS_GETTER("offsetX", js_getter<&offset_x>),
    DVJS_GETTER("offsetY", js_getter<&offset_y>),
    DVJS_GETTER("x", js_getter<&offset_x>),
    DVJS_GETTER("y", js_getter<&offset_y>),
    DVJS_GETTER("position", js_getter<&position>),
    DVJS_GETTER("contentPosition", js_getter<&content_position>),
    DVJS_GETTER("isOnIcon", js_getter<&is_on_icon>),
    DVJS_ACCESSOR("deltaX", js_getter<&delta_x>, delta_setter<true>),
    DVJS_ACCESSOR("deltaY", js_getter<&delta_y>, delta_setter<false>),
    DVJS_GETTER("delta", js_getter<&delta>),
    DVJS_GETTER("deltaZ", js_getter<&always_undefined>),
    DVJS_ACCESSOR("deltaV", js_getter<&always_undefined>, js_setter<&ignore_number>),
    DVJS_GETTER("deltaMode", js_getter<&delta_mode>),
    DVJS_GETTER("deltaRotation", js_getter<&delta_rotation>),
    DVJS_GETTER("deltaZoom", js_getter<&delta_zoom>),
    DVJS_GETTER("code", js_getter<&code>),
    DVJS_GETTER("keyCode", js_getter<&key_code>),
    DVJS_GETTER("platformKeyCode", js_getter<&platform_key_code>),
    DVJS_ACCESSOR("key", js_getter<&key>, key_setter),
    DVJS_ACCESSOR("char", js_getter<&key>, key_setter),
    DVJS_GETTER("isComposing", js_getter<&is_composing>),
    JS_CFUNC_DEF("preventDefault", 0, js_method<&prevent_default>),
    JS_CFUNC_DEF("stopImmediatePropagation", 0, js_method<&stop_propagation>),
    JS_CFUNC_DEF("stopPropagation", 0, js_method<&stop_propagation>),
};

#undef DVJS_ACCESSOR

const JSCFunctionListEntry static_funcs[] = {
    JS_CFUNC_DEF("keyState", 1, js_function<&key_state>),
};

bool deliver(html::event_target* t, html::context& c, html::event& e) {
  // The pointer form of dynamic_cast gives null for a context that is no xcontext; the event then
  // counts as not delivered.
  xcontext* x = dynamic_cast<xcontext*>(&c);
  return x && dispatch_to_scripts(*x, t, e);
}

}  // namespace

void init_event_class(JSContext* ctx) {
  static const JSClassDef def = {"Event", resource_finalizer, nullptr, nullptr, nullptr};
  class_spec spec{&class_ids::event, &def};
  spec.proto_funcs = proto_funcs;
  spec.proto_count = int(sizeof proto_funcs / sizeof *proto_funcs);
  spec.static_funcs = static_funcs;
  spec.static_count = int(sizeof static_funcs / sizeof *static_funcs);
  spec.ctor = &event_constructor;
  spec.ctor_length = 2;
  spec.flags = publish_replaceable;
  hvalue ctor(register_class(ctx, spec));
  // When registration yields no constructor, the alias, the shared method and the delivery hook
  // are all skipped.
  if (!JS_IsObject(ctor)) return;
  hvalue global(JS_GetGlobalObject(ctx));
  // CustomEvent is the same function object as Event, not a subclass. The definition consumes a
  // reference, hence the duplicate; `ctor` releases its own.
  JS_DefinePropertyValueStr(ctx, global, "CustomEvent", JS_DupValue(ctx, ctor), publish_replaceable);
  // stopImmediatePropagation is the very function of stopPropagation
  hvalue proto(JS_GetClassProto(ctx, class_ids::event));
  hvalue stop(JS_GetPropertyStr(ctx, proto, "stopPropagation"));
  // Replaces the table's entry, which made a separate function object, so that comparing the two
  // methods in a script gives true. detach hands over the reference that the definition consumes.
  JS_DefinePropertyValueStr(ctx, proto, "stopImmediatePropagation", stop.detach(),
                            JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
  // The process's hook, the same for every thread's contexts: set once.
  static std::once_flag delivery;
  // Contexts may be set up on several threads at once; call_once lets one of them write the shared
  // pointer while the others wait until it is set.
  std::call_once(delivery, [] { html::event_target::script_delivery = &deliver; });
}

}  // namespace dvjs
