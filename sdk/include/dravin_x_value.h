// dravin::value: a host's owning hold on one value record (dv_value), and
// the script calls of the main table over it.
//
// A value is exactly one dv_value (the same 16 bytes, so an array of values
// is an array of records the table takes as it is). It starts undefined and
// ends its record's life with api_value_clear; a copy holds the payload
// once more (api_value_copy), a move hands the record over and leaves the
// source undefined. Every operation that can fail answers the table's code
// (enum dv_value_result, or the entry's own) and leaves its output as it
// was on failure; nothing asserts or throws.
//
// Costs: construction, move and the type reads do no allocation; copies
// share payloads by reference count; text reads copy the units out.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "dravin_x_api.h"

namespace dravin {

class value {
 public:
  value() : rec{} { value_init(&rec); }
  ~value() { value_clear(&rec); }
  value(const value& o) : rec{} { value_copy(&rec, &o.rec); }
  value(value&& o) noexcept : rec(o.rec) { o.rec = dv_value{}; }
  value& operator=(const value& o) {
    if (this != &o) value_copy(&rec, &o.rec);
    return *this;
  }
  value& operator=(value&& o) noexcept {
    if (this != &o) {
      value_clear(&rec);
      rec = o.rec;
      o.rec = dv_value{};
    }
    return *this;
  }

  // --- making values ---------------------------------------------------------------------------
  static value null() {
    value v;
    v.rec.t = DV_T_NULL;
    return v;
  }
  static value boolean(bool b) {
    value v;
    value_int_data_set(v.record(), b ? 1 : 0, DV_T_BOOL, 0);
    return v;
  }
  static value integer(int32_t i) {
    value v;
    value_int_data_set(v.record(), i, DV_T_INT, 0);
    return v;
  }
  static value integer64(int64_t i) {
    value v;
    value_int64_data_set(v.record(), i, DV_T_INT64, 0);
    return v;
  }
  static value number(double d) {
    value v;
    value_float_data_set(v.record(), d, DV_T_FLOAT, 0);
    return v;
  }
  static value string(const std::u16string& s) {
    value v;
    value_string_data_set(v.record(), s.c_str(), uint32_t(s.size()), 0);
    return v;
  }
  static value string(const char16_t* s) { return string(std::u16string(s ? s : u"")); }
  // An empty array of `count` undefined items, or an empty map.
  static value array(int32_t count = 0) {
    value v;
    value_int_data_set(v.record(), count, DV_T_ARRAY, 0);
    return v;
  }
  static value map() {
    value v;
    value_int_data_set(v.record(), 0, DV_T_MAP, 0);
    return v;
  }
  // Parses the text (enum dv_value_string_cvt); `unread`, when given, is
  // the count of units not read (0: all of it; the whole length: nothing,
  // the value stays undefined).
  static value parse(const std::u16string& text, uint32_t how = DV_CVT_JSON_LITERAL, uint32_t* unread = nullptr) {
    value v;
    const uint32_t n = value_from_string(v.record(), text.c_str(), uint32_t(text.size()), how);
    if (unread) *unread = n;
    return v;
  }
  // Takes over a record whose life the host must end (a result the engine
  // wrote, say); the record is left undefined.
  static value adopt(dv_value& r) {
    value v;
    v.rec = r;
    r = dv_value{};
    return v;
  }

  // --- reading -----------------------------------------------------------------------------------
  uint32_t type() const {
    uint32_t t = DV_T_UNDEFINED, u = 0;
    value_type(&rec, &t, &u);
    return t;
  }
  uint32_t units() const {
    uint32_t t = DV_T_UNDEFINED, u = 0;
    value_type(&rec, &t, &u);
    return u;
  }
  bool is_undefined() const { return type() == DV_T_UNDEFINED; }
  bool is_null() const { return type() == DV_T_NULL; }
  bool is_string() const { return type() == DV_T_STRING; }

  uint32_t get(int32_t& out) const { return value_int_data(&rec, &out); }
  uint32_t get(int64_t& out) const { return value_int64_data(&rec, &out); }
  uint32_t get(double& out) const { return value_float_data(&rec, &out); }
  uint32_t get(bool& out) const {
    if (type() != DV_T_BOOL) return DV_VALUE_INCOMPATIBLE;
    int32_t i = 0;
    const uint32_t r = value_int_data(&rec, &i);
    if (r == DV_VALUE_OK) out = i != 0;
    return r;
  }
  uint32_t get(std::u16string& out) const {
    const dv_wchar* chars = nullptr;
    uint32_t length = 0;
    const uint32_t r = value_string_data(&rec, &chars, &length);
    if (r == DV_VALUE_OK) out.assign(chars ? chars : u"", chars ? length : 0);
    return r;
  }
  // The value as text (enum dv_value_string_cvt): a copy converted in
  // place; empty when it cannot be.
  std::u16string to_text(uint32_t how = DV_CVT_SIMPLE) const {
    value copy(*this);
    std::u16string out;
    if (value_to_string(copy.record(), how) == DV_VALUE_OK) copy.get(out);
    return out;
  }

  // --- arrays and maps ---------------------------------------------------------------------------
  // The item count; 0 for a value that has no items.
  int32_t size() const {
    int32_t n = 0;
    return value_elements_count(&rec, &n) == DV_VALUE_OK ? n : 0;
  }
  uint32_t item(int32_t n, value& out) const { return value_nth_element_value(&rec, n, out.record()); }
  uint32_t set_item(int32_t n, const value& item) { return value_nth_element_value_set(&rec, n, item.record()); }
  uint32_t item(const value& key, value& out) const { return value_get_value_of_key(&rec, key.record(), out.record()); }
  uint32_t set_item(const value& key, const value& item) {
    return value_set_value_to_key(&rec, key.record(), item.record());
  }
  uint32_t key(int32_t n, value& out) const { return value_nth_element_key(&rec, n, out.record()); }

  // Calls a function value (api_value_invoke) with the arguments; `self`
  // may be undefined.
  uint32_t invoke(const std::vector<value>& args, value& result, value self = value(),
                  const char16_t* url = nullptr) const {
    return value_invoke(&rec, self.record(), uint32_t(args.size()), args.empty() ? nullptr : args[0].record(),
                        result.record(), url);
  }

  // Same value (api_value_compare).
  bool operator==(const value& o) const { return value_compare(&rec, &o.rec) == -1; }
  bool operator!=(const value& o) const { return !(*this == o); }

  // The record, for the table's entries.
  dv_value* record() { return &rec; }
  const dv_value* record() const { return &rec; }

 private:
  dv_value rec;
};

static_assert(sizeof(value) == sizeof(dv_value), "a value is its record, so arrays of them pass as records");

// --- script calls ------------------------------------------------------------------------------
// The global function (or dotted path) of the window's document, called
// with the arguments: true when it ran and returned. False when the window
// has no script, the name names no function, or the script threw: then
// `result` holds the error's text.
inline bool call_function(DV_HWINDOW w, const char* name, const std::vector<value>& args, value& result) {
  return api()->api_call_function(w, name, uint32_t(args.size()), args.empty() ? nullptr : args[0].record(),
                                  result.record()) != 0;
}
inline bool call_function(DV_HWINDOW w, const char* name, std::initializer_list<value> args, value& result) {
  return call_function(w, name, std::vector<value>(args), result);
}
// Evaluates the script text in the window's document, with the same answer.
inline bool eval(DV_HWINDOW w, const std::u16string& script, value& result) {
  return api()->api_eval(w, script.c_str(), uint32_t(script.size()), result.record()) != 0;
}
// The window's global variable: the entry's code (DV_FAILED when there is
// no such variable).
inline int32_t get_variable(DV_HWINDOW w, const char* name, value& out) {
  return api()->api_get_variable(w, name, out.record());
}
inline int32_t set_variable(DV_HWINDOW w, const char* name, const value& v) {
  return api()->api_set_variable(w, name, v.record());
}

}  // namespace dravin
