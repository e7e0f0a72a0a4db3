// The value entries: the host's value record is the engine's own
// tool::value, changed in place. Payloads are shared by reference count.
//
// Nothing thrown inside the engine leaves through these entries: the JSON
// reader's failures become an answer ("nothing read"), and null records,
// records of a kind code the engine does not know, the index INT32_MIN
// and indexes that would make more than max_new_items items are refused
// with DV_VALUE_BAD_PARAMETER.
#include <cstdint>
#include <cstring>

#include "engine/api/api_entries.h"
#include "engine/api/api_frame.h"
#include "engine/api/api_value_record.h"
#include "engine/html/base/html_host_call.h"
#include "engine/tool/tl_json.h"
#include "engine/tool/tl_native_functor.h"
#include "engine/tool/tl_ustring.h"
#include "engine/xdomjs/xjs_runtime.h"

namespace dravin::api {

namespace {

using tool::value;

// A native function a host put into a value: invoke(tag, argc, argv,
// result) for each call, release(tag) once when the last reference goes.
class host_functor : public tool::native_functor_holder {
 public:
  host_functor(dv_functor_invoke i, dv_functor_release r, void* t) : invoke(i), release_fn(r), tag(t) {}
  ~host_functor() override {
    if (release_fn) release_fn(tag);
  }
  value call(uint32_t argc, const value* argv) override {
    if (!invoke) return value();
    value result;
    // A function that throws gives undefined (html::host_call).
    const bool ran = html::host_call<bool>("a host's native function", false, [&] {
      invoke(tag, argc, reinterpret_cast<const dv_value*>(argv), reinterpret_cast<dv_value*>(&result));
      return true;
    });
    return ran ? result : value();
  }
  dv_functor_invoke invoke;
  dv_functor_release release_fn;
  void* tag;
};

tool::native_functor_holder* functor_of(const value& v) { return tool::native_functor_of(v); }

// A required record that is missing or of a kind the engine does not know.
bool bad(const dv_value* v) { return !v || !is_known(v); }
// An optional record given but of an unknown kind.
bool bad_optional(const dv_value* v) { return v && !is_known(v); }

// The most items an index may make of a value that is no array yet (or an
// array's initial size): each new item is a 16-byte record, so a larger
// one would be an allocation the host never meant.
constexpr int32_t max_new_items = 1 << 20;

// The index the host gave: its magnitude (a negative index counts as its
// positive twin); -1 for INT32_MIN, which has none.
int index_of(int32_t n) { return n == INT32_MIN ? -1 : (n < 0 ? -n : n); }

bool is_accepted_length_unit(uint32_t u) {
  return u == 1 || u == 3 || u == 4 || (u >= 7 && u <= 13) || (u >= 16 && u <= 24);
}

// A map (or function) value's dictionary without the item under the key;
// the other items keep their order.
void remove_key(tool::function_value* f, const value& key) {
  tool::dictionary<value, value, 11> kept;
  for (int i = 0; i < f->params.size(); ++i) {
    if (f->params.key(i) == key) continue;
    if (f->params.key(i).is_undefined())
      kept.push(f->params.value(i));
    else
      kept[f->params.key(i)] = f->params.value(i);
  }
  f->params = kept;
}

// Plain text: undefined, booleans, null, then numbers with units, else the
// text itself.
value plain_value(tool::slice<char16_t> t) {
  if (!t.length) return value();
  if (t == tool::make_slice(u"true")) return value(true);
  if (t == tool::make_slice(u"false")) return value(false);
  if (t == tool::make_slice(u"null")) return value::make_null();
  value n = tool::parse_number(t, true);
  if (n.is_defined()) return n;
  return value(t);
}

}  // namespace

uint32_t api_value_init(dv_value* v) {
  if (!v) return DV_VALUE_BAD_PARAMETER;
  std::memset(v, 0, sizeof *v);
  return DV_VALUE_OK;
}

uint32_t api_value_clear(dv_value* v) {
  if (bad(v)) return DV_VALUE_BAD_PARAMETER;
  as_value(v).clear();
  return DV_VALUE_OK;
}

int32_t api_value_compare(const dv_value* a, const dv_value* b) {
  if (bad(a) || bad(b)) return DV_VALUE_BAD_PARAMETER;
  return as_value(a) == as_value(b) ? -1 : 0;
}

uint32_t api_value_copy(dv_value* dst, const dv_value* src) {
  if (bad(dst) || bad(src)) return DV_VALUE_BAD_PARAMETER;
  as_value(dst) = as_value(src);
  return DV_VALUE_OK;
}

uint32_t api_value_isolate(dv_value* v) {
  if (bad(v)) return DV_VALUE_BAD_PARAMETER;
  as_value(v).resolve_proxies();
  return DV_VALUE_OK;
}

uint32_t api_value_type(const dv_value* v, uint32_t* type, uint32_t* units) {
  if (bad(v) || !type) return DV_VALUE_BAD_PARAMETER;
  *type = as_value(v).type();
  if (units) *units = as_value(v).units();
  return DV_VALUE_OK;
}

uint32_t api_value_string_data(const dv_value* v, const dv_wchar** chars, uint32_t* length) {
  if (bad(v) || !chars) return DV_VALUE_BAD_PARAMETER;
  const value& x = as_value(v);
  if (x.is_string()) {
    // The characters live in the record's own payload.
    const tool::ustring::block* b = x._str();
    *chars = b ? const_cast<tool::ustring::block*>(b)->chars() : u"";
    if (length) *length = b ? uint32_t(b->length) : 0;
    return DV_VALUE_OK;
  }
  if (x.is_function()) {
    const tool::function_value* f = x.get_function();
    *chars = f->name.c_str();
    if (length) *length = uint32_t(f->name.length());
    return DV_VALUE_OK;
  }
  return DV_VALUE_INCOMPATIBLE;
}

uint32_t api_value_string_data_set(dv_value* v, const dv_wchar* chars, uint32_t length, uint32_t units) {
  if (bad(v) || !chars) return DV_VALUE_BAD_PARAMETER;
  as_value(v) = value(tool::slice<char16_t>(chars, length), units);
  return DV_VALUE_OK;
}

uint32_t api_value_int_data(const dv_value* v, int32_t* out) {
  if (bad(v) || !out) return DV_VALUE_BAD_PARAMETER;
  const value& x = as_value(v);
  switch (x.type()) {
    case value::t_int:
    case value::t_bool:
    case value::t_float: *out = x.to_int(); return DV_VALUE_OK;
    // The low half: what a 32-bit reader of the number gets.
    case value::t_int64: *out = int32_t(uint32_t(x._data)); return DV_VALUE_OK;
    default: break;
  }
  if (x.type() == value::t_color) {
    *out = int32_t(uint32_t(x.get_color()));
    return DV_VALUE_OK;
  }
  return DV_VALUE_INCOMPATIBLE;
}

uint32_t api_value_int_data_set(dv_value* v, int32_t data, uint32_t type, uint32_t units) {
  if (bad(v)) return DV_VALUE_BAD_PARAMETER;
  value& x = as_value(v);
  switch (type) {
    case value::t_bool: x = value(data != 0, units); return DV_VALUE_OK;
    case value::t_int: x = value(int(data), units); return DV_VALUE_OK;
    case value::t_length:
      if (!is_accepted_length_unit(units)) return DV_VALUE_INCOMPATIBLE;
      x = value::make_length(double(data), units);
      return DV_VALUE_OK;
    case value::t_array:
      if (data > max_new_items) return DV_VALUE_BAD_PARAMETER;
      x = value::make_array(data > 0 ? data : 0);
      return DV_VALUE_OK;
    case value::t_map: x = value::make_map(); return DV_VALUE_OK;
    case value::t_color: x = value::make_color(uint64_t(uint32_t(data))); return DV_VALUE_OK;
    default: return DV_VALUE_INCOMPATIBLE;
  }
}

uint32_t api_value_int64_data(const dv_value* v, int64_t* out) {
  if (bad(v) || !out) return DV_VALUE_BAD_PARAMETER;
  const value& x = as_value(v);
  switch (x.type()) {
    case value::t_asset: *out = int64_t(uint64_t(uintptr_t(x.get_asset()))); return DV_VALUE_OK;
    case value::t_date:
    case value::t_int64: *out = x._i64(); return DV_VALUE_OK;
    case value::t_int: *out = int64_t(x._i()); return DV_VALUE_OK;
    default: return DV_VALUE_INCOMPATIBLE;
  }
}

uint32_t api_value_int64_data_set(dv_value* v, int64_t data, uint32_t type, uint32_t units) {
  if (bad(v)) return DV_VALUE_BAD_PARAMETER;
  value& x = as_value(v);
  switch (type) {
    case value::t_date: x = value::make_date(data, units ? 16 : 0); return DV_VALUE_OK;
    case value::t_int64: x = value::make_int64(data); return DV_VALUE_OK;
    case value::t_asset:
      x = value::make_asset(reinterpret_cast<vom_asset_t*>(uintptr_t(uint64_t(data))));
      return DV_VALUE_OK;
    default: return DV_VALUE_INCOMPATIBLE;
  }
}

uint32_t api_value_float_data(const dv_value* v, double* out) {
  if (bad(v) || !out) return DV_VALUE_BAD_PARAMETER;
  const value& x = as_value(v);
  switch (x.type()) {
    case value::t_int:
    case value::t_float:
    case value::t_length: *out = x.get_double(0.0); return DV_VALUE_OK;
    case value::t_angle: *out = double(float(x._d())); return DV_VALUE_OK;
    case value::t_duration: *out = x._d(); return DV_VALUE_OK;
    default: return DV_VALUE_INCOMPATIBLE;
  }
}

uint32_t api_value_float_data_set(dv_value* v, double data, uint32_t type, uint32_t units) {
  if (bad(v)) return DV_VALUE_BAD_PARAMETER;
  value& x = as_value(v);
  switch (type) {
    case value::t_float: x = value(data, units); return DV_VALUE_OK;
    case value::t_length:
      if (!is_accepted_length_unit(units)) return DV_VALUE_INCOMPATIBLE;
      x = value::make_length(data, units);
      return DV_VALUE_OK;
    case value::t_duration: x = value::make_duration(data); return DV_VALUE_OK;
    case value::t_angle: x = value::make_angle(data); return DV_VALUE_OK;
    default: return DV_VALUE_INCOMPATIBLE;
  }
}

uint32_t api_value_binary_data(const dv_value* v, const uint8_t** bytes, uint32_t* length) {
  if (bad(v) || !bytes || !length) return DV_VALUE_BAD_PARAMETER;
  const value& x = as_value(v);
  switch (x.type()) {
    case value::t_bytes: {
      // The bytes live in the record's own payload block.
      auto* b = x._bytes();
      *bytes = b ? reinterpret_cast<const uint8_t*>(b) + tool::array<unsigned char>::elements_offset : nullptr;
      *length = b ? uint32_t(b->size) : 0;
      return DV_VALUE_OK;
    }
    case value::t_object_proxy: {
      tool::object_proxy* p = x.get_object_proxy();
      tool::slice<unsigned char> data;
      if (p && p->get_bytes(data)) {
        *bytes = data.start;
        *length = data.length;
        return DV_VALUE_OK;
      }
      void* native = nullptr;
      if (p && p->get_native_object(&native)) {
        *bytes = static_cast<const uint8_t*>(native);
        *length = uint32_t(sizeof(void*));
        return DV_VALUE_OK;
      }
      return DV_VALUE_INCOMPATIBLE;
    }
    case value::t_resource:
      *bytes = reinterpret_cast<const uint8_t*>(x.get_resource());
      *length = uint32_t(sizeof(void*));
      return DV_VALUE_OK;
    default: return DV_VALUE_INCOMPATIBLE;
  }
}

uint32_t api_value_binary_data_set(dv_value* v, const uint8_t* bytes, uint32_t length, uint32_t type, uint32_t units) {
  if (bad(v)) return DV_VALUE_BAD_PARAMETER;
  value& x = as_value(v);
  if (type == value::t_bytes) {
    if (!bytes && length) return DV_VALUE_BAD_PARAMETER;
    x = value::make_bytes(tool::slice<unsigned char>(bytes, length), units);
    return DV_VALUE_OK;
  }
  if (type == value::t_object_proxy && x.is_object_proxy()) {
    tool::object_proxy* p = x.get_object_proxy();
    return p && p->set_bytes(bytes) ? DV_VALUE_OK : DV_VALUE_INCOMPATIBLE;
  }
  return DV_VALUE_INCOMPATIBLE;
}

uint32_t api_value_elements_count(const dv_value* v, int32_t* count) {
  if (bad(v) || !count) return DV_VALUE_BAD_PARAMETER;
  const value& x = as_value(v);
  if (x.is_array())
    *count = x.get_array()->elements.size();
  else if (x.is_map() || x.is_function())
    *count = x._ptr<tool::function_value>()->params.size();
  else if (x.is_object_proxy())
    *count = x.get_object_proxy()->size();
  else
    return DV_VALUE_INCOMPATIBLE;
  return DV_VALUE_OK;
}

uint32_t api_value_nth_element_value(const dv_value* v, int32_t n, dv_value* out) {
  const int i = index_of(n);
  if (bad(v) || bad(out) || i < 0) return DV_VALUE_BAD_PARAMETER;
  const value& x = as_value(v);
  if (x.is_array()) {
    const tool::array<value>& items = x.get_array()->elements;
    as_value(out) = i < items.size() ? items[i] : value();
  } else if (x.is_map() || x.is_function()) {
    const tool::function_value* f = x._ptr<tool::function_value>();
    as_value(out) = i < f->params.size() ? f->params.value(i) : value();
  } else if (x.is_object_proxy()) {
    as_value(out) = x.get_object_proxy()->get_item(i);
  } else {
    return DV_VALUE_INCOMPATIBLE;
  }
  return DV_VALUE_OK;
}

uint32_t api_value_nth_element_value_set(dv_value* v, int32_t n, const dv_value* item) {
  const int i = index_of(n);
  if (bad(v) || bad(item) || i < 0) return DV_VALUE_BAD_PARAMETER;
  value& x = as_value(v);
  const value& it = as_value(item);
  if (x.is_map() || x.is_function()) {
    tool::function_value* f = x._ptr<tool::function_value>();
    if (i < f->params.size())
      f->params.value(i) = it;
    else
      f->params.push(it);
    return DV_VALUE_OK;
  }
  if (x.is_object_proxy()) return x.get_object_proxy()->set_item(i, it) ? DV_VALUE_OK : DV_VALUE_INCOMPATIBLE;
  if (!x.is_array()) {
    if (i >= max_new_items) return DV_VALUE_BAD_PARAMETER;
    x = value::make_array(i + 1);
  }
  tool::array<value>& items = x.get_array()->elements;
  if (i < items.size())
    items[i] = it;
  else
    items.push(it);
  return DV_VALUE_OK;
}

uint32_t api_value_nth_element_key(const dv_value* v, int32_t n, dv_value* out) {
  const int i = index_of(n);
  if (bad(v) || bad(out) || i < 0) return DV_VALUE_BAD_PARAMETER;
  const value& x = as_value(v);
  if (!x.is_map() && !x.is_function()) return DV_VALUE_INCOMPATIBLE;
  const tool::function_value* f = x._ptr<tool::function_value>();
  as_value(out) = i < f->params.size() ? f->params.key(i) : value();
  return DV_VALUE_OK;
}

uint32_t api_value_enum_elements(const dv_value* v, dv_value_enumerator cb, void* param) {
  if (bad(v) || !cb) return DV_VALUE_BAD_PARAMETER;
  const value& x = as_value(v);
  if (x.is_array()) {
    const value none;
    const tool::array<value> items = x.get_array()->elements;  // the callback may change the value
    for (const value& it : items)
      if (!cb(param, reinterpret_cast<const dv_value*>(&none), reinterpret_cast<const dv_value*>(&it))) break;
    return DV_VALUE_OK;
  }
  if (x.is_map() || x.is_function()) {
    const tool::handle<tool::function_value> f(x._ptr<tool::function_value>());
    for (int i = 0; i < f->params.size(); ++i) {
      const value key = f->params.key(i), item = f->params.value(i);
      if (!cb(param, reinterpret_cast<const dv_value*>(&key), reinterpret_cast<const dv_value*>(&item))) break;
    }
    return DV_VALUE_OK;
  }
  if (x.is_object_proxy()) {
    struct walk {
      dv_value_enumerator cb;
      void* param;
    } w{cb, param};
    const bool done = x.get_object_proxy()->visit(
        [](void* ctx, const value& key, const value& item) {
          const walk* wk = static_cast<const walk*>(ctx);
          return wk->cb(wk->param, reinterpret_cast<const dv_value*>(&key), reinterpret_cast<const dv_value*>(&item)) !=
                 0;
        },
        &w);
    return done ? DV_VALUE_OK : DV_VALUE_INCOMPATIBLE;
  }
  return DV_VALUE_INCOMPATIBLE;
}

uint32_t api_value_set_value_to_key(dv_value* v, const dv_value* key, const dv_value* item) {
  if (bad(v) || bad(key) || bad_optional(item)) return DV_VALUE_BAD_PARAMETER;
  value& x = as_value(v);
  const value& k = as_value(key);
  if (x.is_object_proxy())
    return x.get_object_proxy()->set_by_key(k, item ? as_value(item) : value()) ? DV_VALUE_OK : DV_VALUE_INCOMPATIBLE;
  if (x.is_function() && !k.is_string()) return DV_VALUE_INCOMPATIBLE;
  if (!x.is_map() && !x.is_function()) x = value::make_map();
  tool::function_value* f = x._ptr<tool::function_value>();
  if (!item || as_value(item).is_undefined())
    remove_key(f, k);
  else
    f->params[k] = as_value(item);
  return DV_VALUE_OK;
}

uint32_t api_value_get_value_of_key(const dv_value* v, const dv_value* key, dv_value* out) {
  if (bad(v) || bad(key) || bad(out)) return DV_VALUE_BAD_PARAMETER;
  const value& x = as_value(v);
  const value& k = as_value(key);
  if (x.is_function() && !k.is_string()) return DV_VALUE_INCOMPATIBLE;
  if (x.is_map() || x.is_function()) {
    value found;
    x._ptr<tool::function_value>()->params.find(k, found);
    as_value(out) = found;
    return DV_VALUE_OK;
  }
  if (x.is_object_proxy()) {
    as_value(out) = x.get_object_proxy()->get_by_key(k);
    return DV_VALUE_OK;
  }
  return DV_VALUE_INCOMPATIBLE;
}

uint32_t api_value_to_string(dv_value* v, uint32_t how) {
  if (bad(v)) return DV_VALUE_BAD_PARAMETER;
  value& x = as_value(v);
  tool::ustring text;
  switch (how) {
    case DV_CVT_SIMPLE: text = x.to_string(); break;
    case DV_CVT_JSON_LITERAL: tool::xjson::emit(text, x, 0, false); break;
    case DV_CVT_JSON_MAP: tool::xjson::emit(text, x, 0, x.is_map()); break;
    case DV_CVT_EXTENDED: tool::xjson::emit(text, x, 1, false); break;
    default: break;
  }
  x = value(text, 0);
  return DV_VALUE_OK;
}

uint32_t api_value_from_string(dv_value* v, const dv_wchar* chars, uint32_t length, uint32_t how) {
  // Nothing can be read into a missing record, nor from a missing text.
  if (bad(v) || !chars) return length;
  const tool::slice<char16_t> text(chars, length);
  switch (how) {
    case DV_CVT_SIMPLE: as_value(v) = plain_value(text); return 0;
    case DV_CVT_JSON_LITERAL:
    case DV_CVT_JSON_MAP:
    case DV_CVT_EXTENDED: {
      uint32_t consumed = 0;
      bool ok = false;
      value parsed = tool::xjson::parse_front(text, how == DV_CVT_JSON_MAP, consumed, ok);
      // Malformed text: nothing read, the record as it was.
      if (!ok) return length;
      as_value(v) = static_cast<value&&>(parsed);
      return length - (consumed < length ? consumed : length);
    }
    default: return length;
  }
}

uint32_t api_value_invoke(const dv_value* v, dv_value* self, uint32_t argc, const dv_value* argv, dv_value* result,
                          const dv_wchar*) {
  if (bad(v) || bad(self) || bad(result) || (argc && !argv) || (argv && !all_known(argv, argc)))
    return DV_VALUE_BAD_PARAMETER;
  const value& x = as_value(v);
  const value* args = reinterpret_cast<const value*>(argv);
  if (x.is_object_proxy()) {
    value r = x.get_object_proxy()->invoke(as_value(self), int(argc), args);
    as_value(result) = static_cast<value&&>(r);
    return DV_VALUE_OK;
  }
  if (tool::native_functor_holder* f = functor_of(x)) {
    const tool::handle<tool::native_functor_holder> held(f);
    value r = f->call(argc, args);
    as_value(result) = static_cast<value&&>(r);
    return DV_VALUE_OK;
  }
  return DV_VALUE_INCOMPATIBLE;
}

uint32_t api_value_native_functor_set(dv_value* v, dv_functor_invoke invoke, dv_functor_release release, void* tag) {
  if (bad(v) || !invoke) return DV_VALUE_BAD_PARAMETER;
  as_value(v).set_resource(new host_functor(invoke, release, tag), 0);
  return DV_VALUE_OK;
}

int32_t api_value_is_native_functor(const dv_value* v) { return !bad(v) && functor_of(as_value(v)) ? 1 : 0; }

uint64_t api_atom_value(const char* name) {
  if (!name || engine_shut()) return 0;
  return uint64_t(uint32_t(dvjs::xruntime::current().atom_of(tool::slice<char>(name, uint32_t(std::strlen(name))))));
}

int32_t api_atom_name_cb(uint64_t atom, dv_char_receiver rcv, void* param) {
  if (!atom || !rcv || engine_shut()) return 0;
  tool::string name = dvjs::xruntime::current().atom_name(JSAtom(uint32_t(atom)));
  // At most 63 characters of a name reach the receiver.
  const uint32_t n = name.length() < 63 ? uint32_t(name.length()) : 63;
  rcv(name.c_str(), n, param);
  return 1;
}

}  // namespace dravin::api
