// The drag-and-drop side of every engine window: html::drop_target<T> is a
// base of the platform window T (mswin::window) and serves both as the
// window's drop target and as the source of the drags it starts;
// html::drag_data_object offers a clipboard data set to other windows.
//
// Incoming. DragEnter reads what the source offers into a new data set
// (the MIME types of mswin::drop_types, most wanted first; a text type is
// read only while the set has no text; a payload that fails to arrive or
// is refused by the reader is skipped) and, when the set holds anything,
// reports the drag to the view. A set left empty is dropped: the whole
// drag then has the effect none. DragOver picks copy or move when both
// are allowed (copy with CONTROL held), reports the move and paints at
// once; a refusal clears the last effect. DragLeave reports and drops the
// set; Drop reports with the last effect (E_INVALIDARG without a set). The
// view's drag mode is the effect's copy and move bits (1 copy, 2 move, 3
// either).
//
// Outgoing. do_drag offers the set through a drag_data_object, with
// cursors made from the view's drag images when an image is given, and
// answers true for a drop (the effect written back) or a cancel (effect
// none), false when the drag could not run (the effect left alone).
// Escape cancels: the view hears "dragcancel" and the held set is dropped.
#pragma once

#include <cstdint>

#include "engine/gool/gool_geom.h"
#include "engine/gool/gool_image.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_clipboard.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_string_t.h"
#include "platform/cursor/pl_cursor.h"
#include "platform/window/pl_dragdrop.h"
#include "platform/window/pl_window.h"

namespace html {

class drag_data_object : public IDataObject {
 public:
  explicit drag_data_object(clipboard::data* d);
  size_t TypeCount() override { return size_t(types.length()); }
  const char* TypeName(size_t i) override { return i < size_t(types.length()) ? types[int(i)].c_str() : nullptr; }
  // DV_E_FORMATETC for a type not offered or a missing item;
  // E_OUTOFMEMORY when the block cannot be made; `limit` bounds nothing
  // here (the bytes are the engine's own).
  HRESULT GetData(const char* type, size_t limit, STGMEDIUM* out) override;

  tool::array<tool::string> types;
  tool::handle<clipboard::data> data;
};

template <class T> class drop_target : public IDropTarget, public IDropSource {
 public:
  drop_target() = default;
  ~drop_target() override;

  HRESULT DragEnter(IDataObject* offer, DWORD keys, POINTL pt, DWORD* effect) override;
  HRESULT DragOver(DWORD keys, POINTL pt, DWORD* effect) override;
  HRESULT DragLeave() override;
  HRESULT Drop(IDataObject* offer, DWORD keys, POINTL pt, DWORD* effect) override;
  HRESULT QueryContinueDrag(BOOL escape_pressed, DWORD keys) override;
  HRESULT GiveFeedback(DWORD effect) override;

  // true registers the window's native window as a drop target, false
  // revokes it; a failure is reported and the window works on without drops.
  void register_target(bool on);
  bool do_drag(clipboard::data* d, uint32_t& effect, element* source, gool::image* img,
               gool::geom::point_t<int> hot_spot);

  DWORD last_effect = DROPEFFECT_NONE;
  POINT last_point{0, 0};
  tool::handle<clipboard::data> data;
  tool::handle<element> drag_source;
  HCURSOR no_drop_cursor = nullptr, move_cursor = nullptr, copy_cursor = nullptr;

 private:
  T* self() { return static_cast<T*>(this); }
  POINT to_client(POINTL pt);
  void destroy_cursors();
};

}  // namespace html
