/*
 * Drag and drop over X11's XDND client messages, for both ends of a drag. Outgoing: DoDragDrop
 * takes ownership of the drag selection, grabs the pointer and runs its own event loop, in which
 * drag_run tells the window under the pointer of enter, position, leave and drop and reads its
 * answers. Incoming: drag_drop_event turns the same messages into IDropTarget calls, and x_offer
 * fetches the bytes from the source through the selection on request. The outgoing and incoming
 * records belong to a thread, while the list of registered targets is shared under targets_lock. A
 * position counts only after an enter from the same source, and a drop uses the point and effect
 * of the last position.
 */
#include "platform/window/pl_dragdrop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/display/pl_display.h"
#include "platform/window/pl_selection.h"
#include "platform/window/pl_window.h"
#include "platform/window/pl_window_x.h"

// Clearing the fields lets the same medium be released again without harm, since freeing a null
// pointer does nothing.
void ReleaseStgMedium(STGMEDIUM* m) {
  if (!m) return;
  std::free(m->data);
  m->data = nullptr;
  m->size = 0;
}

// At least one byte is allocated, so null data means out of memory alone: an empty value succeeds
// with non-null data and size 0. The caller frees the copy with ReleaseStgMedium.
bool make_stg_medium(STGMEDIUM* m, const void* bytes, size_t size) {
  m->data = static_cast<uint8_t*>(std::malloc(size ? size : 1));
  m->size = m->data ? size : 0;
  if (!m->data) return false;
  if (size) std::memcpy(m->data, bytes, size);
  return true;
}

namespace {

using platform::selection::max_property_bytes;
using platform::selection::trapped;

// Announced on registered windows, the highest version accepted from a source, and the cap on what
// is spoken to a target.
constexpr long own_version = 5;
// The oldest source version understood: positions with actions and times.
constexpr long oldest_version = 3;

struct atoms_t {
  Atom aware, enter, position, status, leave, drop, finished, selection, type_list, copy, move, link, ask, targets,
      incr, property;
};

// Filled once, through the first caller's connection. The server numbers atoms, not the
// connection, so other threads' connections to the same server can use the same values.
atoms_t& atoms(Display* d) {
  static atoms_t a{};
  static std::once_flag once;
  std::call_once(once, [d] {
    const platform::detail::atom_slot table[] = {
        {&a.aware, "XdndAware"},       {&a.enter, "XdndEnter"},         {&a.position, "XdndPosition"},
        {&a.status, "XdndStatus"},     {&a.leave, "XdndLeave"},         {&a.drop, "XdndDrop"},
        {&a.finished, "XdndFinished"}, {&a.selection, "XdndSelection"}, {&a.type_list, "XdndTypeList"},
        {&a.copy, "XdndActionCopy"},   {&a.move, "XdndActionMove"},     {&a.link, "XdndActionLink"},
        {&a.ask, "XdndActionAsk"},     {&a.targets, "TARGETS"},         {&a.incr, "INCR"},
        {&a.property, "DRAVIN_DROP"},
    };
    platform::detail::intern_atoms(d, table);
  });
  return a;
}

// The calling thread's connection: its windows' drags come there, and a
// drag it runs is read there.
Display* display() { return platform::thread_x_display(); }

// The result serves as a mask of permitted effects: "ask" permits copy, move and link together,
// and an unknown action or None permits nothing.
DWORD effect_of_action(Display* d, Atom a) {
  atoms_t& at = atoms(d);
  if (a == at.copy) return DROPEFFECT_COPY;
  if (a == at.move) return DROPEFFECT_MOVE;
  if (a == at.link) return DROPEFFECT_LINK;
  if (a == at.ask) return DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
  return DROPEFFECT_NONE;
}

// Reduces a mask to one action, in the order copy, move, link: a mask of copy and move gives the
// copy action. An empty mask gives None.
Atom action_of_effect(Display* d, DWORD e) {
  atoms_t& at = atoms(d);
  if (e & DROPEFFECT_COPY) return at.copy;
  if (e & DROPEFFECT_MOVE) return at.move;
  if (e & DROPEFFECT_LINK) return at.link;
  return None;
}

DWORD keys_of_state(unsigned state) { return DWORD(platform::detail::mk_from_state(state)); }

// The position and drop messages carry no button or modifier state, so the server is asked for it.
DWORD keys_now(Display* d) {
  Window root, child;
  int rx, ry, wx, wy;
  unsigned mask = 0;
  XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rx, &ry, &wx, &wy, &mask);
  return keys_of_state(mask);
}

// The receiving window belongs to another program as a rule and may vanish at any moment; the trap
// keeps the resulting X error from reaching the ordinary handler. With an empty event mask the
// server delivers the event to the client that created the window.
void send_client(Display* d, Window to, Atom type, long l0, long l1, long l2, long l3, long l4) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = to;
  e.xclient.message_type = type;
  e.xclient.format = 32;
  e.xclient.data.l[0] = l0;
  e.xclient.data.l[1] = l1;
  e.xclient.data.l[2] = l2;
  e.xclient.data.l[3] = l3;
  e.xclient.data.l[4] = l4;
  trapped(d, [&] { XSendEvent(d, to, False, NoEventMask, &e); });
}

// --- the outgoing drag a thread runs (one at a time) ---------------------------------------------
// Each thread runs its own drags and hears the drags over its own windows
// on its own connection: both records are the thread's.
struct outgoing_t {
  // Non-zero while a drag runs, which is how DoDragDrop refuses a second one on the same thread.
  Window window = 0;  // owns the selection and takes the target's answers
  // Borrowed from DoDragDrop's caller for the length of that call; no reference is taken.
  IDataObject* data = nullptr;
};
thread_local outgoing_t outgoing;

// Answers a request for the selection: the drag's types (TARGETS) or the
// bytes of one type; anything else, or a request for a selection this
// program does not hold, is refused.
void serve_selection_request(Display* d, const XSelectionRequestEvent& r) {
  atoms_t& at = atoms(d);
  Atom answered = None;
  // Older requestors may name no property; the ICCCM convention is then to use the target atom as
  // the property's name.
  const Atom prop = r.property ? r.property : r.target;
  if (r.selection == at.selection && outgoing.data && r.owner == outgoing.window) {
    if (r.target == at.targets) {
      // Xlib takes format 32 data as an array of long, even where long has 64 bits, so the atoms
      // are stored as long and not as 32-bit integers.
      std::vector<long> list{long(at.targets)};
      for (size_t i = 0; i < outgoing.data->TypeCount(); ++i)
        list.push_back(long(XInternAtom(d, outgoing.data->TypeName(i), False)));
      // The requestor may be gone already. The property is reported as answered only if the write
      // raised no error; otherwise None goes back, which is a refusal.
      if (trapped(d, [&] {
            XChangeProperty(d, r.requestor, prop, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(list.data()), int(list.size()));
          }))
        answered = prop;
    } else if (char* name = XGetAtomName(d, r.target)) {
      STGMEDIUM m{};
      // The bytes go out in a single property write, so data above the connection's property limit
      // is refused rather than sent in pieces. The size is checked again because GetData is the
      // data object's own code.
      if (outgoing.data->GetData(name, max_property_bytes(d), &m) == S_OK && m.size <= max_property_bytes(d) &&
          trapped(d, [&] { XChangeProperty(d, r.requestor, prop, r.target, 8, PropModeReplace, m.data, int(m.size)); }))
        answered = prop;
      // Runs after a failed GetData too, which the zeroed medium allows. The property write has
      // copied the bytes by now.
      ReleaseStgMedium(&m);
      XFree(name);
    }
  }
  platform::selection::answer(d, r, answered);
}

// While this program waits on its own drag, a window of its own may ask for
// the drag's data.
void serve_own_drag(const XSelectionRequestEvent& r) { serve_selection_request(r.display, r); }

// --- drop targets and the drag now over one of them ----------------------------------------------
struct target_rec {
  HWND window;
  // Kept as a bare pointer, without a reference: the caller of RegisterDragDrop must keep the
  // object alive while the window is registered.
  IDropTarget* target;
  Window xwin;
};
std::mutex targets_lock;
std::vector<target_rec> targets;

// Copies the record out, so that the target's methods run without the lock held and may themselves
// register or revoke windows. A zero window never matches, although a record may hold one.
bool target_of(Window x, target_rec& out) {
  std::lock_guard<std::mutex> g(targets_lock);
  for (auto& t : targets)
    if (t.xwin == x && x) {
      out = t;
      return true;
    }
  return false;
}

// The data of a drag over one of this program's windows, read from its
// source on request.
class x_offer : public IDataObject {
 public:
  Display* d = nullptr;
  Window requestor = 0;
  // Refreshed by each position and drop message from the source, and passed along when the data is
  // requested.
  Time time = CurrentTime;
  // Parallel to names: entry i of both describes the same type, so they must grow together.
  std::vector<Atom> types;
  std::vector<std::string> names;

  size_t TypeCount() override { return names.size(); }
  const char* TypeName(size_t i) override { return i < names.size() ? names[i].c_str() : nullptr; }
  // Waits for the source to deliver. The output is emptied first, so it can be released whatever
  // is returned. An unlisted type gives DV_E_FORMATETC without asking the source.
  HRESULT GetData(const char* type, size_t limit, STGMEDIUM* out) override {
    out->data = nullptr;
    out->size = 0;
    for (size_t i = 0; i < names.size(); ++i) {
      if (names[i] != type) continue;
      std::vector<uint8_t> bytes;
      const atoms_t& at = atoms(d);
      // The last argument lets this thread answer requests for its own drag while it waits here;
      // without it, a drop onto a window of the same thread would wait for itself.
      if (!platform::selection::convert(d, at.selection, requestor, types[i], at.property, time, platform::drag_wait_ms,
                                        limit, bytes, serve_own_drag))
        return E_FAIL;
      return make_stg_medium(out, bytes.data(), bytes.size()) ? S_OK : E_OUTOFMEMORY;
    }
    return DV_E_FORMATETC;
  }
};

struct incoming_t {
  bool active = false;
  Window source = 0;
  target_rec target{};
  long version = 0;
  // Set when the target's DragEnter is called. That waits for the first position, because the
  // enter message carries no point.
  bool entered = false;
  DWORD allowed = DROPEFFECT_NONE;
  // The target's last answer, already limited to what the source allowed; Drop starts from it.
  DWORD effect = DROPEFFECT_NONE;
  POINTL last{0, 0};
  x_offer offer;
};
thread_local incoming_t incoming;

// The target hears DragLeave only if it heard DragEnter. After a Drop the flag is false, as Drop
// itself closes the sequence for the target.
void end_incoming(bool leave) {
  if (incoming.active && incoming.entered && leave) incoming.target.target->DragLeave();
  incoming = incoming_t{};
}

// The source's types: up to three in the message, else its type list
// (atoms, at most max_drag_types); false for a list that is not one.
bool read_types(Display* d, Window source, const XClientMessageEvent& m, std::vector<Atom>& out) {
  out.clear();
  // Bit 0 of the second word says that the source has more than three types and put them in a
  // property on its window; otherwise the last three words hold them, with zero for an unused
  // place.
  if (!(m.data.l[1] & 1)) {
    for (int i = 2; i < 5; ++i)
      if (m.data.l[i]) out.push_back(Atom(m.data.l[i]));
    return true;
  }
  bool ok = false;
  trapped(d, [&] {
    Atom t = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* bytes = nullptr;
    if (XGetWindowProperty(d, source, atoms(d).type_list, 0, long(platform::max_drag_types), False, XA_ATOM, &t,
                           &format, &count, &after, &bytes) != Success)
      return;
    // Bytes left over mean a list longer than the limit: with a limit of N atoms, N + 1 atoms
    // leave 4 bytes unread and the list is refused, not cut short.
    if (t == XA_ATOM && format == 32 && after == 0 && count <= platform::max_drag_types) {
      const long* list = reinterpret_cast<const long*>(bytes);
      for (unsigned long i = 0; i < count; ++i)
        if (list[i]) out.push_back(Atom(list[i]));
      ok = true;
    }
    if (bytes) XFree(bytes);
  });
  return ok;
}

// Only records the drag; the target is not called yet. The version sits in the top byte of the
// second word: 0x05000001 means version 5 with a type list. A drag still recorded is ended first,
// even if the new one is then refused.
void on_enter(Display* d, const XClientMessageEvent& m) {
  target_rec t;
  if (!target_of(m.window, t)) return;
  const long version = (m.data.l[1] >> 24) & 0xFF;
  end_incoming(true);
  if (version < oldest_version || version > own_version) return;  // not a drag this side can follow
  std::vector<Atom> types;
  const Window source = Window(m.data.l[0]);
  if (!source || !read_types(d, source, m, types)) return;
  incoming.active = true;
  incoming.source = source;
  incoming.target = t;
  incoming.version = version;
  incoming.offer.d = d;
  incoming.offer.requestor = t.xwin;
  incoming.offer.types.clear();
  incoming.offer.names.clear();
  for (Atom a : types) {
    char* name = nullptr;
    trapped(d, [&] { name = XGetAtomName(d, a); });
    // A type without a readable name is left out of both vectors, which keeps their indexes in
    // step.
    if (!name) continue;
    incoming.offer.types.push_back(a);
    incoming.offer.names.push_back(name);
    XFree(name);
  }
}

// Filters out late messages from a drag that has ended or been replaced, and those for another
// window.
bool from_source(const XClientMessageEvent& m) {
  return incoming.active && m.window == incoming.target.xwin && Window(m.data.l[0]) == incoming.source;
}

void on_position(Display* d, const XClientMessageEvent& m) {
  if (!from_source(m)) return;
  // The root position is packed with x in the upper and y in the lower 16 bits: 0x00640032 is x
  // 100, y 50.
  const POINTL pt{LONG((m.data.l[2] >> 16) & 0xFFFF), LONG(m.data.l[2] & 0xFFFF)};
  incoming.offer.time = Time(m.data.l[3]);
  incoming.allowed = effect_of_action(d, Atom(m.data.l[4]));
  incoming.last = pt;
  const DWORD keys = keys_now(d);
  DWORD effect = incoming.allowed;
  IDropTarget* target = incoming.target.target;
  if (!incoming.entered) {
    incoming.entered = true;
    target->DragEnter(&incoming.offer, keys, pt, &effect);
    // The first position yields DragEnter and then DragOver. The effect is reset in between, so
    // DragOver's answer is the one sent, as for later positions.
    effect = incoming.allowed;
    target->DragOver(keys, pt, &effect);
  } else {
    target->DragOver(keys, pt, &effect);
  }
  if (!incoming.active) return;  // the target let go of the drag meanwhile
  // A target cannot widen the offer: if copy alone is allowed and it answers copy and move, copy
  // remains.
  incoming.effect = effect & incoming.allowed;
  // bit 0: accepted; bit 1: positions wanted everywhere (no quiet rectangle)
  send_client(d, incoming.source, atoms(d).status, long(incoming.target.xwin), (incoming.effect ? 1 : 0) | 2, 0, 0,
              long(action_of_effect(d, incoming.effect)));
}

void on_drop(Display* d, const XClientMessageEvent& m) {
  if (!from_source(m)) return;
  incoming.offer.time = Time(m.data.l[2]);
  DWORD effect = incoming.effect;
  // Stands if a drop arrives before any position: Drop is not called then, and the source is told
  // that nothing was taken.
  HRESULT hr = E_INVALIDARG;
  if (incoming.entered) hr = incoming.target.target->Drop(&incoming.offer, keys_now(d), incoming.last, &effect);
  if (hr != S_OK) effect = DROPEFFECT_NONE;
  // Copied out because end_incoming clears the record before the answer is sent.
  const Window source = incoming.source, target = incoming.target.xwin;
  const long version = incoming.version;
  end_incoming(false);
  send_client(d, source, atoms(d).finished, long(target), effect ? 1 : 0,
              version >= 5 ? long(action_of_effect(d, effect)) : 0, 0, 0);
}

}  // namespace

namespace platform::detail {

// True means the event is used up. That holds for a selection request naming another selection
// too, which is refused here, so a caller serving other selections must look at the event first.
bool drag_drop_event(XEvent& e) {
  Display* d = e.xany.display;
  if (e.type == SelectionRequest) {
    serve_selection_request(d, e.xselectionrequest);
    return true;
  }
  if (e.type != ClientMessage) return false;
  atoms_t& at = atoms(d);
  const Atom type = e.xclient.message_type;
  if (type == at.enter)
    on_enter(d, e.xclient);
  else if (type == at.position)
    on_position(d, e.xclient);
  else if (type == at.drop)
    on_drop(d, e.xclient);
  else if (type == at.leave) {
    if (from_source(e.xclient)) end_incoming(true);
  } else {
    return false;
  }
  return true;
}

// Drops the records without calling the target and without touching the X window. Only the calling
// thread's current drag is cleared. One erase is enough, as RegisterDragDrop refuses a second
// entry for a window.
void forget_drop_target(HWND h) {
  if (incoming.active && incoming.target.window == h) incoming = incoming_t{};
  std::lock_guard<std::mutex> g(targets_lock);
  for (size_t i = 0; i < targets.size(); ++i)
    if (targets[i].window == h) {
      targets.erase(targets.begin() + long(i));
      return;
    }
}

}  // namespace platform::detail

HRESULT RegisterDragDrop(HWND h, IDropTarget* target) {
  if (!target || !IsWindow(h)) return DRAGDROP_E_INVALIDHWND;
  const Window x = Window(platform::x_window(h));
  {
    // The search and the insertion share one hold of the lock, so two threads cannot both register
    // the same window.
    std::lock_guard<std::mutex> g(targets_lock);
    for (auto& t : targets)
      if (t.window == h) return DRAGDROP_E_ALREADYREGISTERED;
    targets.push_back({h, target, x});
  }
  if (Display* d = display(); d && x) {
    const long version = own_version;
    XChangeProperty(d, x, atoms(d).aware, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&version), 1);
    // incremental transfers announce their pieces through property changes
    XWindowAttributes a{};
    // XSelectInput replaces this client's whole mask for the window, so the events already asked
    // for are added back.
    if (XGetWindowAttributes(d, x, &a)) XSelectInput(d, x, a.your_event_mask | PropertyChangeMask);
    XFlush(d);
  }
  return S_OK;
}

HRESULT RevokeDragDrop(HWND h) {
  Window x = 0;
  {
    std::lock_guard<std::mutex> g(targets_lock);
    size_t i = 0;
    while (i < targets.size() && targets[i].window != h) ++i;
    if (i == targets.size()) return DRAGDROP_E_NOTREGISTERED;
    // The X window is read before the record goes, and the lock is released before
    // forget_drop_target, which takes the same non-recursive mutex.
    x = targets[i].xwin;
  }
  if (incoming.active && incoming.target.window == h) incoming = incoming_t{};
  platform::detail::forget_drop_target(h);
  if (Display* d = display(); d && x) {
    trapped(d, [&] { XDeleteProperty(d, x, atoms(d).aware); });
  }
  return S_OK;
}

namespace {

// The deepest window at a root point that announces the protocol, with
// its version; 0 when none does.
Window aware_window_at(Display* d, int x, int y, long& version) {
  // Goes down from the root one child at a time and returns the first window on the way whose
  // property holds version 3 or more. Windows without it, such as a window manager's frame, are
  // passed through.
  const Window root = DefaultRootWindow(d);
  Window w = root;
  for (int depth = 0; depth < 32; ++depth) {
    Window child = 0;
    int cx = 0, cy = 0;
    // A window can be destroyed between two steps of the walk; that counts as no target at this
    // point.
    bool ok = trapped(d, [&] { XTranslateCoordinates(d, root, w, x, y, &cx, &cy, &child); });
    if (!ok || !child) return 0;
    w = child;
    Atom t = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* bytes = nullptr;
    long v = 0;
    trapped(d, [&] {
      if (XGetWindowProperty(d, w, atoms(d).aware, 0, 1, False, XA_ATOM, &t, &format, &count, &after, &bytes) ==
              Success &&
          t == XA_ATOM && format == 32 && count == 1)
        v = *reinterpret_cast<const long*>(bytes);
      if (bytes) XFree(bytes);
    });
    if (v >= oldest_version) {
      // Both sides speak the lower version: a target announcing 4 is spoken to in 4, one
      // announcing 6 in 5.
      version = std::min(v, own_version);
      return w;
    }
  }
  return 0;
}

struct drag_run {
  Display* d;
  Window src;
  IDataObject* data;
  IDropSource* source;
  DWORD ok;
  std::vector<Atom> types;
  Window target = 0;
  long version = 0;
  // At most one position is unanswered at a time; position_pending remembers that the pointer or
  // its state was reported again meanwhile.
  bool waiting_status = false, position_pending = false, accepted = false;
  Atom answer = None;
  int x = 0, y = 0;
  Time time = CurrentTime;
  DWORD keys = 0;

  // With copy and move both permitted, Control selects copy and its absence move, even if link is
  // permitted too. Other masks follow action_of_effect's order.
  Atom action() const {
    atoms_t& at = atoms(d);
    if ((ok & DROPEFFECT_COPY) && (ok & DROPEFFECT_MOVE)) return (keys & MK_CONTROL) ? at.copy : at.move;
    return action_of_effect(d, ok);
  }
  void enter(Window w, long v) {
    target = w;
    version = v;
    accepted = false;
    answer = None;
    // An answer still owed by the previous target must not hold back the first position for this
    // one.
    waiting_status = false;
    // Version 5 with four types gives 0x05000001; the full list is then read from the property
    // DoDragDrop set on the source window.
    long l1 = v << 24;
    if (types.size() > 3) l1 |= 1;
    send_client(d, w, atoms(d).enter, long(src), l1, types.size() > 0 ? long(types[0]) : 0,
                types.size() > 1 ? long(types[1]) : 0, types.size() > 2 ? long(types[2]) : 0);
  }
  void leave() {
    if (target) send_client(d, target, atoms(d).leave, long(src), 0, 0, 0, 0);
    target = 0;
    accepted = false;
    answer = None;
  }
  // While an answer is outstanding nothing is sent. Three moves in that time become one message,
  // sent by status() with the newest point, so a slow target is not flooded.
  void position() {
    if (!target) return;
    if (waiting_status) {
      position_pending = true;
      return;
    }
    waiting_status = true;
    position_pending = false;
    // The mask on y keeps a negative value's sign bits from overwriting x in the upper half.
    send_client(d, target, atoms(d).position, long(src), 0, (long(x) << 16) | (long(y) & 0xFFFF), long(time),
                long(action()));
  }
  void moved(int rx, int ry) {
    x = rx;
    y = ry;
    long v = 0;
    Window w = aware_window_at(d, x, y, v);
    if (w != target) {
      leave();
      if (w) enter(w, v);
    }
    position();
  }
  // The target's answer to a position.
  void status(const XClientMessageEvent& m) {
    // An answer from a window the pointer has already left is ignored.
    if (Window(m.data.l[0]) != target) return;
    waiting_status = false;
    accepted = (m.data.l[1] & 1) != 0;
    answer = accepted ? Atom(m.data.l[4]) : None;
    source->GiveFeedback(accepted ? (effect_of_action(d, answer) & ok) : DROPEFFECT_NONE);
    if (position_pending) position();
  }
  // Any event while the drag runs: the target's answers, the protocol's
  // messages for this program's own windows, everything else to the
  // windows.
  void handle(XEvent& e, bool& escape) {
    atoms_t& at = atoms(d);
    switch (e.type) {
      case MotionNotify:
        time = e.xmotion.time;
        keys = keys_of_state(e.xmotion.state);
        moved(e.xmotion.x_root, e.xmotion.y_root);
        return;
      case ButtonPress:
      case ButtonRelease: {
        time = e.xbutton.time;
        unsigned state = e.xbutton.state;
        // Buttons 1 to 5 have consecutive state bits; other buttons get no bit, which also keeps
        // the shift in range.
        const unsigned bit =
            e.xbutton.button >= 1 && e.xbutton.button <= 5 ? (Button1Mask << (e.xbutton.button - 1)) : 0;
        // X reports the state as it was before the event. Releasing button 1 still shows its bit,
        // which must be cleared here for QueryContinueDrag to see the button up.
        state = e.type == ButtonPress ? (state | bit) : (state & ~bit);
        keys = keys_of_state(state);
        return;
      }
      case KeyPress:
        time = e.xkey.time;
        keys = keys_of_state(e.xkey.state);
        // Escape is only noted; the loop hands it to QueryContinueDrag, which decides whether the
        // drag ends.
        if (XLookupKeysym(&e.xkey, 0) == XK_Escape) escape = true;
        return;
      case KeyRelease: return;
      case ClientMessage:
        if (e.xclient.window == src && e.xclient.message_type == at.status) {
          status(e.xclient);
          return;
        }
        if (e.xclient.window == src) return;
        break;
      default: break;
    }
    // Other events still reach the windows, so they can repaint while the drag loop holds the
    // thread.
    platform::detail::handle_window_event(e);
    return;
  }
};

}  // namespace

// Blocks the calling thread until the drag ends. It returns DRAGDROP_S_DROP or DRAGDROP_S_CANCEL
// once the drag has begun; E_FAIL means it never started, and *effect is then left untouched.
HRESULT DoDragDrop(IDataObject* data, IDropSource* source, DWORD ok_effects, DWORD* effect) {
  Display* d = display();
  if (!d || !data || !source || !effect || outgoing.window) return E_FAIL;
  atoms_t& at = atoms(d);
  const Window root = DefaultRootWindow(d);
  XSetWindowAttributes a{};
  a.override_redirect = True;
  // An input-only window outside the screen, ignored by the window manager: it exists to own the
  // selection and to receive the target's status and finished messages.
  const Window src = XCreateWindow(d, root, -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent, CWOverrideRedirect, &a);
  drag_run run{d, src, data, source, ok_effects, {}};
  for (size_t i = 0; i < data->TypeCount(); ++i) run.types.push_back(XInternAtom(d, data->TypeName(i), False));
  if (run.types.size() > 3)
    XChangeProperty(
        d, src, at.type_list, XA_ATOM, 32, PropModeReplace,
        reinterpret_cast<const unsigned char*>(std::vector<long>(run.types.begin(), run.types.end()).data()),
        int(run.types.size()));
  XSetSelectionOwner(d, at.selection, src, CurrentTime);
  const bool grabbed = XGrabPointer(d, root, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                                    GrabModeAsync, GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
  // XSetSelectionOwner reports no failure, so ownership is confirmed by asking the server. Without
  // it, or without the pointer grab, the drag cannot work and is undone.
  if (!grabbed || XGetSelectionOwner(d, at.selection) != src) {
    if (grabbed) XUngrabPointer(d, CurrentTime);
    XDestroyWindow(d, src);
    XFlush(d);
    return E_FAIL;
  }
  XGrabKeyboard(d, root, False, GrabModeAsync, GrabModeAsync, CurrentTime);
  // Set before the first position goes out, since a target may ask for the data as soon as it
  // hears of the drag.
  outgoing.window = src;
  outgoing.data = data;

  {
    Window r, c;
    int rx = 0, ry = 0, wx, wy;
    unsigned mask = 0;
    XQueryPointer(d, root, &r, &c, &rx, &ry, &wx, &wy, &mask);
    run.keys = keys_of_state(mask);
    // Tells a window already under the pointer at once, without waiting for the first motion.
    run.moved(rx, ry);
  }
  HRESULT result = S_OK;
  bool escape = false;
  for (;;) {
    // Asked before the first event and again after each one, but not after a mere 50 ms timeout of
    // the poll below. S_OK continues; another result ends the loop.
    result = source->QueryContinueDrag(escape ? TRUE : FALSE, run.keys);
    if (result != S_OK) break;
    XEvent e;
    while (!XPending(d)) {
      pollfd f{ConnectionNumber(d), POLLIN, 0};
      poll(&f, 1, 50);
    }
    XNextEvent(d, &e);
    // The protocol's incoming side goes first, so that this thread's own windows can be targets of
    // its own drag. Status messages are not consumed there and reach run.handle.
    if (!platform::detail::drag_drop_event(e)) run.handle(e, escape);
  }
  // Released before the wait for the target, so the user has the pointer and keyboard back even if
  // it is slow.
  XUngrabKeyboard(d, CurrentTime);
  XUngrabPointer(d, CurrentTime);
  XFlush(d);

  DWORD done = DROPEFFECT_NONE;
  if (result == DRAGDROP_S_DROP && run.target) {
    // A target still thinking about the last position gets a moment.
    XEvent e;
    if (run.waiting_status && platform::selection::wait_for_event(
                                  d, platform::drag_wait_ms,
                                  [&](XEvent& x) {
                                    return x.type == ClientMessage && x.xclient.window == src &&
                                           x.xclient.message_type == at.status;
                                  },
                                  e, serve_own_drag))
      run.status(e.xclient);
    if (run.accepted) {
      send_client(d, run.target, at.drop, long(src), 0, long(run.time), 0, 0);
      // The target reads the data and answers; a target of this program
      // gets its messages from this loop.
      const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(platform::drag_wait_ms * 2);
      bool finished = false;
      while (!finished && std::chrono::steady_clock::now() < end) {
        if (!XPending(d)) {
          pollfd f{ConnectionNumber(d), POLLIN, 0};
          poll(&f, 1, 50);
          continue;
        }
        XNextEvent(d, &e);
        if (e.type == ClientMessage && e.xclient.window == src && e.xclient.message_type == at.finished &&
            Window(e.xclient.data.l[0]) == run.target) {
          finished = true;
          // From version 5 the finished message says whether the drop succeeded and with which
          // action. Before that it does not, so the action of the last accepted status is taken.
          if (run.version >= 5)
            done = (e.xclient.data.l[1] & 1) ? effect_of_action(d, Atom(e.xclient.data.l[2])) & ok_effects : 0;
          else
            done = effect_of_action(d, run.answer) & ok_effects;
        } else if (!platform::detail::drag_drop_event(e) && e.type != ClientMessage) {
          platform::detail::handle_window_event(e);
        }
      }
    } else {
      run.leave();
    }
  } else {
    run.leave();
  }
  // Failure codes from QueryContinueDrag are reported as a cancel too.
  if (result != DRAGDROP_S_DROP) result = DRAGDROP_S_CANCEL;
  // Lets this thread start another drag and stops serving the caller's data object. Destroying the
  // window next also gives up the selection it owned.
  outgoing = outgoing_t{};
  XDestroyWindow(d, src);
  XFlush(d);
  *effect = result == DRAGDROP_S_DROP ? done : DROPEFFECT_NONE;
  return result;
}
