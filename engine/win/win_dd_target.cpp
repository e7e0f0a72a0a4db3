/*
 * Carries drag data between a window's view and the platform's drag-and-drop calls, in both
 * directions. For an incoming drag, DragEnter fills `data`, and the later calls pass that set to
 * the view with the point in client coordinates and the allowed mode. `data` being null is the
 * shared sign that nothing usable is being dragged, and `last_effect` carries the outcome of the
 * latest step to Drop. For an outgoing drag, do_drag sets `drag_source` and the cursors, then
 * stays in DoDragDrop, which calls back into QueryContinueDrag and GiveFeedback until the drag
 * ends.
 */
#include "engine/win/win_dd_target.h"

#include "engine/gool/gool_bitmap.h"
#include "engine/gool/gool_cursor.h"
#include "engine/tool/tl_assert.h"
#include "engine/win/win_drop_data.h"
#include "engine/win/win_window.h"

namespace html {

// --- the data a window drags out -----------------------------------------------------------------

drag_data_object::drag_data_object(clipboard::data* d) : data(d) {
  // The list is fixed here, once. A null set leaves it empty, so GetData refuses each type asked
  // for.
  if (d) types = mswin::drag_types(*d);
}

HRESULT drag_data_object::GetData(const char* type, size_t, STGMEDIUM* out) {
  // Cleared before any check, so a refused request hands back a null block of size zero, not the
  // caller's old values.
  out->data = nullptr;
  out->size = 0;
  bool offered = false;
  for (auto& t : types)
    if (t == tool::string(type)) offered = true;
  // The payload is rendered only now, when a target asks for it; offering a type costs no
  // conversion.
  tool::array<uint8_t> bytes;
  if (!offered || !data || !mswin::render_drag_payload(*data, tool::make_slice(type), bytes)) return DV_E_FORMATETC;
  return make_stg_medium(out, bytes.head(), size_t(bytes.length())) ? S_OK : E_OUTOFMEMORY;
}

// --- the drop target -------------------------------------------------------------------------------

namespace {

// These three names carry the same plain text, so DragEnter needs just one of them.
bool is_text_type(const char* t) {
  return tool::string(t) == "text/plain;charset=utf-8" || tool::string(t) == "UTF8_STRING" ||
         tool::string(t) == "text/plain";
}

bool offers(IDataObject* offer, const char* type) {
  // A null name is skipped, not compared.
  for (size_t i = 0; i < offer->TypeCount(); ++i)
    if (const char* n = offer->TypeName(i); n && tool::string(n) == tool::string(type)) return true;
  return false;
}

// The view's drag mode of an effect, and back.
uint32_t mode_of(DWORD effect) { return effect & (DROPEFFECT_COPY | DROPEFFECT_MOVE); }

}  // namespace

template <class T> drop_target<T>::~drop_target() { destroy_cursors(); }

template <class T> POINT drop_target<T>::to_client(POINTL pt) {
  POINT p{pt.x, pt.y};
  // Drag calls bring screen coordinates; the view works in those of the window's client area.
  ScreenToClient(self()->handle(), &p);
  return p;
}

template <class T> void drop_target<T>::destroy_cursors() {
  for (HCURSOR* c : {&no_drop_cursor, &move_cursor, &copy_cursor}) {
    // Setting each handle to null lets this run again harmlessly: do_drag calls it after a drag
    // and the destructor calls it once more.
    if (*c) DestroyIcon(*c);
    *c = nullptr;
  }
}

template <class T> HRESULT drop_target<T>::DragEnter(IDataObject* offer, DWORD, POINTL pt, DWORD* effect) {
  // Kept from the start so that a Drop with no DragOver before it still has an effect to report.
  last_effect = *effect;
  data = new clipboard::data();
  // The table ends with a null entry. A null offer reads nothing and ends up as an empty set
  // below.
  for (int i = 0; offer && mswin::drop_types[i]; ++i) {
    const char* type = mswin::drop_types[i];
    // With UTF8_STRING already read into the set, for example, a text/plain offer is passed over
    // and cannot replace it.
    if (!offers(offer, type) || (is_text_type(type) && data->get(clipboard::FORMAT_TEXT))) continue;
    STGMEDIUM m{};
    if (offer->GetData(type, mswin::max_drop_bytes, &m) == S_OK)
      mswin::read_drop_payload(*data, tool::make_slice(type), tool::slice<uint8_t>(m.data, uint32_t(m.size)));
    // Runs after a failed GetData too; `m` starts zeroed, so there is then an empty medium to
    // release.
    ReleaseStgMedium(&m);
  }
  // The null handle is what makes DragOver answer none and Drop refuse for the rest of this drag.
  if (data->empty()) {
    data = nullptr;
    *effect = DROPEFFECT_NONE;
    return S_OK;
  }
  const POINT p = to_client(pt);
  uint32_t mode = mode_of(*effect);
  // A second handle keeps the set alive while handlers run, even if `data` is cleared meanwhile.
  tool::handle<clipboard::data> held = data;
  if (!self()->on_drag_enter(held, mode, pointi(p.x, p.y), drag_source)) *effect = DROPEFFECT_NONE;
  return S_OK;
}

template <class T> HRESULT drop_target<T>::DragOver(DWORD keys, POINTL pt, DWORD* effect) {
  if (!data) {
    *effect = DROPEFFECT_NONE;
    last_effect = DROPEFFECT_NONE;
    return S_OK;
  }
  last_point = to_client(pt);
  // With both allowed (3), CONTROL gives copy (1) and no key gives move (2). A single allowed
  // effect is left as it came.
  if ((*effect & DROPEFFECT_COPY) && (*effect & DROPEFFECT_MOVE))
    *effect = (keys & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
  last_effect = *effect;
  uint32_t mode = mode_of(*effect);
  tool::handle<clipboard::data> held = data;
  // On success `mode` may come back changed: 2 sent and 1 returned turns the move into a copy. A
  // mode without copy or move bits is ignored.
  if (!self()->on_drag_over(held, mode, pointi(last_point.x, last_point.y), drag_source)) {
    *effect = DROPEFFECT_NONE;
    last_effect = DROPEFFECT_NONE;
  } else if (mode_of(mode) != mode_of(*effect) && mode_of(mode)) {
    *effect = mode_of(mode);  // a handler chose the mode
    last_effect = *effect;
  }
  UpdateWindow(self()->handle());
  return S_OK;
}

template <class T> HRESULT drop_target<T>::DragLeave() {
  // The view is told even when there is no set, before the set is let go.
  self()->on_drag_leave(drag_source);
  if (data) {
    data = nullptr;
    last_effect = DROPEFFECT_NONE;
  }
  return S_OK;
}

template <class T> HRESULT drop_target<T>::Drop(IDataObject*, DWORD, POINTL pt, DWORD* effect) {
  // The caller's effect is then replaced by what the last step settled on, so the drop does what
  // the user was shown.
  if (!data) return E_INVALIDARG;
  *effect = last_effect;
  const POINT p = to_client(pt);
  uint32_t mode = mode_of(*effect);
  tool::handle<clipboard::data> held = data;
  if (!self()->on_drop(held, mode, pointi(p.x, p.y), drag_source)) *effect = DROPEFFECT_NONE;
  return S_OK;
}

template <class T> HRESULT drop_target<T>::QueryContinueDrag(BOOL escape_pressed, DWORD keys) {
  if (escape_pressed) {
    self()->on_drag_cancel(drag_source);
    data = nullptr;
    last_effect = DROPEFFECT_NONE;
    return DRAGDROP_S_CANCEL;
  }
  // The drop happens once neither the left nor the right button is down; while one is held the
  // drag goes on.
  return (keys & (MK_LBUTTON | MK_RBUTTON)) ? S_OK : DRAGDROP_S_DROP;
}

template <class T> HRESULT drop_target<T>::GiveFeedback(DWORD effect) {
  HCURSOR c = nullptr;
  if (effect == DROPEFFECT_COPY)
    c = copy_cursor;
  else if (effect == DROPEFFECT_MOVE)
    c = move_cursor;
  else if (effect == DROPEFFECT_NONE)
    c = no_drop_cursor;
  // Reached when no picture was made for this effect, or when the effect is a combination such as
  // copy and move together.
  if (!c) return DRAGDROP_S_USEDEFAULTCURSORS;
  SetCursor(c);
  return S_OK;
}

template <class T> void drop_target<T>::register_target(bool on) {
  if (!on) {
    RevokeDragDrop(self()->handle());
    return;
  }
  const HRESULT hr = RegisterDragDrop(self()->handle(), this);
  // The known codes are told apart first; FAILED catches the rest, so it has to stay last.
  if (hr == E_OUTOFMEMORY)
    TOOL_REPORT("hr != E_OUTOFMEMORY");
  else if (hr == DRAGDROP_E_INVALIDHWND)
    TOOL_REPORT("hr != DRAGDROP_E_INVALIDHWND");
  else if (hr == DRAGDROP_E_ALREADYREGISTERED)
    TOOL_REPORT("hr != DRAGDROP_E_ALREADYREGISTERED");
  else if (hr == CO_E_NOTINITIALIZED)
    TOOL_REPORT("hr != CO_E_NOTINITIALIZED");
  else if (FAILED(hr))
    TOOL_REPORT("SUCCEEDED(hr)");
}

template <class T> bool drop_target<T>::do_drag(clipboard::data* d, uint32_t& effect, element* source, gool::image* img,
                                                gool::geom::point_t<int> hot_spot) {
  // Lives on the stack, which suffices because DoDragDrop returns only when the drag is over.
  drag_data_object obj(d);
  drag_source = source;
  if (img) {
    tool::handle<gool::image> normal, copy, no_drop;
    // The pictures may put the mouse point elsewhere in them.
    self()->get_drag_images(img, hot_spot, normal, copy, no_drop);
    // Captures `hot_spot` by reference, so each cursor uses the point as get_drag_images left it.
    // A missing picture gives a null cursor, and GiveFeedback falls back to the default one.
    auto cursor_of = [&](gool::image* i) -> HCURSOR {
      if (!i) return nullptr;
      tool::handle<gool::bitmap> b = i->render_bitmap(nullptr, i->dimension(), 0);
      return b ? gool::bitmap_to_cursor(b, hot_spot.x, hot_spot.y) : nullptr;
    };
    no_drop_cursor = cursor_of(no_drop);
    move_cursor = cursor_of(normal);
    copy_cursor = cursor_of(copy);
  }
  DWORD result = DROPEFFECT_NONE;
  const HRESULT hr = DoDragDrop(&obj, this, DWORD(effect), &result);
  // Cursors and source belong to this one drag and are dropped whatever its result, so that a
  // later incoming drag is not taken for one of this window's own.
  destroy_cursors();
  drag_source = nullptr;
  if (hr == DRAGDROP_S_DROP) {
    effect = result;
    return true;
  }
  if (hr == DRAGDROP_S_CANCEL) {
    effect = DROPEFFECT_NONE;
    return true;
  }
  return false;
}

// The member bodies are visible only in this source file, so another window type would need its
// own line here.
template class drop_target<mswin::window>;

}  // namespace html
