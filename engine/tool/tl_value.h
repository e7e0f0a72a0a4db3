// tool::value: the engine's dynamically typed value.
//
// A value is a 16-byte record copied by value:
//   _type   unsigned 32-bit  the kind (type_t below)
//   _units  unsigned 32-bit  a kind-dependent tag: the unit of a length,
//                            angle or duration, the sub-kind of a string, the
//                            parts of a date, the value of an enumeration;
//                            otherwise a tag that travels with the value
//   _data   64 bits          the payload word
// The same record crosses the engine interface to hosts, so the layout and
// the kind and unit codes are fixed.
//
// How _data is written: a 32-bit integer (t_int, t_length) sign-extended to
// 64 bits; a boolean as 0 or 1; a double as its IEEE bits; a 64-bit integer
// as is; a pointer in the whole word. Equality and hashing look at the whole
// word, so two scalars of one kind with the same number have the same _data.
//
// Whatever a value refers to on the heap (strings, arrays, maps, functions,
// script objects, resources, byte blocks, assets) is reference-counted and
// shared between copies: a copy of an array value and the original see the
// same elements. Enumeration definitions are static and not counted.
//
// The operations report programming errors (a wrong kind for a checked
// accessor, a kind code above 21) through the check hook and go on with a
// safe result; nothing here throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <type_traits>
#include <utility>

#include "engine/tool/tl_array.h"
#include "engine/tool/tl_assert.h"
#include "engine/tool/tl_basic.h"
#include "engine/tool/tl_enum_def.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_hash.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_string_t.h"
#include "engine/tool/tl_value_color.h"
#include "sdk/include/dravin_om.h"

namespace tool {

class value;
class array_value;
class function_value;
class object_proxy;
class object;
class date_time;

// --- the value ----------------------------------------------------------------------
class value {
 public:
  // Kinds. No kind above t_asset exists.
  enum type_t : uint32_t {
    t_undefined = 0,
    t_null = 1,
    t_bool = 2,
    t_int = 3,
    t_float = 4,
    t_string = 5,
    t_date = 6,
    t_int64 = 7,
    t_length = 8,
    t_array = 9,
    t_map = 10,
    t_function = 11,
    t_bytes = 12,
    t_object_proxy = 13,
    t_object = 14,
    t_resource = 15,
    t_range = 16,
    t_duration = 17,
    t_angle = 18,
    t_color = 19,
    t_enum = 20,
    t_asset = 21,
  };
  static constexpr uint32_t max_type = t_asset;

  // Length units (_units of t_length). Codes 0, 5 and 15 have no unit.
  enum unit_type_length : uint32_t {
    em = 1,
    ex = 2,
    pr = 3,     // percent
    sp = 4,     // share of free space ("*")
    named = 6,  // a size keyword; _data is its index, unscaled
    px = 7,
    in = 8,
    cm = 9,
    mm = 10,
    pt = 11,
    pc = 12,
    dip = 13,
    no_unit = 14,  // only a zero, unscaled
    pr_width = 16,
    pr_height = 17,
    pr_view_width = 18,
    pr_view_height = 19,
    pr_view_min = 20,
    pr_view_max = 21,
    rem = 22,
    ppx = 23,
    ch = 24,
  };
  // Angle units (_units of t_angle); the number is kept in radians.
  enum unit_type_angle : uint32_t { unit_rad = 0, unit_deg = 1, unit_grad = 2, unit_turn = 3 };
  // Duration units (_units of t_duration); the number is kept in seconds.
  enum unit_type_duration : uint32_t { unit_s = 0, unit_ms = 1 };
  // String sub-kinds (_units of t_string).
  enum unit_type_string : uint32_t {
    string_plain = 0,
    string_error = 1,        // an error message
    string_secure = 2,       // wiped when its last reference goes through a value
    string_url = 3,          // text form "url(%s)"
    string_selector = 4,     // text form "selector(%s)"
    string_symbol = 0xFFFF,  // an identifier (keyword), not quoted text
  };
  // The units of the null that stands for the style keyword "inherit".
  static constexpr uint32_t null_inherit = 0xFFFF;

  // --- construction -------------------------------------------------------------------
  value() : _type(t_undefined), _units(0), _data(0) {}
  value(const value& v) : _type(t_undefined), _units(0), _data(0) { set(v); }
  value(value&& v) noexcept : _type(v._type), _units(v._units), _data(v._data) {
    v._type = t_undefined;
    v._units = 0;
    v._data = 0;
  }
  value(bool b, uint32_t units = 0) : _type(t_bool), _units(units), _data(b ? 1 : 0) {}
  value(int i, uint32_t units = 0) : _type(t_int), _units(units), _data(uint64_t(int64_t(i))) {}
  value(double d, uint32_t units = 0) : _type(t_float), _units(units), _data(bits_of(d)) {}
  value(float f, uint32_t units = 0) : _type(t_float), _units(units), _data(bits_of(double(f))) {}
  // Shares the string's character block.
  value(const ustring& s, uint32_t units = 0);
  // A new string holding the characters.
  value(slice<char16_t> s, uint32_t units = 0);
  value(const char16_t* s, uint32_t units = 0);
  // Narrow text decoded as UTF-8.
  value(const string& s, uint32_t units = 0);
  // Identifiers: narrow text decoded as UTF-8, units string_symbol.
  value(const char* s);
  value(slice<char> s);
  ~value() { clear(); }

  // --- factories ---------------------------------------------------------------------
  // An error text (units string_error).
  static value make_string(const ustring& s);
  static value make_string(const char* s);
  static value make_null() {
    value v;
    v._type = t_null;
    return v;
  }
  // A new array holding copies of the values.
  static value make_array(slice<value> items, uint32_t units = 0);
  // A new array of n undefined values.
  static value make_array(int n);
  // A map over the given function value, or over a new empty one; one
  // reference is taken either way.
  static value make_map(function_value* fv = nullptr);
  // A named call (t_function) over a new function value with no parameters.
  static value make_function(const ustring& name);
  // number x 1000 truncated toward zero (a product within rounding error of
  // a whole number is that number: 1.005 gives 1005), for the scaled units
  // 1-4, 7-13 and 16-24; any other unit is reported and gives _data 0.
  static value make_length(double number, uint32_t unit);
  static value make_int(int i, uint32_t units = 0) { return value(i, units); }
  static value make_int64(int64_t i, uint32_t units = 0) { return make_raw(t_int64, units, uint64_t(i)); }
  // A date: the 64-bit time of a date_time; units are its DT_* part flags.
  static value make_date(int64_t time, uint32_t units = 0) { return make_raw(t_date, units, uint64_t(time)); }
  // An angle in `unit`, kept in radians (converted unless `raw`).
  static value make_angle(double number, uint32_t unit = unit_rad, bool raw = false);
  // A duration in `unit`, kept in seconds (converted unless `raw`).
  static value make_duration(double number, uint32_t unit = unit_s, bool raw = false);
  // The 64-bit colour word of the graphics layer (units 0; tl_value_color.h).
  static value make_color(uint64_t color_word) { return make_raw(t_color, 0, color_word); }
  // An inclusive integer range: first in the high half, last in the low half.
  static value make_range(int first, int last) {
    return make_raw(t_range, 0, (uint64_t(uint32_t(first)) << 32) | uint32_t(last));
  }
  // The pair (definition, value) of a static enumeration.
  static value make_enum(const html::enum_def& def, int v) {
    return make_raw(t_enum, uint32_t(v), uint64_t(reinterpret_cast<uintptr_t>(&def)));
  }
  // A new byte block holding the bytes (no block for no bytes).
  static value make_bytes(slice<unsigned char> bytes, uint32_t units = 0);
  // Payloads held by reference (one taken here); a null pointer gives the
  // undefined value.
  static value make_object_proxy(object_proxy* p, uint32_t units = 0);
  static value make_object(object* p, uint32_t units = 0);
  static value make_asset(vom_asset_t* a, uint32_t units = 0);
  // clear; then, for a non-null resource, t_resource holding one reference.
  void set_resource(resource* r, uint32_t units = 0);

  // --- copy and release ----------------------------------------------------------------
  void set(const value& v);
  value& operator=(const value& v) {
    set(v);
    return *this;
  }
  value& operator=(value&& v) noexcept {
    if (&v != this) {
      clear();
      _type = v._type;
      _units = v._units;
      _data = v._data;
      v._type = t_undefined;
      v._units = 0;
      v._data = 0;
    }
    return *this;
  }
  value& operator=(const ustring& s) { return *this = value(s); }
  value& operator=(int i) { return *this = value(i); }
  // Drops the payload reference (wiping a secure string's characters when it
  // was the last) and makes the value undefined.
  void clear() {
    if (_type > max_type || ((owning_kinds >> _type) & 1)) drop_payload();
    _type = t_undefined;
    _units = 0;
    _data = 0;
  }

  // --- kind tests --------------------------------------------------------------------------
  uint32_t type() const { return _type; }
  uint32_t units() const { return _units; }
  bool is_undefined() const { return _type == t_undefined; }
  bool is_defined() const { return _type != t_undefined; }
  bool is_null() const { return _type == t_null; }
  bool is_bool() const { return _type == t_bool; }
  bool is_int() const { return _type == t_int; }
  bool is_float() const { return _type == t_float; }
  bool is_number() const { return _type == t_int || _type == t_float || _type == t_int64; }
  bool is_string() const { return _type == t_string; }
  bool is_array() const { return _type == t_array; }
  bool is_map() const { return _type == t_map; }
  bool is_function() const { return _type == t_function; }
  bool is_function_call(slice<char16_t> name) const;
  bool is_object_proxy() const { return _type == t_object_proxy; }
  bool is_proxy_of_object() const { return _type == t_object_proxy && _units == 1; }
  bool is_object() const { return _type == t_object; }
  bool is_angle() const { return _type == t_angle; }
  // A colour, or a call of a colour function not evaluated yet.
  bool is_color() const { return _type == t_color || is_variable_color(); }
  // A function value named after a colour function (color_function_names).
  bool is_variable_color() const;
  bool is_enum() const { return _type == t_enum; }
  bool is_enum(const html::enum_def& def) const {
    return _type == t_enum && _data == uint64_t(reinterpret_cast<uintptr_t>(&def));
  }
  // A length, or a function value named "length".
  bool is_length() const;

  // --- checked accessors (a wrong kind is reported; the result follows) ----------------------
  ustring get_string() const;  // empty for other kinds
  array_value* get_array() const;
  function_value* get_map() const;
  function_value* get_function() const;
  object_proxy* get_object_proxy() const;  // null for other kinds
  resource* get_resource() const;          // null for other kinds
  int64_t get_int64() const;               // also dates and (sign-extended) ints
  date_time get_date() const;              // the zero date_time for other kinds
  int get_enum() const;
  const html::enum_def* get_enum_def() const;
  // Strict readings: an int or a bool (an enumeration gives its value and a
  // float its truncated value without a report).
  int to_int() const;
  bool to_bool() const;
  // The colour word of a colour value, 0 otherwise; an unevaluated colour
  // function is reported.
  uint64_t get_color() const;
  // Unreported readings of the other payloads (null, or empty, for other kinds).
  object* get_object() const { return _type == t_object ? _ptr<object>() : nullptr; }
  vom_asset_t* get_asset() const { return _type == t_asset ? _ptr<vom_asset_t>() : nullptr; }
  array<unsigned char> get_bytes() const;

  // --- lenient conversions (the argument is the answer for kinds without one) ----------------
  int get_int(int def = 0) const;
  bool get_bool(bool def = false) const;
  double get_double(double def = 0.0) const;
  // Typed reading for templates: ustring, string (UTF-8), int, bool, double
  // or value.
  template <class T> T get() const {
    if constexpr (std::is_same_v<T, ustring>)
      return get_string();
    else if constexpr (std::is_same_v<T, string>)
      return get_utf8();
    else if constexpr (std::is_same_v<T, bool>)
      return get_bool(false);
    else if constexpr (std::is_same_v<T, int>)
      return get_int(0);
    else if constexpr (std::is_same_v<T, double>)
      return get_double(0.0);
    else {
      static_assert(std::is_same_v<T, value>, "value::get<T>: unsupported type");
      return *this;
    }
  }

  // --- items of containers -------------------------------------------------------------
  // Maps and functions: a copy of the item under an equal key; object
  // proxies: their item by key; undefined otherwise.
  value get_item(const value& key) const;
  value operator[](const char* name) const;
  // Arrays: the element; maps and functions: the item value at the index;
  // object proxies: their item by index; undefined otherwise or out of range.
  value nth(int index) const;
  // Stores into a function's parameters or a map's items; any other kind
  // becomes a new empty map first. An undefined key appends a positional
  // item.
  void set_item(const value& key, const value& item);
  // Appends to an array; any other kind becomes an empty array first.
  void push(const value& item);
  // Replaces every object proxy, deep inside arrays, maps and functions, by
  // the plain value its proxy produces.
  void resolve_proxies();
  // The name of the enumeration item whose value equals v's; empty when
  // none does.
  static slice<char16_t> enum_name(const value& v);

  // --- equality and hashing ---------------------------------------------------------------
  bool operator==(const value& v) const;
  bool operator!=(const value& v) const { return !(*this == v); }
  // Loose: when exactly one side is a string, the text forms are compared.
  bool equal(const value& v, bool loose) const;
  uint32_t hash() const;

  // --- text ---------------------------------------------------------------------------
  // The text form, or `def` for kinds that have none.
  ustring to_string(const char16_t* def) const;
  ustring to_string() const { return to_string(u""); }
  // The number at the start of the text (0 when there is none).
  static double string_to_double(const char16_t* s);

  // --- unchecked payload access (the value layer's own) ---------------------------------------
  static uint64_t bits_of(double d) {
    uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    return u;
  }
  static double double_of(uint64_t u) {
    double d;
    std::memcpy(&d, &u, sizeof d);
    return d;
  }
  int _i() const { return int32_t(lo_dword(_data)); }
  int64_t _i64() const { return int64_t(_data); }
  double _d() const { return double_of(_data); }
  const void* _ptr() const { return reinterpret_cast<const void*>(uintptr_t(_data)); }
  template <class T> T* _ptr() const { return reinterpret_cast<T*>(uintptr_t(_data)); }
  template <class T> void _ptr(T* p) { _data = uint64_t(reinterpret_cast<uintptr_t>(p)); }
  ustring::block* _str() const { return _ptr<ustring::block>(); }
  array<unsigned char>::block* _bytes() const { return _ptr<array<unsigned char>::block>(); }
  static value make_raw(uint32_t type, uint32_t units, uint64_t data) {
    value v;
    v._type = type;
    v._units = units;
    v._data = data;
    return v;
  }

  uint32_t _type;
  uint32_t _units;
  uint64_t _data;

 private:
  // Kinds whose payload holds a reference: 5, 9-15 and 21.
  static constexpr uint32_t owning_kinds = (1u << t_string) | (1u << t_array) | (1u << t_map) | (1u << t_function) |
                                           (1u << t_bytes) | (1u << t_object_proxy) | (1u << t_object) |
                                           (1u << t_resource) | (1u << t_asset);
  void drop_payload();
  void add_payload_ref();
  string get_utf8() const;
  double length_double() const;
  int length_int() const;
};
static_assert(sizeof(value) == 16, "the value record is 16 bytes");
static_assert(offsetof(value, _type) == 0 && offsetof(value, _units) == 4 && offsetof(value, _data) == 8);

// Values as keys of hash tables and dictionaries: the value's hash, strict
// equality, and the undefined value as the key of a positional item.
template <> struct key_traits<value, void> {
  static uint32_t hash(const value& v) { return v.hash(); }
  static bool equal(const value& a, const value& b) { return a == b; }
  static bool is_positional(const value& v) { return v.is_undefined(); }
};

// --- payload classes ---------------------------------------------------------------------
// The elements of an array value.
class array_value final : public resource {
 public:
  array_value() = default;
  ~array_value() override = default;
  array<value> elements;
};

// A map (no name) or a named call with its arguments. Items with an
// undefined key are positional.
class function_value final : public resource {
 public:
  function_value() = default;
  // Room for `capacity` items reserved up front (still no items).
  explicit function_value(int capacity) : params(capacity) {}
  ~function_value() override = default;
  ustring name;
  dictionary<value, value, 11> params;
};

// An intrusive ring link: `next` and `prev` point to the element itself
// while it is in no ring.
template <class T> class l2elem {
 public:
  l2elem() : next(this), prev(this) {}
  l2elem(const l2elem&) : next(this), prev(this) {}
  l2elem& operator=(const l2elem&) { return *this; }
  ~l2elem() { unlink(); }
  bool is_empty() const { return next == this && prev == this; }
  // Joins the neighbours and makes the element a ring of its own again.
  void unlink() {
    if (is_empty()) return;
    next->prev = prev;
    prev->next = next;
    next = prev = this;
  }
  l2elem* next;
  l2elem* prev;
};

// Receives items one by one; answers false to stop.
class enumerator {
 public:
  virtual ~enumerator() = default;
  virtual bool item(const value& v) = 0;
};

// The reference a script object leaves in a value. The script host
// implements the operations; the defaults answer as for an object that is
// gone (empty, 0, undefined, false).
class object_proxy : public resource, public l2elem<object_proxy> {
 public:
  // Called for each (key, element) pair; answers false to stop.
  using visitor = bool (*)(void* ctx, const value& key, const value& element);

  virtual ustring to_string();
  virtual int size();
  virtual value get_item(int index);
  virtual bool set_item(int index, const value& v);
  virtual value get_by_key(const value& key);
  virtual bool set_by_key(const value& key, const value& v);
  // The native object behind the script object, when it has one.
  virtual bool get_native_object(void** out);
  // Writes bytes into the script object's buffer.
  virtual bool set_bytes(const void* data);
  virtual bool equals(const object_proxy* other);
  virtual bool get_typed_bytes(slice<unsigned char>& bytes, int& element_size, bool& is_signed, bool& is_float);
  virtual bool get_bytes(slice<unsigned char>& bytes);
  virtual value invoke(const value& self, int argc, const value* argv);
  virtual bool visit(visitor cb, void* ctx);
  // Writes a plain deep copy of the script object into `out`.
  virtual bool isolate(value& out);
  // Lets go of the script object.
  virtual void detach();
};

// The interface that the expression language and other hosts ask for names,
// attributes, states and calls. Every operation answers "not handled" by
// default. tool::resource is a virtual base, so classes that implement
// several interfaces share one reference count.
class object : public virtual resource {
 public:
  object() = default;
  ~object() override = default;

  virtual bool get_constant(slice<char16_t> name, value& out);
  virtual bool get_variable(slice<char16_t> name, value& out);
  virtual bool get_attribute(slice<char16_t> name, value& out);
  virtual bool set_attribute(slice<char16_t> name, const value& v);
  virtual bool get_property(slice<char16_t> name, value& out);
  virtual bool set_property(slice<char16_t> name, const value& v);
  virtual bool get_state(slice<char16_t> name, value& out);
  virtual bool set_state(slice<char16_t> name, const value& v);
  virtual bool call(slice<char16_t> name, int argc, const value* argv, value& out);
  virtual bool get_item(const value& key, value& out);
  virtual bool set_item(const value& key, const value& v);
  virtual bool length_to_pixels(const value& length, int& pixels);
  virtual void enumerate(enumerator& e);
  virtual bool is_true();
  // The class identifier of the object's resource part.
  virtual type_id_t object_type();
  virtual bool reserved_16(void* arg);
  virtual bool reserved_17(void* arg);
};

// A double truncated toward zero into a 32-bit integer; out-of-range
// numbers saturate and NaN gives 0.
int32_t truncate_to_int32(double d);

// --- numbers with units: reading ----------------------------------------------------------
// A number with an optional unit: t_int, t_int64 ("12n" or beyond 32 bits),
// t_float, t_length, t_angle or t_duration; undefined when the text is not a
// number or its suffix is not a unit. `percent` admits "%", "%%" and "*".
value parse_number(slice<char16_t> text, bool percent);
// The value a setting's text stands for: the empty text undefined, "true"
// and "false" booleans, "null" null, then a number as parse_number reads
// it (a unit allowed), else the text itself as a string.
value value_from_string(slice<char16_t> text);
// A signed integer read as tool::parse_int reads it, in 64-bit arithmetic;
// the digits read are consumed; 0 when none. A value outside the signed
// 64-bit range saturates to INT64_MIN or INT64_MAX, never wrapping into a
// value of the other sign.
int64_t parse_int64(slice<char16_t>& text, unsigned radix);
// The same; `any` tells whether a digit was read, `out_of_range` whether
// the value saturated.
int64_t parse_int64(slice<char16_t>& text, unsigned radix, bool& any);
int64_t parse_int64(slice<char16_t>& text, unsigned radix, bool& any, bool& out_of_range);
// A double from the front of the text (consumed); `read` tells whether a
// number was there.
double parse_double(slice<char16_t>& text, bool& read);
// The value that the unit suffix at the start of `rest` gives the number;
// a t_float when `rest` is empty.
value parse_units(double number, slice<char16_t> rest, bool percent);

// --- numbers with units: writing ----------------------------------------------------------
// The caller's buffer for the number writers; the slices they return view it.
class number_text {
 public:
  slice<char16_t> text() const { return _chars; }
  array<char16_t> _chars;
};
// A fixed-point number: prefix, n with `decimals` implied decimals (trailing
// fractional zeros dropped), suffix. With three decimals 1500 is "1.5".
slice<char16_t> fixed_to_text(number_text& buf, int32_t n, int decimals, const char16_t* prefix = nullptr,
                              const char16_t* suffix = nullptr);
// An integer in radix 2-36 (lower-case digits), padded with `pad` between the
// sign and the digits up to `width` digits; empty for another radix.
slice<char16_t> int64_to_text(number_text& buf, int64_t n, unsigned radix = 10, int width = 0, char16_t pad = u'0');
// The text of a double: "%f" of the engine's formatter with the fraction's
// trailing zeros dropped down to one digit after the point ("1.5", "2.0",
// "#NAN"). Returns the number of characters written to buf.
inline constexpr uint32_t float_text_size = 400;
uint32_t format_float(double d, char16_t (&buf)[float_text_size]);
// "1.5px", "width(50%)", a size keyword, or "{not a length unit}".
ustring length_to_string(const value& v);
// "%.2g%s": two significant digits and the unit's name.
string angle_to_string(double radians, uint32_t unit);
string duration_to_string(double seconds, uint32_t unit);

// --- conversions between the units ----------------------------------------------------------
// Radians from a number in the unit, and back.
double angle_to_radians(double number, uint32_t unit);
double radians_to_angle(double radians, uint32_t unit);

// A native callable carried inside a value (as its resource); script
// contexts show it as a callable "NativeFunctor" object. Every value and
// script object that carries it holds one reference. `call` may be made
// from the thread that owns the value only; it may throw, and callers that
// cross C frames catch what it throws.
class native_functor_holder : public resource_x<native_functor_holder> {
 public:
  // Calls the native function with `argc` values (argv may be null when
  // argc is 0) and answers its result.
  virtual value call(uint32_t argc, const value* argv) = 0;
};

// A native callable over a function object of the engine: a call hands it
// the script's arguments and answers what it returns. Built from a set
// callable (an unset one fails the assertion "f" and answers undefined).
// The callable lives, with whatever it holds, until the last value
// carrying the holder goes.
class native_function : public native_functor_holder {
 public:
  using callable = std::function<value(uint32_t argc, const value* argv)>;
  explicit native_function(const callable& f) : _f(f) { TOOL_ASSERT(f); }
  value call(uint32_t argc, const value* argv) override { return _f ? _f(argc, argv) : value(); }
  // A function value holding a new holder over the callable.
  static value make(const callable& f) {
    value v;
    v.set_resource(new native_function(f));
    return v;
  }

 private:
  callable _f;
};

}  // namespace tool
