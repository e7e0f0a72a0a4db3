/*
 * Builds, copies, releases, converts, compares, parses and prints a tagged value made of a kind
 * (_type), a units word (_units) and a 64-bit payload (_data). Payloads of the owning kinds are
 * reference counted: the makers take one reference, set() adds one through add_payload_ref, and
 * drop_payload gives it back, so copies share arrays and maps instead of duplicating them. Text
 * becomes a value through value_from_string, parse_number, parse_double and parse_units, which end
 * in the makers. The way back starts at to_string, which hands lengths, angles, durations and
 * colours to their own formatters. Lengths are stored in thousandths, angles in radians and
 * durations in seconds, and the unit is kept beside them for printing.
 */
#include "engine/tool/tl_value.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "engine/tool/tl_datetime.h"
#include "engine/tool/tl_json.h"
#include "engine/tool/tl_om.h"
#include "engine/tool/tl_printf.h"
#include "engine/tool/tl_ustring.h"

namespace tool {

namespace {

// Kinds whose payload pointer resource_of can turn into its counted base. t_object is left out
// because add_payload_ref and drop_payload give it a case of its own.
bool owns_resource(uint32_t t) {
  return t == value::t_array || t == value::t_map || t == value::t_function || t == value::t_object_proxy ||
         t == value::t_resource;
}

// The resource part of a payload of kinds 9, 10, 11, 13 and 15.
resource* resource_of(const value& v) {
  // Each pointer is read back with its concrete type and converted to the base by the return
  // statement, so the compiler makes whatever base adjustment the class layout needs.
  switch (v._type) {
    case value::t_array: return v._ptr<array_value>();
    case value::t_map:
    case value::t_function: return v._ptr<function_value>();
    case value::t_object_proxy: return v._ptr<object_proxy>();
    case value::t_resource: return v._ptr<resource>();
    default: return nullptr;
  }
}

// The scaled length units: 1-4, 7-13 and 16-24.
bool is_scaled_unit(uint32_t u) { return (u >= 1 && u <= 4) || (u >= 7 && u <= 13) || (u >= 16 && u <= 24); }

bool is_color_function_name(slice<char16_t> n) {
  for (const slice<char16_t>& name : color_function_names())
    if (n == name) return true;
  return false;
}

}  // namespace

// Converts toward zero and saturates: 2.9 gives 2, -2.9 gives -2 and 3e9 gives 2147483647. The
// range tests come before the cast because casting an out-of-range double to an integer is
// undefined in C++. Not-a-number gives 0.
int32_t truncate_to_int32(double d) {
  if (!(d == d)) return 0;
  if (d >= 2147483647.0) return 0x7FFFFFFF;
  if (d <= -2147483648.0) return int32_t(0x80000000u);
  return int32_t(d);
}

// The table and its literals are static, so the returned slice stays valid after the call.
slice<slice<char16_t>> color_function_names() {
  static const slice<char16_t> names[8] = {
      make_slice(u"rgb"), make_slice(u"rgba"), make_slice(u"color"), make_slice(u"hsl"),
      make_slice(u"hsv"), make_slice(u"tint"), make_slice(u"morph"), make_slice(u"currentcolor"),
  };
  return slice<slice<char16_t>>(names, 8u);
}

// --- construction ----------------------------------------------------------------------------
value::value(const ustring& s, uint32_t units) : _type(t_string), _units(units), _data(0) {
  ustring::block* b = s.get_data();
  // The value counts a reference of its own, beside the one the caller's string keeps.
  ustring::add_ref(b);
  _ptr(b);
}

value::value(slice<char16_t> s, uint32_t units) : _type(t_string), _units(units), _data(0) {
  // The new string's block reference passes to the value: the string object
  // is built in place and never destroyed.
  alignas(ustring) unsigned char storage[sizeof(ustring)];
  ustring* str = ::new (static_cast<void*>(storage)) ustring(s);
  _ptr(str->get_data());
}

value::value(const char16_t* s, uint32_t units) : value(make_slice(s), units) {}

// The record is first made a valid undefined value, because the assignment in the body replaces a
// value that must already be well formed. The two narrow-text constructors below do the same.
value::value(const string& s, uint32_t units) : _type(t_undefined), _units(0), _data(0) {
  *this = value(utf8_to_ustring(s.chars()), units);
}

value::value(const char* s) : _type(t_undefined), _units(0), _data(0) {
  *this = value(utf8_to_ustring(make_slice(s)), string_symbol);
}

value::value(slice<char> s) : _type(t_undefined), _units(0), _data(0) {
  *this = value(utf8_to_ustring(s), string_symbol);
}

value value::make_string(const ustring& s) { return value(s, string_error); }

value value::make_string(const char* s) {
  // The narrow text is in the system code page, which is UTF-8 here.
  return value(ustring(s), string_error);
}

value value::make_array(slice<value> items, uint32_t units) {
  array_value* av = new array_value();
  // An empty slice leaves the new array as it was built, so the result is an empty array and not
  // an undefined value.
  if (items.length) av->elements = items;
  value v;
  v._type = t_array;
  v._units = units;
  av->add_ref();
  v._ptr(av);
  return v;
}

value value::make_array(int n) {
  array_value* av = new array_value();
  // A count of zero or less gives an empty array.
  if (n > 0) av->elements.size(n);
  value v;
  v._type = t_array;
  av->add_ref();
  v._ptr(av);
  return v;
}

// Wraps an existing record or, for null, a new empty one. An existing record is shared and not
// copied, so later writes through this value are seen by its other holders.
value value::make_map(function_value* fv) {
  if (!fv) fv = new function_value();
  fv->add_ref();
  value v;
  v._type = t_map;
  v._ptr(fv);
  return v;
}

// A function value uses the same payload class as a map: the name goes into the record and the
// arguments into its params, which is why many switches treat both kinds together.
value value::make_function(const ustring& name) {
  function_value* fv = new function_value();
  fv->name = name;
  fv->add_ref();
  value v;
  v._type = t_function;
  v._ptr(fv);
  return v;
}

// number x 1000 truncated toward zero. A product that lies within rounding
// error of a whole number is that number: 1.005 is stored as the double just
// below it, and its thousandths must read 1005, not 1004, or every write and
// read of "1.005px" would lose a thousandth.
static int32_t thousandths(double number) {
  // The tolerance is relative plus a small absolute part, so it works near zero too. 1.005 gives a
  // product next to 1005 and reads 1005, while 0.0006 gives 0.6, which is far from 1 and truncates
  // to 0. Not-a-number fails the comparison and becomes 0 in truncate_to_int32.
  const double scaled = number * 1000.0;
  const double nearest = std::nearbyint(scaled);
  if (std::fabs(scaled - nearest) <= std::fabs(nearest) * 1e-12 + 1e-9) return truncate_to_int32(nearest);
  return truncate_to_int32(scaled);
}

// Stores the number in thousandths: 2.5 with px is kept as 2500. The 32-bit limit puts the largest
// magnitude near 2147483 units, and bigger numbers saturate there.
value value::make_length(double number, uint32_t unit) {
  value v;
  v._type = t_length;
  v._units = unit;
  // A unit that is not scaled reports the assertion and leaves the payload 0. The cast through
  // int64_t extends the sign over the whole word, so equal thousandths give equal _data, which
  // operator== compares.
  if (TOOL_ASSERT(is_scaled_unit(unit))) v._data = uint64_t(int64_t(thousandths(number)));
  return v;
}

double angle_to_radians(double number, uint32_t unit) {
  switch (unit) {
    case value::unit_deg: return number / 57.2957795;
    case value::unit_grad: return number * 0.015707963;
    case value::unit_turn: return 360.0 * number / 57.2957795;
    default: return number;
  }
}

// Inverse of angle_to_radians. Both must use the same constants, or an angle would print
// differently from the number it was read from.
double radians_to_angle(double radians, uint32_t unit) {
  switch (unit) {
    case value::unit_deg: return radians * 57.2957795;
    case value::unit_grad: return radians / 0.015707963;
    case value::unit_turn: return radians * 57.2957795 / 360.0;
    default: return radians;
  }
}

// With raw set the number is already in radians. The unit stays part of the value: 180deg and
// 0.5turn hold the same radians, yet operator== tells them apart by _units.
value value::make_angle(double number, uint32_t unit, bool raw) {
  return make_raw(t_angle, unit, bits_of(raw ? number : angle_to_radians(number, unit)));
}

// Durations are kept in seconds whatever the unit, so 250 with unit_ms is stored as 0.25. With raw
// set the number is taken as seconds and not divided.
value value::make_duration(double number, uint32_t unit, bool raw) {
  if (unit == unit_ms && !raw) number /= 1000.0;
  return make_raw(t_duration, unit, bits_of(number));
}

value value::make_bytes(slice<unsigned char> bytes, uint32_t units) {
  array<unsigned char> a(bytes);
  value v;
  v._type = t_bytes;
  v._units = units;
  array<unsigned char>::block* b = a.get_block();
  // The local array gives up its reference when the function returns, so the value needs one of
  // its own to keep the block alive.
  array<unsigned char>::add_ref(b);
  v._ptr(b);
  return v;
}

value value::make_object_proxy(object_proxy* p, uint32_t units) {
  value v;
  // A null pointer gives an undefined value and the units are ignored; make_object and make_asset
  // follow the same rule.
  if (!p) return v;
  p->add_ref();
  v._type = t_object_proxy;
  v._units = units;
  v._ptr(p);
  return v;
}

value value::make_object(object* p, uint32_t units) {
  value v;
  if (!p) return v;
  static_cast<resource*>(p)->add_ref();
  v._type = t_object;
  v._units = units;
  v._ptr(p);
  return v;
}

value value::make_asset(vom_asset_t* a, uint32_t units) {
  value v;
  if (!a) return v;
  dravin::om::add_ref(a);
  v._type = t_asset;
  v._units = units;
  v._ptr(a);
  return v;
}

void value::set_resource(resource* r, uint32_t units) {
  clear();
  // Setting a null resource just leaves the value undefined.
  if (!r) return;
  r->add_ref();
  _type = t_resource;
  _units = units;
  _ptr(r);
}

// --- copy and release ---------------------------------------------------------------------------
void value::set(const value& v) {
  // Without this test a self-assignment would release the payload in clear() and then copy a
  // record that is already gone.
  if (&v == this) return;
  clear();
  // A kind outside the known range leaves this value undefined. The test also keeps the shift by
  // _type below within the range of known kinds.
  if (v._type > max_type) {
    TOOL_ASSERT(false);
    return;
  }
  _type = v._type;
  _units = v._units;
  _data = v._data;
  // owning_kinds holds one bit per kind, so plain numbers are copied without entering the switch.
  // The reference is added after the copy because add_payload_ref reads the payload from this
  // record.
  if ((owning_kinds >> _type) & 1) add_payload_ref();
}

// Counterpart of drop_payload: a kind that gains a reference here must lose one there. A new
// owning kind has to be added to both and to owning_kinds, or its payload would leak or be
// released too early.
void value::add_payload_ref() {
  switch (_type) {
    case t_string: ustring::add_ref(_str()); break;
    case t_bytes: array<unsigned char>::add_ref(_bytes()); break;
    case t_object: static_cast<resource*>(_ptr<object>())->add_ref(); break;
    case t_asset: dravin::om::add_ref(_ptr<vom_asset_t>()); break;
    case t_array: _ptr<array_value>()->add_ref(); break;
    case t_map:
    case t_function: _ptr<function_value>()->add_ref(); break;
    default:
      // Object proxies and plain resources arrive here and are counted through their common base.
      if (owns_resource(_type)) resource_of(*this)->add_ref();
      break;
  }
}

// The first four cases do not touch _type, _units or _data, so a caller that goes on using the
// value has to reset them. The kinds that hold containers, proxies and resources reset the record
// themselves.
void value::drop_payload() {
  switch (_type) {
    case t_string: ustring::release(_str(), _units == string_secure); break;
    case t_bytes: array<unsigned char>::release(_bytes()); break;
    case t_object: static_cast<resource*>(_ptr<object>())->release(); break;
    case t_asset: dravin::om::release(_ptr<vom_asset_t>()); break;
    case t_array:
    case t_map:
    case t_function:
    case t_object_proxy:
    case t_resource: {
      // The record is reset before the payload goes, so that a payload whose
      // finalisation reaches this value again finds it undefined. The
      // payload classes of arrays and maps are final: their release is
      // called directly.
      const uint32_t t = _type;
      // The kind and the pointer are saved first, since the branches after the reset can no longer
      // read them from the record.
      void* p = _ptr<void>();
      _type = t_undefined;
      _units = 0;
      _data = 0;
      if (t == t_array)
        static_cast<array_value*>(p)->release();
      else if (t == t_map || t == t_function)
        static_cast<function_value*>(p)->release();
      else if (t == t_object_proxy)
        static_cast<object_proxy*>(p)->release();
      else
        static_cast<resource*>(p)->release();
      break;
    }
    default: TOOL_ASSERT(false); break;
  }
}

// --- kind tests ---------------------------------------------------------------------------------
bool value::is_function_call(slice<char16_t> name) const {
  // The kind is tested first because a map shares the payload class but is not a call, whatever
  // its name holds.
  return _type == t_function && _ptr<function_value>()->name.chars() == name;
}

bool value::is_variable_color() const {
  return _type == t_function && is_color_function_name(_ptr<function_value>()->name.chars());
}

// A call named "length" counts as a length as well. It has no stored number, so length_double and
// length_int give 0 for it.
bool value::is_length() const {
  return _type == t_length || (_type == t_function && _ptr<function_value>()->name.chars() == make_slice(u"length"));
}

// --- checked accessors -------------------------------------------------------------------------
ustring value::get_string() const {
  // A value of another kind reports the assertion and gives an empty string.
  if (!TOOL_ASSERT(_type == t_string)) return ustring();
  return ustring(_str());
}

string value::get_utf8() const { return to_utf8(get_string(), false); }

// The pointer is borrowed: no reference is added, so it is good only while some value still holds
// the array. A wrong kind gives null, which callers must expect; get_map, get_function,
// get_object_proxy and get_resource work the same way.
array_value* value::get_array() const {
  TOOL_ASSERT(_type == t_array);
  return _type == t_array ? _ptr<array_value>() : nullptr;
}

function_value* value::get_map() const {
  TOOL_ASSERT(_type == t_map);
  return _type == t_map ? _ptr<function_value>() : nullptr;
}

function_value* value::get_function() const {
  TOOL_ASSERT(_type == t_function);
  return _type == t_function ? _ptr<function_value>() : nullptr;
}

object_proxy* value::get_object_proxy() const {
  if (!TOOL_ASSERT(_type == t_object_proxy)) return nullptr;
  return _ptr<object_proxy>();
}

resource* value::get_resource() const {
  if (!TOOL_ASSERT(_type == t_resource)) return nullptr;
  return _ptr<resource>();
}

int64_t value::get_int64() const {
  TOOL_ASSERT(_type == t_int64 || _type == t_date || _type == t_int);
  return _i64();
}

date_time value::get_date() const {
  // Another kind gives the date built from zero.
  if (!TOOL_ASSERT(_type == t_date)) return date_time(int64_t(0));
  return date_time(_i64());
}

// An enum keeps the number of its item in _units and the pointer to its definition in the payload.
// Two enums are therefore equal only when both the definition and the item agree.
int value::get_enum() const {
  TOOL_ASSERT(_type == t_enum);
  return int(_units);
}

const html::enum_def* value::get_enum_def() const {
  TOOL_ASSERT(_type == t_enum);
  TOOL_ASSERT(_ptr());
  return _ptr<html::enum_def>();
}

int value::to_int() const {
  if (_type == t_enum) return int(_units);
  // Floats lose their fraction and saturate at the 32-bit limits. Durations and angles are also
  // doubles but are not accepted here.
  if (_type == t_float) return truncate_to_int32(_d());
  TOOL_ASSERT(_type == t_int || _type == t_bool);
  return _i();
}

bool value::to_bool() const {
  TOOL_ASSERT(_type == t_bool);
  return _data != 0;
}

// A colour written as a function, such as rgb() with arguments not yet worked out, has no colour
// word and must be told apart with is_variable_color first. Other kinds give 0.
uint64_t value::get_color() const {
  TOOL_ASSERT(!is_variable_color());
  return _type == t_color ? _data : 0;
}

array<unsigned char> value::get_bytes() const {
  if (_type != t_bytes) return array<unsigned char>();
  return array<unsigned char>(_bytes());
}

// --- lengths -------------------------------------------------------------------------------------
double value::length_double() const {
  TOOL_ASSERT(is_length());
  // 2500 px reads as 2.5. Units that are not scaled, such as keywords, do not hold thousandths, so
  // they give 0 instead of a meaningless number.
  if (_type == t_length && is_scaled_unit(_units)) return double(_i()) / 1000.0;
  return 0.0;
}

int value::length_int() const {
  TOOL_ASSERT(is_length());
  // Integer division drops the fraction toward zero: 2999 gives 2 and -1500 gives -1.
  if (_type == t_length && is_scaled_unit(_units)) return _i() / 1000;
  return 0;
}

// --- lenient conversions ---------------------------------------------------------------------------
int value::get_int(int def) const {
  // The default is returned only for kinds that have no case here. A string that does not parse
  // gives 0, not def, so callers cannot detect bad text through the default.
  switch (_type) {
    case t_bool:
    case t_int:
    case t_color: return _i();
    case t_float: return truncate_to_int32(_d());
    case t_string: {
      ustring s(_str());
      slice<char16_t> t = s.chars();
      int v = 0;
      return parse_int(t, v, 0) ? v : 0;
    }
    case t_length: return length_int();
    case t_enum: return int(_units);
    default: return def;
  }
}

// Gives the truth of a value, with def for kinds that have no case, undefined and null among them.
bool value::get_bool(bool def) const {
  switch (_type) {
    case t_bool: return _data != 0;
    case t_int:
    // A length is tested in thousandths, so 0.4px, stored as 400, is true.
    case t_length: return _i() != 0;
    case t_float:
    case t_duration:
    // The fraction is dropped first, so a float of 0.9 counts as false and 1.0 as true.
    case t_angle: return std::trunc(_d()) != 0;
    case t_string: {
      ustring s(_str());
      // Only the empty text and exactly "false" are false; the text "0" is true.
      return !(s.is_empty() || s == u"false");
    }
    // Containers are true when they hold at least one item.
    case t_array: return _ptr<array_value>()->elements.size() > 0;
    case t_map: return _ptr<function_value>()->params.size() > 0;
    case t_object: return _data != 0;
    default: return def;
  }
}

// Durations give seconds and angles give radians whatever unit they were written in, so 250ms
// reads as 0.25.
double value::get_double(double def) const {
  switch (_type) {
    case t_bool:
    case t_int: return double(_i());
    case t_float:
    case t_duration:
    case t_angle: return _d();
    case t_string: {
      ustring s(_str());
      slice<char16_t> t = s.chars();
      bool read = false;
      const double d = parse_double(t, read);
      // Text after the number is ignored, so "12px" gives 12. Text without a number gives 0.0, not
      // def.
      return read ? d : 0.0;
    }
    case t_length: return length_double();
    case t_color: TOOL_ASSERT(false); return def;
    default: return def;
  }
}

double value::string_to_double(const char16_t* s) {
  slice<char16_t> t = make_slice(s);
  bool read = false;
  const double d = parse_double(t, read);
  return read ? d : 0.0;
}

// --- items -----------------------------------------------------------------------------------------
value value::get_item(const value& key) const {
  // Lookup by key covers maps, functions and proxies. An array gives an undefined value here even
  // for an integer key; its elements are reached through nth.
  switch (_type) {
    case t_map:
    case t_function: {
      value out;
      _ptr<function_value>()->params.find(key, out);
      return out;
    }
    case t_object_proxy: return _ptr<object_proxy>()->get_by_key(key);
    default: return value();
  }
}

value value::operator[](const char* name) const { return get_item(value(name)); }

// Reads by position. For maps and functions the index is the place in the dictionary, not a
// numeric key. An index below 0 or past the end gives an undefined value.
value value::nth(int index) const {
  switch (_type) {
    case t_array: {
      const array<value>& e = _ptr<array_value>()->elements;
      if (index < 0 || index >= e.size()) return value();
      return e[index];
    }
    case t_map:
    case t_function: {
      const dictionary<value, value, 11>& d = _ptr<function_value>()->params;
      if (index < 0 || index >= d.size()) return value();
      return d.value(index);
    }
    case t_object_proxy: return _ptr<object_proxy>()->get_item(index);
    default: return value();
  }
}

// A value that is neither a map nor a function is turned into a map first, and what it held before
// is lost, arrays included.
void value::set_item(const value& key, const value& item) {
  if (_type != t_map && _type != t_function) {
    // The key or the item may live inside the payload about to be dropped.
    value k(key), it(item);
    *this = make_map();
    set_item(k, it);
    return;
  }
  // The dictionary is changed in place with no private copy, so every value that shares this
  // payload sees the new item.
  dictionary<value, value, 11>& d = _ptr<function_value>()->params;
  // An undefined key means append: the item goes in through the dictionary's push.
  if (key.is_undefined()) {
    d.push(item);
    return;
  }
  // The item may be one of this map's own: storing a new key can move them.
  const value it(item);
  d[key] = it;
}

void value::push(const value& item) {
  // A value of another kind becomes an array holding just the new item: pushing 7 onto the number
  // 5 gives an array with 7 alone. The item is copied first because it may live inside the payload
  // being replaced.
  if (_type != t_array) {
    value it(item);
    *this = make_array(0);
    _ptr<array_value>()->elements.push(it);
    return;
  }
  _ptr<array_value>()->elements.push(item);
}

// Replaces each proxy by the plain value it isolates to, going down through maps, function
// arguments and arrays. Containers are changed in place, so other holders of the same payload see
// the result too.
void value::resolve_proxies() {
  switch (_type) {
    case t_object_proxy: {
      value plain;
      // The returned flag is not used. A proxy whose isolate writes nothing, as the base class
      // does, turns this value into an undefined one.
      _ptr<object_proxy>()->isolate(plain);
      *this = std::move(plain);
      break;
    }
    case t_map:
    case t_function: {
      dictionary<value, value, 11>& d = _ptr<function_value>()->params;
      // Only the items are walked; the keys of the dictionary stay as they are.
      for (int i = 0; i < d.size(); ++i) d.value(i).resolve_proxies();
      break;
    }
    case t_array: {
      array<value>& e = _ptr<array_value>()->elements;
      for (int i = 0; i < e.size(); ++i) e[i].resolve_proxies();
      break;
    }
    default: break;
  }
}

// Finds the name by a linear search over the definition's items; the first item with a matching
// number wins. A missing definition or an unknown number gives an empty slice.
slice<char16_t> value::enum_name(const value& v) {
  if (!TOOL_ASSERT(v.is_enum())) return slice<char16_t>();
  const html::enum_def* def = v._ptr<html::enum_def>();
  if (!def) return slice<char16_t>();
  for (const html::enum_def::item& it : def->items)
    if (uint32_t(it.value) == v._units) return make_slice(it.name);
  return slice<char16_t>();
}

// --- equality and hashing ---------------------------------------------------------------------------
bool value::operator==(const value& v) const {
  // Kinds are not converted: the integer 1 and the float 1.0 are unequal. Callers that want text
  // and numbers to match use equal() with loose set.
  if (_type != v._type) return false;
  if (_data == v._data) return _units == v._units;
  switch (_type) {
    case t_string: {
      const ustring::block* a = _str();
      const ustring::block* b = v._str();
      // Comparing lengths first avoids reading the text when the strings cannot be equal.
      if (a->length != b->length) return false;
      return text_compare(const_cast<ustring::block*>(a)->chars(), const_cast<ustring::block*>(b)->chars()) == 0;
    }
    case t_array: {
      const array<value>& a = _ptr<array_value>()->elements;
      const array<value>& b = v._ptr<array_value>()->elements;
      if (a.size() != b.size()) return false;
      // Elements are compared recursively from the last to the first, and the walk ends at the
      // first difference.
      for (int i = a.size(); i-- > 0;)
        if (!(a[i] == b[i])) return false;
      return true;
    }
    case t_map:
    case t_function: {
      const function_value* a = _ptr<function_value>();
      const function_value* b = v._ptr<function_value>();
      return a->name == b->name && a->params == b->params;
    }
    case t_object_proxy: return _ptr<object_proxy>()->equals(v._ptr<object_proxy>());
    // The remaining kinds are equal only when the payload words match, so two byte arrays with the
    // same content in separate blocks are unequal. Floats are compared by their bits, which makes
    // 0.0 and -0.0 differ.
    default: return false;
  }
}

bool value::equal(const value& v, bool loose) const {
  // Text comparison applies only when exactly one side is a string: the string "5" then equals the
  // integer 5. Two strings, or two values of other kinds, still go through operator==.
  if (loose && (_type == t_string) != (v._type == t_string)) return to_string() == v.to_string();
  return *this == v;
}

// Values that are equal under operator== must hash alike, or a dictionary keyed by values would
// miss entries. A change to one of the two therefore needs a look at the other.
uint32_t value::hash() const {
  const uint32_t t = _type, u = _units, d = lo_dword(_data);
  switch (_type) {
    case t_undefined: return 0;
    case t_null: return 1 + u;
    case t_bool: return 2 + d;
    case t_int:
    case t_length: return t + d + 1 + u;
    case t_float:
    case t_duration:
    case t_angle: return t + d + u;
    case t_string: {
      ustring::block* b = _str();
      // Strings are hashed by their characters and not by the block pointer, because equal texts
      // may live in separate blocks.
      return hash_text(b->chars(), b->length);
    }
    case t_array: return _ptr<array_value>()->elements.hash();
    case t_function: {
      const function_value* f = _ptr<function_value>();
      // The rotation keeps the two halves from cancelling: with a plain exclusive-or, a name and
      // arguments that happened to have the same hash would give 0.
      return f->name.hash() ^ rotl1(f->params.hash());
    }
    case t_color: return t + hi_dword(_data) + lo_dword(_data);
    // The hash comes from the definition pointer alone, so items of one enum share a hash and
    // operator== separates them.
    case t_enum: return uint32_t(uintptr_t(_data));
    default: TOOL_ASSERT(false); return 0;
  }
}

// --- text form -----------------------------------------------------------------------------------------
namespace {

// The colour text: empty when undefined, "transparent", "rgb(r,g,b)" or
// "rgba(r,g,b,p%)" with the opacity in whole percent.
ustring color_text(uint64_t word) {
  const bool indirect = (word & color_kind_bit) != 0;
  // The low 32 bits hold red in the lowest byte, then green, then blue, with the inverted opacity
  // on top. 0x7F0000FF gives r = 255 and a = 255 - 127 = 128, which prints as rgba(255,0,0,50%),
  // since 128 * 100 / 255 truncates to 50.
  const uint32_t p = uint32_t(word);
  if (indirect && p == 0) return ustring();  // the undefined colour
  // A top byte of 0xFF means no opacity at all, so the red, green and blue parts no longer matter.
  if (!indirect && p >= 0xFF000000u) return ustring(u"transparent");
  const int r = int(p & 0xFF), g = int((p >> 8) & 0xFF), b = int((p >> 16) & 0xFF);
  const int a = 255 - int(p >> 24);
  if (a == 255) return ustring::format(u"rgb(%d,%d,%d)", r, g, b);
  return ustring::format(u"rgba(%d,%d,%d,%d%%)", r, g, b, a * 100 / 255);
}

}  // namespace

// The default text is used for undefined values and for kinds that have no text form here. Value
// equality with loose set also relies on this text.
ustring value::to_string(const char16_t* def) const {
  switch (_type) {
    case t_undefined: return ustring(def);
    case t_null: return ustring(u"null");
    case t_bool: return ustring(_data ? u"true" : u"false");
    case t_int: {
      number_text buf;
      // The slice points into the local buffer, so the string has to be built from it before the
      // function returns.
      return ustring(int64_to_text(buf, _i(), 10, 0));
    }
    case t_float: {
      char16_t buf[float_text_size];
      return ustring(buf, format_float(_d(), buf));
    }
    case t_string: {
      ustring s(_str());
      // Url and selector strings print with their wrapper, so an url string of a.png gives
      // url(a.png). Code that needs the bare text must use get_string.
      if (_units == string_url) return ustring(make_slice(u"url("), s.chars()) + make_slice(u")");
      if (_units == string_selector) return ustring(make_slice(u"selector("), s.chars()) + make_slice(u")");
      return s;
    }
    case t_date: {
      const string iso = date_time(_i64()).emit_iso(_units);
      return ustring(iso);
    }
    case t_length: return length_to_string(*this);
    case t_array:
    // Arrays and maps are both written by the same emitter, which appends to the string.
    case t_map: {
      ustring out;
      xjson::emit(out, *this, 0, false);
      return out;
    }
    case t_function: return xjson::function_text(*this);
    case t_duration: return ustring(duration_to_string(_d(), _units));
    case t_angle: return ustring(angle_to_string(_d(), _units));
    case t_color: return color_text(_data);
    case t_enum: return ustring(enum_name(*this));
    default: return ustring(def);
  }
}

// --- object proxies and objects: default answers ----------------------------------------------------------
ustring object_proxy::to_string() { return ustring(); }
int object_proxy::size() { return 0; }
value object_proxy::get_item(int) { return value(); }
// In these default answers false says that the request was not handled, and the output arguments
// are left untouched, so a caller must give them a value beforehand or test the result.
bool object_proxy::set_item(int, const value&) { return false; }
value object_proxy::get_by_key(const value&) { return value(); }
bool object_proxy::set_by_key(const value&, const value&) { return false; }
bool object_proxy::get_native_object(void**) { return false; }
bool object_proxy::set_bytes(const void*) { return false; }
// Two different proxies are unequal unless their class says otherwise; operator== has already
// dealt with the same pointer before it asks.
bool object_proxy::equals(const object_proxy*) { return false; }
bool object_proxy::get_typed_bytes(slice<unsigned char>&, int&, bool&, bool&) { return false; }
bool object_proxy::get_bytes(slice<unsigned char>&) { return false; }
value object_proxy::invoke(const value&, int, const value*) { return value(); }
bool object_proxy::visit(visitor, void*) { return false; }
bool object_proxy::isolate(value&) { return false; }
void object_proxy::detach() {}

// As with proxies, a class that overrides none of these answers nothing: false is returned and the
// output value is not written.
bool object::get_constant(slice<char16_t>, value&) { return false; }
bool object::get_variable(slice<char16_t>, value&) { return false; }
bool object::get_attribute(slice<char16_t>, value&) { return false; }
bool object::set_attribute(slice<char16_t>, const value&) { return false; }
bool object::get_property(slice<char16_t>, value&) { return false; }
bool object::set_property(slice<char16_t>, const value&) { return false; }
bool object::get_state(slice<char16_t>, value&) { return false; }
bool object::set_state(slice<char16_t>, const value&) { return false; }
bool object::call(slice<char16_t>, int, const value*, value&) { return false; }
bool object::get_item(const value&, value&) { return false; }
bool object::set_item(const value&, const value&) { return false; }
bool object::length_to_pixels(const value&, int&) { return false; }
void object::enumerate(enumerator&) {}
// An object counts as true unless its class decides differently.
bool object::is_true() { return true; }
type_id_t object::object_type() { return type_id(); }
bool object::reserved_16(void*) { return false; }
bool object::reserved_17(void*) { return false; }

// --- numbers with units: reading ---------------------------------------------------------------------------
int64_t parse_int64(slice<char16_t>& s, unsigned radix, bool& any, bool& out_of_range) {
  // The sign is noted before parse_integer moves the slice past it.
  const bool negative = s.length && s.start[0] == u'-';
  uint64_t v = 0;
  bool overflow = false;
  any = parse_integer(s, v, radix, &overflow);
  out_of_range = false;
  // Without a single digit the result is 0 with any false, so callers must test any to tell that
  // from a written zero.
  if (!any) return 0;
  // A magnitude past the signed 64-bit range saturates: a wrapped one would
  // read as a number of the other sign ("18446744073709551615" as -1).
  const uint64_t magnitude = negative ? uint64_t(0) - v : v;
  // The negative side reaches one further: 9223372036854775808 is accepted after a minus sign but
  // saturates without one.
  const uint64_t limit = negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
  if (overflow || magnitude > limit) {
    out_of_range = true;
    return negative ? INT64_MIN : INT64_MAX;
  }
  // The negation is done on the unsigned number because the magnitude of INT64_MIN does not fit a
  // signed 64-bit integer.
  return negative ? int64_t(uint64_t(0) - magnitude) : int64_t(magnitude);
}

// The shorter overloads drop the flags but not the saturation, so a number too large still comes
// back as the nearest limit.
int64_t parse_int64(slice<char16_t>& s, unsigned radix, bool& any) {
  bool out_of_range;
  return parse_int64(s, radix, any, out_of_range);
}

int64_t parse_int64(slice<char16_t>& s, unsigned radix) {
  bool any;
  return parse_int64(s, radix, any);
}

// Reads optional spaces, a sign, digits, a point and an exponent from the front of the slice,
// independently of the locale, and leaves the unparsed rest in s for parse_units.
double parse_double(slice<char16_t>& s, bool& read) {
  read = false;
  const char16_t* p = s.start;
  const char16_t* const e = s.start + s.length;
  while (p < e && is_space(*p)) ++p;
  bool negative = false;
  if (p < e && (*p == u'+' || *p == u'-')) {
    negative = *p == u'-';
    ++p;
  }
  const char16_t* const after_sign = p;
  double mantissa = 0.0;
  int64_t decimals = 0;
  bool any_digit = false;
  for (; p < e && is_digit(*p); ++p) {
    // Digits on both sides of the point are gathered into one whole number and the decimals are
    // only counted: "12.34" gives 1234 with 2 decimals. The scaling is done once at the end, which
    // rounds less than adding tenths and hundredths.
    mantissa = mantissa * 10.0 + double(*p - u'0');
    any_digit = true;
  }
  if (p < e && *p == u'.') {
    if (p + 1 == e) {
      ++p;  // a point that ends the text belongs to the number
    } else if (p[1] != u'.') {
      ++p;
      for (; p < e && is_digit(*p); ++p) {
        mantissa = mantissa * 10.0 + double(*p - u'0');
        ++decimals;
        any_digit = true;
      }
    }
    // "1..5": the point starts a range and stays in the text.
  }
  if (!any_digit) {
    // The slice has moved past the spaces and the sign although nothing was read, so a caller that
    // wants the whole text back has to keep its own copy, as parse_number does.
    s = slice<char16_t>(after_sign, e);
    return 0.0;
  }
  if (negative) mantissa = -mantissa;

  int64_t exponent = 0;
  if (p < e && (*p == u'e' || *p == u'E')) {
    ++p;
    bool exp_negative = false;
    if (p < e && (*p == u'+' || *p == u'-')) {
      exp_negative = *p == u'-';
      ++p;
    }
    if (p < e && is_digit(*p)) {
      int64_t x = 0;
      for (; p < e && is_digit(*p); ++p)
        if (x < 100000000) x = x * 10 + (*p - u'0');  // beyond this every power is out of range
      exponent = exp_negative ? -x : x;
    } else {
      // For "2em" the 'e' was taken as the start of an exponent, but 'm' is no digit, so the rest
      // becomes "em" again.
      --p;  // give one character back: the 'e' of "em" and "ex" stays for the unit
    }
  }

  // mantissa x 10^power through repeated squaring of 10. A zero stays zero
  // (a square that has grown to infinity would make it NaN).
  int64_t power = exponent - decimals;
  uint64_t bits = mantissa == 0.0 ? 0 : uint64_t(power < 0 ? -power : power);
  double square = 10.0;
  // Each set bit of the power applies one square. For power 5, binary 101, the mantissa is
  // multiplied by 10 and then by 10000. Negative powers divide, since 10 and its smaller powers
  // are exact in a double while 0.1 is not.
  while (bits) {
    if (bits & 1) {
      if (power >= 0)
        mantissa *= square;
      else
        mantissa /= square;
    }
    bits >>= 1;
    // The square grows only while bits remain, so it does not overflow on a step that nobody would
    // use.
    if (bits) square *= square;
  }
  s = slice<char16_t>(p, e);
  read = true;
  return mantissa;
}

// Chooses a maker by the suffix that follows the number; no suffix gives a plain float. Only the
// start of the rest is compared and what comes after a known suffix is not examined. An unknown
// suffix gives an undefined value, which lets value_from_string keep the text as a string.
value parse_units(double number, slice<char16_t> rest, bool percent) {
  if (!rest.length) return value(number);
  auto is = [&rest](const char16_t* suffix) { return rest.starts_with(make_slice(suffix)); };
  auto length = [number](uint32_t unit) { return value::make_length(number, unit); };
  switch (rest.start[0]) {
    case u'%':
      if (!percent) return value();
      // The double sign has to be tested before the single one, which would match it too. "50%%"
      // becomes 0.5 of the unit sp, stored as 500, and prints as "0.5*".
      if (is(u"%%")) return value::make_length(number / 100.0, value::sp);
      return length(value::pr);
    case u'*': return percent ? length(value::sp) : value();
    case u'c':
      if (is(u"ch")) return length(value::ch);
      if (is(u"cm")) return length(value::cm);
      break;
    case u'd':
      if (is(u"dip")) return length(value::dip);
      if (is(u"deg")) return value::make_angle(number, value::unit_deg);
      break;
    case u'e':
      if (is(u"em")) return length(value::em);
      if (is(u"ex")) return length(value::ex);
      break;
    case u'f':
      // "fx" and "*" give the same unit, so "2fx" is written back as "2*".
      if (is(u"fx")) return length(value::sp);
      break;
    case u'g':
      if (is(u"grad")) return value::make_angle(number, value::unit_grad);
      break;
    case u'i':
      if (is(u"in")) return length(value::in);
      break;
    case u'm':
      if (is(u"mm")) return length(value::mm);
      if (is(u"ms")) return value::make_duration(number, value::unit_ms);
      break;
    case u'p':
      if (is(u"px")) return length(value::px);
      if (is(u"pt")) return length(value::pt);
      if (is(u"pc")) return length(value::pc);
      if (is(u"pr")) return length(value::pr);
      if (is(u"ppx")) return length(value::ppx);
      break;
    case u'r':
      if (is(u"rem")) return length(value::rem);
      if (is(u"rad")) return value::make_angle(number, value::unit_rad);
      break;
    case u's': return value::make_duration(number, value::unit_s);
    case u't':
      if (is(u"turn")) return value::make_angle(number, value::unit_turn);
      break;
    case u'v':
      if (is(u"vw")) return length(value::pr_view_width);
      if (is(u"vh")) return length(value::pr_view_height);
      if (is(u"vmin")) return length(value::pr_view_min);
      if (is(u"vmax")) return length(value::pr_view_max);
      break;
    default: break;
  }
  return value();
}

// Tries the three keywords, then a number with or without a unit, and falls back to a string.
// "1.5em" becomes a length and "12abc" stays a string. Empty text gives an undefined value.
value value_from_string(slice<char16_t> text) {
  if (!text.length) return value();
  if (text == make_slice(u"true")) return value(true);
  if (text == make_slice(u"false")) return value(false);
  if (text == make_slice(u"null")) return value::make_null();
  // Percent is off here, so "50%" fails as a number and is kept as a string.
  value n = parse_number(text, false);
  if (n.is_defined()) return n;
  return value(ustring(text));
}

value parse_number(slice<char16_t> text, bool percent) {
  // The integer attempt moves its own slice. When it turns out that a point, an exponent or a unit
  // follows, reading starts again from the kept text, or "1.5em" would lose its 1.
  const slice<char16_t> kept = text;
  slice<char16_t> t = text;
  bool any = false, out_of_range = false;
  const int64_t n = parse_int64(t, 10, any, out_of_range);
  if (!any) return value();
  // "42n" asks for a 64-bit integer even when the number is small. The suffix is tested before the
  // range, so a number too large keeps its saturated value here.
  if (t.length == 1 && t.start[0] == u'n') return value::make_int64(n);
  // An integer past 64 bits is the number it writes, as a float.
  if (t.length || out_of_range) {
    slice<char16_t> d = kept;
    bool read = false;
    const double x = parse_double(d, read);
    if (!read) return value();
    return parse_units(x, d, percent);
  }
  // The smallest fitting integer kind is chosen: 2147483647 gives a t_int and 2147483648 a 64-bit
  // integer. Since operator== compares kinds first, the same number must not end up in both.
  if (n >= -2147483648LL && n <= 2147483647LL) return value::make_int(int(n));
  return value::make_int64(n);
}

// --- numbers with units: writing ---------------------------------------------------------------------------
namespace {
// "%f" of the engine's formatter for numbers below 10^15 in magnitude, by
// the formatter's own steps (the integer part, then the fraction scaled by
// 10^6 and rounded half up, carrying into the integer part), without its
// general machinery: the text is the same, character for character. 0 for
// other numbers (infinities, not-a-number, larger magnitudes).
uint32_t fixed_six(double d, char16_t* buf) {
  static const double scale = std::pow(10.0, 6);
  // Written as a negated test so that not-a-number, which fails every comparison, is refused as
  // well.
  if (!(std::fabs(d) < 1e15)) return 0;
  char16_t* p = buf;
  if (d < 0) *p++ = u'-';
  const double ax = std::fabs(d);
  double ip = std::floor(ax);
  double f = std::round((ax - ip) * scale);
  // 1.9999996 has a fraction that rounds to 1000000, which does not fit six places. One is carried
  // over and the text becomes "2.000000".
  if (f >= scale) {
    ip += 1;
    f -= scale;
  }
  // Sixteen places are enough: the integer part is at most 10^15 even after a carry.
  char16_t digits[16];
  char16_t* q = digits + 16;
  uint64_t iv = uint64_t(ip);
  do {
    *--q = char16_t(u'0' + iv % 10);
    iv /= 10;
  } while (iv);
  while (q < digits + 16) *p++ = *q++;
  *p++ = u'.';
  uint64_t fv = uint64_t(f);
  // The fraction is written from the last of six fixed places to the first, so its leading zeros
  // are kept: 0.05 gives 50000 and prints "050000".
  for (int i = 5; i >= 0; --i) {
    p[i] = char16_t(u'0' + fv % 10);
    fv /= 10;
  }
  p += 6;
  *p = 0;
  return uint32_t(p - buf);
}
}  // namespace

// Writes up to six decimals and strips the needless zeros, but keeps one place after the point so
// that a float still looks like one: 2.5 gives "2.5" and 3 gives "3.0". Use the returned length,
// since the stripped zeros are still in the buffer.
uint32_t format_float(double d, char16_t (&buf)[float_text_size]) {
  uint32_t n = fixed_six(d, buf);
  if (!n) n = snwprintf(buf, float_text_size, u"%f", d);
  // The formatter may report a length beyond the buffer, so it is cut here before it is used as an
  // index.
  if (n >= float_text_size) n = float_text_size - 1;
  int point = -1;
  for (uint32_t i = 0; i < n; ++i) {
    if (buf[i] == u'.') {
      point = int(i);
      break;
    }
  }
  // Trailing zeros go while they stand more than one place after the point;
  // a text without a point loses them down to its first character.
  while (n > 1 && int(n) - 1 > point + 1 && buf[n - 1] == u'0') --n;
  return n;
}

namespace {
void append_text(array<char16_t>& out, const char16_t* s) {
  if (s) out.push(make_slice(s));
}
// Reverses the half-open range from a up to b. Both number writers produce their digits lowest
// first and turn them around with it.
void reverse(char16_t* a, char16_t* b) {
  while (a < b) {
    --b;
    const char16_t t = *a;
    *a = *b;
    *b = t;
    ++a;
  }
}
}  // namespace

// Writes n divided by 10^decimals without using floating point: 1250 with 3 decimals gives "1.25".
// The result points into buf and is good until buf is reused or destroyed.
slice<char16_t> fixed_to_text(number_text& buf, int32_t n, int decimals, const char16_t* prefix,
                              const char16_t* suffix) {
  array<char16_t>& out = buf._chars;
  out.clear();
  append_text(out, prefix);
  // Only what follows this position is reversed, which keeps the prefix readable.
  const int start = out.size();
  // Widening to 64 bits before the negation lets the lowest 32-bit number through without
  // overflow.
  uint64_t m = n < 0 ? uint64_t(-int64_t(n)) : uint64_t(n);
  bool any_fraction = false;
  for (int i = 0; i < decimals; ++i) {
    const char16_t d = char16_t(u'0' + m % 10);
    m /= 10;
    // Digits arrive lowest first, so zeros met before the first other digit are trailing zeros and
    // are dropped. For 1250 the 0 is skipped and 5 and 2 are kept; for 2000 nothing is kept and no
    // point is written.
    if (any_fraction || d != u'0') {
      out.push(d);
      any_fraction = true;
    }
  }
  if (any_fraction) out.push(u'.');
  // Runs at least once, so 500 with 3 decimals gets its leading zero and reads "0.5".
  do {
    out.push(char16_t(u'0' + m % 10));
    m /= 10;
  } while (m);
  if (n < 0) out.push(u'-');
  reverse(out.head() + start, out.end());
  append_text(out, suffix);
  return out;
}

// The width counts digits and padding but not the sign: -5 with width 3 and pad '0' gives "-005".
// A radix outside 2 to 36 gives an empty slice.
slice<char16_t> int64_to_text(number_text& buf, int64_t n, unsigned radix, int width, char16_t pad) {
  static const char16_t digits[] = u"0123456789abcdefghijklmnopqrstuvwxyz";
  array<char16_t>& out = buf._chars;
  out.clear();
  if (radix < 2 || radix > 36) return slice<char16_t>();
  // Negating in unsigned arithmetic also works for INT64_MIN, whose magnitude has no signed form.
  uint64_t m = n < 0 ? 0 - uint64_t(n) : uint64_t(n);
  do {
    out.push(digits[m % radix]);
    m /= radix;
  } while (m);
  while (out.size() < width) out.push(pad);
  if (n < 0) out.push(u'-');
  reverse(out.head(), out.end());
  return out;
}

ustring length_to_string(const value& v) {
  if (!v.is_length()) TOOL_REPORT("is_length()");
  // Indexed by the stored keyword number plus one, because the numbers start at -1: -1 is
  // "smaller", 0 is "none" and 11 is "auto". The null rows are numbers without a keyword and hold
  // the later rows in place, so entries must not be removed or reordered.
  static const char16_t* const keywords[] = {u"smaller",
                                             u"none",
                                             u"larger",
                                             u"xx-small",
                                             u"x-small",
                                             u"small",
                                             u"medium",
                                             u"large",
                                             u"x-large",
                                             u"xx-large",
                                             u"thin",
                                             u"thick",
                                             u"auto",
                                             u"inherit",
                                             u"min-content",
                                             u"max-content",
                                             nullptr,
                                             nullptr,
                                             nullptr,
                                             u"system-scrollbar-height",
                                             u"system-scrollbar-width",
                                             u"system-small-icon-height",
                                             u"system-small-icon-width",
                                             u"system-border-width",
                                             u"system-border-3d-width"};
  static const char16_t not_a_unit[] = u"{not a length unit}";
  // A call named "length" passes the check above but has no unit to print, so it ends here.
  if (v._type != value::t_length) return ustring(not_a_unit);
  number_text buf;
  const int32_t n = v._i();
  const char16_t* suffix = nullptr;
  switch (v._units) {
    case value::em: suffix = u"em"; break;
    case value::ex: suffix = u"ex"; break;
    case value::pr: suffix = u"%"; break;
    case value::sp: suffix = u"*"; break;
    case value::px: suffix = u"px"; break;
    case value::in: suffix = u"in"; break;
    case value::cm: suffix = u"cm"; break;
    case value::mm: suffix = u"mm"; break;
    case value::pt: suffix = u"pt"; break;
    case value::pc: suffix = u"pc"; break;
    case value::dip: suffix = u"dip"; break;
    case value::pr_view_width: suffix = u"vw"; break;
    case value::pr_view_height: suffix = u"vh"; break;
    case value::pr_view_min: suffix = u"vmin"; break;
    case value::pr_view_max: suffix = u"vmax"; break;
    case value::rem: suffix = u"rem"; break;
    case value::ppx: suffix = u"ppx"; break;
    case value::ch: suffix = u"ch"; break;
    // A stored 50000 prints as "width(50%)"; the prefix and suffix together form the call.
    case value::pr_width: return ustring(fixed_to_text(buf, n, 3, u"width(", u"%)"));
    case value::pr_height: return ustring(fixed_to_text(buf, n, 3, u"height(", u"%)"));
    // Here n is a keyword number and not a count of thousandths.
    case value::named: {
      const int index = n + 1;
      if (index >= 0 && index < int(sizeof keywords / sizeof keywords[0]) && keywords[index])
        return ustring(keywords[index]);
      return ustring(not_a_unit);
    }
    // Zero is the only number that has a text without a unit.
    case value::no_unit: return ustring(n == 0 ? u"0" : not_a_unit);
    default: return ustring(not_a_unit);
  }
  return ustring(fixed_to_text(buf, n, 3, nullptr, suffix));
}

namespace {
// "%.2g" (two significant digits, the shorter of the fixed and the exponent
// forms) followed by a name; locale-free.
string two_digits_with(double d, const char* name) {
  char buf[64];
  // Two significant digits make the text short, a few characters even with an exponent, so the 40
  // places cannot run out and the result needs no error check. 0.25 seconds gives "0.25s", while
  // 250 milliseconds gives "2.5e+02ms".
  const std::to_chars_result r = std::to_chars(buf, buf + 40, d, std::chars_format::general, 2);
  const size_t n = size_t(r.ptr - buf);
  return string(slice<char>(buf, uint32_t(n)), make_slice(name));
}
}  // namespace

string angle_to_string(double radians, uint32_t unit) {
  // Indexed by the unit number, so the order must follow that of the angle unit constants.
  static const char* const names[] = {"rad", "deg", "grad", "turn"};
  // Units outside the table are kept in radians; they print as such.
  const char* name = unit < 4 ? names[unit] : "rad";
  return two_digits_with(radians_to_angle(radians, unit), name);
}

// The stored number is in seconds, so the milliseconds are computed back before printing. Any unit
// other than unit_ms prints as seconds.
string duration_to_string(double seconds, uint32_t unit) {
  if (unit == value::unit_ms) return two_digits_with(seconds * 1000.0, "ms");
  return two_digits_with(seconds, "s");
}

}  // namespace tool
