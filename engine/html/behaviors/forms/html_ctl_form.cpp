#include "engine/html/behaviors/forms/html_ctl_form.h"

#include <mutex>
#include <stdexcept>

#include "engine/html/base/html_names.h"
#include "engine/html/behaviors/frames/html_ctl_frame.h"
#include "engine/html/css/html_css_escape.h"
#include "engine/html/css/html_selector_query.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_walkers.h"
#include "engine/html/events/html_events.h"
#include "engine/html/resources/html_multipart_writer.h"
#include "engine/html/resources/html_request.h"
#include "engine/html/resources/html_trust.h"
#include "engine/html/resources/html_url.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_mime.h"
#include "engine/tool/tl_mm_file.h"
#include "engine/tool/tl_sysinfo.h"
#include "engine/tool/tl_url.h"
#include "engine/tool/tl_ustring.h"

namespace html::behavior {

namespace {

bool is_value_change(uint32_t code) {
  return code == EVENT_BUTTON_STATE_CHANGED || code == EVENT_EDIT_CHANGED || code == EVENT_SELECTION_CHANGED ||
         code == EVENT_VALUE_CHANGED || code == EVENT_OTHER_INPUT;
}

bool has_name(void*, element* e) { return e->attributes.get(symbol_v(ATTR_NAME)).length() > 0; }

// Whether an element strictly between e and the container has a name.
bool has_named_ancestor(element* e, element* container) {
  for (element* p = e->parent_element(); p && p != container; p = p->parent_element())
    if (has_name(nullptr, p)) return true;
  return false;
}

tool::ustring lower_ascii(tool::ustring s) {
  for (int i = 0; i < s.length(); ++i)
    if (s[i] >= u'A' && s[i] <= u'Z') s[i] = char16_t(s[i] + 32);
  return s;
}

}  // namespace

form_ctl::~form_ctl() { initial_values = tool::value(); }

tool::string form_ctl::get_behavior_name() const { return form_behavior_name(); }

bool form_ctl::attach(view& v, element* e) {
  owner_element = e;
  ctl::attach(v, e);
  initial_set_from_outside = false;
  initial_values = snapshot(v, e);
  const tool::handle<ctl> self(this);
  const tool::handle<element> form(e);
  const tool::weak_handle<view> weak_view(&v);
  v.post_function([self, form, weak_view] {
    view* vw = weak_view.ptr();
    form_ctl* f = static_cast<form_ctl*>(self.ptr());
    if (!vw || f->owner_element != form.ptr() || !form->get_document() || f->initial_set_from_outside) return;
    f->initial_values = f->snapshot(*vw, form);
  });
  return true;
}

tool::value form_ctl::snapshot(view& v, element* e) {
  snapshotting = true;
  tool::value out = collect(v, e, nullptr, true);
  snapshotting = false;
  return out;
}

bool form_ctl::get_value(view& v, element* e, tool::value& out) {
  out = collect(v, e, nullptr, true);
  return true;
}

tool::value form_ctl::collect(view& v, element* e, element* submitter, bool skip_self) {
  if (skip_self && e == owner_element) native_file_paths.clear();
  if (!skip_self) {
    const int type = e->get_control_type_for(&v);
    tool::value out;
    switch (type) {
      case CTL_BUTTON: return e == submitter ? tool::value(true) : tool::value();
      case CTL_FILE_INPUT:
        needs_multipart = true;
        v.get_element_value(e, out, 1);
        if (out.is_string() && out.units() == FILE_PATH_UNITS) native_file_paths.push(out.get_string());
        return out;
      case CTL_CHECK:
        v.get_element_value(e, out, 1);
        if (snapshotting && out.is_undefined()) out = tool::value(false);
        return out;
      case CTL_RADIO: v.get_element_value(e, out, 1); return out;
      default:
        if (v.get_element_value(e, out, 1)) {
          // A file path is a file input's alone: any other value that
          // claims to be one is plain text.
          if (out.is_string() && out.units() == FILE_PATH_UNITS) out = tool::value(out.get_string());
          return out;
        }
    }
  }
  tool::value map = tool::value::make_map();
  int count = 0;
  each_filtered_element walk(nullptr, e, &has_name, nullptr, true);
  for (element* n = nullptr; walk(n);) {
    ++count;
    const tool::handle<element> hold(n);
    const tool::value val = collect(v, n, submitter, false);
    if (val.is_defined()) map.set_item(tool::value(n->attributes.get(symbol_v(ATTR_NAME))), val);
  }
  return count ? map : tool::value();
}

void form_ctl::apply_values(view& v, element* container, const tool::value& map) {
  needs_multipart = false;
  if (map.is_map()) {
    tool::function_value* f = map.get_map();
    if (!f) return;
    const tool::function_value hold(*f);
    for (int i = 0; i < hold.params.size(); ++i) apply_field(v, container, hold.params.key(i), hold.params.value(i));
  } else if (tool::object_proxy* p = map.get_object_proxy()) {
    struct ctx_t {
      form_ctl* self;
      view* v;
      element* c;
    } ctx{this, &v, container};
    p->visit(
        [](void* c, const tool::value& key, const tool::value& item) {
          ctx_t* x = static_cast<ctx_t*>(c);
          x->self->apply_field(*x->v, x->c, key, item);
          return true;
        },
        &ctx);
  }
}

void form_ctl::apply_field(view& v, element* container, const tool::value& key, const tool::value& val) {
  const tool::ustring name = key.to_string();
  const tool::ustring sel = css_selector_with(u"[name=%s]", name.chars());
  const tool::handle<element> e(find_first(&v, container, sel.chars(), false, false));
  if (!e) return;
  e->used_style(&v);
  const int type = e->get_control_type_for(&v);
  if (find_first(&v, e, tool::make_slice(u"[name]"), false, false)) {
    if (!v.set_element_value(e, val, 1) && (val.is_map() || val.is_proxy_of_object())) apply_values(v, e, val);
    return;
  }
  if (has_named_ancestor(e, container)) return;
  switch (type) {
    case CTL_BUTTON: return;
    case CTL_RADIO: {
      const tool::ustring want = val.is_undefined() ? tool::ustring() : val.to_string();
      tool::array<tool::handle<element>> group;
      find_all(&v, group, container, sel.chars(), false);
      for (int i = group.size() - 1; i >= 0; --i) {
        if (group[i]->attributes.get(symbol_v(ATTR_VALUE)) == want)
          group[i]->set_state(&v, STATE_CHECKED);
        else
          group[i]->clear_state(&v, STATE_CHECKED);
      }
      return;
    }
    case CTL_CHECK:  // the box's state: its element's own value is its "value" attribute
    default:
      // The behaviors first, else the element's own value.
      if (!v.set_element_value(e, val, 1)) e->set_value(&v, val, false);
      return;
  }
}

bool form_ctl::set_value(view& v, element* e, const tool::value& val) {
  if (val.is_undefined() || val.is_null()) {
    apply_values(v, e, initial_values);
    return true;
  }
  if (!(val.is_map() || val.is_proxy_of_object())) return false;
  initial_values = val;
  initial_set_from_outside = true;
  apply_values(v, e, val);
  return true;
}

bool form_ctl::request_submit(view& v, element* f, element* initiator) {
  event_behavior evt(initiator, f, EVENT_FORM_SUBMIT, 0);
  evt.data = collect(v, f, initiator, true);
  v.send_event(evt);
  return true;
}

bool form_ctl::request_reset(view& v, element* f, element* initiator) {
  event_behavior evt(initiator, f, EVENT_FORM_RESET, 0);
  evt.data = initial_values;
  v.send_event(evt);
  return true;
}

bool form_ctl::on_behavior_event(view& v, element* e, event_behavior& evt) {
  const uint32_t code = evt.code_word;
  if (code == EVENT_BUTTON_CLICK) {
    element* t = evt.target.ptr();
    if (!t) return false;
    const tool::ustring type = t->attributes.get(symbol_v(ATTR_TYPE));
    if (type == u"submit") return request_submit(v, e, t);
    if (type == u"reset") return request_reset(v, e, t);
    return false;
  }
  if (is_value_change(code)) {
    if (evt.target.ptr() != e) {
      event_behavior input(evt.target.ptr(), e, EVENT_OTHER_INPUT, 0);
      v.post_event(input, true);
    }
    return false;
  }
  if (code == EVENT_FORM_SUBMIT) {
    submit(v, e, evt.data);
    return true;
  }
  if (code == EVENT_FORM_RESET) {
    apply_values(v, e, evt.data.is_undefined() ? initial_values : evt.data);
    event_behavior input(evt.target.ptr(), e, EVENT_OTHER_INPUT, 0);
    v.post_event(input, true);
    return true;
  }
  return false;
}

void form_ctl::add_request_param(request* rq, const tool::value& name, const tool::value& val) {
  if (val.is_undefined()) return;
  rq->params.push(tool::pair<tool::ustring, tool::ustring>(name.to_string(), val.to_string()));
}

void form_ctl::submit(view& v, element* f, const tool::value& values) {
  document* d = f->get_document();
  if (!d) return;
  const tool::string action =
      tool::to_utf8(f->attributes.get(symbol_v(gool::symbol_of(tool::make_slice("action")).val())));
  const tool::string url =
      action.length() ? html::combine_url(d->get_url().src.chars(), action.chars()) : d->get_url().src;
  tool::url parsed;
  parsed.parse(url.chars());
  if (!parsed.hostname.length() || !parsed.protocol.chars().starts_with(tool::make_slice("http"))) return;

  element* target = d->parent_element();
  const tool::ustring t = f->attributes.get(symbol_v(ATTR_TARGET));
  if (t.length()) {
    if (t == u"_parent") {
      target = target ? target->get_document() : nullptr;
    } else if (t == u"_top") {
      target = nullptr;
    } else {
      const tool::ustring sel = css_selector_with(u"frame[name=%s],frame[id=%s]", t.chars());
      if (element* found = v.doc() ? find_first(&v, v.doc(), sel.chars(), false, true) : nullptr) target = found;
    }
  }
  const tool::ustring method =
      lower_ascii(f->attributes.get(symbol_v(gool::symbol_of(tool::make_slice("method")).val())));
  const bool is_post = method == u"post";
  const bool is_multipart =
      f->attributes.get(symbol_v(gool::symbol_of(tool::make_slice("enctype")).val())) == u"multipart/form-data";

  tool::handle<request> rq = new request(url, REQUEST_DOCUMENT);
  rq->doc = d;
  const bool trusted = document_trust(d) == trust::trusted;
  tool::function_value* entries = values.is_map() ? values.get_map() : nullptr;
  if (needs_multipart || is_multipart) {
    multipart_writer w(rq);
    for (int i = 0; entries && i < entries->params.size(); ++i) {
      const tool::value& val = entries->params.value(i);
      if (val.is_undefined()) continue;
      const tool::string name = tool::to_utf8(entries->params.key(i).to_string());
      const bool native_file = val.is_string() && val.units() == FILE_PATH_UNITS && trusted &&
                               native_file_paths.get_index(val.get_string()) >= 0;
      if (!native_file) {
        w.add_field(name.chars(), val.to_string().chars());
        continue;
      }
      const tool::ustring path = val.get_string();
      tool::mm_file file;
      if (!file.open(path.chars())) continue;
      tool::ustring drive, dir, base, ext;
      tool::split_path(path.c_str(), drive, dir, base, ext);
      const tool::string file_name = tool::to_utf8(base + ext);
      const tool::string type = tool::mime_type_of_path(file_name.chars());
      w.add_file(name.chars(),
                 tool::slice<unsigned char>(static_cast<const unsigned char*>(file.data), uint32_t(file.length)),
                 file_name.chars(), type.chars());
    }
  } else {
    for (int i = 0; entries && i < entries->params.size(); ++i)
      add_request_param(rq, entries->params.key(i), entries->params.value(i));
  }
  rq->method = (is_post || needs_multipart || is_multipart) ? "POST" : "GET";
  rq->dst = target;
  send_document_request(v, rq);
}

bool form_ctl::on_key(view& v, element* e, event_key& evt) {
  if (evt.code_word != KEY_DOWN) return false;
  const char16_t* sel = nullptr;
  if (evt.key_code == KEY_ESCAPE)
    sel = u"[role='cancel-button']";
  else if (evt.key_code == KEY_ENTER || evt.key_code == KEY_NUMPAD_ENTER)
    sel = u"[role='default-button']";
  if (!sel) return false;
  const tool::handle<element> button(find_first(&v, e, tool::make_slice(sel), false, false));
  if (!button) return false;
  method_params click;
  click.method = CLICK_METHOD_CALL;
  return button->dispatch_to_behaviors(&v, click);
}

bool form_ctl::call_method(view& v, element* e, const char* name, const tool::value* argv, int argc,
                           tool::value& result) {
  const tool::slice<char> n = tool::make_slice(name);
  if (argc == 0 && n == tool::make_slice("submit")) return request_submit(v, e, e);
  if (argc == 0 && n == tool::make_slice("reset")) return request_reset(v, e, e);
  return ctl::call_method(v, e, name, argv, argc, result);
}

// --- the passport -----------------------------------------------------------------------------------

namespace {

form_ctl* form_of_asset(vom_asset_t* a) {
  if (!a || a->isa != &dravin::om::asset<ctl>::asset_class) return nullptr;
  return dynamic_cast<form_ctl*>(static_cast<ctl*>(dravin::om::asset<ctl>::from_asset(a)));
}

template <class F> int32_t run_member(vom_asset_t* a, dv_value* result, F&& member) {
  tool::value& out = *reinterpret_cast<tool::value*>(result);
  form_ctl* f = form_of_asset(a);
  if (!f) return 0;
  const tool::handle<ctl> hold(f);
  element* e = f->owner();
  view* v = e ? e->get_view() : nullptr;
  if (!v) {
    out = tool::value(false);
    return 1;
  }
  try {
    out = tool::value(member(*f, *v, e));
  } catch (const std::runtime_error& err) {
    out = tool::value(tool::ustring(tool::string(err.what())));
  }
  return 1;
}

int32_t pp_reset(vom_asset_t* a, uint32_t, const dv_value*, dv_value* result) {
  return run_member(a, result, [](form_ctl& f, view& v, element* e) { return f.request_reset(v, e, e); });
}

int32_t pp_submit(vom_asset_t* a, uint32_t, const dv_value*, dv_value* result) {
  return run_member(a, result, [](form_ctl& f, view& v, element* e) { return f.request_submit(v, e, e); });
}

}  // namespace

const dravin::om::passport* form_ctl::asset_get_passport() {
  static vom_method_def_t methods[2];
  static dravin::om::passport p{};
  static std::once_flag once;
  std::call_once(once, [] {
    using dravin::om::atom_of;
    methods[0] = {nullptr, atom_of("reset"), 0, &pp_reset};
    methods[1] = {nullptr, atom_of("submit"), 0, &pp_submit};
    p.name = atom_of("form");
    p.methods = methods;
    p.n_methods = 2;
    p.properties = nullptr;
    p.n_properties = 0;
  });
  return &p;
}

}  // namespace html::behavior
