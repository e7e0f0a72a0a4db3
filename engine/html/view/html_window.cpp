/*
 * Keeps the bookkeeping that views and popups share and turns dragging a popup's element into
 * moves and resizes. Invalidated rectangles gather in one area until take_invalid_area hands it
 * over and empties it, and changes of handle, size and visibility are stored before their
 * callbacks run. For a popup, hit_test comes first: it records the frame part under the pointer as
 * the mode. start_replacement then opens the drag, replace_step and resize_step act only while it
 * is open, and end_replacement closes it; the start and end events name the action from the
 * recorded mode.
 */
#include "engine/html/view/html_window.h"

#include "engine/html/base/html_names.h"
#include "engine/html/css/html_style_prop_list.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_events.h"
#include "engine/html/events/html_frame_parts.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_assert.h"

namespace html {

namespace {

struct state_name {
  const char16_t* name;
  int state;
};

// Read in both directions, so a listed state survives the trip through the "window-state"
// attribute: 5 gives "full-screen", which gives 5 again. WINDOW_STATE_NA has no entry, so it is
// written as "hidden" and reads back as 4.
const state_name state_names[] = {
    {u"shown", WINDOW_SHOWN},   {u"minimized", WINDOW_MINIMIZED},     {u"maximized", WINDOW_MAXIMIZED},
    {u"hidden", WINDOW_HIDDEN}, {u"full-screen", WINDOW_FULL_SCREEN},
};

}  // namespace

int window_state_of_name(tool::slice<char16_t> name) {
  if (!name.length) return WINDOW_STATE_NA;
  for (const state_name& s : state_names)
    if (tool::make_slice(s.name) == name) return s.state;
  return WINDOW_SHOWN;
}

const char16_t* window_state_name(int state) {
  for (const state_name& s : state_names)
    if (s.state == state) return s.name;
  return u"hidden";
}

// --- iwindow ----------------------------------------------------------------------------------

iwindow::iwindow() : app(gool::app()) {}

// A window must not be destroyed from within its own painting.
iwindow::~iwindow() { TOOL_ASSERT(!is_painting()); }

int iwindow::get_system_metric(int which) {
  TOOL_ASSERT(false);
  return 10;
}

bool iwindow::set_corner_preference(int pref) {
  // A value out of range is refused and the earlier preference stays.
  if (pref < 0 || pref > 3) return false;
  corner_preference = pref;
  return true;
}

void iwindow::invalidate(const recti& r) {
  const recti area = r.empty() ? recti(pointi(), client_size) : r;
  invalid_area |= area;
}

// Places the whole client area at get_client_position, whereas invalidate on its own would place
// it at (0, 0).
void iwindow::invalidate_area(const recti& r) { invalidate(r.empty() ? recti(get_client_position(), client_size) : r); }

bool iwindow::render_window(uintptr_t dc, const recti& r) {
  TOOL_ASSERT(false);
  return false;
}

bool iwindow::paint_window(uintptr_t dc, const recti& r) {
  if (is_layered()) return render_layered(dc, recti(get_client_size()));
  return render_window(dc, r);
}

recti iwindow::take_invalid_area() {
  const recti r = invalid_area;
  // Emptied before the caller paints, so whatever is invalidated during that painting is kept for
  // the next call.
  invalid_area = recti();
  return r;
}

void iwindow::attach(uintptr_t h) {
  if (h) {
    // Atomic because get_hwnd may be read from any thread. Relaxed order only keeps the value
    // whole; it orders no other field of the window for the reader.
    __atomic_store_n(&hwnd, h, __ATOMIC_RELAXED);
    on_attach(h);
  } else if (hwnd) {
    const uintptr_t old = hwnd;
    // Cleared before on_detach, so the stored handle is already 0 during the callback and the old
    // one is passed along.
    __atomic_store_n(&hwnd, uintptr_t(0), __ATOMIC_RELAXED);
    on_detach(old);
  }
}

void iwindow::on_size(sizei sz) {
  // The size has to be stored first, since the empty rectangle below is expanded from client_size.
  client_size = sz;
  invalidate_area(recti());
}

bool iwindow::update_visibility(tool::int_v v) {
  const bool now = v.is_defined() ? v.val() != 0 : get_visibility_state();
  // A visibility not known yet counts as hidden: the first report of "shown" runs the callback,
  // while a first report of "hidden" changes nothing.
  const bool was = visible.is_defined() && visible.val() != 0;
  if (was == now) return now;
  visible = now ? 1 : 0;
  on_visibility_change(now);
  return now;
}

void iwindow::set_root_element(element* e) { TOOL_ASSERT(false); }

bool iwindow::set_blur_behind(uint32_t kind) {
  if (kind == blur_behind) return false;
  // Without any of the low four bits the whole word becomes 0. Otherwise bits within 0xF00 given
  // by the caller are kept, and missing ones are filled in from the window type: kind 1 is stored
  // as 0x101 for a popup and as 0x201 for a frame window.
  if ((kind & 0xF) == 0) {
    kind = 0;
  } else if ((kind & 0xF00) == 0) {
    switch (window_type) {
      case WINDOW_TYPE_ONE:
      case WINDOW_POPUP:
      case WINDOW_TOOL:
      case WINDOW_DIALOG: kind |= 0x100; break;
      case WINDOW_FRAME: kind |= 0x200; break;
      default: break;
    }
  }
  blur_behind = kind;
  request_media_update();
  restyle_root();
  return true;
}

iwindow::appearance_guard::~appearance_guard() {
  // Inner guards only lower the count; the outermost one does the work. The guard's handle keeps
  // the window alive until then.
  if (--w->appearance_nesting != 0 || w->is_child_type()) return;
  const bool glass = w->get_frame_type() == 1 || w->get_blur_behind() != 0 || w->root_background_transparent();
  if (glass != w->is_on_glass()) w->set_on_glass(glass);
  w->move_window(w->get_window_box());
}

// --- popup ------------------------------------------------------------------------------------

popup::~popup() {
  // The element is counted and may outlive the popup, so the mark must not stay on it.
  if (root) root->flags.bits &= ~uint32_t(EF_POPUP_ROOT);
}

const dravin::om::passport* popup::asset_get_passport() {
  // The script class "window"; its methods are bound by the script host.
  static dravin::om::passport pp{};
  return &pp;
}

void popup::set_root_element(element* e) {
  root = e;
  if (e) e->flags.bits |= EF_POPUP_ROOT;
}

// The owner is held weakly, so this is null once the element is gone. The pointer carries no
// count; a caller that keeps it needs its own handle.
element* popup::get_owner() { return tool::handle<element>(owner).ptr(); }

int32_t popup::hit_test(view* v, pointi at) {
  // Reset first, so that every early return leaves "nowhere" and not the part found by an earlier
  // probe.
  mode = FRAME_NOWHERE;
  if (!root) return mode;
  if (!v) return mode;
  event_mouse probe(root, MOUSE_HIT_TEST, at, 0, 0, 0);
  if (!root->on_mouse(v, probe) || probe.data.is_undefined()) return mode;
  int32_t code = frame_part_of(probe.data);
  // The element says only "border"; the side comes from the point. In a 200 by 100 client area
  // with borders of 5 the inner box is (5, 5) to (195, 95): (2, 2) is the top left corner, (197,
  // 50) the right side, and (100, 50) is plain client area.
  if (code == FRAME_BORDER) {
    const recti borders = element_borders();
    const sizei sz = get_client_size();
    const recti inner(borders.p1.x, borders.p1.y, sz.x - borders.p2.x, sz.y - borders.p2.y);
    const bool left = at.x < inner.p1.x, right = at.x >= inner.p2.x;
    if (at.y < inner.p1.y)
      code = left ? FRAME_TOPLEFT : right ? FRAME_TOPRIGHT : FRAME_TOP;
    else if (at.y >= inner.p2.y)
      code = left ? FRAME_BOTTOMLEFT : right ? FRAME_BOTTOMRIGHT : FRAME_BOTTOM;
    else if (left)
      code = FRAME_LEFT;
    else if (right)
      code = FRAME_RIGHT;
    else
      code = FRAME_CLIENT;
  }
  mode = code;
  return mode;
}

void popup::start_replacement(view* v) {
  if (!root) return;
  replacing = true;
  send_replacement(v, u"replacementstart");
}

void popup::end_replacement(view* v) {
  // Cleared even without a root and before the event goes out, so a step made from its handler is
  // already refused.
  replacing = false;
  if (!root) return;
  send_replacement(v, u"replacementend");
}

bool popup::replace_step(view* v, pointi origin, pointi cursor) {
  if (!replacing || !root || !v) return false;
  // Only the position changes; the size stays as it was.
  placement = recti(origin, placement.size());
  // Device pixels to dips at the view's resolution (96 per inch).
  const sizei ppi = v->get_ppi();
  // At 120 pixels per inch an offset of 50 pixels becomes 40 dips. A resolution of 0 or less
  // leaves the number unscaled.
  const auto dips = [](int n, int per_inch) { return per_inch > 0 ? double(n) * 96.0 / per_inch : double(n); };
  tool::value pos = tool::value::make_map();
  pos.set_item(tool::value(u"cursorClientX"),
               tool::value::make_length(dips(cursor.x - origin.x, ppi.x), tool::value::dip));
  pos.set_item(tool::value(u"cursorClientY"),
               tool::value::make_length(dips(cursor.y - origin.y, ppi.y), tool::value::dip));
  event_behavior evt(root, tool::make_slice(u"move"));
  evt.set_source(root);
  evt.data = pos;
  v->send_event(evt);
  return true;
}

bool popup::resize_step(view* v, const recti& r) {
  if (!replacing || !root || !v) return false;
  placement = r;
  style_prop_map* own = root->own_runtime_style();
  // Written in device pixels, the unit of `r`, so no scaling comes between the window and its
  // element; the restyle below puts both values into effect.
  own->set(CSS_WIDTH, tool::value::make_length(r.width(), tool::value::ppx), false);
  own->set(CSS_HEIGHT, tool::value::make_length(r.height(), tool::value::ppx), false);
  root->restyle(v);
  return true;
}

void popup::send_replacement(view* v, const char16_t* name) {
  if (!v) return;
  event_behavior evt(root, tool::make_slice(name));
  evt.set_source(root);
  // The mode is the one left by the last hit_test, so a probe made during the drag also decides
  // the word sent at its end. Every part but the caption counts as "size".
  evt.data = tool::value(mode == FRAME_CAPTION ? u"move" : u"size");
  v->send_event(evt);
}

}  // namespace html
