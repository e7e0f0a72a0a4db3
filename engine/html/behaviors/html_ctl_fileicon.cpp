#include "engine/html/behaviors/html_ctl_fileicon.h"

#include <mutex>

#include "engine/gool/gool_icon.h"
#include "engine/gool/gool_names.h"
#include "engine/html/behaviors/html_ctl_factory.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_element_edits.h"
#include "engine/html/dom/html_ui_state.h"
#include "engine/html/resources/html_trust.h"
#include "engine/html/view/html_view.h"

namespace html::behavior {

namespace {

symbol_v attribute_symbol(const char* name) { return symbol_v(gool::symbol_of(name).val()); }
// Looked up once: the content image is asked for at every paint.
symbol_v filename_attribute() {
  static const symbol_v s = attribute_symbol("filename");
  return s;
}
symbol_v icon_size_attribute() {
  static const symbol_v s = attribute_symbol("icon-size");
  return s;
}

struct size_row {
  const char16_t* word;
  icon_size code;
  int list_kind;
  int thumbnail;
};
constexpr size_row size_rows[] = {
    {u"sys-default", icon_size::sys_default, 3, 0},
    {u"small", icon_size::small, 1, 16},
    {u"large", icon_size::large, 0, 32},
    {u"x-large", icon_size::x_large, 2, 48},
    {u"xx-large", icon_size::xx_large, 4, 256},
};

const size_row& row_of(icon_size s) { return size_rows[int(s)]; }

std::mutex& lists_lock() {
  static std::mutex* m = new std::mutex();
  return *m;
}
tool::handle<gool::icon::file_icon_list>* lists() {
  static tool::handle<gool::icon::file_icon_list>* l = new tool::handle<gool::icon::file_icon_list>[5];
  return l;
}

bool untrusted(element* e) { return document_trust(e->get_document()) == trust::untrusted; }

// The name without its folders: what the name's type tells, and nothing
// of the file system.
tool::ustring type_name(const tool::ustring& name) {
  const int slash = name.chars().last_index_of(u'/');
  return slash < 0 ? name : tool::ustring(name.chars()(slash + 1, int(name.length())));
}

void set_invalid(view& v, element* e, bool invalid) {
  const bool is = (e->get_state() & STATE_INVALID) != 0;
  if (invalid && !is)
    e->set_state(&v, ui_state(STATE_INVALID));
  else if (!invalid && is)
    e->clear_state(&v, ui_state(STATE_INVALID));
}

// The thumbnail task's receiver: posts the picture to the behavior through
// the view's poster, and only that (the task's thread).
class thumbnail_delivery : public gool::load_file_thumbnail_callback {
 public:
  thumbnail_delivery(view_poster* p, filethumbnail_ctl* b) : poster(p), behavior(b) {}
  void on_image(gool::bitmap* b) override {
    tool::handle<gool::bitmap> picture(b);
    tool::handle<filethumbnail_ctl> owner = std::move(behavior);
    if (poster) poster->post([owner, picture] { owner->deliver(picture); });
  }
  tool::handle<view_poster> poster;
  tool::handle<filethumbnail_ctl> behavior;
};

template <class T> class icon_factory : public ctl_factory {
 public:
  explicit icon_factory(const char* name) : ctl_factory(name) {}
  ctl* create(element*) override { return new T(); }
};

}  // namespace

icon_size icon_size_of(tool::slice<char16_t> value) {
  for (const size_row& r : size_rows)
    if (value == tool::make_slice(r.word)) return r.code;
  return icon_size::sys_default;
}

int image_list_kind(icon_size s) { return row_of(s).list_kind; }
int thumbnail_size(icon_size s) { return row_of(s).thumbnail; }

gool::icon::file_icon_list* file_icon_list_of(icon_size s) {
  std::lock_guard<std::mutex> g(lists_lock());
  tool::handle<gool::icon::file_icon_list>& l = lists()[int(s)];
  if (!l) l = new gool::icon::file_icon_list(image_list_kind(s));
  return l.ptr();
}

void release_file_icon_lists() {
  std::lock_guard<std::mutex> g(lists_lock());
  for (int i = 0; i < 5; ++i) lists()[i] = nullptr;
}

// --- file-icon -----------------------------------------------------------------------------------

gool::image* fileicon_ctl::get_content_image(view& v, element* e) {
  const tool::ustring* given = e->attributes.value_of(filename_attribute());
  const tool::ustring* size_word = e->attributes.value_of(icon_size_attribute());
  const icon_size code = size_word ? icon_size_of(size_word->chars()) : icon_size::sys_default;
  // What is held answers at once when the element still names it.
  if (requested && given && given->length() && *given == file_name && size_code == code) return image.ptr();
  tool::ustring name = given ? *given : tool::ustring();
  if (name == u" ") {
    image = nullptr;
    file_name = name;
    return nullptr;
  }
  if (!name.length() && (e->tag.val() == tag::T_TEXT || e->tag.val() == tag::T_ICON)) {
    if (element* up = e->layout_parent()) name = up->attributes.get(filename_attribute());
  }
  if (!name.length()) name = e->get_text();
  if (requested && file_name == name && size_code == code) return image.ptr();
  file_name = name;
  size_code = code;
  requested = true;
  if (!name.length()) {
    image = nullptr;
    return nullptr;
  }
  load_image(v, e);
  set_invalid(v, e, !image);
  return image.ptr();
}

void fileicon_ctl::load_icon(element* e, bool by_type_only) {
  gool::icon::file_icon_list* list = file_icon_list_of(size_code.value_or(icon_size::sys_default));
  const tool::ustring name = by_type_only ? type_name(file_name) : file_name;
  image = list ? list->get(name, by_type_only ? 0 : 1) : nullptr;
}

void fileicon_ctl::load_image(view&, element* e) {
  const bool untrusted_document = untrusted(e);
  load_icon(e, untrusted_document || !uses_file_system());
}

bool fileicon_ctl::set_value(view& v, element* e, const tool::value& val) {
  set_attr(e, filename_attribute(), val.to_string(u""), &v);
  v.refresh(e, false);
  return true;
}

bool fileicon_ctl::get_value(view&, element* e, tool::value& out) {
  out = tool::value(e->attributes.get(filename_attribute()));
  return true;
}

// --- file-thumbnail ------------------------------------------------------------------------------

bool filethumbnail_ctl::attach(view& v, element* e) {
  attached_view = &v;
  attached_element = e;
  return fileicon_ctl::attach(v, e);
}

void filethumbnail_ctl::detach(view& v, element* e) {
  attached_element = nullptr;
  attached_view = nullptr;
  fileicon_ctl::detach(v, e);
}

void filethumbnail_ctl::load_image(view& v, element* e) {
  // An untrusted document's files are not looked at: the name's type icon.
  if (untrusted(e)) {
    load_icon(e, true);
    return;
  }
  const int size = thumbnail_size(size_code.value_or(icon_size::sys_default));
  tool::handle<thumbnail_delivery> delivery(new thumbnail_delivery(v.poster(), this));
  e->set_state(&v, ui_state(STATE_BUSY));
  gool::application* app = v.get_app();
  // Without a task the shell makes no picture: delivered as such.
  if (!app || !app->request_shell_image(file_name, size, delivery)) delivery->on_image(nullptr);
}

void filethumbnail_ctl::deliver(gool::bitmap* b) {
  image = b;
  element* e = attached_element.ptr();
  view* v = attached_view;
  if (!e || !v) return;
  e->clear_state(v, ui_state(STATE_BUSY));
  if (b) set_invalid(*v, e, false);
  v->refresh(e, false);
}

void init_file_icon_behaviors() {
  ctl_factory::add(new icon_factory<fileicon_ctl>("file-icon"));
  ctl_factory::add(new icon_factory<shellicon_ctl>("shell-icon"));
  ctl_factory::add(new icon_factory<filethumbnail_ctl>("file-thumbnail"));
}

}  // namespace html::behavior
