// The text area's script interface: the named calls elements forward
// (call_method: undo and redo, the clipboard, selections, text insertion)
// and the script class "textarea" (its passport), whose members the
// single-line edit shares (text_passport_members).
#include <cstring>
#include <stdexcept>

#include "engine/html/behaviors/editors/html_ctl_textarea.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_clipboard_access.h"
#include "engine/html/events/html_events.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_basic.h"

namespace html::behavior {

// --- script calls ---------------------------------------------------------------------------------

bool textarea_ctl::call_method(view& v, element* e, const char* name, const tool::value* argv, int argc,
                               tool::value& result) {
  const tool::ustring text_in = argc > 0 && argv ? argv[0].to_string() : tool::ustring();
  const bool editable = e && is_editable(e);
  const bool has_selection = anchor != caret;
  auto is = [&](const char* n, int count) { return strcmp(name, n) == 0 && argc == count; };
  auto focus = [&] { v.set_focus_element(e, FOCUS_BY_PROGRAM, false); };
  auto set = [&](bool b) {
    result = tool::value(b);
    return true;
  };
  const bool arg = argc > 0 && argv && argv[0].get_bool(false);
  if (is("undo", 1)) {
    if (!arg) return set(editable && can_undo());
    const bool ok = undo(v);
    focus();
    return set(ok);
  }
  if (is("canUndo", 0)) return set(editable && can_undo());
  if (is("doUndo", 0)) {
    const bool ok = undo(v);
    focus();
    return set(ok);
  }
  if (is("redo", 1)) {
    if (!arg) return set(editable && can_redo());
    const bool ok = redo(v);
    focus();
    return set(ok);
  }
  if (is("canRedo", 0)) return set(editable && can_redo());
  if (is("doRedo", 0)) return set(redo(v));
  if (is("cut", 1)) {
    if (!arg) return set(editable && has_selection && cut_allowed(v));
    const bool ok = cut_to_clipboard(v);
    focus();
    return set(ok);
  }
  if (is("canCut", 0)) return set(editable && has_selection && copy_allowed(v));
  if (is("doCut", 0)) return set(cut_to_clipboard(v));
  if (is("copy", 1)) {
    if (!arg) return set(has_selection);
    const bool ok = copy_to_clipboard(v);
    focus();
    return set(ok);
  }
  if (is("canCopy", 0)) return set(has_selection);
  if (is("doCopy", 0)) return set(copy_to_clipboard(v));
  const bool can_paste = editable && (clipboard::available_formats() & clipboard::FORMAT_TEXT);
  if (is("paste", 1)) {
    if (!arg) return set(can_paste);
    const bool ok = paste_from_clipboard(v);
    focus();
    return set(ok);
  }
  if (is("canPaste", 0)) return set(can_paste);
  if (is("doPaste", 0)) return set(paste_from_clipboard(v));
  if (is("selectAll", 1)) return arg ? select_all(v) : set(text_chars().length > 0);
  if (is("canSelectAll", 0)) return set(text_chars().length > 0);
  if (is("doSelectAll", 0)) return set(select_all(v));
  if (is("selectionStart", 0)) {
    result = tool::value(selection_start());
    return true;
  }
  if (is("selectionEnd", 0)) {
    result = tool::value(selection_end());
    return true;
  }
  if (is("setSelection", 2)) return select_range(v, argv[0].get_int(0), argv[1].get_int(0));
  if (is("clearSelection", 0)) {
    select(nullptr, bookmark(), bookmark());
    return true;
  }
  if (is("selectionText", 0)) {
    result = tool::value(get_selected_text(v, e));
    return true;
  }
  if (is("insertText", 1)) {
    insert_text(v, text_in.chars());
    return true;
  }
  if (is("appendText", 1)) {
    const int len = int(text_chars().length);
    select_range(v, len, len);
    insert_text(v, text_in.chars());
    return true;
  }
  return ctl::call_method(v, e, name, argv, argc, result);
}

// --- the script passport ----------------------------------------------------------------------

textarea_ctl* textarea_of_asset(vom_asset_t* a) {
  if (!a || a->isa != &dravin::om::asset<ctl>::asset_class) return nullptr;
  return dynamic_cast<textarea_ctl*>(static_cast<ctl*>(dravin::om::asset<ctl>::from_asset(a)));
}

namespace {

tool::value& value_of(dv_value* r) { return *reinterpret_cast<tool::value*>(r); }
const tool::value* values_of(const dv_value* r) { return reinterpret_cast<const tool::value*>(r); }

// Runs a member over the asset's attached text area and its view; false
// without one. A runtime error's message becomes the result.
template <class F> int32_t run_member(vom_asset_t* a, dv_value* result, F&& member) {
  tool::value& out = value_of(result);
  textarea_ctl* t = textarea_of_asset(a);
  view* v = t && t->element_ ? t->element_->get_view() : nullptr;
  if (!v) {
    out = tool::value(false);
    return 1;
  }
  const tool::handle<view> hold(v);
  const tool::handle<element> held(t->element_);
  try {
    member(*t, *v, out);
  } catch (const std::runtime_error& e) {
    out = tool::value::make_string(e.what());
  }
  return 1;
}

int arg_int(uint32_t argc, const dv_value* argv, uint32_t i) {
  if (i >= argc || !argv) return -1;
  const tool::value& a = values_of(argv)[i];
  return a.is_undefined() ? -1 : a.get_int(-1);
}

tool::ustring arg_text(uint32_t argc, const dv_value* argv) {
  return argc > 0 && argv ? values_of(argv)[0].to_string() : tool::ustring();
}

int32_t pp_select_all(vom_asset_t* a, uint32_t, const dv_value*, dv_value* result) {
  return run_member(a, result, [](textarea_ctl& t, view& v, tool::value& out) { out = tool::value(t.select_all(v)); });
}

int32_t pp_select_range(vom_asset_t* a, uint32_t argc, const dv_value* argv, dv_value* result) {
  const int start = arg_int(argc, argv, 0), end = arg_int(argc, argv, 1);
  return run_member(
      a, result, [&](textarea_ctl& t, view& v, tool::value& out) { out = tool::value(t.select_range(v, start, end)); });
}

int32_t pp_remove_text(vom_asset_t* a, uint32_t, const dv_value*, dv_value* result) {
  return run_member(a, result, [](textarea_ctl& t, view& v, tool::value& out) {
    out = tool::value(t.remove_selection_or_char(v, 0));
  });
}

int32_t pp_insert_text(vom_asset_t* a, uint32_t argc, const dv_value* argv, dv_value* result) {
  const tool::ustring text = arg_text(argc, argv);
  return run_member(a, result, [&](textarea_ctl& t, view& v, tool::value& out) {
    out = tool::value(t.insert_text(v, text.chars()));
  });
}

int32_t pp_append_text(vom_asset_t* a, uint32_t argc, const dv_value* argv, dv_value* result) {
  const tool::ustring text = arg_text(argc, argv);
  return run_member(a, result, [&](textarea_ctl& t, view& v, tool::value& out) {
    const int len = int(t.text_chars().length);
    t.select_range(v, len, len);
    t.insert_text(v, text.chars());
    out = tool::value(true);
  });
}

// The getters need no view: they read the control's own positions.
template <class F> int32_t get_member(vom_asset_t* a, dv_value* out, F&& member) {
  textarea_ctl* t = textarea_of_asset(a);
  if (!t || !t->element_) return 0;
  value_of(out) = member(*t);
  return 1;
}

int32_t pp_selection_start(vom_asset_t* a, dv_value* out) {
  return get_member(a, out, [](textarea_ctl& t) { return tool::value(t.selection_start()); });
}

int32_t pp_selection_end(vom_asset_t* a, dv_value* out) {
  return get_member(a, out, [](textarea_ctl& t) { return tool::value(t.selection_end()); });
}

int32_t pp_selection_text(vom_asset_t* a, dv_value* out) {
  return get_member(a, out, [](textarea_ctl& t) {
    const tool::slice<char16_t> chars = t.text_chars();
    const int len = int(chars.length);
    const int s = tool::limit(t.selection_start(), 0, len), e = tool::limit(t.selection_end(), s, len);
    return tool::value(tool::ustring(chars.start + s, uint32_t(e - s)));
  });
}

vom_property_def_t read_only(const char* name, int32_t (*getter)(vom_asset_t*, dv_value*)) {
  vom_property_def_t p{};
  p.kind = VOM_PROP_ACCESSOR;
  p.name = dravin::om::atom_of(name);
  p.u.accessor.getter = getter;
  p.u.accessor.setter = nullptr;
  return p;
}

}  // namespace

void text_passport_members(vom_method_def_t* methods, vom_property_def_t* properties) {
  using dravin::om::atom_of;
  methods[0] = {nullptr, atom_of("selectAll"), 0, &pp_select_all};
  methods[1] = {nullptr, atom_of("selectRange"), 2, &pp_select_range};
  methods[2] = {nullptr, atom_of("removeText"), 0, &pp_remove_text};
  methods[3] = {nullptr, atom_of("insertText"), 1, &pp_insert_text};
  methods[4] = {nullptr, atom_of("appendText"), 1, &pp_append_text};
  properties[0] = read_only("selectionStart", &pp_selection_start);
  properties[1] = read_only("selectionEnd", &pp_selection_end);
  properties[2] = read_only("selectionText", &pp_selection_text);
}

const dravin::om::passport* textarea_ctl::asset_get_passport() {
  static vom_method_def_t methods[TEXT_PASSPORT_METHODS];
  static vom_property_def_t properties[TEXT_PASSPORT_PROPERTIES];
  static dravin::om::passport p{};
  // Filled once: windows on several threads ask at once.
  static const bool built = [] {
    text_passport_members(methods, properties);
    p.name = dravin::om::atom_of("textarea");
    p.methods = methods;
    p.n_methods = TEXT_PASSPORT_METHODS;
    p.properties = properties;
    p.n_properties = TEXT_PASSPORT_PROPERTIES;
    return true;
  }();
  (void)built;
  return &p;
}

}  // namespace html::behavior
