#include "engine/win/win_sys_menu.h"

#include "engine/gool/gool_names.h"
#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_events.h"
#include "engine/html/events/html_key_names.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_slice.h"
#include "engine/win/win_window.h"

namespace html::behavior {

namespace {

// Which menu command ids are held (index = id; 0 is never given).
tool::array<uint8_t>& ids_in_use() {
  static tool::array<uint8_t>* used = [] {
    auto* a = new tool::array<uint8_t>();
    a->size(0x10000);
    for (int i = 0; i < a->length(); ++i) (*a)[i] = 0;
    return a;
  }();
  return *used;
}
int held_ids = 0;
int next_id = 1;  // where the search for a free id starts: ids are not reused at once

// A free id, now held; 0 when every id is held.
uint16_t take_id() {
  tool::array<uint8_t>& used = ids_in_use();
  for (int k = 0; k < 0xFFFF; ++k) {
    const int id = 1 + (next_id - 1 + k) % 0xFFFF;
    if (!used[id]) {
      used[id] = 1;
      ++held_ids;
      next_id = id % 0xFFFF + 1;
      return uint16_t(id);
    }
  }
  return 0;
}

void give_id(uint16_t id) {
  tool::array<uint8_t>& used = ids_in_use();
  if (id && used[id]) {
    used[id] = 0;
    --held_ids;
  }
}

class sys_menu_ctl_factory;
class sys_menu_bar_ctl_factory;
sys_menu_ctl_factory* menu_factory = nullptr;
sys_menu_bar_ctl_factory* bar_factory = nullptr;

class sys_menu_ctl_factory : public ctl_factory {
 public:
  sys_menu_ctl_factory() : ctl_factory("sys-menu") {}
  ctl* create(element*) override { return new sys_menu_ctl(); }
};

class sys_menu_bar_ctl_factory : public ctl_factory {
 public:
  sys_menu_bar_ctl_factory() : ctl_factory("sys-menu-bar") {}
  ctl* create(element*) override { return new sys_menu_bar_ctl(); }
};

mswin::window* window_of(view& v) { return dynamic_cast<mswin::window*>(&v); }

bool is_tag(element* e, int tag) { return e && e->tag.val() == tag; }

// The first child element with a MENU tag; null when none.
element* submenu_of(element* item) {
  for (element* c = item->first_element_child(); c; c = c->next_element_sibling())
    if (is_tag(c, tag::T_MENU)) return c;
  return nullptr;
}

// The submenu's own control, its style resolved first (which attaches the
// behaviors it names).
sys_menu_ctl* submenu_control(view& v, element* submenu) {
  submenu->get_style(&v);
  return sys_menu_ctl::find_on(submenu);
}

void post_click(view& v, element* item) { v.post_event(event_behavior(item, item, EVENT_MENU_ITEM_CLICK, 0), false); }

}  // namespace

sys_menu_ctl::~sys_menu_ctl() { release_commands(); }

void sys_menu_ctl::release_commands() {
  for (int i = 0; i < commands.length(); ++i) give_id(commands[i].id);
  commands.clear();
}

tool::string sys_menu_ctl::get_behavior_name() const {
  return menu_factory ? menu_factory->name() : tool::string("sys-menu");
}

tool::string sys_menu_bar_ctl::get_behavior_name() const {
  return bar_factory ? bar_factory->name() : tool::string("sys-menu-bar");
}

bool sys_menu_ctl::attach(view& v, element* e) {
  ctl::attach(v, e);
  rebuild(v, e);
  return true;
}

void sys_menu_ctl::detach(view& v, element* e) {
  ctl::detach(v, e);
  release_commands();
}

bool sys_menu_bar_ctl::attach(view& v, element* e) {
  ctl::attach(v, e);
  mswin::window* w = window_of(v);
  if (w) {
    w->menu_bar_element = e;
    hmenu = GetMenu(w->handle());
  }
  const bool had_menu = hmenu != nullptr;
  rebuild(v, e);
  if (w && !had_menu) SetMenu(w->handle(), hmenu);
  return true;
}

void sys_menu_bar_ctl::detach(view& v, element* e) {
  sys_menu_ctl::detach(v, e);
  if (mswin::window* w = window_of(v)) w->menu_bar_element = nullptr;
}

sys_menu_ctl* sys_menu_ctl::find_on(element* e) {
  if (!e) return nullptr;
  for (ctl* b = e->behaviors; b; b = b->next)
    if (auto* m = dynamic_cast<sys_menu_ctl*>(b)) return m;
  return nullptr;
}

tool::ustring sys_menu_ctl::item_caption(element* e) {
  for (int depth = 0; e && depth < 64; ++depth) {
    node* first = e->first_child();
    if (!first) break;
    if (first->is_text()) {
      const tool::ustring text = first->get_text();
      return tool::ustring(tool::trim(text.chars()));
    }
    if (!first->is_element()) break;
    e = static_cast<element*>(first);
  }
  return tool::ustring();
}

void sys_menu_ctl::rebuild(view& v, element* e) {
  if (!hmenu) hmenu = CreateMenu();
  // The ids of the previous build go back once its items are gone.
  tool::array<command_item> previous;
  previous.swap(commands);
  int position = 0;
  bool starts_column = false;
  for (element* c = e->first_element_child(); c; c = c->next_element_sibling()) {
    if (is_tag(c, tag::T_SPLITTER)) {
      starts_column = true;
      continue;
    }
    if (create_item(v, e, c, position, starts_column)) ++position;
    starts_column = false;
  }
  while (GetMenuItemCount(hmenu) > position) RemoveMenu(hmenu, UINT(position), MF_BYPOSITION);
  for (int i = 0; i < previous.length(); ++i) give_id(previous[i].id);
  if (mswin::window* w = window_of(v); w && GetMenu(w->handle()) == hmenu) DrawMenuBar(w->handle());
}

bool sys_menu_ctl::create_item(view& v, element* menu, element* child, int position, bool starts_column) {
  if (is_tag(child, tag::T_HR)) return InsertMenuW(hmenu, UINT(position), MF_SEPARATOR | MF_BYPOSITION, 0, nullptr);
  if (!is_tag(child, tag::T_LI)) return false;
  tool::ustring caption = item_caption(child);
  UINT flags = starts_column ? MF_MENUBARBREAK : 0;
  if (element* submenu = submenu_of(child)) {
    sys_menu_ctl* sub = submenu_control(v, submenu);
    HMENU popup = sub ? sub->hmenu : nullptr;
    return InsertMenuW(hmenu, UINT(position), flags | MF_POPUP | MF_BYPOSITION, reinterpret_cast<uintptr_t>(popup),
                       caption.c_str());
  }
  const tool::ustring type = child->attributes.get(ATTR_TYPE);
  if ((type == u"radio" || type == u"checkbox") && child->has_state(STATE_CHECKED)) flags |= MF_CHECKED;
  const symbol_v accesskey(gool::symbol("accesskey").id());
  if (child->attributes.exists(accesskey)) {
    const tool::ustring key = child->attributes.get(accesskey);
    caption += u'\t';
    caption += access_key_label(key.chars()).chars();
  }
  const uint16_t id = take_id();
  if (!id) return false;
  if (!InsertMenuW(hmenu, UINT(position), flags | MF_BYPOSITION | MF_STRING, id, caption.c_str())) {
    give_id(id);
    return false;
  }
  commands.push(command_item{id, child->uid});
  return true;
}

bool sys_menu_ctl::on_behavior_event(view& v, element* e, event_behavior& evt) {
  switch (evt.cmd()) {
    case EVENT_CONTENT_CHANGE:
      if (evt.target.ptr() != e) return false;
      rebuild(v, e);
      return true;
    case EVENT_ACTIVATION_REQUEST:
      if (element* source = evt.get_source()) post_click(v, source);
      return true;
    default: return false;
  }
}

bool sys_menu_ctl::on_command(view& v, element* e, WPARAM wp, LPARAM lp) {
  if (wp > 0xFFFF) return false;
  int32_t uid = 0;
  bool held = false;
  for (int i = 0; i < commands.length() && !held; ++i)
    if (commands[i].id == wp) {
      uid = commands[i].uid;
      held = true;
    }
  for (element* c = e->first_element_child(); c; c = c->next_element_sibling()) {
    if (held && c->uid == uid) {
      post_click(v, c);
      return true;
    }
    if (element* submenu = submenu_of(c))
      if (sys_menu_ctl* sub = submenu_control(v, submenu); sub && sub->on_command(v, submenu, wp, lp)) return true;
  }
  return false;
}

}  // namespace html::behavior

bool mswin::window::handle_menu_command(WPARAM wp, LPARAM lp) {
  html::element* bar = menu_bar_element.ptr();
  html::behavior::sys_menu_ctl* ctl = html::behavior::sys_menu_ctl::find_on(bar);
  return ctl && ctl->on_command(*this, bar, wp, lp);
}

namespace html::behavior {

void register_sys_menus() {
  bar_factory = new sys_menu_bar_ctl_factory();
  ctl_factory::add(bar_factory);
  menu_factory = new sys_menu_ctl_factory();
  ctl_factory::add(menu_factory);
}

int sys_menu_commands_in_use() { return held_ids; }

}  // namespace html::behavior
