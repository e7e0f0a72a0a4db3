/*
 * Turns the pointer messages of activated windows into a pan, zoom and rotation matrix, and tells
 * the client's handlers of each change. The manager records where each pointer is and passes the
 * message to the viewports of that window; a viewport follows only the pointers given to it by
 * SetContact, and writes the result into its content object. A gesture is measured from a baseline
 * (the matrix and the finger positions at the last rebase), not step by step. Handlers run in the
 * middle of this and may abandon the viewport or drop references, so the code holds its own
 * references and checks `abandoned` again after calling out. Nothing but the reference counts is
 * synchronised.
 */
#include "platform/dmanip/pl_dmanip.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "platform/touch/pl_touch.h"

namespace {

struct point_f {
  float x = 0, y = 0;
};

// (m11, m12, m21, m22, dx, dy).
struct affine {
  // Points are row vectors: x' = x*m11 + y*m21 + dx, which is why apply() pairs m[0] with m[2] and
  // not with m[1].
  float m[6] = {1, 0, 0, 1, 0, 0};
  point_f apply(point_f p) const { return {p.x * m[0] + p.y * m[2] + m[4], p.x * m[1] + p.y * m[3] + m[5]}; }
  // This after `first`.
  affine after(const affine& first) const {
    // The order matters. With `first` doubling and this moving by 10 in x, a point goes to 2x +
    // 10; the other way round it would be 2(x + 10) = 2x + 20.
    affine r;
    const float* a = m;
    const float* b = first.m;
    r.m[0] = b[0] * a[0] + b[1] * a[2];
    r.m[1] = b[0] * a[1] + b[1] * a[3];
    r.m[2] = b[2] * a[0] + b[3] * a[2];
    r.m[3] = b[2] * a[1] + b[3] * a[3];
    r.m[4] = b[4] * a[0] + b[5] * a[2] + a[4];
    r.m[5] = b[4] * a[1] + b[5] * a[3] + a[5];
    return r;
  }
  // Exact comparison, without a tolerance: any difference in a float counts as a new transform.
  bool operator==(const affine& o) const { return std::equal(m, m + 6, o.m); }
};

// A pan this long decides whether a rail locks it.
constexpr float RAIL_DECISION_PX = 8.0f;
// tan(22.5 degrees): how far from an axis a railed pan may start.
constexpr float RAIL_SLOPE = 0.41421356f;

// The count starts at 1, so whoever creates an object holds a reference and must release it, even
// when the QueryInterface that follows fails.
template <class Base> class unknown : public Base {
 public:
  virtual ~unknown() = default;
  ULONG AddRef() override { return ULONG(++count); }
  ULONG Release() override {
    const ULONG left = ULONG(--count);
    if (!left) delete this;
    return left;
  }

 protected:
  HRESULT answer(REFIID riid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!(riid == IUnknown::iid) && !(riid == Base::iid)) return E_NOINTERFACE;
    AddRef();
    *out = static_cast<Base*>(this);
    return S_OK;
  }

 private:
  std::atomic<long> count{1};
};

class manager;
class viewport;

class content : public unknown<IDirectManipulationContent> {
 public:
  // The back pointer is not counted. A client may keep the content longer than its viewport, whose
  // destructor therefore clears `owner`.
  explicit content(viewport* v) : owner(v) {}
  HRESULT QueryInterface(REFIID riid, void** out) override { return answer(riid, out); }
  HRESULT GetContentTransform(float* matrix, DWORD count) override;
  HRESULT SyncContentTransform(const float* matrix, DWORD count) override;

  viewport* owner;  // null once the viewport is gone
  affine transform;
};

class manager : public unknown<IDirectManipulationManager> {
 public:
  HRESULT QueryInterface(REFIID riid, void** out) override { return answer(riid, out); }
  HRESULT Activate(HWND window) override {
    if (!window) return E_INVALIDARG;
    if (std::find(active.begin(), active.end(), window) == active.end()) active.push_back(window);
    return S_OK;
  }
  HRESULT ProcessInput(const MSG* message, BOOL* handled) override;
  HRESULT CreateViewport(IUnknown* frame_info, HWND window, REFIID riid, void** out) override;

  bool position_of(UINT id, point_f& out) const {
    auto it = positions.find(id);
    if (it == positions.end()) return false;
    out = it->second;
    return true;
  }

  std::vector<HWND> active;
  // A viewport takes itself out in forget(), so no pointer here outlives its viewport.
  std::vector<viewport*> viewports;  // the live ones, not owned
  std::unordered_map<UINT, point_f> positions;
};

class viewport : public unknown<IDirectManipulationViewport> {
 public:
  // The viewport keeps its manager alive until it is abandoned or destroyed, and takes over the
  // content's initial reference.
  viewport(manager* m, HWND h) : window(h), owner(m), primary(new content(this)) { owner->AddRef(); }
  ~viewport() override {
    forget();
    primary->owner = nullptr;
    primary->Release();
  }
  HRESULT QueryInterface(REFIID riid, void** out) override { return answer(riid, out); }

  HRESULT Enable() override {
    if (abandoned) return E_UNEXPECTED;
    if (status == DIRECTMANIPULATION_BUILDING) set_status(DIRECTMANIPULATION_ENABLED);
    return S_OK;
  }
  // Needs Enable(), then a valid configuration, and a pointer whose position ProcessInput has
  // already recorded; otherwise it fails. The `abandoned` test must come first, since `owner` is
  // null after Abandon().
  HRESULT SetContact(UINT pointer_id) override {
    if (abandoned) return E_UNEXPECTED;
    if (status == DIRECTMANIPULATION_BUILDING || !configuration) return E_UNEXPECTED;
    point_f p;
    if (!owner->position_of(pointer_id, p)) return E_INVALIDARG;
    if (std::find(contacts.begin(), contacts.end(), pointer_id) != contacts.end()) return S_OK;
    contacts.push_back(pointer_id);
    platform::touch_pointer_taken(pointer_id);
    // A new finger moves the centroid. With one finger at x = 100 and a second landing at 300, the
    // centroid jumps to 200, and without a new baseline the content would jump by 100.
    rebase();
    return S_OK;
  }
  HRESULT GetStatus(DIRECTMANIPULATION_STATUS* out) override {
    if (!out) return E_POINTER;
    if (abandoned) return E_UNEXPECTED;
    *out = status;
    return S_OK;
  }
  HRESULT GetPrimaryContent(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (abandoned) return E_UNEXPECTED;
    return primary->QueryInterface(riid, out);
  }
  HRESULT SetViewportOptions(DWORD value) override {
    if (abandoned) return E_UNEXPECTED;
    options = value;
    return S_OK;
  }
  // Wants the interaction bit and at least one kind of movement, and a rail only on an axis that
  // may pan. A refused value leaves the earlier configuration in force.
  HRESULT ActivateConfiguration(DWORD value) override {
    if (abandoned) return E_UNEXPECTED;
    const DWORD moves = DIRECTMANIPULATION_CONFIGURATION_TRANSLATION_X |
                        DIRECTMANIPULATION_CONFIGURATION_TRANSLATION_Y | DIRECTMANIPULATION_CONFIGURATION_SCALING;
    if (!(value & DIRECTMANIPULATION_CONFIGURATION_INTERACTION) || !(value & moves)) return E_INVALIDARG;
    if ((value & DIRECTMANIPULATION_CONFIGURATION_RAILS_X) && !(value & DIRECTMANIPULATION_CONFIGURATION_TRANSLATION_X))
      return E_INVALIDARG;
    if ((value & DIRECTMANIPULATION_CONFIGURATION_RAILS_Y) && !(value & DIRECTMANIPULATION_CONFIGURATION_TRANSLATION_Y))
      return E_INVALIDARG;
    configuration = value;
    return S_OK;
  }
  HRESULT AddEventHandler(HWND, IDirectManipulationViewportEventHandler* handler, DWORD* cookie) override {
    if (abandoned) return E_UNEXPECTED;
    if (!handler) return E_INVALIDARG;
    handler_entry e;
    e.cookie = ++last_cookie;
    e.viewport_handler = handler;
    handler->AddRef();
    void* face = nullptr;
    // A handler may optionally take interaction events too. The reference this query gives is kept
    // beside the first one, and Abandon() releases both.
    if (SUCCEEDED(handler->QueryInterface(IDirectManipulationInteractionEventHandler::iid, &face)))
      e.interaction_handler = static_cast<IDirectManipulationInteractionEventHandler*>(face);
    handlers.push_back(e);
    if (cookie) *cookie = e.cookie;
    return S_OK;
  }
  // The viewport stays a valid object for those who still hold it, but its other methods answer
  // E_UNEXPECTED from here on, except the reference counting and QueryInterface.
  HRESULT Abandon() override {
    if (abandoned) return E_UNEXPECTED;
    abandoned = true;
    contacts.clear();
    forget();
    std::vector<handler_entry> gone;
    // The list is emptied before the releases, so a handler whose destructor calls back finds no
    // half-released entries.
    gone.swap(handlers);
    for (handler_entry& e : gone) {
      if (e.interaction_handler) e.interaction_handler->Release();
      e.viewport_handler->Release();
    }
    return S_OK;
  }

  // --- the manager's side -----------------------------------------------------------------------
  // The pointer's message reached the viewport's window.
  void on_input(UINT message, UINT id) {
    const bool mine = std::find(contacts.begin(), contacts.end(), id) != contacts.end();
    if (message == WM_POINTERUP) {
      if (!mine) return;
      // The lifted finger leaves first, so the remaining ones get a baseline without it and the
      // content does not jump. The matrix is not updated from the position of the lift.
      std::erase(contacts, id);
      if (contacts.empty()) {
        finish();
        return;
      }
      rebase();
      return;
    }
    if (!mine) return;
    if (status != DIRECTMANIPULATION_RUNNING) {
      set_status(DIRECTMANIPULATION_RUNNING);
      tell_interaction(DIRECTMANIPULATION_INTERACTION_BEGIN);
      // A handler may have abandoned the viewport just now, and follow_contacts() would then go
      // through a null `owner`.
      if (abandoned) return;
    }
    follow_contacts();
  }

  // Where the contacts stand now counts as the start of the transform's
  // change.
  void rebase() {
    // `anchors` runs parallel to `contacts`, index by index. The pan memory returns to zero
    // because pans are now counted from the new anchors, but a rail already chosen stays locked
    // until finish().
    start = primary->transform;
    anchors.clear();
    for (UINT id : contacts) {
      point_f p;
      owner->position_of(id, p);
      anchors.push_back(p);
    }
    last_pan = point_f{};
    held = point_f{};
  }

  HWND window;
  bool abandoned = false;

 private:
  struct handler_entry {
    DWORD cookie = 0;
    IDirectManipulationViewportEventHandler* viewport_handler = nullptr;
    IDirectManipulationInteractionEventHandler* interaction_handler = nullptr;
  };
  enum class rail { undecided, free, x, y };

  void forget() {
    if (!owner) return;
    std::erase(owner->viewports, this);
    manager* m = owner;
    // Cleared before the release, which may delete the manager.
    owner = nullptr;
    m->Release();
  }

  bool allows(DWORD bit) const { return (configuration & bit) != 0; }

  // Maps the anchors onto the present positions. Fingers at x = 0 and 100 moving to 0 and 200 give
  // scale 2, centroids 50 and 100 and a pan of 50; dx is then 50 - 50*2 + 50 = 0, so x becomes 2x
  // and each finger stays on its spot of the content.
  void follow_contacts() {
    std::vector<point_f> now;
    for (UINT id : contacts) {
      point_f p;
      owner->position_of(id, p);
      now.push_back(p);
    }
    if (now.size() != anchors.size() || now.empty()) return;
    point_f c0, c1;
    for (size_t i = 0; i < now.size(); ++i) {
      c0.x += anchors[i].x / float(now.size());
      c0.y += anchors[i].y / float(now.size());
      c1.x += now[i].x / float(now.size());
      c1.y += now[i].y / float(now.size());
    }
    float scale = 1.0f, angle = 0.0f;
    // Only the first two contacts set the scale and angle; further ones just shift the centroid.
    // Rotation comes with the scaling bit.
    if (now.size() >= 2 && allows(DIRECTMANIPULATION_CONFIGURATION_SCALING)) {
      const point_f d0{anchors[1].x - anchors[0].x, anchors[1].y - anchors[0].y};
      const point_f d1{now[1].x - now[0].x, now[1].y - now[0].y};
      const float l0 = std::hypot(d0.x, d0.y);
      // Two fingers starting on the same point give no distance to divide by, so scale and angle
      // stay neutral.
      if (l0 > 0) {
        scale = std::hypot(d1.x, d1.y) / l0;
        angle = std::atan2(d1.y, d1.x) - std::atan2(d0.y, d0.x);
      }
    }
    point_f pan{allows(DIRECTMANIPULATION_CONFIGURATION_TRANSLATION_X) ? c1.x - c0.x : 0.0f,
                allows(DIRECTMANIPULATION_CONFIGURATION_TRANSLATION_Y) ? c1.y - c0.y : 0.0f};
    apply_rails(pan);
    // p -> s R (p - c0) + c0 + pan, after the transform at the start.
    const float cs = scale * std::cos(angle), sn = scale * std::sin(angle);
    affine g;
    g.m[0] = cs;
    g.m[1] = sn;
    g.m[2] = -sn;
    g.m[3] = cs;
    g.m[4] = c0.x - (c0.x * cs - c0.y * sn) + pan.x;
    g.m[5] = c0.y - (c0.x * sn + c0.y * cs) + pan.y;
    // Always computed from the baseline's matrix, so rounding does not build up over a long
    // gesture.
    const affine next = g.after(start);
    if (next == primary->transform) return;
    primary->transform = next;
    tell_content();
  }

  void apply_rails(point_f& pan) {
    const bool rx = allows(DIRECTMANIPULATION_CONFIGURATION_RAILS_X),
               ry = allows(DIRECTMANIPULATION_CONFIGURATION_RAILS_Y);
    // Decided once per gesture, as soon as the pan reaches 8 pixels. With the x rail allowed, (10,
    // 4) locks to x, since 4 <= 10 * 0.414, while (10, 5) does not and leaves the pan free for the
    // rest of the gesture.
    if (locked == rail::undecided && (rx || ry) && std::hypot(pan.x, pan.y) >= RAIL_DECISION_PX) {
      if (rx && std::fabs(pan.y) <= std::fabs(pan.x) * RAIL_SLOPE) {
        locked = rail::x;
        // The locked axis keeps the offset it had at the previous event: after a pan of (6, 2), a
        // lock at (10, 4) gives (10, 2), so the content does not slip sideways.
        held.y = last_pan.y;
      } else if (ry && std::fabs(pan.x) <= std::fabs(pan.y) * RAIL_SLOPE) {
        locked = rail::y;
        held.x = last_pan.x;
      } else {
        locked = rail::free;
      }
    }
    if (locked == rail::x) pan.y = held.y;
    if (locked == rail::y) pan.x = held.x;
    last_pan = pan;
  }

  void finish() {
    locked = rail::undecided;
    set_status(DIRECTMANIPULATION_READY);
    if (!abandoned) tell_interaction(DIRECTMANIPULATION_INTERACTION_END);
  }

  void set_status(DIRECTMANIPULATION_STATUS next) {
    const DIRECTMANIPULATION_STATUS previous = status;
    if (next == previous) return;
    // Stored before the handlers run, so GetStatus() called from one answers the new status.
    status = next;
    // A handler may drop the client's last reference to the viewport; this one keeps it alive
    // through the loop.
    AddRef();
    // Works on a copy because a handler may add another one, which would invalidate the iteration.
    // After Abandon() the copied pointers are no longer owned, hence the break.
    const std::vector<handler_entry> now = handlers;
    for (const handler_entry& e : now) {
      if (abandoned) break;
      e.viewport_handler->OnViewportStatusChanged(this, next, previous);
    }
    Release();
  }
  void tell_content() {
    AddRef();
    const std::vector<handler_entry> now = handlers;
    for (const handler_entry& e : now) {
      if (abandoned) break;
      e.viewport_handler->OnContentUpdated(this, primary);
    }
    Release();
  }
  void tell_interaction(DIRECTMANIPULATION_INTERACTION_TYPE type) {
    AddRef();
    const std::vector<handler_entry> now = handlers;
    for (const handler_entry& e : now) {
      if (abandoned) break;
      if (e.interaction_handler) e.interaction_handler->OnInteraction(this, type);
    }
    Release();
  }

  manager* owner;
  content* primary;
  DIRECTMANIPULATION_STATUS status = DIRECTMANIPULATION_BUILDING;
  DWORD configuration = 0, options = 0, last_cookie = 0;
  std::vector<handler_entry> handlers;
  std::vector<UINT> contacts;
  std::vector<point_f> anchors;
  affine start;
  rail locked = rail::undecided;
  // `last_pan` is the pan after rails at the previous event; `held` is the offset kept on the axis
  // a rail has locked.
  point_f last_pan, held;
};

HRESULT content::GetContentTransform(float* matrix, DWORD count) {
  if (!matrix || count != 6) return E_INVALIDARG;
  std::copy(transform.m, transform.m + 6, matrix);
  return S_OK;
}

HRESULT content::SyncContentTransform(const float* matrix, DWORD count) {
  if (!matrix || count != 6) return E_INVALIDARG;
  if (!owner || owner->abandoned) return E_UNEXPECTED;
  std::copy(matrix, matrix + 6, transform.m);
  // Makes the client's matrix the new baseline, so a running gesture goes on from it instead of
  // overwriting it at the next move. Handlers are not told of this change.
  owner->rebase();
  return S_OK;
}

HRESULT manager::ProcessInput(const MSG* message, BOOL* handled) {
  // Stays FALSE on every path, even when a viewport followed the message.
  if (handled) *handled = FALSE;
  if (!message) return E_INVALIDARG;
  if (std::find(active.begin(), active.end(), message->hwnd) == active.end()) return S_OK;
  const UINT m = message->message;
  if (m != WM_POINTERDOWN && m != WM_POINTERUPDATE && m != WM_POINTERUP && m != DM_POINTERHITTEST) return S_OK;
  const UINT id = GET_POINTERID_WPARAM(message->wParam);
  // Recorded for every pointer on an active window, before any viewport has claimed it: this is
  // what lets SetContact() accept the id later.
  if (m != WM_POINTERUP)
    positions[id] = point_f{float(GET_X_LPARAM(message->lParam)), float(GET_Y_LPARAM(message->lParam))};
  AddRef();
  // Handlers may create or abandon viewports, which changes `viewports`; the copy holds a
  // reference to each one until its turn is over.
  std::vector<viewport*> now;
  for (viewport* v : viewports)
    if (v->window == message->hwnd) {
      v->AddRef();
      now.push_back(v);
    }
  for (viewport* v : now) {
    // A handler called for an earlier viewport may have abandoned this one.
    if (!v->abandoned) v->on_input(m, id);
    v->Release();
  }
  // Forgotten only after the viewports have handled the lift; SetContact() then refuses the id
  // until a new message records it.
  if (m == WM_POINTERUP) positions.erase(id);
  Release();
  return S_OK;
}

HRESULT manager::CreateViewport(IUnknown* frame_info, HWND window, REFIID riid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!window || frame_info) return E_INVALIDARG;
  viewport* v = new viewport(this, window);
  viewports.push_back(v);
  const HRESULT hr = v->QueryInterface(riid, out);
  // Drops the creation reference. If the interface was refused this destroys the viewport, whose
  // destructor also removes it from `viewports`; otherwise the caller's reference remains.
  v->Release();
  return hr;
}

HRESULT make_manager(REFIID riid, void** out) {
  manager* m = new manager;
  const HRESULT hr = m->QueryInterface(riid, out);
  m->Release();
  return hr;
}

}  // namespace

namespace platform {

void register_direct_manipulation_class() {
  register_com_class(CLSID_DirectManipulationManager, CLSCTX_INPROC_SERVER, &make_manager);
}

}  // namespace platform
