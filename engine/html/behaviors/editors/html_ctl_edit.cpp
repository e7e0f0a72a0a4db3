#include "engine/html/behaviors/editors/html_ctl_edit.h"

#include <string.h>

#include "engine/gool/gool_font.h"
#include "engine/html/base/html_debug.h"
#include "engine/html/behaviors/html_ctl_factory.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/events/html_edit_commands.h"
#include "engine/html/events/html_events.h"
#include "engine/html/layout/text/html_text_block.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_view.h"

namespace html::behavior {

namespace {

class edit_ctl_factory : public ctl_factory {
 public:
  edit_ctl_factory() : ctl_factory("edit") {}
  ctl* create(element*) override { return new edit_ctl; }
};

class password_ctl_factory : public ctl_factory {
 public:
  password_ctl_factory() : ctl_factory("password") {}
  ctl* create(element*) override { return new password_ctl; }
};

edit_ctl_factory* the_edit_factory = nullptr;
password_ctl_factory* the_password_factory = nullptr;

constexpr char16_t DEFAULT_MASK = 0x25CF;

// The single-line inputs need their spaces kept ("pre" or "pre-wrap").
bool line_keeps_spaces(view* v, element* e) { return style_code(used_style_of(v, e).white_space) >= 2; }

// Checks the white-space and the text layout both inputs need: the element
// must already be laid out as text (the input elements are, empty or not);
// an edit does not turn another element into one.
bool fits_single_line(view& v, element* e, const char* message) {
  if (!line_keeps_spaces(&v, e)) {
    debug_printf(DEBUG_MARKUP, 2, message);
    return false;
  }
  e->ensure_layout(&v);
  return e->is_text_block();
}

// The element's own font, or null before it has a style.
gool::font* font_of(view& v, element* e) { return v.get_font(const_cast<style*>(&used_style_of(&v, e))); }

tool::ustring value_attribute(element* e) { return e->attributes.get(symbol_v(ATTR_VALUE)); }

}  // namespace

void init_edit() {
  the_edit_factory = new edit_ctl_factory;
  ctl_factory::add(the_edit_factory);
  the_password_factory = new password_ctl_factory;
  ctl_factory::add(the_password_factory);
}

void init_text_inputs() {
  init_textarea();
  init_edit();
}

// --- edit --------------------------------------------------------------------------------------

tool::string edit_ctl::get_behavior_name() const {
  return the_edit_factory ? the_edit_factory->name() : tool::string("edit");
}

tool::array<char16_t>& edit_ctl::shown_buffer(view& v, element* e) {
  if (e->children.size() && e->children[0]->is_text()) return static_cast<html::text*>(e->children[0].ptr())->chars;
  tool::array<char16_t> all;
  e->collect_text(&v, all);
  e->remove_children(&v);
  e->append_child(new html::text(tool::slice<char16_t>(all.head(), all.size())), &v);
  e->reset_style();
  e->drop_layout(&v);
  e->ensure_layout(&v);
  return static_cast<html::text*>(e->children[0].ptr())->chars;
}

tool::array<char16_t>& edit_ctl::reshaped_content(view& v, element* e) { return shown_buffer(v, e); }

bool edit_ctl::attach(view& v, element* e) {
  if (!e || !fits_single_line(v, e, "behavior:edit requires white-space:pre or prewrap\n")) return false;
  element_ = e;
  set_owner(e);
  const tool::ustring value = value_attribute(e);
  tool::array<char16_t>& buf = reshaped_content(v, e);
  if (value.length()) {
    buf.clear();
    buf.push(value.chars());
    e->drop_layout(&v);
    e->ensure_layout(&v);
  }
  empty = reshaped_content(v, e).size() == 0;
  return true;
}

bool edit_ctl::get_intrinsic_width(view& v, element* e, int& out) {
  int n = 18;
  double size = 0;
  if (e->get_attr_number(tool::make_slice("size"), size)) n = int(size);
  if (n == 0) {
    out = 150;
    return true;
  }
  // n advances of the digit "0" in the element's font (half the font's
  // size where no font is at hand).
  gool::font* f = font_of(v, e);
  const float digit = f ? f->zero_advance() : pixels(&v, e, used_style_of(&v, e).font_size).eval_x() * 0.5f;
  out = int(digit + 0.5f) * n;
  return true;
}

bool edit_ctl::get_intrinsic_height(view& v, element* e, int& out) {
  const style& s = used_style_of(&v, e);
  pixels font(&v, e, s.font_size);
  const int fs = int(font.eval_y());
  gool::font* f = font_of(v, e);
  int h = f ? f->ascent_descent() : fs + (fs + 3) / 4;
  if (s.line_height.is_defined() && !s.line_height.is_keyword(LK_AUTO)) {
    pixels lh(&v, e, s.line_height, gool::geom::size_t<int>(fs, fs));
    h = int(lh.eval_y());
  }
  out = h;
  return true;
}

// A press of the main button on the field's hit part (its icon, such as a
// search field's clearing mark) empties the field, as two commands an
// undo can take back; an empty field refuses the first and the press goes
// on as any other.
bool edit_ctl::on_mouse(view& v, element* e, event_mouse& evt) {
  if (evt.cmd() == MOUSE_DOWN && evt.get_button() == 1 && evt.icon_element && e) {
    if (!exec_command(&v, e, e, edit_command::select_all(), tool::value())) return false;
    return exec_command(&v, e, e, edit_command::delete_next(), tool::value());
  }
  return textarea_ctl::on_mouse(v, e, evt);
}

bool edit_ctl::spellcheck_enabled(view&) const {
  if (!element_) return false;
  const symbol_v name(gool::symbol_of("spellcheck").id());
  if (!element_->attributes.exists(name)) return false;
  const tool::ustring s = element_->attributes.get(name);
  return !(s == u"false" || s == u"no" || s == u"off");
}

// --- password ------------------------------------------------------------------------------------

password_ctl::~password_ctl() {
  // The real characters do not outlive the control in memory, nor do the
  // ones deleted earlier that still stand past the end.
  wipe_chars(password_text);
}

void password_ctl::make_room(tool::array<char16_t>& buf, int more) {
  if (&buf == &password_text) grow_wiping(buf, more);
}

bool password_ctl::get_value(view& v, element* e, tool::value& out) {
  out = tool::value(tool::ustring(text_chars()), tool::value::string_secure);
  return true;
}

tool::string password_ctl::get_behavior_name() const {
  return the_password_factory ? the_password_factory->name() : tool::string("password");
}

char16_t password_ctl::mask_char() const {
  const tool::ustring s = element_ ? get_attr_string(element_, tool::make_slice("password-char")) : tool::ustring();
  return s.length() ? s[0] : DEFAULT_MASK;
}

void password_ctl::rebuild_masks(view& v, element* e) {
  int points = 0;
  for (int i = 0; i < password_text.size(); ++i) {
    const char16_t c = password_text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < password_text.size() && password_text[i + 1] >= 0xDC00 &&
        password_text[i + 1] <= 0xDFFF)
      ++i;
    ++points;
  }
  tool::array<char16_t>& shown = shown_buffer(v, e);
  shown.clear();
  const char16_t mask = mask_char();
  for (int i = 0; i < points; ++i) shown.push(mask);
}

tool::array<char16_t>& password_ctl::reshaped_content(view& v, element* e) {
  shown_buffer(v, e);  // the element keeps its one-node shape
  return password_text;
}

bool password_ctl::attach(view& v, element* e) {
  if (!e || !fits_single_line(v, e, "behavior:password requires white-space:pre or prewrap\n")) return false;
  element_ = e;
  set_owner(e);
  wipe_chars(password_text);
  password_text.clear();
  const tool::ustring value = value_attribute(e);
  make_room(password_text, value.length());
  password_text.push(value.chars());
  rebuild_masks(v, e);
  if (password_text.size()) {
    e->reset_style();
    e->drop_layout(&v);
    e->ensure_layout(&v);
  }
  update_empty_state(v, e);
  return true;
}

void password_ctl::on_content_changed(view& v, element* e) {
  if (!e) return;
  rebuild_masks(v, e);
  textarea_ctl::on_content_changed(v, e);
}

bool password_ctl::get_value_text(view& v, element* e, tool::ustring& out) {
  tool::array<char16_t> masks;
  const char16_t mask = mask_char();
  for (int i = 0; i < password_text.size(); ++i) masks.push(mask);
  out = tool::ustring(tool::slice<char16_t>(masks.head(), masks.size()));
  return true;
}

bool password_ctl::cut_to_clipboard(view& v) {
  v.beep(WARNING_BEEP);
  return false;
}

bool password_ctl::copy_to_clipboard(view& v) {
  v.beep(WARNING_BEEP);
  return false;
}

// A password's selection is never dragged out: a drop would hand the real
// characters to whoever takes it, which copying refuses.
bool password_ctl::on_mouse(view& v, element* e, event_mouse& evt) {
  if ((evt.code_word & EVENT_CODE_MASK) == MOUSE_DRAG_REQUEST) return false;
  return edit_ctl::on_mouse(v, e, evt);
}

// --- the script passport ----------------------------------------------------------------------

namespace {

edit_ctl* edit_of_asset(vom_asset_t* a) { return dynamic_cast<edit_ctl*>(textarea_of_asset(a)); }

int32_t get_standalone(vom_asset_t* a, dv_value* out) {
  edit_ctl* e = edit_of_asset(a);
  if (!e) return 0;
  *reinterpret_cast<tool::value*>(out) = tool::value(e->standalone);
  return 1;
}

int32_t set_standalone(vom_asset_t* a, dv_value* value) {
  edit_ctl* e = edit_of_asset(a);
  if (!e || !value) return 0;
  e->standalone = reinterpret_cast<const tool::value*>(value)->get_bool(false);
  return 1;
}

}  // namespace

const dravin::om::passport* edit_ctl::asset_get_passport() {
  static vom_method_def_t methods[TEXT_PASSPORT_METHODS];
  static vom_property_def_t properties[TEXT_PASSPORT_PROPERTIES + 1];
  static dravin::om::passport p{};
  // Filled once: windows on several threads ask at once.
  static const bool built = [] {
    text_passport_members(methods, properties);
    vom_property_def_t& standalone_prop = properties[TEXT_PASSPORT_PROPERTIES];
    standalone_prop = vom_property_def_t{};
    standalone_prop.kind = VOM_PROP_ACCESSOR;
    standalone_prop.name = dravin::om::atom_of("isStandalone");
    standalone_prop.u.accessor.getter = &get_standalone;
    standalone_prop.u.accessor.setter = &set_standalone;
    p.name = dravin::om::atom_of("edit");
    p.methods = methods;
    p.n_methods = TEXT_PASSPORT_METHODS;
    p.properties = properties;
    p.n_properties = TEXT_PASSPORT_PROPERTIES + 1;
    return true;
  }();
  (void)built;
  return &p;
}

}  // namespace html::behavior
