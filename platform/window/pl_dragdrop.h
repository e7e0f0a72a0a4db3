// Drag and drop between windows of any program, over the X drag-and-drop
// protocol (version 5), in the shape the engine's drop target and drag
// source expect.
//
// Data. What a drag carries is an IDataObject: a list of MIME type names
// and the bytes of each. An incoming drag's object reads the source's
// bytes through the X selection when asked (GetData), bounded by the
// caller's limit and by a time-out; the source is another program and
// nothing it sends is trusted: type lists, property formats and lengths
// are checked against what arrived. An outgoing drag's object is the
// engine's; the layer serves its bytes to whichever program asks.
//
// Target. RegisterDragDrop makes a window a drop target (it announces the
// protocol on its X window); the layer then calls the target on the UI
// thread: DragEnter at the first position a drag reports over the window,
// DragOver right after it and at every later one, DragLeave when
// the drag moves away or is cancelled, Drop when it is dropped. Points are
// screen coordinates; the key state is the MK_ word of the pointer's
// buttons and modifiers now. The allowed effects come from the source's
// action (copy, move, link; "ask" allows all three).
//
// Source. DoDragDrop runs the drag until the source object answers drop
// or cancel: it grabs the pointer and keyboard, tracks the pointer, talks
// to the drop target under it (a window of this program or another), asks
// QueryContinueDrag after every input (Escape pressed, key state) and
// GiveFeedback after every answer of the target. X events meanwhile reach
// their windows as usual. It answers DRAGDROP_S_DROP with the target's
// effect, DRAGDROP_S_CANCEL with DROPEFFECT_NONE, or a failure (no
// display, the pointer could not be grabbed).
//
// Without a display RegisterDragDrop records the target and DoDragDrop
// fails with E_FAIL.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/base/pl_types.h"

struct HWND__;

constexpr DWORD DROPEFFECT_NONE = 0, DROPEFFECT_COPY = 1, DROPEFFECT_MOVE = 2, DROPEFFECT_LINK = 4;
constexpr HRESULT DRAGDROP_S_DROP = 0x00040100, DRAGDROP_S_CANCEL = 0x00040101,
                  DRAGDROP_S_USEDEFAULTCURSORS = 0x00040102;
constexpr HRESULT DRAGDROP_E_NOTREGISTERED = HRESULT(0x80040100u), DRAGDROP_E_ALREADYREGISTERED = HRESULT(0x80040101u),
                  DRAGDROP_E_INVALIDHWND = HRESULT(0x80040102u), DV_E_FORMATETC = HRESULT(0x80040064u);

struct POINTL {
  LONG x;
  LONG y;
};

// A block of bytes handed out by GetData; ReleaseStgMedium frees it.
struct STGMEDIUM {
  uint8_t* data;
  size_t size;
};
void ReleaseStgMedium(STGMEDIUM* medium);
// A block holding a copy of the bytes; false when it cannot be made.
bool make_stg_medium(STGMEDIUM* medium, const void* bytes, size_t size);

class IDataObject {
 public:
  virtual ~IDataObject() = default;
  // The types offered, in the source's order.
  virtual size_t TypeCount() = 0;
  virtual const char* TypeName(size_t i) = 0;
  // The bytes of a type, at most `limit` of them: S_OK with the block,
  // DV_E_FORMATETC for a type not offered, E_FAIL when the source did not
  // deliver (or sent more than `limit` or something malformed),
  // E_OUTOFMEMORY.
  virtual HRESULT GetData(const char* type, size_t limit, STGMEDIUM* out) = 0;
};

class IDropTarget {
 public:
  virtual ~IDropTarget() = default;
  virtual HRESULT DragEnter(IDataObject* data, DWORD keys, POINTL pt, DWORD* effect) = 0;
  virtual HRESULT DragOver(DWORD keys, POINTL pt, DWORD* effect) = 0;
  virtual HRESULT DragLeave() = 0;
  virtual HRESULT Drop(IDataObject* data, DWORD keys, POINTL pt, DWORD* effect) = 0;
};

class IDropSource {
 public:
  virtual ~IDropSource() = default;
  // S_OK to go on, DRAGDROP_S_DROP or DRAGDROP_S_CANCEL to end.
  virtual HRESULT QueryContinueDrag(BOOL escape_pressed, DWORD keys) = 0;
  // S_OK when it set a cursor itself, else DRAGDROP_S_USEDEFAULTCURSORS.
  virtual HRESULT GiveFeedback(DWORD effect) = 0;
};

// DRAGDROP_E_INVALIDHWND for an unknown window (or a null target),
// DRAGDROP_E_ALREADYREGISTERED for a registered one.
HRESULT RegisterDragDrop(HWND__* window, IDropTarget* target);
// DRAGDROP_E_NOTREGISTERED when the window has no target. A destroyed
// window's target goes with it.
HRESULT RevokeDragDrop(HWND__* window);
HRESULT DoDragDrop(IDataObject* data, IDropSource* source, DWORD ok_effects, DWORD* effect);

namespace platform {
// How long the layer waits for another program's answer in a drag.
constexpr int drag_wait_ms = 2000;
// The most types an incoming drag may list.
constexpr size_t max_drag_types = 256;
}  // namespace platform
