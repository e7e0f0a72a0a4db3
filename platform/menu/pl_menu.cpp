// Menu records, the bar and the pop-ups, and the menu loop (see pl_menu.h).
#include "platform/menu/pl_menu.h"

#include <X11/Xlib.h>
#include <cairo.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/base/pl_text.h"
#include "platform/display/pl_display.h"

struct HMENU__ {};

namespace {

using u16 = std::u16string;

struct item_rec {
  UINT flags = 0;
  uintptr_t id = 0;       // a command's id
  HMENU popup = nullptr;  // what a pop-up item opens
  u16 caption;
};

struct menu_rec : HMENU__ {
  std::vector<item_rec> items;
  HWND window = nullptr;  // the window whose bar it is
};

// Live menus by handle; a handle is the record's address. The maps of
// menus and bars change under the lock (windows and their menus are made
// on several threads); a record itself is its window's thread's, and
// stays where it is while the maps change around it.
std::mutex maps_lock;
std::unordered_map<HMENU, std::unique_ptr<menu_rec>>& menus() {
  static auto* all = new std::unordered_map<HMENU, std::unique_ptr<menu_rec>>;
  return *all;
}

menu_rec* find_menu(HMENU m) {
  std::lock_guard<std::mutex> g(maps_lock);
  auto it = menus().find(m);
  return it == menus().end() ? nullptr : it->second.get();
}

// The index of the item named by position or id; -1 when none.
int item_index(menu_rec* m, UINT item, UINT flags) {
  if (flags & MF_BYPOSITION) return item < m->items.size() ? int(item) : -1;
  for (size_t i = 0; i < m->items.size(); ++i)
    if (!(m->items[i].flags & (MF_POPUP | MF_SEPARATOR)) && m->items[i].id == item) return int(i);
  return -1;
}

// Whether `inner` is `outer` or opened, at any depth, by one of its items.
bool opens(menu_rec* outer, HMENU inner, int depth = 0) {
  if (!outer || depth > 64) return false;
  if (outer == inner) return true;
  for (const item_rec& it : outer->items)
    if (it.popup && opens(find_menu(it.popup), inner, depth + 1)) return true;
  return false;
}

// --- drawing and layout -------------------------------------------------------------------------
constexpr int row_height = 24, separator_height = 9, bar_padding = 9, popup_gutter = 24, popup_border = 1;
constexpr double font_size = 13;

cairo_t* measuring_context() {
  // Each thread measures with its own (a cairo context is one thread's).
  thread_local cairo_t* cr = [] {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* c = cairo_create(s);
    cairo_surface_destroy(s);
    return c;
  }();
  return cr;
}

void set_font(cairo_t* cr) {
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, font_size);
}

int text_width(const u16& text) {
  cairo_t* cr = measuring_context();
  set_font(cr);
  cairo_text_extents_t e;
  cairo_text_extents(cr, platform::to_utf8(text).c_str(), &e);
  return int(e.x_advance + 0.999);
}

// A caption's two parts: before the tab and after it.
void split_caption(const u16& caption, u16& label, u16& key) {
  size_t tab = caption.find(u'\t');
  label = caption.substr(0, tab);
  key = tab == u16::npos ? u16() : caption.substr(tab + 1);
}

void draw_text(cairo_t* cr, const u16& text, double x, double top, double height) {
  cairo_font_extents_t fe;
  cairo_font_extents(cr, &fe);
  cairo_move_to(cr, x, top + (height - (fe.ascent + fe.descent)) / 2 + fe.ascent);
  cairo_show_text(cr, platform::to_utf8(text).c_str());
}

bool selectable(const item_rec& it) { return !(it.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED)); }

// Item rectangles of a bar as wide as `width`: rows that wrap and break.
std::vector<RECT> bar_layout(menu_rec* m, int width, int* height) {
  std::vector<RECT> rects;
  int x = 0, y = 0;
  for (const item_rec& it : m->items) {
    u16 label, key;
    split_caption(it.caption, label, key);
    int w = (it.flags & MF_SEPARATOR) ? separator_height : text_width(label) + 2 * bar_padding;
    if (!rects.empty() && ((it.flags & (MF_MENUBARBREAK | MF_MENUBREAK)) || (x > 0 && x + w > width))) {
      x = 0;
      y += row_height;
    }
    rects.push_back(RECT{x, y, x + w, y + row_height});
    x += w;
  }
  if (height) *height = y + row_height;
  return rects;
}

// Item rectangles of a pop-up in columns, and the pop-up's size.
std::vector<RECT> popup_layout(menu_rec* m, SIZE* size) {
  std::vector<RECT> rects(m->items.size());
  std::vector<std::pair<size_t, size_t>> columns;  // [first, end) of each column
  int label_w = 0, key_w = 0;
  for (size_t i = 0; i < m->items.size(); ++i) {
    const item_rec& it = m->items[i];
    if (columns.empty() || (i > 0 && (it.flags & (MF_MENUBARBREAK | MF_MENUBREAK)))) columns.push_back({i, i});
    columns.back().second = i + 1;
    u16 label, key;
    split_caption(it.caption, label, key);
    label_w = std::max(label_w, text_width(label));
    if (!key.empty()) key_w = std::max(key_w, text_width(key));
  }
  // One width for every column: the check gutter, the caption, the key and
  // the submenu arrow.
  const int column_w = popup_gutter + label_w + (key_w ? popup_gutter + key_w : 0) + popup_gutter;
  int x = popup_border, tallest = 0;
  for (auto [first, end] : columns) {
    int y = popup_border;
    for (size_t i = first; i < end; ++i) {
      int h = (m->items[i].flags & MF_SEPARATOR) ? separator_height : row_height;
      rects[i] = RECT{x, y, x + column_w, y + h};
      y += h;
    }
    tallest = std::max(tallest, y);
    x += column_w + 1;  // room for a column line
  }
  if (size)
    *size = SIZE{std::max(x - 1 + popup_border, 2 * popup_border + 40),
                 std::max(tallest, 2 * popup_border + 4) + popup_border};
  return rects;
}

// --- bars ---------------------------------------------------------------------------------------
struct bar_rec {
  HMENU menu = nullptr;
  HWND bar = nullptr;
  int hot = -1;  // the item whose pop-up is open
};

std::unordered_map<HWND, bar_rec>& bars() {
  static auto* all = new std::unordered_map<HWND, bar_rec>;
  return *all;
}

bar_rec* bar_of_window(HWND window) {
  std::lock_guard<std::mutex> g(maps_lock);
  auto it = bars().find(window);
  return it == bars().end() ? nullptr : &it->second;
}

// The widest a bar window is made: it sits in a strip that follows its
// window's width, and X clips it there.
constexpr int bar_window_width = 8192;

int window_width(HWND window) {
  RECT r{};
  GetClientRect(window, &r);
  return std::max(1, int(r.right));
}

// Lays the bar out again: the strip's height follows its rows.
void relayout_bar(HWND window, bar_rec& b) {
  menu_rec* m = find_menu(b.menu);
  int height = row_height;
  if (m) bar_layout(m, window_width(window), &height);
  SetWindowPos(b.bar, nullptr, 0, -height, bar_window_width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  platform::set_top_inset(window, height);
  InvalidateRect(b.bar, nullptr, FALSE);
}

void take_bar_away(HWND window) {
  bar_rec* b = bar_of_window(window);
  if (!b) return;
  if (menu_rec* m = find_menu(b->menu)) m->window = nullptr;
  HWND bar = b->bar;
  {
    std::lock_guard<std::mutex> g(maps_lock);
    bars().erase(window);
  }
  DestroyWindow(bar);
  platform::set_top_inset(window, 0);
}

void fill(cairo_t* cr, const RECT& r, double red, double green, double blue) {
  cairo_set_source_rgb(cr, red, green, blue);
  cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
  cairo_fill(cr);
}

void set_text_colour(cairo_t* cr, const item_rec& it) {
  if (it.flags & (MF_GRAYED | MF_DISABLED))
    cairo_set_source_rgb(cr, 0.55, 0.55, 0.55);
  else
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
}

void paint_bar(HWND bar, HWND window) {
  PAINTSTRUCT ps;
  BeginPaint(bar, &ps);
  bar_rec* b = bar_of_window(window);
  menu_rec* m = b ? find_menu(b->menu) : nullptr;
  if (cairo_surface_t* s = platform::window_surface(bar)) {
    cairo_t* cr = cairo_create(s);
    RECT all{0, 0, bar_window_width, platform::top_inset(window)};
    fill(cr, all, 0.95, 0.95, 0.95);
    fill(cr, RECT{0, all.bottom - 1, all.right, all.bottom}, 0.8, 0.8, 0.8);
    if (m) {
      set_font(cr);
      std::vector<RECT> rects = bar_layout(m, window_width(window), nullptr);
      for (size_t i = 0; i < rects.size(); ++i) {
        const item_rec& it = m->items[i];
        if (it.flags & MF_SEPARATOR) {
          fill(cr, RECT{rects[i].left + 4, rects[i].top + 4, rects[i].left + 5, rects[i].bottom - 4}, 0.75, 0.75, 0.75);
          continue;
        }
        if (int(i) == b->hot) fill(cr, rects[i], 0.8, 0.89, 0.97);
        u16 label, key;
        split_caption(it.caption, label, key);
        set_text_colour(cr, it);
        draw_text(cr, label, rects[i].left + bar_padding, rects[i].top, row_height);
      }
    }
    cairo_destroy(cr);
    cairo_surface_flush(s);
  }
  EndPaint(bar, &ps);
}

// --- the menu loop ------------------------------------------------------------------------------
struct level {
  HMENU menu = nullptr;
  HWND window = nullptr;
  int hot = -1;
  std::vector<RECT> rects;
};

struct tracker {
  HWND window = nullptr, bar = nullptr;
  std::vector<level> levels;
  bool done = false;
};

thread_local tracker* active = nullptr;  // the thread's loop running now; one at a time

void paint_popup(HWND popup) {
  PAINTSTRUCT ps;
  BeginPaint(popup, &ps);
  level* lv = nullptr;
  if (active)
    for (level& l : active->levels)
      if (l.window == popup) lv = &l;
  menu_rec* m = lv ? find_menu(lv->menu) : nullptr;
  cairo_surface_t* s = platform::window_surface(popup);
  if (m && s) {
    RECT client{};
    GetClientRect(popup, &client);
    cairo_t* cr = cairo_create(s);
    fill(cr, client, 0.6, 0.6, 0.6);
    fill(cr, RECT{1, 1, client.right - 1, client.bottom - 1}, 0.98, 0.98, 0.98);
    set_font(cr);
    for (size_t i = 0; i < m->items.size(); ++i) {
      const item_rec& it = m->items[i];
      const RECT& r = lv->rects[i];
      if ((it.flags & MF_MENUBARBREAK) && i > 0)
        fill(cr, RECT{r.left - 1, 1, r.left, client.bottom - 1}, 0.8, 0.8, 0.8);
      if (it.flags & MF_SEPARATOR) {
        const int mid = (r.top + r.bottom) / 2;
        fill(cr, RECT{r.left + 4, mid, r.right - 4, mid + 1}, 0.8, 0.8, 0.8);
        continue;
      }
      if (int(i) == lv->hot) fill(cr, r, 0.8, 0.89, 0.97);
      u16 label, key;
      split_caption(it.caption, label, key);
      set_text_colour(cr, it);
      if (it.flags & MF_CHECKED) draw_text(cr, u"\u2713", r.left + 6, r.top, row_height);
      draw_text(cr, label, r.left + popup_gutter, r.top, row_height);
      if (!key.empty()) draw_text(cr, key, r.right - popup_gutter - text_width(key), r.top, row_height);
      if (it.flags & MF_POPUP) draw_text(cr, u"\u203A", r.right - popup_gutter + 8, r.top, row_height);
    }
    cairo_destroy(cr);
    cairo_surface_flush(s);
  }
  EndPaint(popup, &ps);
}

LRESULT popup_proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_PAINT) {
    paint_popup(h);
    return 0;
  }
  if (m == WM_ERASEBKGND) return 1;
  return DefWindowProcW(h, m, wp, lp);
}

void begin_tracking(HWND window, int index);

LRESULT bar_proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  HWND window = GetParent(h);
  switch (m) {
    case WM_PAINT: paint_bar(h, window); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN: {
      bar_rec* b = bar_of_window(window);
      menu_rec* menu = b ? find_menu(b->menu) : nullptr;
      if (!menu || active) return 0;
      POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      std::vector<RECT> rects = bar_layout(menu, window_width(window), nullptr);
      for (size_t i = 0; i < rects.size(); ++i)
        if (p.x >= rects[i].left && p.x < rects[i].right && p.y >= rects[i].top && p.y < rects[i].bottom) {
          begin_tracking(window, int(i));
          break;
        }
      return 0;
    }
    default: return DefWindowProcW(h, m, wp, lp);
  }
}

const char16_t* register_class(const char16_t* name, WNDPROC proc) {
  WNDCLASSEXW cls{};
  cls.cbSize = sizeof cls;
  cls.lpfnWndProc = proc;
  cls.lpszClassName = name;
  WNDCLASSEXW known{};
  if (!GetClassInfoExW(nullptr, name, &known)) RegisterClassExW(&cls);
  return name;
}

void close_levels_after(tracker& t, size_t keep) {
  while (t.levels.size() > keep) {
    DestroyWindow(t.levels.back().window);
    t.levels.pop_back();
  }
}

// Opens the menu as a pop-up with its top left at the screen point, or,
// when it would leave the screen, moved back onto it.
void open_popup(tracker& t, HMENU menu, POINT at, int hot) {
  menu_rec* m = find_menu(menu);
  if (!m) return;
  level lv;
  lv.menu = menu;
  SIZE size{};
  lv.rects = popup_layout(m, &size);
  lv.hot = hot;
  if (Display* d = platform::window_headless() ? nullptr : platform::x_display()) {
    const int sw = DisplayWidth(d, DefaultScreen(d)), sh = DisplayHeight(d, DefaultScreen(d));
    at.x = std::max(0, std::min<int>(at.x, sw - size.cx));
    at.y = std::max(0, std::min<int>(at.y, sh - size.cy));
  }
  const char16_t* cls = register_class(u"DravinMenuPopup", &popup_proc);
  lv.window = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, cls, u"", WS_POPUP, at.x, at.y,
                              size.cx, size.cy, t.window, nullptr, nullptr, nullptr);
  if (!lv.window) return;
  t.levels.push_back(lv);
  ShowWindow(lv.window, SW_SHOWNA);
  InvalidateRect(lv.window, nullptr, FALSE);
}

bar_rec* tracked_bar(tracker& t) { return bar_of_window(t.window); }

// Opens the bar item's pop-up; a bar item that opens nothing is chosen at
// once.
void choose(tracker& t, const item_rec& it);
void open_bar_item(tracker& t, int index) {
  bar_rec* b = tracked_bar(t);
  menu_rec* m = b ? find_menu(b->menu) : nullptr;
  if (!m || index < 0 || size_t(index) >= m->items.size()) return;
  close_levels_after(t, 0);
  b->hot = index;
  InvalidateRect(b->bar, nullptr, FALSE);
  const item_rec& it = m->items[size_t(index)];
  if (!(it.flags & MF_POPUP)) {
    if (selectable(it)) choose(t, it);
    return;
  }
  RECT r{};
  platform::menu_bar_item_rect(t.window, index, &r);
  POINT at{r.left, r.bottom};
  ClientToScreen(b->bar, &at);
  if (it.popup && selectable(it)) open_popup(t, it.popup, at, -1);
}

void choose(tracker& t, const item_rec& it) {
  PostMessageW(t.window, WM_COMMAND, WPARAM(LOWORD(it.id)), 0);
  t.done = true;
}

// The level and item under a screen point; false when no pop-up holds it.
bool popup_hit(tracker& t, POINT screen, size_t& lv_out, int& item_out) {
  for (size_t l = t.levels.size(); l-- > 0;) {
    POINT p = screen;
    ScreenToClient(t.levels[l].window, &p);
    RECT c{};
    GetClientRect(t.levels[l].window, &c);
    if (p.x < 0 || p.y < 0 || p.x >= c.right || p.y >= c.bottom) continue;
    lv_out = l;
    item_out = -1;
    const std::vector<RECT>& rs = t.levels[l].rects;
    for (size_t i = 0; i < rs.size(); ++i)
      if (p.x >= rs[i].left && p.x < rs[i].right && p.y >= rs[i].top && p.y < rs[i].bottom) item_out = int(i);
    return true;
  }
  return false;
}

int bar_hit(tracker& t, POINT screen) {
  bar_rec* b = tracked_bar(t);
  menu_rec* m = b ? find_menu(b->menu) : nullptr;
  if (!m) return -1;
  POINT p = screen;
  ScreenToClient(b->bar, &p);
  std::vector<RECT> rects = bar_layout(m, window_width(t.window), nullptr);
  for (size_t i = 0; i < rects.size(); ++i)
    if (p.x >= rects[i].left && p.x < rects[i].right && p.y >= rects[i].top && p.y < rects[i].bottom &&
        !(m->items[i].flags & MF_SEPARATOR))
      return int(i);
  return -1;
}

void set_hot(level& lv, int hot) {
  if (lv.hot == hot) return;
  lv.hot = hot;
  InvalidateRect(lv.window, nullptr, FALSE);
}

// Opens the submenu of the level's hot item to its right.
void open_submenu(tracker& t, size_t l, bool select_first) {
  level& lv = t.levels[l];
  menu_rec* m = find_menu(lv.menu);
  if (!m || lv.hot < 0) return;
  const item_rec& it = m->items[size_t(lv.hot)];
  if (!(it.flags & MF_POPUP) || !it.popup || !selectable(it)) return;
  menu_rec* sub = find_menu(it.popup);
  int first = -1;
  if (select_first && sub)
    for (size_t i = 0; i < sub->items.size() && first < 0; ++i)
      if (selectable(sub->items[i])) first = int(i);
  if (t.levels.size() > l + 1 && t.levels[l + 1].menu == it.popup) {
    // open already (the pointer rested on its item): the keys move into it
    if (select_first && t.levels[l + 1].hot < 0) set_hot(t.levels[l + 1], first);
    return;
  }
  close_levels_after(t, l + 1);
  POINT at{lv.rects[size_t(lv.hot)].right, lv.rects[size_t(lv.hot)].top - popup_border};
  ClientToScreen(lv.window, &at);
  open_popup(t, it.popup, at, first);
}

void on_mouse(tracker& t, UINT message, POINT screen) {
  size_t l = 0;
  int item = -1;
  const bool in_popup = popup_hit(t, screen, l, item);
  const int bar_item = in_popup ? -1 : bar_hit(t, screen);
  bar_rec* b = tracked_bar(t);
  if (message == WM_MOUSEMOVE) {
    if (in_popup) {
      menu_rec* m = find_menu(t.levels[l].menu);
      set_hot(t.levels[l], item >= 0 && m && !(m->items[size_t(item)].flags & MF_SEPARATOR) ? item : -1);
      if (item >= 0) open_submenu(t, l, false);
    } else if (bar_item >= 0 && b && bar_item != b->hot) {
      open_bar_item(t, bar_item);
    }
    return;
  }
  const bool press = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN;
  if (press) {
    if (in_popup) return;
    if (bar_item >= 0 && b && bar_item != b->hot) {
      open_bar_item(t, bar_item);
      return;
    }
    t.done = true;  // a press on the open item or outside every menu
    return;
  }
  if ((message == WM_LBUTTONUP || message == WM_RBUTTONUP) && in_popup && item >= 0) {
    menu_rec* m = find_menu(t.levels[l].menu);
    if (!m) return;
    const item_rec& it = m->items[size_t(item)];
    if (!(it.flags & MF_POPUP) && selectable(it)) choose(t, it);
  }
}

// The next selectable item from `from` in the direction; `from` itself when
// none.
int step(menu_rec* m, int from, int direction) {
  const int n = int(m->items.size());
  for (int k = 1; k <= n; ++k) {
    int i = ((from < 0 ? (direction > 0 ? -1 : 0) : from) + direction * k) % n;
    if (i < 0) i += n;
    if (selectable(m->items[size_t(i)])) return i;
  }
  return from;
}

// The level the keys act on: the deepest with a highlighted item (a
// submenu the pointer opened stays the parent's until Right or Enter
// enters it), else the first.
size_t key_level(const tracker& t) {
  for (size_t l = t.levels.size(); l-- > 0;)
    if (t.levels[l].hot >= 0) return l;
  return 0;
}

// Opens the next or previous bar item's menu with its first item
// highlighted.
void step_bar(tracker& t, int direction) {
  bar_rec* b = tracked_bar(t);
  menu_rec* bar_menu = b ? find_menu(b->menu) : nullptr;
  if (!bar_menu || bar_menu->items.empty()) return;
  open_bar_item(t, step(bar_menu, b->hot, direction));
  if (!t.levels.empty()) set_hot(t.levels[0], step(find_menu(t.levels[0].menu), -1, 1));
}

void on_key(tracker& t, UINT vk) {
  const size_t l = key_level(t);
  level* lv = t.levels.empty() ? nullptr : &t.levels[l];
  menu_rec* m = lv ? find_menu(lv->menu) : nullptr;
  const item_rec* hot = m && lv->hot >= 0 ? &m->items[size_t(lv->hot)] : nullptr;
  switch (vk) {
    case VK_ESCAPE:
      if (t.levels.size() > 1)
        close_levels_after(t, t.levels.size() - 1);
      else
        t.done = true;
      return;
    case VK_MENU:
    case VK_F10: t.done = true; return;
    case VK_UP:
    case VK_DOWN:
      if (m && !m->items.empty()) {
        close_levels_after(t, l + 1);
        set_hot(*lv, step(m, lv->hot, vk == VK_DOWN ? 1 : -1));
      }
      return;
    case VK_RIGHT:
      if (hot && (hot->flags & MF_POPUP))
        open_submenu(t, l, true);
      else
        step_bar(t, 1);
      return;
    case VK_LEFT:
      if (t.levels.size() > 1)
        close_levels_after(t, std::max<size_t>(l, 1));  // the level the keys are in, or an unentered submenu
      else
        step_bar(t, -1);
      return;
    case VK_RETURN:
    case VK_SPACE:
      if (hot && (hot->flags & MF_POPUP))
        open_submenu(t, l, true);
      else if (hot && selectable(*hot))
        choose(t, *hot);
      return;
    default: return;
  }
}

bool is_mouse(UINT m) {
  return m == WM_MOUSEMOVE || m == WM_LBUTTONDOWN || m == WM_LBUTTONUP || m == WM_RBUTTONDOWN || m == WM_RBUTTONUP ||
         m == WM_LBUTTONDBLCLK || m == WM_RBUTTONDBLCLK || m == WM_MBUTTONDOWN || m == WM_MBUTTONUP;
}

bool is_key(UINT m) {
  return m == WM_KEYDOWN || m == WM_SYSKEYDOWN || m == WM_KEYUP || m == WM_SYSKEYUP || m == WM_CHAR || m == WM_SYSCHAR;
}

void begin_tracking(HWND window, int index) {
  bar_rec* b = bar_of_window(window);
  if (!b || active) return;
  tracker t;
  t.window = window;
  t.bar = b->bar;
  active = &t;
  SetCapture(t.bar);
  // The grab is the bar's connection's: the keys come there.
  Display* d = platform::window_headless() ? nullptr : platform::x_display_of(t.bar);
  if (d) {
    XGrabKeyboard(d, Window(platform::x_window(t.bar)), False, GrabModeAsync, GrabModeAsync, CurrentTime);
    XFlush(d);
  }
  open_bar_item(t, index);
  MSG msg;
  while (!t.done) {
    if (!d && !PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) break;  // nobody is there to answer
    if (!GetMessageW(&msg, nullptr, 0, 0)) {
      PostQuitMessage(int(msg.wParam));  // the application's loop ends too
      break;
    }
    if (!IsWindow(window) || !bar_of_window(window)) break;
    if (is_mouse(msg.message)) {
      // captured: the point is in the capturing window's client coordinates
      POINT p{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
      ClientToScreen(msg.hwnd, &p);
      on_mouse(t, msg.message, p);
    } else if (is_key(msg.message)) {
      if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) on_key(t, UINT(msg.wParam));
    } else {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  close_levels_after(t, 0);
  if (d) {
    XUngrabKeyboard(d, CurrentTime);
    XFlush(d);
  }
  if (GetCapture() == t.bar) ReleaseCapture();
  if (bar_rec* left = bar_of_window(window)) {
    left->hot = -1;
    InvalidateRect(left->bar, nullptr, FALSE);
  }
  active = nullptr;
}

}  // namespace

HMENU CreateMenu() {
  auto rec = std::make_unique<menu_rec>();
  HMENU h = rec.get();
  std::lock_guard<std::mutex> g(maps_lock);
  menus().emplace(h, std::move(rec));
  return h;
}

HMENU CreatePopupMenu() { return CreateMenu(); }

BOOL IsMenu(HMENU menu) { return find_menu(menu) ? TRUE : FALSE; }

BOOL DestroyMenu(HMENU menu) {
  menu_rec* m = find_menu(menu);
  if (!m) return FALSE;
  if (m->window) take_bar_away(m->window);
  std::vector<HMENU> popups;
  for (const item_rec& it : m->items)
    if (it.popup) popups.push_back(it.popup);
  {
    std::lock_guard<std::mutex> g(maps_lock);
    menus().erase(menu);
  }
  for (HMENU p : popups) DestroyMenu(p);
  return TRUE;
}

BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, uintptr_t id, LPCWSTR caption) {
  menu_rec* m = find_menu(menu);
  if (!m) return FALSE;
  item_rec it;
  it.flags = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_MENUBARBREAK | MF_MENUBREAK | MF_SEPARATOR);
  if (flags & MF_POPUP) {
    HMENU popup = reinterpret_cast<HMENU>(id);
    if (popup && (!find_menu(popup) || opens(find_menu(popup), menu))) return FALSE;
    it.popup = popup;
  } else if (!(flags & MF_SEPARATOR)) {
    it.id = id;
  }
  if (!(flags & MF_SEPARATOR) && caption) it.caption = caption;
  int at = item_index(m, position, flags & MF_BYPOSITION);
  m->items.insert(at < 0 ? m->items.end() : m->items.begin() + at, std::move(it));
  return TRUE;
}

BOOL AppendMenuW(HMENU menu, UINT flags, uintptr_t id, LPCWSTR caption) {
  menu_rec* m = find_menu(menu);
  if (!m) return FALSE;
  return InsertMenuW(menu, UINT(m->items.size()), flags | MF_BYPOSITION, id, caption);
}

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) {
  menu_rec* m = find_menu(menu);
  int at = m ? item_index(m, position, flags) : -1;
  if (at < 0) return FALSE;
  m->items.erase(m->items.begin() + at);
  return TRUE;
}

int GetMenuItemCount(HMENU menu) {
  menu_rec* m = find_menu(menu);
  return m ? int(m->items.size()) : -1;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  menu_rec* m = find_menu(menu);
  int at = m ? item_index(m, item, flags) : -1;
  return at < 0 ? 0xFFFFFFFFu : m->items[size_t(at)].flags;
}

UINT GetMenuItemID(HMENU menu, int index) {
  menu_rec* m = find_menu(menu);
  if (!m || index < 0 || size_t(index) >= m->items.size() || (m->items[size_t(index)].flags & MF_POPUP))
    return 0xFFFFFFFFu;
  return UINT(m->items[size_t(index)].id);
}

HMENU GetSubMenu(HMENU menu, int index) {
  menu_rec* m = find_menu(menu);
  if (!m || index < 0 || size_t(index) >= m->items.size()) return nullptr;
  return m->items[size_t(index)].popup;
}

int GetMenuStringW(HMENU menu, UINT item, WCHAR* out, int capacity, UINT flags) {
  menu_rec* m = find_menu(menu);
  int at = m ? item_index(m, item, flags) : -1;
  if (at < 0) return 0;
  const u16& text = m->items[size_t(at)].caption;
  if (!out) return int(text.size());
  if (capacity <= 0) return 0;
  const size_t n = std::min(text.size(), size_t(capacity - 1));
  std::copy_n(text.data(), n, out);
  out[n] = 0;
  return int(n);
}

BOOL SetMenu(HWND window, HMENU menu) {
  if (!IsWindow(window) || (GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD)) return FALSE;
  if (!menu) {
    take_bar_away(window);
    return TRUE;
  }
  menu_rec* m = find_menu(menu);
  if (!m) return FALSE;
  if (m->window && m->window != window) take_bar_away(m->window);
  bar_rec* b = bar_of_window(window);
  if (!b) {
    const char16_t* cls = register_class(u"DravinMenuBar", &bar_proc);
    HWND bar = CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE, 0, -row_height, bar_window_width, row_height, window,
                               nullptr, nullptr, nullptr);
    if (!bar) return FALSE;
    std::lock_guard<std::mutex> g(maps_lock);
    b = &bars()[window];
    b->bar = bar;
  } else if (menu_rec* old = find_menu(b->menu); old && old != m) {
    old->window = nullptr;
  }
  b->menu = menu;
  m->window = window;
  relayout_bar(window, *b);
  return TRUE;
}

HMENU GetMenu(HWND window) {
  bar_rec* b = bar_of_window(window);
  return b ? b->menu : nullptr;
}

BOOL DrawMenuBar(HWND window) {
  bar_rec* b = bar_of_window(window);
  if (!b) return FALSE;
  relayout_bar(window, *b);
  return TRUE;
}

namespace platform {

HWND menu_bar_window(HWND window) {
  bar_rec* b = bar_of_window(window);
  return b ? b->bar : nullptr;
}

bool menu_bar_item_rect(HWND window, int index, RECT* out) {
  bar_rec* b = bar_of_window(window);
  menu_rec* m = b ? find_menu(b->menu) : nullptr;
  if (!m || index < 0 || size_t(index) >= m->items.size() || !out) return false;
  *out = bar_layout(m, window_width(window), nullptr)[size_t(index)];
  return true;
}

int open_menu_popups(HWND* out, int capacity) {
  if (!active) return 0;
  int n = 0;
  for (const level& l : active->levels)
    if (n < capacity && out) out[n++] = l.window;
  return n;
}

bool menu_popup_item_rect(HWND popup, int index, RECT* out) {
  if (!active || !out) return false;
  for (const level& l : active->levels)
    if (l.window == popup && index >= 0 && size_t(index) < l.rects.size()) {
      *out = l.rects[size_t(index)];
      return true;
    }
  return false;
}

}  // namespace platform
