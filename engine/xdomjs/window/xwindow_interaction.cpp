// Window members for system hot keys, the keyboard focus, drags started by
// scripts and the element under a point.
#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_key_names.h"
#include "engine/html/resources/html_trust.h"
#include "engine/html/view/html_view.h"
#include "engine/xdomjs/globals/xclipboard.h"
#include "engine/xdomjs/graphics/xcanvas.h"
#include "engine/xdomjs/graphics/xgraphics_image.h"
#include "engine/xdomjs/window/xview.h"
#include "engine/xdomjs/window/xwindow_members.h"

namespace dvjs {

namespace {

// Zero means the name is unknown, so an entry added to the table needs a nonzero flag. Names may
// share a flag, and one may hold several bits: 36 is 32 + 4, so "AltGr" includes the bit of "Alt".
unsigned modifier_flag(tool::slice<char> name) {
  static const struct {
    const char* name;
    unsigned flag;
  } modifiers[] = {{"Control", 1},  {"Ctrl", 1}, {"Shift", 2},  {"Alt", 4},
                   {"Command", 16}, {"Cmd", 16}, {"AltGr", 36}, {"Shortcut", 1}};
  for (const auto& m : modifiers)
    if (name == tool::make_slice(m.name)) return m.flag;
  return 0;
}

}  // namespace

int window_add_hotkey_handler(xcontext& c, window_ref self, tool::string combination, hvalue handler) {
  if (!JS_IsFunction(c.context, handler.value())) throw om::type_error("callback function");
  // The pieces are slices of the text in `combination`, not copies, so that string must stay
  // unchanged while `names` is in use.
  tool::array<tool::slice<char>> names;
  tool::slice<char> rest = combination.chars();
  // "Ctrl+Shift+A" gives "Ctrl", "Shift" and "A", hence modifiers 1 | 2 = 3. Each "+" separates,
  // so two in a row leave an empty piece, which matches no modifier name and is refused.
  while (rest.length) {
    const int plus = rest.index_of('+');
    if (plus < 0) {
      names.push(rest);
      break;
    }
    names.push(rest(0, plus));
    rest = rest(uint32_t(plus + 1));
  }
  // An empty combination yields no names and ends in the same error as an unknown key.
  const int key = names.size() ? html::key_code_by_name(names.last()) : 0;
  if (!key) throw om::type_error("key name not recognized");
  unsigned modifiers = 0;
  for (int i = 0; i + 1 < names.size(); ++i) {
    const unsigned f = modifier_flag(names[i]);
    if (!f) throw om::type_error("modifier name not recognized");
    modifiers |= f;
  }
  // Registering needs the id, so the binding is stored first and taken out again when the
  // registration is refused.
  const uint32_t id = self->add_hotkey(uint32_t(key), modifiers, from_js<tool::value>(c.context, handler.value()));
  if (!self->register_hotkey(id, uint32_t(key), modifiers)) {
    self->remove_hotkey(id);
    throw om::type_error("hotkey rejected");
  }
  return int(id);
}

bool window_remove_hotkey_handler(xcontext& c, window_ref self, int64_t id) {
  // The range is checked on the 64-bit value before it is narrowed: 4294967297 would otherwise
  // become 1 and remove another binding.
  if (id <= 0 || id > int64_t(UINT32_MAX) || !self->find_hotkey(uint32_t(id))) return false;
  self->remove_hotkey(uint32_t(id));
  self->unregister_hotkey(uint32_t(id));
  return true;
}

html::element* window_get_focus(xcontext&, window_ref self) { return self->get_focus_element(); }

void window_set_focus(xcontext&, window_ref self, html::element* e) { self->set_focus_element(e, 0, false); }

html::element* window_focusable(xcontext&, window_ref self, tool::string direction, html::element* from) {
  static const struct {
    const char* name;
    uint32_t code;
  } directions[] = {{"next", 0}, {"prior", 1}, {"first", 8}, {"last", 9}};
  for (const auto& d : directions)
    if (direction == tool::string(d.name)) {
      // Required by the call but dropped here, so the script does not learn whether the search
      // wrapped.
      bool wrapped = false;
      return self->find_focus_target(d.code, from, wrapped);
    }
  throw om::type_error("unknown command");
}

JSValue window_perform_drag(xcontext& c, window_ref self, hvalue data, tool::string mode, hvalue image, int x, int y) {
  tool::handle<html::clipboard::data> set = clipboard::data_from_object(c, data.value());
  // A drag names files to the program it is dropped into as a copy of the
  // clipboard would: a page from elsewhere names none (as Clipboard.write).
  if (c.trust_level() != html::trust::trusted && set->get(html::clipboard::FORMAT_FILES)) return JS_NULL;
  // The values combine as bits: "any" is 1 | 2 = 3. Any other text, "copy" included, counts as 1.
  uint32_t effect = mode == tool::string("move") ? 2u : mode == tool::string("any") ? 3u : 1u;
  // An element is dragged as its own rendering; an image is held at the
  // given offset inside it.
  bool dropped = false;
  // The offset x, y matters only for an image. A value that is neither element nor image answers
  // null before any drag starts.
  if (is_element_object(c.context, image.value())) {
    dropped = self->drag_element(element_of(c.context, image.value()), set, effect);
  } else if (gool::image* img = image_from_value(image.value())) {
    dropped = self->drag_image(img, html::pointi(x, y), set, effect);
  } else {
    return JS_NULL;
  }
  if (!dropped) return JS_NULL;
  // `effect` is read again after the drag. If it is still 3, neither copy nor move was settled on
  // and the answer is null.
  if (effect == 1) return JS_NewString(c.context, "copy");
  if (effect == 2) return JS_NewString(c.context, "move");
  return JS_NULL;
}

// There is no receiver here: the window comes from the calling context, and a context without a
// view answers null.
html::element* window_element_at(xcontext& c, int x, int y) {
  html::view* v = c.get_view();
  return v ? v->find_element_at(html::pointi(x, y), true) : nullptr;
}

tool::value window_xcall(xcontext& c, window_ref self, tool::string name, tool::array<tool::value> args) {
  tool::value result;
  // With no further arguments a null pointer and a count of 0 are passed, so head() is not called
  // on an empty array.
  if (self->call_native_method(name.c_str(), args.size() ? args.head() : nullptr, args.size(), result)) return result;
  throw om::type_error(tool::string::format("unknown name '%s'", name.c_str()).c_str());
}

}  // namespace dvjs
