/*
 * Keeps a Windows-style clipboard in one process-wide store and bridges it to the X CLIPBOARD
 * selection. The public calls work on the store under its lock, while one serving thread does the
 * X traffic: it runs jobs handed over by on_side and answers other programs from the store.
 * Opening refreshes the list of formats, GetClipboardData fetches another program's data when
 * first asked, and closing claims the selection for what was placed. Jobs take the store's lock
 * themselves, so nobody may hold it while waiting in on_side. Without a display the store serves
 * this process alone.
 */
#include "platform/clipboard/pl_clipboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/base/pl_text.h"
#include "platform/base/pl_thread.h"
#include "platform/display/pl_display.h"
#include "platform/gdi/pl_gdi.h"
#include "platform/window/pl_selection.h"
#include "platform/window/pl_window.h"

namespace {

// --- blocks -------------------------------------------------------------------------------------
HGLOBAL block_of(const void* bytes, size_t length) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, length);
  if (!h) return nullptr;
  if (length)
    std::memcpy(GlobalLock(h), bytes, length);
  else
    GlobalLock(h);
  GlobalUnlock(h);
  return h;
}

// Copies the bytes, so the result does not depend on the block afterwards. A handle that cannot be
// locked gives an empty vector.
std::vector<uint8_t> bytes_of(HANDLE h) {
  std::vector<uint8_t> out;
  const size_t n = GlobalSize(h);
  const uint8_t* p = static_cast<const uint8_t*>(GlobalLock(h));
  if (!p) return out;
  out.assign(p, p + n);
  GlobalUnlock(h);
  return out;
}

// The units of a zero-terminated UTF-16 block, up to its zero or its end.
std::u16string units_of(const std::vector<uint8_t>& b) {
  std::u16string s;
  // An odd last byte is left out, as it makes no whole unit.
  for (size_t i = 0; i + 1 < b.size(); i += 2) {
    const char16_t c = char16_t(b[i] | b[i + 1] << 8);
    if (!c) break;
    s.push_back(c);
  }
  return s;
}

// Writes each unit low byte first and closes with a zero unit: "A" becomes 41 00 00 00.
std::vector<uint8_t> utf16_block(const std::u16string& s) {
  std::vector<uint8_t> out;
  out.reserve(s.size() * 2 + 2);
  for (char16_t c : s) {
    out.push_back(uint8_t(c));
    out.push_back(uint8_t(c >> 8));
  }
  out.push_back(0);
  out.push_back(0);
  return out;
}

// The paths of a file-list block: the 20-byte header's first-name offset,
// then zero-terminated UTF-16 names up to an empty one, all within the
// block.
std::vector<std::u16string> paths_of_drop_block(const std::vector<uint8_t>& b) {
  std::vector<std::u16string> out;
  if (b.size() < 20) return out;
  const uint32_t first = uint32_t(b[0] | b[1] << 8 | b[2] << 16 | uint32_t(b[3]) << 24);
  size_t at = first;
  while (at + 1 < b.size()) {
    std::u16string name;
    bool ended = false;
    for (; at + 1 < b.size(); at += 2) {
      const char16_t c = char16_t(b[at] | b[at + 1] << 8);
      if (!c) {
        ended = true;
        at += 2;
        break;
      }
      name.push_back(c);
    }
    // A name that the block cuts off before its zero is dropped, not returned in part.
    if (!ended || name.empty()) break;
    out.push_back(std::move(name));
  }
  return out;
}

// Builds the layout that paths_of_drop_block reads, with the first name at offset 20. The single
// path "/a" takes 20 + 6 + 2 = 28 bytes, the last two being the empty name that ends the list.
std::vector<uint8_t> drop_block_of(const std::vector<std::u16string>& paths) {
  std::vector<uint8_t> out(20, 0);
  out[0] = 20;
  out[16] = 1;  // wide names
  for (const std::u16string& p : paths) {
    const std::vector<uint8_t> name = utf16_block(p);
    out.insert(out.end(), name.begin(), name.end());
  }
  out.push_back(0);
  out.push_back(0);
  return out;
}

// --- registered formats ---------------------------------------------------------------------------
constexpr UINT first_registered = 0xC000;
// Guards registered_names. It is also taken while the store's lock is held, as serve looks up
// format ids, so code holding it must not take the store's lock.
std::mutex names_lock;
std::vector<std::u16string>& registered_names() {
  static auto* names = new std::vector<std::u16string>();
  return *names;
}

// Ids follow the order of first registration in the process, so the formats below are looked up by
// name each time and have no fixed numbers.
UINT registered(const char16_t* name) { return RegisterClipboardFormatW(name); }
UINT html_format() { return registered(u"HTML Format"); }
UINT url_format() { return registered(u"UniformResourceLocatorW"); }
UINT json_format() { return registered(u"application/json"); }
UINT png_format() { return registered(u"PNG"); }

platform::clipboard_hooks hooks;

// --- the store ------------------------------------------------------------------------------------
struct entry {
  UINT format;
  HANDLE block;  // null until read (another program's format) or when it could not be read
  bool read;     // the block is final
};

// Shared by the callers and the serving thread; the fields are read and written under `lock`.
struct store_t {
  std::mutex lock;
  bool open = false;
  // Something was emptied or placed since the clipboard was opened. CloseClipboard claims the
  // selection only then.
  bool changed = false;
  // The entries are this process's (it emptied the clipboard last and no
  // other program took the selection since).
  bool own = true;
  std::vector<entry> entries;
  // Moves on when this process empties or places data and, with XFixes present, when the selection
  // changes hands.
  DWORD sequence = 1;
  // The other program whose targets the entries list, and the sequence
  // number they were listed at.
  Window listed_owner = 0;
  DWORD listed_sequence = 0;
  std::vector<Atom> foreign_targets;
};
store_t& store() {
  static auto* s = new store_t();
  return *s;
}

// A bitmap entry holds a GDI object; the block of any other format is freed as global memory and
// so has to be that.
void free_block(UINT format, HANDLE h) {
  if (!h) return;
  if (format == CF_BITMAP)
    DeleteObject(static_cast<HGDIOBJ>(h));
  else
    GlobalFree(h);
}

// Also frees blocks that GetClipboardData has handed out, so those handles end here.
void drop_entries(store_t& s) {
  for (entry& e : s.entries) free_block(e.format, e.block);
  s.entries.clear();
}

// The pointer leads into the vector: it holds only while the lock is kept and no entry is added or
// dropped.
entry* find_entry(store_t& s, UINT format) {
  for (entry& e : s.entries)
    if (e.format == format) return &e;
  return nullptr;
}

// --- the X side -----------------------------------------------------------------------------------
struct x_atoms {
  // the_side fills this by position from its list of names, so a new atom goes to the same place
  // in both.
  Atom clipboard, targets, timestamp, property, incr, utf8, text_utf8, text_plain, string, html, uri_list, moz_url, png,
      bmp, json;
};

// The serving thread, its connection and its jobs. Jobs from the UI thread
// run on it one at a time; the UI thread waits for each.
struct x_side {
  Display* d = nullptr;
  Window w = 0;
  x_atoms at{};
  int fixes_event = -1;
  Time owned_since = CurrentTime;
  // A pipe whose only use is to end the serving thread's poll when a job arrives or the process
  // exits.
  int wake[2] = {-1, -1};
  std::mutex jobs_lock;
  std::condition_variable done_cv;
  // One slot, not a queue: run_side moves the job out before running it.
  std::function<void()> job;
  bool job_done = false;
  // The server went away: the connection is not used again and jobs are
  // answered at once.
  std::atomic<bool> gone{false};
  std::thread thread;
};

x_side* side = nullptr;

// In order of preference: read_foreign takes the first of these that the owner offers and
// delivers.
std::vector<Atom> text_targets(const x_atoms& at) { return {at.utf8, at.text_utf8, at.text_plain, at.string}; }

// The targets a format goes out as.
std::vector<Atom> targets_of_format(const x_atoms& at, UINT format) {
  if (format == CF_UNICODETEXT || format == CF_TEXT) return text_targets(at);
  if (format == html_format()) return {at.html};
  if (format == CF_HDROP) return {at.uri_list};
  if (format == CF_DIB) return {at.png};
  if (format == json_format()) return {at.json};
  if (format == png_format()) return {at.png};
  // Other formats, such as url_format and CF_BITMAP, are not offered to other programs.
  return {};
}

// What another program is given of a block for a target; false when it
// cannot be.
bool render(const x_atoms& at, UINT format, Atom target, const std::vector<uint8_t>& block, std::vector<uint8_t>& out) {
  if (format == CF_UNICODETEXT) {
    const std::string u = platform::to_utf8(units_of(block));
    out.assign(u.begin(), u.end());
    return true;
  }
  if (format == CF_TEXT) {
    // The text ends at its first zero, or with the block when there is none, and goes out
    // unconverted.
    const size_t n = std::find(block.begin(), block.end(), uint8_t(0)) - block.begin();
    out.assign(block.begin(), block.begin() + long(n));
    return true;
  }
  if (format == html_format() && target == at.html) {
    const size_t n = std::find(block.begin(), block.end(), uint8_t(0)) - block.begin();
    return hooks.payload_to_markup && hooks.payload_to_markup(block.data(), n, out);
  }
  if (format == CF_HDROP) {
    const std::string list = platform::uri_list_of_paths(paths_of_drop_block(block));
    out.assign(list.begin(), list.end());
    return true;
  }
  if (format == CF_DIB) return hooks.dib_to_png && hooks.dib_to_png(block.data(), block.size(), out);
  if (format == json_format() || format == png_format()) {
    out = block;
    return true;
  }
  return false;
}

// Answers one request, either from the event loop or in the middle of a job that is itself waiting
// for another program. It takes the store's lock, which is not recursive, so a job must let go of
// that lock before it waits.
void serve(x_side& x, const XSelectionRequestEvent& r) {
  // Older requestors may name no property; by the ICCCM the target then serves as the property.
  const Atom prop = r.property ? r.property : r.target;
  std::vector<uint8_t> bytes;
  bool answered = false;
  if (r.selection == x.at.clipboard && r.owner == x.w) {
    store_t& s = store();
    std::lock_guard<std::mutex> g(s.lock);
    if (r.target == x.at.targets) {
      // Xlib takes 32-bit property items as an array of long, even where long has 64 bits. The
      // same holds for the time stamp below.
      std::vector<long> list{long(x.at.targets), long(x.at.timestamp)};
      for (const entry& e : s.entries)
        for (Atom t : targets_of_format(x.at, e.format))
          if (std::find(list.begin(), list.end(), long(t)) == list.end()) list.push_back(long(t));
      // The requestor's window belongs to another program and may have gone by now, so the write
      // runs inside trapped, whose result decides the answer.
      answered = platform::selection::trapped(x.d, [&] {
        XChangeProperty(x.d, r.requestor, prop, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(list.data()), int(list.size()));
      });
    } else if (r.target == x.at.timestamp) {
      long t = long(x.owned_since);
      answered = platform::selection::trapped(x.d, [&] {
        XChangeProperty(x.d, r.requestor, prop, XA_INTEGER, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&t), 1);
      });
    } else {
      // The first format that goes out as the target, text as UTF-16
      // before the 8-bit form.
      for (const entry& e : s.entries) {
        const std::vector<Atom> ts = targets_of_format(x.at, e.format);
        if (std::find(ts.begin(), ts.end(), r.target) == ts.end() || !e.block) continue;
        if (e.format == CF_TEXT && find_entry(s, CF_UNICODETEXT)) continue;
        // Data too large for a single property is refused, not sent in pieces.
        if (render(x.at, e.format, r.target, bytes_of(e.block), bytes) &&
            bytes.size() <= platform::selection::max_property_bytes(x.d)) {
          answered = platform::selection::trapped(x.d, [&] {
            XChangeProperty(x.d, r.requestor, prop, r.target, 8, PropModeReplace, bytes.data(), int(bytes.size()));
          });
        }
        // Only the first suitable entry is tried; when it cannot be rendered, the request is
        // refused.
        break;
      }
    }
  }
  // Refusals are answered as well: None tells the requestor that nothing comes, so it need not
  // wait for its own time limit.
  platform::selection::answer(x.d, r, answered ? prop : None);
}

void handle_event(x_side& x, XEvent& e) {
  if (e.type == SelectionRequest) {
    serve(x, e.xselectionrequest);
  } else if (e.type == SelectionClear && e.xselectionclear.selection == x.at.clipboard) {
    // Another program took the selection: what this process placed is gone.
    store_t& s = store();
    std::lock_guard<std::mutex> g(s.lock);
    // While the clipboard is open the blocks stay, since a caller may still be using a handle from
    // GetClipboardData.
    if (s.own && !s.open) drop_entries(s);
    s.own = false;
  } else if (x.fixes_event >= 0 && e.type == x.fixes_event + XFixesSelectionNotify) {
    store_t& s = store();
    std::lock_guard<std::mutex> g(s.lock);
    ++s.sequence;
  }
}

// The server went away; the handler returns, so that Xlib leaves the
// process to end on its own terms.
void connection_lost(Display*, void* data) {
  x_side* x = static_cast<x_side*>(data);
  // Set before the lock is taken, so a waiter in on_side either sees it in its test or is already
  // waiting when the notification comes.
  x->gone = true;
  std::lock_guard<std::mutex> g(x->jobs_lock);
  x->done_cv.notify_all();
}

void run_side(x_side* x) {
  while (!x->gone) {
    std::function<void()> job;
    {
      std::lock_guard<std::mutex> g(x->jobs_lock);
      // Moved out under the lock but run without it: a job's X call may end in connection_lost,
      // which takes the same lock.
      job = std::move(x->job);
      x->job = nullptr;
    }
    if (job) {
      job();
      std::lock_guard<std::mutex> g(x->jobs_lock);
      x->job_done = true;
      x->done_cv.notify_all();
    }
    // A job's X calls can leave events in Xlib's own queue, which poll on the socket does not see.
    // The queue is therefore emptied before the thread sleeps.
    while (!x->gone && XPending(x->d)) {
      XEvent e;
      XNextEvent(x->d, &e);
      handle_event(*x, e);
    }
    if (x->gone) break;
    pollfd f[2] = {{ConnectionNumber(x->d), POLLIN, 0}, {x->wake[0], POLLIN, 0}};
    // The 200 ms limit makes the loop test `gone` again even when nothing arrives.
    poll(f, 2, 200);
    if (f[1].revents & POLLIN) {
      char buf[16];
      // The read end does not block, so this stops once the pipe is empty. on_side fills the job
      // slot before it writes, and the slot is looked at after this, so a job whose byte is
      // swallowed here is still found.
      while (read(x->wake[0], buf, sizeof buf) > 0) {
      }
    }
  }
}

// The serving thread, started with the first call that needs the display;
// null headless.
x_side* the_side() {
  static std::once_flag once;
  // Tried once in the process: after a failure every later call gets null.
  std::call_once(once, [] {
    if (platform::window_headless() || !platform::x_display()) return;
    // A separate connection, so that the serving thread can wait on it and take all of its events.
    Display* d = XOpenDisplay(nullptr);
    if (!d) return;
    auto* x = new x_side();
    x->d = d;
    // Never mapped: the window exists to own the selection and to receive properties and events.
    x->w = XCreateSimpleWindow(d, DefaultRootWindow(d), -10, -10, 1, 1, 0, 0, 0);
    // server_time depends on this mask, as the server sends PropertyNotify only to clients that
    // asked for it.
    XSelectInput(d, x->w, PropertyChangeMask);
    XSetIOErrorExitHandler(d, &connection_lost, x);
    const char* names[] = {"CLIPBOARD",
                           "TARGETS",
                           "TIMESTAMP",
                           "DRAVIN_CLIPBOARD",
                           "INCR",
                           "UTF8_STRING",
                           "text/plain;charset=utf-8",
                           "text/plain",
                           "STRING",
                           "text/html",
                           "text/uri-list",
                           "text/x-moz-url",
                           "image/png",
                           "image/bmp",
                           "application/json"};
    Atom atoms[15] = {};
    XInternAtoms(d, const_cast<char**>(names), 15, False, atoms);
    x->at = x_atoms{atoms[0], atoms[1], atoms[2],  atoms[3],  atoms[4],  atoms[5],  atoms[6], atoms[7],
                    atoms[8], atoms[9], atoms[10], atoms[11], atoms[12], atoms[13], atoms[14]};
    int error_base = 0;
    if (XFixesQueryExtension(d, &x->fixes_event, &error_base)) {
      XFixesSelectSelectionInput(d, x->w, x->at.clipboard,
                                 XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                     XFixesSelectionClientCloseNotifyMask);
    } else {
      // handle_event then sees no owner changes, and the sequence number moves only with this
      // process's own calls.
      x->fixes_event = -1;
    }
    XFlush(d);
    if (pipe(x->wake) != 0) {
      XCloseDisplay(d);
      delete x;
      return;
    }
    fcntl(x->wake[0], F_SETFL, O_NONBLOCK);
    side = x;
    if (!platform::start_thread(x->thread, [x] { run_side(x); })) {
      // the system refused the thread: the process has no X clipboard, as
      // headless
      side = nullptr;
      ::close(x->wake[0]);
      ::close(x->wake[1]);
      XCloseDisplay(d);
      delete x;
      return;
    }
    // The thread ends before the process's other exit handlers run (a test
    // stops its private server in one).
    std::atexit([] {
      // The flag ends the loop, and the byte wakes the thread from poll so that the join need not
      // wait out its time limit.
      side->gone = true;
      const char c = 1;
      if (write(side->wake[1], &c, 1) < 0) {
      }
      side->thread.join();
    });
  });
  return side;
}

// Runs a job on the serving thread and waits for it.
void on_side(x_side& x, std::function<void()> job) {
  std::unique_lock<std::mutex> g(x.jobs_lock);
  // The job is not run at all then, so callers set a failure result beforehand, as
  // GetClipboardData does with `h`.
  if (x.gone) return;
  x.job = std::move(job);
  x.job_done = false;
  const char c = 1;
  if (write(x.wake[1], &c, 1) < 0) {
  }
  // Waiting releases the lock, which run_side needs to take the job.
  x.done_cv.wait(g, [&] { return x.job_done || x.gone; });
}

// A time stamp of the server: the time of a property change of our own.
Time server_time(x_side& x) {
  // Appending no bytes leaves the property's contents alone but still makes the server send a
  // PropertyNotify carrying its clock. The ICCCM wants such a time for a claim; CurrentTime is the
  // fallback when no event comes in time.
  XChangeProperty(x.d, x.w, x.at.property, XA_STRING, 8, PropModeAppend, nullptr, 0);
  XFlush(x.d);
  XEvent e;
  if (platform::selection::wait_for_event(
          x.d, platform::clipboard_wait_ms,
          [&](XEvent& ev) { return ev.type == PropertyNotify && ev.xproperty.window == x.w; }, e,
          [&](const XSelectionRequestEvent& r) { serve(x, r); }))
    return e.xproperty.time;
  return CurrentTime;
}

bool convert(x_side& x, Atom target, std::vector<uint8_t>& out) {
  return platform::selection::convert(x.d, x.at.clipboard, x.w, target, x.at.property, CurrentTime,
                                      platform::clipboard_wait_ms, platform::clipboard_max_bytes, out,
                                      [&](const XSelectionRequestEvent& r) { serve(x, r); });
}

// The owner's targets (32-bit atoms), bounded.
std::vector<Atom> foreign_targets(x_side& x) {
  std::vector<Atom> out;
  if (!platform::selection::request(x.d, x.at.clipboard, x.w, x.at.targets, x.at.property, CurrentTime,
                                    platform::clipboard_wait_ms, [&](const XSelectionRequestEvent& r) { serve(x, r); }))
    return out;
  platform::selection::trapped(x.d, [&] {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Reads at most 1024 atoms. True deletes the property once it has been read to its end.
    if (XGetWindowProperty(x.d, x.w, x.at.property, 0, 1024, True, AnyPropertyType, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
      if (format == 32)
        for (unsigned long i = 0; i < count; ++i) out.push_back(Atom(reinterpret_cast<const long*>(data)[i]));
      XFree(data);
    }
  });
  return out;
}

bool has(const std::vector<Atom>& list, Atom a) { return std::find(list.begin(), list.end(), a) != list.end(); }

// The formats another program's targets make, in a fixed order.
std::vector<UINT> formats_of_targets(const x_atoms& at, const std::vector<Atom>& t) {
  std::vector<UINT> out;
  for (Atom a : text_targets(at))
    if (has(t, a)) {
      // Both text formats are made from the same target, so one match offers both, and further
      // text targets add nothing.
      out.push_back(CF_UNICODETEXT);
      out.push_back(CF_TEXT);
      break;
    }
  if (has(t, at.html) && hooks.markup_to_payload) out.push_back(html_format());
  if (has(t, at.uri_list)) out.push_back(CF_HDROP);
  if (has(t, at.moz_url)) out.push_back(url_format());
  // A PNG needs its hook to become a DIB, a BMP does not. With that hook, UTF8_STRING and
  // image/png together give CF_UNICODETEXT, CF_TEXT, CF_DIB and the PNG format, in this order.
  if ((has(t, at.png) && hooks.png_to_dib) || has(t, at.bmp)) out.push_back(CF_DIB);
  if (has(t, at.png)) out.push_back(png_format());
  if (has(t, at.json)) out.push_back(json_format());
  return out;
}

// The block of a format read from another program's targets; null when it
// cannot be read.
HANDLE read_foreign(x_side& x, const std::vector<Atom>& targets, UINT format) {
  std::vector<uint8_t> bytes, block;
  if (format == CF_UNICODETEXT || format == CF_TEXT) {
    for (Atom a : text_targets(x.at)) {
      // A target that does not arrive is passed over for the next one.
      if (!has(targets, a) || !convert(x, a, bytes)) continue;
      const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
      if (format == CF_UNICODETEXT) {
        block = utf16_block(platform::to_utf16(text));
      } else {
        block.assign(bytes.begin(), bytes.end());
        block.push_back(0);
      }
      return block_of(block.data(), block.size());
    }
    return nullptr;
  }
  if (format == html_format()) {
    if (!convert(x, x.at.html, bytes)) return nullptr;
    // Some programs send their markup as UTF-16 with a byte-order mark.
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
      bytes.erase(bytes.begin(), bytes.begin() + 2);
      const std::string u = platform::to_utf8(units_of(bytes));
      bytes.assign(u.begin(), u.end());
    }
    if (!hooks.markup_to_payload || !hooks.markup_to_payload(bytes.data(), bytes.size(), block)) return nullptr;
    block.push_back(0);
    return block_of(block.data(), block.size());
  }
  if (format == CF_HDROP) {
    if (!convert(x, x.at.uri_list, bytes)) return nullptr;
    const std::vector<std::u16string> paths = platform::paths_of_uri_list(bytes.data(), bytes.size());
    if (paths.empty()) return nullptr;
    block = drop_block_of(paths);
    return block_of(block.data(), block.size());
  }
  if (format == url_format()) {
    // UTF-16: the URL, a line break, the caption.
    if (!convert(x, x.at.moz_url, bytes)) return nullptr;
    std::u16string all = units_of(bytes);
    if (!all.empty() && all[0] == 0xFEFF) all.erase(0, 1);
    // Without a line break the search gives npos, and the whole text is the URL.
    const std::u16string url = all.substr(0, all.find_first_of(u"\r\n"));
    if (url.empty()) return nullptr;
    block = utf16_block(url);
    return block_of(block.data(), block.size());
  }
  if (format == CF_DIB) {
    // The BMP below is the fallback for a PNG that is not offered, has no hook or fails to arrive
    // or convert.
    if (has(targets, x.at.png) && hooks.png_to_dib && convert(x, x.at.png, bytes) &&
        hooks.png_to_dib(bytes.data(), bytes.size(), block))
      return block_of(block.data(), block.size());
    // A BMP file is its 14-byte file header and the DIB.
    if (has(targets, x.at.bmp) && convert(x, x.at.bmp, bytes) && bytes.size() > 14 + 40 && bytes[0] == 'B' &&
        bytes[1] == 'M')
      return block_of(bytes.data() + 14, bytes.size() - 14);
    return nullptr;
  }
  if (format == json_format() || format == png_format()) {
    if (!convert(x, format == png_format() ? x.at.png : x.at.json, bytes)) return nullptr;
    return block_of(bytes.data(), bytes.size());
  }
  return nullptr;
}

// Brings the list up to date with the selection's owner (the store's lock
// is not held).
void refresh() {
  x_side* x = the_side();
  if (!x) return;
  on_side(*x, [x] {
    const Window owner = XGetSelectionOwner(x->d, x->at.clipboard);
    store_t& s = store();
    std::unique_lock<std::mutex> g(s.lock);
    // The entries are what this process placed and still owns, so there is nothing to read.
    if (owner == x->w) return;
    if (s.own) {
      // This process's data went with its ownership (or never reached the
      // server).
      drop_entries(s);
      s.own = false;
      // Reset so that the comparison further down cannot match and keep the list that was just
      // emptied.
      s.listed_owner = 0;
    }
    if (owner == None) {
      drop_entries(s);
      s.listed_owner = 0;
      return;
    }
    // Same owner and no change counted since the last listing: the list stays, with the blocks
    // already fetched.
    if (owner == s.listed_owner && s.listed_sequence == s.sequence) return;
    // The query waits for another program and may call serve meanwhile, which takes this lock;
    // holding it here would deadlock the serving thread.
    g.unlock();
    const std::vector<Atom> targets = foreign_targets(*x);
    g.lock();
    drop_entries(s);
    s.foreign_targets = targets;
    s.listed_owner = owner;
    s.listed_sequence = s.sequence;
    // Only the formats are noted; GetClipboardData fetches a block when it is asked for.
    for (UINT f : formats_of_targets(x->at, targets)) s.entries.push_back(entry{f, nullptr, false});
  });
}

// A question asked with the clipboard closed sees the list afresh.
void refresh_when_closed() {
  bool open;
  {
    store_t& s = store();
    std::lock_guard<std::mutex> g(s.lock);
    open = s.open;
  }
  if (!open) refresh();
}

// Claims the selection for what this process placed.
void claim() {
  x_side* x = the_side();
  if (!x) return;
  on_side(*x, [x] {
    x->owned_since = server_time(*x);
    XSetSelectionOwner(x->d, x->at.clipboard, x->w, x->owned_since);
    XFlush(x->d);
    // The server ignores a claim that is older than the current owner's, so the outcome is asked
    // back. After a refusal the entries no longer count as this process's.
    if (XGetSelectionOwner(x->d, x->at.clipboard) != x->w) {
      store_t& s = store();
      std::lock_guard<std::mutex> g(s.lock);
      s.own = false;
    }
  });
}

// --- URIs -----------------------------------------------------------------------------------------
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// to_utf16 marks malformed bytes with U+FFFD, so finding one refuses the name, unless the bytes EF
// BF BD are in the input itself.
bool valid_utf8(const std::string& s) {
  const std::u16string u = platform::to_utf16(s);
  return u.find(u'\uFFFD') == std::u16string::npos || s.find("\xEF\xBF\xBD") != std::string::npos;
}

}  // namespace

// --- the calls ------------------------------------------------------------------------------------
BOOL OpenClipboard(HWND) {
  {
    store_t& s = store();
    std::lock_guard<std::mutex> g(s.lock);
    // One opening at a time for the whole process, whichever thread asks; the flag does not keep
    // other programs out.
    if (s.open) return FALSE;
    s.open = true;
    s.changed = false;
  }
  // Called with the lock released, because it waits for a job that takes it.
  refresh();
  return TRUE;
}

BOOL CloseClipboard() {
  bool changed;
  {
    store_t& s = store();
    std::lock_guard<std::mutex> g(s.lock);
    if (!s.open) return FALSE;
    s.open = false;
    changed = s.changed && s.own;
  }
  // Claimed only now, so other programs are offered the finished set of formats. An opening that
  // only read leaves the selection with its owner.
  if (changed) claim();
  return TRUE;
}

// Other programs notice nothing until CloseClipboard claims the selection.
BOOL EmptyClipboard() {
  store_t& s = store();
  std::lock_guard<std::mutex> g(s.lock);
  if (!s.open) return FALSE;
  drop_entries(s);
  s.own = true;
  s.changed = true;
  s.listed_owner = 0;
  ++s.sequence;
  return TRUE;
}

// On success the store owns `data` and frees it later, so the caller must not. A null handle is
// refused, which leaves no way to place a format now and supply its data on request.
HANDLE SetClipboardData(UINT format, HANDLE data) {
  store_t& s = store();
  std::lock_guard<std::mutex> g(s.lock);
  if (!s.open || !data || !format) return nullptr;
  if (!s.own) {
    // Placing data without emptying first: what another program offered
    // gives way to it.
    drop_entries(s);
    s.own = true;
    s.listed_owner = 0;
  }
  if (entry* e = find_entry(s, format)) {
    // Placing the same handle again must not free it.
    if (e->block != data) free_block(format, e->block);
    e->block = data;
    e->read = true;
  } else {
    s.entries.push_back(entry{format, data, true});
  }
  s.changed = true;
  ++s.sequence;
  return data;
}

// The handle returned still belongs to the clipboard: the caller must not free it, and it ends
// when its entry is replaced or dropped.
HANDLE GetClipboardData(UINT format) {
  store_t& s = store();
  std::unique_lock<std::mutex> g(s.lock);
  if (!s.open) return nullptr;
  entry* e = find_entry(s, format);
  if (!e) return nullptr;
  if (e->read) return e->block;
  x_side* x = side;
  if (!x) return nullptr;
  // Copied because the lock is released for the job, during which the store may change.
  const std::vector<Atom> targets = s.foreign_targets;
  g.unlock();
  HANDLE h = nullptr;
  on_side(*x, [&] { h = read_foreign(*x, targets, format); });
  g.lock();
  // The earlier pointer may be stale after the unlocked stretch, so the entry is looked up again.
  // If the format has gone, the block just read has no owner and is freed.
  e = find_entry(s, format);
  if (!e) {
    free_block(format, h);
    return nullptr;
  }
  free_block(format, e->block);
  e->block = h;
  // Set even when the block is null, so a failed read is not repeated until the list is built
  // afresh.
  e->read = true;
  return h;
}

BOOL IsClipboardFormatAvailable(UINT format) {
  refresh_when_closed();
  store_t& s = store();
  std::lock_guard<std::mutex> g(s.lock);
  return find_entry(s, format) ? TRUE : FALSE;
}

int CountClipboardFormats() {
  refresh_when_closed();
  store_t& s = store();
  std::lock_guard<std::mutex> g(s.lock);
  return int(s.entries.size());
}

UINT EnumClipboardFormats(UINT format) {
  store_t& s = store();
  std::lock_guard<std::mutex> g(s.lock);
  if (!s.open) return 0;
  size_t i = 0;
  if (format) {
    while (i < s.entries.size() && s.entries[i].format != format) ++i;
    // Steps past the format found. For an unknown format this goes beyond the end, and the answer
    // is 0.
    ++i;
  }
  return i < s.entries.size() ? s.entries[i].format : 0;
}

UINT RegisterClipboardFormatW(LPCWSTR name) {
  if (!name || !*name) return 0;
  const std::u16string_view n(name);
  std::lock_guard<std::mutex> g(names_lock);
  std::vector<std::u16string>& names = registered_names();
  for (size_t i = 0; i < names.size(); ++i)
    if (platform::equal_ascii_nocase(names[i], n)) return first_registered + UINT(i);
  // Full at 0x3FFF names, which makes 0xFFFE the highest id given out.
  if (names.size() >= 0x3FFF) return 0;
  names.emplace_back(n);
  return first_registered + UINT(names.size() - 1);
}

DWORD GetClipboardSequenceNumber() {
  // Starts the serving thread if need be, as changes by other programs are counted there.
  the_side();
  store_t& s = store();
  std::lock_guard<std::mutex> g(s.lock);
  return s.sequence;
}

namespace platform {

// No lock is taken here or where the serving thread reads the hooks, so they have to be in place
// before the first clipboard call.
void set_clipboard_hooks(const clipboard_hooks& h) { hooks = h; }

std::vector<std::u16string> paths_of_uri_list(const uint8_t* bytes, size_t length) {
  std::vector<std::u16string> out;
  const std::string all(reinterpret_cast<const char*>(bytes), length);
  size_t at = 0;
  while (at < all.size()) {
    // Either character ends a line, so CRLF leaves an empty line behind, which is skipped.
    size_t end = all.find_first_of("\r\n", at);
    if (end == std::string::npos) end = all.size();
    const std::string line = all.substr(at, end - at);
    at = end + 1;
    if (line.empty() || line[0] == '#') continue;
    std::string rest;
    if (line.compare(0, 7, "file://") == 0) {
      const size_t slash = line.find('/', 7);
      if (slash == std::string::npos) continue;
      const std::string host = line.substr(7, slash - 7);
      // A file on another host has no path here.
      if (!host.empty() && host != "localhost") continue;
      rest = line.substr(slash);
    } else if (line.compare(0, 6, "file:/") == 0) {
      rest = line.substr(5);
    } else {
      continue;
    }
    std::string path;
    bool ok = true;
    for (size_t i = 0; i < rest.size() && ok; ++i) {
      if (rest[i] != '%') {
        path.push_back(rest[i]);
        continue;
      }
      // `lo` is valid only when both digits are: %2F gives 2 * 16 + 15 = 47, a slash. A broken or
      // cut escape drops the whole entry, not just the character.
      const int hi = i + 2 < rest.size() ? hex_value(rest[i + 1]) : -1, lo = hi >= 0 ? hex_value(rest[i + 2]) : -1;
      if (lo < 0) {
        ok = false;
        break;
      }
      path.push_back(char(hi * 16 + lo));
      i += 2;
    }
    // An escaped zero would end the name early in the zero-terminated list of a drop block.
    if (!ok || path.find('\0') != std::string::npos || !valid_utf8(path)) continue;
    out.push_back(to_utf16(path));
  }
  return out;
}

std::string uri_list_of_paths(const std::vector<std::u16string>& paths) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (const std::u16string& p : paths) {
    out += "file://";
    for (unsigned char c : to_utf8(p)) {
      const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                         c == '.' || c == '_' || c == '~' || c == '/';
      if (plain) {
        out.push_back(char(c));
      } else {
        out.push_back('%');
        out.push_back(hex[c >> 4]);
        out.push_back(hex[c & 15]);
      }
    }
    out += "\r\n";
  }
  return out;
}

}  // namespace platform
