/*
 * Checks tool::value, the tagged record that carries numbers, strings, containers, objects and
 * resources through the engine, along with the number parsers and writers that go with it. Most
 * tests are tables of a value and its expected fields, conversion or text. Ownership is tested by
 * reading the reference counts of shared payloads while copies come and go. Accessors used on the
 * wrong kind report a failed condition and carry on, so these tests put a report recorder on the
 * stack first and compare the text of the condition.
 */
#include "engine/tool/tl_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/tool/tl_datetime.h"
#include "engine/tool/tl_native_functor.h"
#include "engine/tool/tl_om.h"
#include "engine/tool/tl_printf.h"
#include "engine/tool/tl_ustring.h"
#include "tests/support/report_recorder.h"

using tool::slice;
using tool::ustring;
using tool::value;

extern "C" {
// An asset written in C (tl_value_asset_c.c).
vom_asset_t* test_c_asset_new(void);
int32_t test_c_asset_count(const vom_asset_t* a);
void test_c_asset_free(vom_asset_t* a);
}

namespace {

std::u16string text(const ustring& s) { return std::u16string(s.c_str(), size_t(s.length())); }
std::u16string text(slice<char16_t> s) { return std::u16string(s.start, s.length); }
slice<char16_t> sl(const char16_t* s) { return tool::make_slice(s); }

// Counts the holders of the string block inside v. It reads the string pointer directly, so v has
// to be a string.
int32_t block_refs(const value& v) { return ustring::ref_count_of(v._str()); }

// Items are stored in the order given. An undefined key does not replace anything: each such pair
// becomes a positional item of its own.
value map_of(std::initializer_list<std::pair<value, value>> items) {
  value m = value::make_map();
  for (const auto& [k, v] : items) m.set_item(k, v);
  return m;
}
value array_of(std::initializer_list<value> items) {
  std::vector<value> v(items);
  // The vector is gone when the function returns, so the array cannot depend on its storage.
  return value::make_array(slice<value>(v.data(), uint32_t(v.size())));
}

// A script object stand-in: items by index and key, identity by an id, and
// a plain copy on isolate.
class test_proxy : public tool::object_proxy {
 public:
  // Leaving plain undefined makes a proxy that refuses to be isolated, which stands for an object
  // that no longer exists.
  explicit test_proxy(int id, value plain = value()) : id(id), plain(plain) {}
  // The result shows both inputs: proxy 3 asked for item 4 answers 304.
  value get_item(int index) override { return value(id * 100 + index); }
  value get_by_key(const value& key) override { return value(key.to_string() + sl(u"!")); }
  // The cast takes for granted that the other proxy is a test_proxy too, which holds for the ones
  // compared here. Two proxies with the same id count as the same object.
  bool equals(const tool::object_proxy* other) override { return static_cast<const test_proxy*>(other)->id == id; }
  bool isolate(value& out) override {
    if (plain.is_undefined()) return false;
    out = plain;
    return true;
  }
  int id;
  value plain;
};

// Overrides get_constant alone, so calls to the other methods show what the base class does by
// default. The constant it gives is the length of the name asked for.
class test_object : public tool::object {
 public:
  bool get_constant(slice<char16_t> name, value& out) override {
    out = value(int(name.length));
    return true;
  }
};

}  // namespace

// --- the record -------------------------------------------------------------------------------
TEST(Value, RecordLayoutAndConstructors) {
  // Fails the build, not the run, when a field is added or widened.
  static_assert(sizeof(value) == 16);
  struct row {
    value v;
    uint32_t type, units;
    uint64_t data;
  };
  // Lengths are stored as whole thousandths: 1.5 becomes 1500 and 1.0005 is cut to 1000. 1.005 *
  // 1000 comes out just below 1005 in binary, and the stored value still has to be 1005. A
  // duration is stored in seconds whatever its unit, so 200 ms holds the bits of 0.2, unless the
  // third argument says to keep the number as given. A range has its first bound in the high half
  // and its second in the low half.
  const row rows[] = {
      {value(), value::t_undefined, 0, 0},
      {value::make_null(), value::t_null, 0, 0},
      {value(true, 5), value::t_bool, 5, 1},
      {value(false), value::t_bool, 0, 0},
      {value(-1), value::t_int, 0, ~uint64_t(0)},
      {value::make_int(-1), value::t_int, 0, ~uint64_t(0)},
      {value(1.5), value::t_float, 0, 0x3FF8000000000000ull},
      {value(1.5f), value::t_float, 0, 0x3FF8000000000000ull},
      {value::make_int64(-2, 3), value::t_int64, 3, uint64_t(-2)},
      {value::make_date(123456789, 7), value::t_date, 7, 123456789},
      {value::make_length(1.5, value::px), value::t_length, value::px, 1500},
      {value::make_length(-1.5, value::em), value::t_length, value::em, uint64_t(int64_t(-1500))},
      {value::make_length(0.0005, value::px), value::t_length, value::px, 0},
      {value::make_length(1.0005, value::px), value::t_length, value::px, 1000},
      // Within rounding error of a whole thousandth: not truncated below it.
      {value::make_length(1.005, value::px), value::t_length, value::px, 1005},
      {value::make_length(0.29, value::pr), value::t_length, value::pr, 290},
      {value::make_color(0x7F0000FFull), value::t_color, 0, 0x7F0000FFull},
      {value::make_range(-1, 5), value::t_range, 0, 0xFFFFFFFF00000005ull},
      {value::make_duration(200, value::unit_ms), value::t_duration, value::unit_ms, value::bits_of(0.2)},
      {value::make_duration(200, value::unit_ms, true), value::t_duration, value::unit_ms, value::bits_of(200.0)},
      {value::make_angle(2, value::unit_rad), value::t_angle, value::unit_rad, value::bits_of(2.0)},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.type);
    // The raw fields are compared and not the values, because equality would hide which field
    // differs.
    EXPECT_EQ(r.v._type, r.type);
    EXPECT_EQ(r.v._units, r.units);
    EXPECT_EQ(r.v._data, r.data);
  }
}

TEST(Value, StringConstructorsAndUnits) {
  // The units of a string record how it was made: plain char text is marked as a symbol, while a
  // tool::string or a wide string gets 0 unless told otherwise.
  const value narrow("abc");
  const value narrow_slice(tool::make_slice("abc"));
  const value wide(ustring(u"abc"), 0);
  const value utf8(tool::string("\xC3\xA9t\xC3\xA9"));
  EXPECT_EQ(narrow.units(), value::string_symbol);
  EXPECT_EQ(narrow_slice.units(), value::string_symbol);
  EXPECT_EQ(wide.units(), 0u);
  EXPECT_EQ(utf8.units(), 0u);
  EXPECT_EQ(text(narrow.get_string()), u"abc");
  EXPECT_EQ(text(utf8.get_string()), u"\u00E9t\u00E9");
  EXPECT_TRUE(narrow == wide);  // different blocks: compared by text, units ignored
  // make_string without units yields an error string, not an ordinary one.
  EXPECT_EQ(value::make_string(ustring(u"e")).units(), value::string_error);
  EXPECT_EQ(value::make_string("e").units(), value::string_error);
  EXPECT_EQ(value(u"w").type(), value::t_string);  // not a boolean
}

TEST(Value, CopiesShareAndReleasePayloads) {
  ustring s(u"shared text");
  // The value takes a share in the block of s and makes no copy of the text, hence two holders.
  value a(s);
  EXPECT_EQ(a._str(), s.get_data());
  EXPECT_EQ(block_refs(a), 2);
  {
    value b = a;
    EXPECT_EQ(block_refs(a), 3);
    // Assignment must not let go of the old payload before it has taken the new one, or this line
    // could free the text it is about to keep.
    b = b;  // self-assignment
    EXPECT_EQ(block_refs(a), 3);
    b.clear();
    EXPECT_TRUE(b.is_undefined());
    EXPECT_EQ(block_refs(a), 2);
  }
  // A move hands the reference over: the source becomes undefined and the count stays at 2, for
  // moved and s.
  value moved = std::move(a);
  EXPECT_TRUE(a.is_undefined());
  EXPECT_EQ(block_refs(moved), 2);
  // Assigning a number releases the string, which leaves s as the last holder.
  moved = value(1);
  EXPECT_EQ(ustring::ref_count_of(s.get_data()), 1);
  EXPECT_EQ(text(s), u"shared text");  // the secure wipe applies only to units 2

  // A secure string that is not the last holder leaves the characters alone.
  { value secret(s, value::string_secure); }
  EXPECT_EQ(text(s), u"shared text");
}

TEST(Value, ResourcePayloadsAreCounted) {
  // Starts with two elements, so the push through the copy below makes three.
  value arr = value::make_array(2);
  // A borrowed pointer: it stays valid while arr or a copy of it holds the payload.
  tool::array_value* av = arr.get_array();
  EXPECT_EQ(av->_ref_cntr, 1);
  {
    value copy = arr;
    EXPECT_EQ(av->_ref_cntr, 2);
    copy.push(value(3));  // the payload is shared: the original sees it
  }
  EXPECT_EQ(av->_ref_cntr, 1);
  EXPECT_EQ(av->elements.size(), 3);

  tool::function_value* fv = new tool::function_value();
  // The map takes over the new payload and holds the first reference. That is why one copy brings
  // the count to 2 and why nothing here deletes fv.
  value m = value::make_map(fv);
  value f = m;
  EXPECT_EQ(fv->_ref_cntr, 2);
  f.clear();
  EXPECT_EQ(fv->_ref_cntr, 1);

  // The handle holds one reference for the whole test, so the count can still be read after the
  // values are cleared.
  tool::handle<test_proxy> p(new test_proxy(1));
  value pv = value::make_object_proxy(p, 1);
  EXPECT_TRUE(pv.is_proxy_of_object());
  EXPECT_EQ(p->_ref_cntr, 2);
  pv.clear();
  EXPECT_EQ(p->_ref_cntr, 1);

  tool::handle<test_object> o(new test_object());
  value ov = value::make_object(o);
  EXPECT_EQ(o->_ref_cntr, 2);
  value ov2 = ov;
  EXPECT_EQ(o->_ref_cntr, 3);
  ov.clear();
  // Both values have to let go before the count is back to the handle's own.
  ov2.clear();
  EXPECT_EQ(o->_ref_cntr, 1);

  value r;
  // A null resource gives an undefined value and not a resource holding null, so callers can test
  // for it with is_undefined.
  r.set_resource(nullptr);
  EXPECT_TRUE(r.is_undefined());
  // The second argument ends up in the units, as the check below shows.
  r.set_resource(p.ptr(), 9);
  EXPECT_EQ(r.type(), value::t_resource);
  EXPECT_EQ(r.units(), 9u);
  EXPECT_EQ(r.get_resource(), p.ptr());
  EXPECT_EQ(p->_ref_cntr, 2);
  r.set_resource(nullptr);
  EXPECT_TRUE(r.is_undefined());
  EXPECT_EQ(p->_ref_cntr, 1);
}

TEST(Value, BytesShareTheArrayBlock) {
  const unsigned char raw[] = {1, 2, 3};
  value b = value::make_bytes(slice<unsigned char>(raw, 3), 0x21);
  EXPECT_EQ(b.type(), value::t_bytes);
  {
    // get_bytes hands out an array on the same block: b and view make 2, and copy makes 3.
    tool::array<unsigned char> view = b.get_bytes();
    ASSERT_EQ(view.size(), 3);
    EXPECT_EQ(view[2], 3);
    EXPECT_EQ(view.get_block()->ref_count, 2);
    value copy = b;
    EXPECT_EQ(view.get_block()->ref_count, 3);
  }
  // view and copy are gone here, so b holds the block alone.
  EXPECT_EQ(b._bytes()->ref_count, 1);
}

TEST(Value, AssetReferencesGoThroughTheClassTable) {
  // The asset starts with a count of 0, and its release counts down without freeing. The count can
  // therefore still be read after the last value is gone, and the test has to free the asset
  // itself.
  vom_asset_t* a = test_c_asset_new();
  {
    value v = value::make_asset(a, 4);
    EXPECT_EQ(test_c_asset_count(a), 1);
    value w = v;
    EXPECT_EQ(test_c_asset_count(a), 2);
    EXPECT_EQ(w.get_asset(), a);
  }
  EXPECT_EQ(test_c_asset_count(a), 0);
  test_c_asset_free(a);

  dravin_test::report_recorder rec;
  // Without a class table there is nothing to call through, so add_ref has to check the table as
  // well as the pointer and return 0 after its report.
  vom_asset_t broken{nullptr};
  EXPECT_EQ(dravin::om::add_ref(&broken), 0);
  EXPECT_TRUE(rec.only("ptr->isa"));
  rec.clear();
  EXPECT_EQ(dravin::om::release(nullptr), 0);
  EXPECT_TRUE(rec.only("ptr"));
}

TEST(Value, KindsAboveTheLastAreReported) {
  dravin_test::report_recorder rec;
  // Built raw, since the ordinary constructors do not produce this kind. Copying it and clearing
  // it each cost one report and leave an undefined value. Clearing here also means that the
  // destructor finds an ordinary value.
  value bad = value::make_raw(22, 0, 0);
  value copy;
  copy.set(bad);
  EXPECT_TRUE(copy.is_undefined());
  EXPECT_EQ(rec.count("false"), 1u);
  bad.clear();
  EXPECT_TRUE(bad.is_undefined());
  EXPECT_EQ(rec.count("false"), 2u);
}

// --- kind tests and checked accessors --------------------------------------------------------------
TEST(Value, KindTests) {
  // A call to a function named "length" counts as a length although its kind is a function; "rgba"
  // does the same for colors.
  value fn = value::make_function(ustring(u"length"));
  EXPECT_TRUE(fn.is_length());
  EXPECT_TRUE(fn.is_function_call(sl(u"length")));
  // The whole name has to match, not just its beginning.
  EXPECT_FALSE(fn.is_function_call(sl(u"len")));
  EXPECT_FALSE(fn.is_color());
  EXPECT_TRUE(value::make_function(ustring(u"rgba")).is_color());
  EXPECT_TRUE(value::make_color(0).is_color());
  EXPECT_TRUE(value::make_int64(1).is_number());
  EXPECT_FALSE(value::make_length(1, value::px).is_number());
  const html::enum_def& def = html::enum_def_of<html::float_kind>();
  value e = value::make_enum(def, 2);
  EXPECT_TRUE(e.is_enum(def));
  // An enum value belongs to one definition, so the same number under another definition is a
  // different thing.
  EXPECT_FALSE(e.is_enum(html::enum_def_of<html::window_corners>()));
}

TEST(Value, CheckedAccessorsReportAndGoOn) {
  // Each block below follows one pattern: call an accessor on the wrong kind, check the fallback
  // it returns, check the condition it reported, then clear the recorder so that the next check
  // sees a single report.
  dravin_test::report_recorder rec;
  const value i(7);
  EXPECT_TRUE(i.get_string().is_empty());
  EXPECT_TRUE(rec.only("_type == t_string"));
  rec.clear();
  EXPECT_EQ(i.get_object_proxy(), nullptr);
  EXPECT_TRUE(rec.only("_type == t_object_proxy"));
  rec.clear();
  EXPECT_EQ(i.get_resource(), nullptr);
  EXPECT_TRUE(rec.only("_type == t_resource"));
  rec.clear();
  EXPECT_EQ(i.get_array(), nullptr);
  EXPECT_TRUE(rec.only("_type == t_array"));
  rec.clear();
  EXPECT_EQ(i.get_map(), nullptr);
  EXPECT_TRUE(rec.only("_type == t_map"));
  rec.clear();
  EXPECT_EQ(i.get_function(), nullptr);
  EXPECT_TRUE(rec.only("_type == t_function"));
  rec.clear();
  EXPECT_EQ(i.get_int64(), 7);  // an int reads as 64 bits without a report
  EXPECT_EQ(rec.size(), 0u);
  // The float is not converted: its bit pattern is handed back as the integer.
  EXPECT_EQ(value(2.5).get_int64(), int64_t(value::bits_of(2.5)));
  EXPECT_TRUE(rec.only("_type == t_int64 || _type == t_date || _type == t_int"));
  rec.clear();
  EXPECT_EQ(i.get_date().time(), 0);
  EXPECT_TRUE(rec.only("_type == t_date"));
  rec.clear();
  EXPECT_EQ(value::make_date(77).get_date().time(), 77);
  EXPECT_EQ(i.get_enum(), 0);
  EXPECT_TRUE(rec.only("_type == t_enum"));
  rec.clear();
  // An enum without a definition behind it: asking for the definition reports the null pointer and
  // returns it.
  value null_def = value::make_raw(value::t_enum, 3, 0);
  EXPECT_EQ(null_def.get_enum_def(), nullptr);
  EXPECT_TRUE(rec.only("_ptr()"));
  rec.clear();
  // Strict readings: an enum and a float pass without a report.
  EXPECT_EQ(value::make_enum(html::enum_def_of<html::float_kind>(), 2).to_int(), 2);
  // Floats are cut towards zero: -3.9 gives -3, not -4.
  EXPECT_EQ(value(-3.9).to_int(), -3);
  EXPECT_EQ(value(true).to_int(), 1);
  EXPECT_EQ(rec.size(), 0u);
  const value five(u"5");
  EXPECT_EQ(five.to_int(), int(tool::lo_dword(five._data)));  // the low half of the word, reported
  EXPECT_TRUE(rec.only("_type == t_int || _type == t_bool"));
  rec.clear();
  EXPECT_TRUE(value(1).to_bool());
  EXPECT_TRUE(rec.only("_type == t_bool"));
  rec.clear();
  // "tint" makes a color that depends on something outside the value, so there is no fixed word to
  // return: the answer is 0 with a report.
  EXPECT_EQ(value::make_function(ustring(u"tint")).get_color(), 0u);
  EXPECT_TRUE(rec.only("!is_variable_color()"));
}

// --- lenient conversions ----------------------------------------------------------------------------
TEST(Value, LenientConversions) {
  const html::enum_def& def = html::enum_def_of<html::float_kind>();
  struct row {
    value v;
    int as_int;     // get_int(7)
    bool as_bool;   // get_bool(true)
    double as_dbl;  // get_double(-1.0)
  };
  // The defaults 7, true and -1.0 appear where a kind has no reading of its own. Strings are read
  // in two ways: for an int, "010" is octal and gives 8, while as a double it is 10; "0x1f" is 31
  // as an int but 0 as a double, because that reading stops at the x. As a boolean just "" and
  // "false" are false here, so "False" and "0x1f" are true. A float of 0.9 or a duration of 0.5 is
  // false because its whole part is 0, whereas a length of 0.5px is true.
  const row rows[] = {
      {value(), 7, true, -1.0},
      {value::make_null(), 7, true, -1.0},
      {value(true), 1, true, 1.0},
      {value(false), 0, false, 0.0},
      {value(-12), -12, true, -12.0},
      {value(0), 0, false, 0.0},
      {value(0.9), 0, false, 0.9},
      {value(-2.7), -2, true, -2.7},
      {value(u"12px"), 12, true, 12.0},
      {value(u"010"), 8, true, 10.0},
      {value(u"0x1f"), 31, true, 0.0},
      {value(u"px"), 0, true, 0.0},
      {value(u"false"), 0, false, 0.0},
      {value(u"False"), 0, true, 0.0},
      {value(u""), 0, false, 0.0},
      {value(u"1.5e1x"), 1, true, 15.0},
      {value::make_length(12.5, value::rem), 12, true, 12.5},
      {value::make_length(5, value::pr_view_min), 5, true, 5.0},
      {value::make_length(0.5, value::px), 0, true, 0.5},
      {value::make_enum(def, 2), 2, true, -1.0},
      {value::make_duration(0.5), 7, false, 0.5},
      {value::make_angle(3), 7, true, 3.0},
      {value::make_int64(5), 7, true, -1.0},
      {value::make_array(0), 7, false, -1.0},
      {value::make_array(1), 7, true, -1.0},
      {value::make_map(), 7, false, -1.0},
      {map_of({{value("a"), value(1)}}), 7, true, -1.0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(::testing::Message() << "kind " << r.v.type() << " data " << r.v._data);
    EXPECT_EQ(r.v.get_int(7), r.as_int);
    EXPECT_EQ(r.v.get_bool(true), r.as_bool);
    EXPECT_DOUBLE_EQ(r.v.get_double(-1.0), r.as_dbl);
  }
  // The low 32 bits of the color word, which come out as a negative int here.
  EXPECT_EQ(value::make_color(0xFF0000FFull).get_int(), int(0xFF0000FF));
  {
    dravin_test::report_recorder rec;
    EXPECT_EQ(value::make_color(5).get_double(4.0), 4.0);
    EXPECT_TRUE(rec.only("false"));
  }
  value f = value::make_function(ustring(u"length"));
  EXPECT_EQ(f.get_double(), 0.0);  // a length call has no number of its own
  EXPECT_EQ(value(u"abc").get<ustring>(), ustring(u"abc"));
  EXPECT_EQ(value(u"\u00E9").get<tool::string>(), tool::string("\xC3\xA9"));
  EXPECT_EQ(value(u"42").get<int>(), 42);
  EXPECT_TRUE(value(u"x").get<bool>());
  EXPECT_EQ(value(u"2.5").get<double>(), 2.5);
  EXPECT_EQ(value(3).get<value>(), value(3));
  // Leading spaces are skipped and reading stops at the first character that cannot belong to the
  // number: -1.25e2 is -125.
  EXPECT_EQ(value::string_to_double(u"  -1.25e2abc"), -125.0);
  EXPECT_EQ(value::string_to_double(u"abc"), 0.0);
}

// --- equality and hashing -------------------------------------------------------------------------------
TEST(Value, StrictAndLooseEquality) {
  // One block behind several values, to show that sharing it is not enough when the units differ.
  ustring shared(u"x");
  value nan(std::nan(""));
  struct row {
    value a, b;
    bool strict, loose;
  };
  // Numbers compare by their bits: 0.0 and -0.0 differ, while a NaN equals a copy of itself, which
  // plain == on doubles would deny. Strict equality also wants the same kind, so 3 and 3.0 differ,
  // and loose equality adds the match of a number with its text but not that of 3 with 3.0. Maps
  // ignore the order of keyed items, yet positional items have to agree in order.
  const row rows[] = {
      {value(3), value(3.0), false, false},
      {value(3), value(u"3"), false, true},
      {value(3.5), value(u"3.5"), false, true},
      {value(u"a"), value("a"), true, true},               // different blocks
      {value(shared, 0), value(shared, 1), false, false},  // one block, other units
      {value(shared, 3), value(shared, 3), true, true},
      {value(0.0), value(-0.0), false, false},
      {nan, nan, true, true},
      {value(5, 1), value(5, 0), false, false},
      {value(), value(), true, true},
      {value::make_null(), value::make_raw(value::t_null, 0xFFFF, 0), false, false},
      {value::make_length(1, value::px), value::make_length(1, value::em), false, false},
      {value(true), value(1), false, false},
      {value(ustring(u"a\0b", 3)), value(ustring(u"a\0c", 3)), true, true},  // compared up to a zero
      {value(u"ab"), value(u"abc"), false, false},
      {array_of({value(1), value(u"x")}), array_of({value(1), value(u"x")}), true, true},
      {array_of({value(1)}), array_of({value(1), value(2)}), false, false},
      {map_of({{value("a"), value(1)}, {value("b"), value(2)}}),
       map_of({{value("b"), value(2)}, {value("a"), value(1)}}), true, true},
      {map_of({{value(), value(1)}, {value(), value(2)}}), map_of({{value(), value(2)}, {value(), value(1)}}), false,
       false},
      {map_of({{value("a"), value(1)}}), map_of({{value("a"), value(2)}}), false, false},
  };
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].a == rows[i].b, rows[i].strict);
    EXPECT_EQ(rows[i].a != rows[i].b, !rows[i].strict);
    EXPECT_EQ(rows[i].a.equal(rows[i].b, false), rows[i].strict);
    EXPECT_EQ(rows[i].a.equal(rows[i].b, true), rows[i].loose);
    if (rows[i].strict) {
      // Equal values must have equal hashes, or a dictionary would miss a key it holds.
      dravin_test::report_recorder rec;  // maps have no hash
      EXPECT_EQ(rows[i].a.hash(), rows[i].b.hash());
    }
  }
  // A map and a named call hold the same payload class and differ in kind.
  value fn = value::make_function(ustring());
  EXPECT_EQ(fn.get_function()->name.length(), 0);
  EXPECT_NE(fn, value::make_map());
  value f1 = value::make_function(ustring(u"f")), f2 = value::make_function(ustring(u"f"));
  // f1 and f2 have payloads of their own, so the equality below comes from the name and the items,
  // not from a shared pointer.
  f1.set_item(value("a"), value(1));
  f2.set_item(value("a"), value(1));
  EXPECT_EQ(f1, f2);
  f2.set_item(value(), value(1));
  EXPECT_NE(f1, f2);
  // Object proxies: the proxy's own equality decides.
  tool::handle<test_proxy> p1(new test_proxy(1)), p2(new test_proxy(1)), p3(new test_proxy(2));
  EXPECT_EQ(value::make_object_proxy(p1), value::make_object_proxy(p2));
  EXPECT_NE(value::make_object_proxy(p1), value::make_object_proxy(p3));
}

TEST(Value, Hashes) {
  const html::enum_def& def = html::enum_def_of<html::float_kind>();
  struct row {
    value v;
    uint32_t hash;
  };
  // The expected hashes are sums modulo 2 to the 32. For an int it is 3 plus the low half of the
  // data plus 1 plus the units: value(5, 2) gives 11, and -1 wraps round to 3. The float 1.5 has
  // its bits in the high half, which is not counted, so it gives just 4; for a color both halves
  // count. An enum hashes to the address of its definition without its number, so all values of
  // one definition share a hash and equality has to tell them apart.
  const row rows[] = {
      {value(), 0},
      {value::make_null(), 1},
      {value::make_raw(value::t_null, 0xFFFF, 0), 0x10000},
      {value(true), 3},
      {value(5, 2), 3 + 5 + 1 + 2},
      {value(-1), 3 + 0xFFFFFFFFu + 1},
      {value::make_length(1.5, value::px), 8 + 1500 + 1 + 7},
      {value(1.5), 4},  // low half of 0x3FF8000000000000
      {value::make_raw(value::t_float, 1, 0x0000000100000002ull), 4 + 2 + 1},
      {value::make_raw(value::t_duration, 0, 7), 17 + 7},
      {value::make_raw(value::t_angle, 3, 7), 18 + 7 + 3},
      {value(u"abc"), tool::hash_text(u"abc", 3)},
      {value::make_color(0x0000000500000006ull), 19 + 5 + 6},
      {value::make_enum(def, 1), uint32_t(reinterpret_cast<uintptr_t>(&def))},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.v.type());
    EXPECT_EQ(r.v.hash(), r.hash);
  }
  value arr = array_of({value(1), value(u"x")});
  // An array starts from 2 and folds in its items from first to last, so the order of the items
  // matters.
  uint32_t h = 2;
  h = tool::hash_combine(h, value(1).hash());
  h = tool::hash_combine(h, value(u"x").hash());
  EXPECT_EQ(arr.hash(), h);

  value fn = value::make_function(ustring(u"f"));
  fn.set_item(value("a"), value(1));
  // An item starts from 33 and takes in its key, then its value. The hash of the items is rotated
  // by one bit before it is combined with the hash of the name.
  uint32_t item = tool::hash_combine(tool::hash_combine(33, value("a").hash()), value(1).hash());
  uint32_t dict = tool::hash_combine(1, item);
  EXPECT_EQ(fn.hash(), tool::hash_text(u"f", 1) ^ tool::rotl1(dict));

  // Kinds without a hash: the answer is 0 and comes with a report.
  const value no_hash[] = {value::make_date(1), value::make_int64(1), value::make_map(), value::make_range(1, 2)};
  for (const value& v : no_hash) {
    dravin_test::report_recorder rec;
    EXPECT_EQ(v.hash(), 0u);
    EXPECT_TRUE(rec.only("false"));
  }
}

TEST(Value, WorksAsDictionaryKey) {
  tool::dictionary<value, int> d;
  for (int i = 0; i < 10; ++i) d[value(i)] = i * 10;  // past six items: indexed
  d[value(u"k")] = 5;
  d[value(2.5)] = 6;
  EXPECT_TRUE(d.is_indexed());
  int out = 0;
  EXPECT_TRUE(d.find(value(7), out));
  EXPECT_EQ(out, 70);
  EXPECT_TRUE(d.find(value("k"), out));  // units differ, text equal
  EXPECT_EQ(out, 5);
  // Lookup goes by strict equality, so the float 7.0 does not find the int 7.
  EXPECT_FALSE(d.find(value(7.0), out));
  // An undefined key is positional, which is why storing under it adds an item; null is an
  // ordinary key.
  EXPECT_TRUE(tool::key_traits<value>::is_positional(value()));
  EXPECT_FALSE(tool::key_traits<value>::is_positional(value::make_null()));
}

// --- items ------------------------------------------------------------------------------------------------
TEST(Value, ItemsOfContainers) {
  value m = map_of({{value("a"), value(1)}, {value(u"b"), value(2)}});
  EXPECT_EQ(m["a"], value(1));
  EXPECT_EQ(m["b"], value(2));  // key units differ, text equal
  EXPECT_TRUE(m["c"].is_undefined());
  EXPECT_EQ(m.nth(1), value(2));
  // An index outside the container, on either side, gives undefined without harm to the caller.
  EXPECT_TRUE(m.nth(2).is_undefined());
  EXPECT_TRUE(m.nth(-1).is_undefined());
  m.set_item(value("a"), value(3));  // replaces in place
  m.set_item(value(), value(4));     // positional
  EXPECT_EQ(m.nth(0), value(3));
  EXPECT_EQ(m.nth(2), value(4));
  // Two keyed items and one positional: the replacement of "a" did not add one.
  EXPECT_EQ(m.get_map()->params.size(), 3);

  value a = array_of({value(1), value(2)});
  EXPECT_EQ(a.nth(1), value(2));
  EXPECT_TRUE(a.nth(2).is_undefined());
  // An array has no keys, so asking it by key gives undefined even for an int that would be a
  // valid index.
  EXPECT_TRUE(a.get_item(value(0)).is_undefined());
  EXPECT_TRUE(value(5).nth(0).is_undefined());
  EXPECT_TRUE(value(5)["x"].is_undefined());

  value i(5);
  // Storing under a key turns a plain number into a map and drops the 5: the new map has one item.
  i.set_item(value("k"), value(1));
  EXPECT_TRUE(i.is_map());
  EXPECT_EQ(i.get_map()->params.size(), 1);
  value s(u"str");
  // In the same way a push turns a string into an array that holds just the pushed value.
  s.push(value(1));
  EXPECT_TRUE(s.is_array());
  EXPECT_EQ(s.get_array()->elements.size(), 1);
  // Storing a value into the payload that holds it.
  value self_m = map_of({{value("k"), value(u"v")}});
  value inner = self_m["k"];
  // nth(0) is the text "v", so this stores "v" under the key "v", with both arguments taken from
  // the map being changed.
  self_m.set_item(self_m.nth(0), self_m.nth(0));
  EXPECT_EQ(self_m["v"], value(u"v"));
  // An item that lives in the map itself, stored under a new key while the
  // items move to a larger block.
  value grow = map_of({{value("k0"), value(u"first")}, {value("k1"), value(2)}});
  for (int i = 2; i < 40; ++i) {
    // The loop starts at 2 because k0 and k1 take places 0 and 1; item i therefore lands at index
    // i, where the next line looks for it. The source of each copy is item 0 of the same map.
    grow.set_item(value(i), grow.get_map()->params.value(0));
    ASSERT_EQ(grow.nth(i), value(u"first"));
  }
  value x = array_of({value(u"only")});
  // The same hazard for arrays: the pushed element belongs to the array that grows.
  x.push(x.nth(0));
  EXPECT_EQ(x.nth(1), value(u"only"));

  tool::handle<test_proxy> p(new test_proxy(3));
  value pv = value::make_object_proxy(p, 1);
  EXPECT_EQ(pv.nth(4), value(304));
  EXPECT_EQ(pv.get_item(value(u"key")), value(u"key!"));
  EXPECT_EQ(pv["n"], value(u"n!"));
}

TEST(Value, ResolveProxies) {
  // live can give a plain copy of itself, an array; gone has none to give.
  tool::handle<test_proxy> live(new test_proxy(1, array_of({value(1), value(u"a")})));
  tool::handle<test_proxy> gone(new test_proxy(2));
  value v = map_of({{value("p"), value::make_object_proxy(live, 1)},
                    {value("q"), array_of({value::make_object_proxy(gone), value(7)})}});
  // Works down through nested containers: the proxy in the map becomes its plain copy, and the one
  // inside the array under "q" becomes undefined because it refuses.
  v.resolve_proxies();
  EXPECT_EQ(v["p"], array_of({value(1), value(u"a")}));
  EXPECT_TRUE(v["q"].nth(0).is_undefined());
  EXPECT_EQ(v["q"].nth(1), value(7));
  // The map has let go of the proxy, so the handle is its last holder.
  EXPECT_EQ(live->_ref_cntr, 1);
}

TEST(Value, EnumNames) {
  const html::enum_def& def = html::enum_def_of<html::blur_behind>();
  EXPECT_EQ(text(value::enum_name(value::make_enum(def, 0))), u"none");  // the first of two with 0
  EXPECT_EQ(text(value::enum_name(value::make_enum(def, 512))), u"source-desktop");
  // A number without a name gives an empty slice and no made-up text.
  EXPECT_EQ(value::enum_name(value::make_enum(def, 3)).length, 0u);
  EXPECT_EQ(text(value::make_enum(def, 16).to_string()), u"ultra");
  dravin_test::report_recorder rec;
  // A value that is not an enum gives the same empty slice, but with a report.
  EXPECT_EQ(value::enum_name(value(1)).length, 0u);
  EXPECT_TRUE(rec.only("v.is_enum()"));
}

TEST(Value, ObjectDefaults) {
  tool::handle<test_object> o(new test_object());
  tool::object* base = o;
  value out;
  EXPECT_TRUE(base->get_constant(sl(u"abc"), out));
  // The name "abc" has three characters.
  EXPECT_EQ(out, value(3));
  // From here on the base class answers: it has no attributes, no calls and no pixel lengths, but
  // counts as true.
  EXPECT_FALSE(base->get_attribute(sl(u"a"), out));
  EXPECT_FALSE(base->call(sl(u"f"), 0, nullptr, out));
  int px = 0;
  EXPECT_FALSE(base->length_to_pixels(value::make_length(1, value::px), px));
  EXPECT_TRUE(base->is_true());
  EXPECT_EQ(value::make_object(o).get_object(), base);
  EXPECT_TRUE(value::make_object(o).get_bool(false));
  EXPECT_EQ(value(1).get_object(), nullptr);
}

// --- text forms -----------------------------------------------------------------------------------------------
TEST(Value, TextForms) {
  const html::enum_def& def = html::enum_def_of<html::window_corners>();
  struct row {
    value v;
    std::u16string text;
  };
  // A whole float keeps one decimal, "100.0", which sets it apart from the int 42. Six decimals
  // are printed, so 1e-7 becomes "0.0" and its negative keeps the sign. Durations and angles show
  // two significant digits, hence "2e+02ms". In a color word red is the lowest byte and the top
  // byte is transparency: 0 is opaque, 0x7F prints as 50% and 0xFF is "transparent". A boolean is
  // true if any bit of its 64-bit word is set. Kinds without a text give an empty string.
  const row rows[] = {
      {value(), u""},
      {value::make_null(), u"null"},
      {value(true), u"true"},
      {value::make_raw(value::t_bool, 0, 0x100000000ull), u"true"},
      {value(false), u"false"},
      {value(42), u"42"},
      {value(-2147483647 - 1), u"-2147483648"},
      {value(0.1), u"0.1"},
      {value(100.0), u"100.0"},
      {value(1e-7), u"0.0"},
      {value(-1e-7), u"-0.0"},
      {value(1e20), u"100000000000000000000.0"},
      {value(1.5), u"1.5"},
      {value(std::nan("")), u"#NAN"},
      {value(u"a.png", value::string_url), u"url(a.png)"},
      {value(u"a.png", value::string_selector), u"selector(a.png)"},
      {value(u"a.png", value::string_symbol), u"a.png"},
      {value::make_int64(5), u""},
      {value::make_length(1.5, value::px), u"1.5px"},
      {array_of({value(1), value(u"x")}), u"[1,\"x\"]"},
      {value::make_map(), u"{}"},
      {value::make_duration(1.234), u"1.2s"},
      {value::make_duration(200, value::unit_ms), u"2e+02ms"},
      {value::make_angle(90, value::unit_deg), u"90deg"},
      {value::make_angle(180, value::unit_deg), u"1.8e+02deg"},
      {value::make_color(0x000000FFull), u"rgb(255,0,0)"},
      {value::make_color(0x7F00FF00ull), u"rgba(0,255,0,50%)"},
      {value::make_color(tool::undefined_color_word), u""},
      {value::make_color(0xFF000000ull), u"transparent"},
      {value::make_enum(def, 2), u"round-small"},
      {value::make_enum(def, 9), u""},
      {value::make_bytes(slice<unsigned char>(), 0), u""},
      {value::make_range(1, 2), u""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(::testing::Message() << "kind " << r.v.type());
    EXPECT_EQ(text(r.v.to_string()), r.text);
  }
  // The argument is the text to return for a value that has none of its own.
  EXPECT_EQ(text(value().to_string(u"$")), u"$");
  EXPECT_EQ(text(value::make_int64(5).to_string(u"?")), u"?");
  value fn = value::make_function(ustring(u"f"));
  fn.set_item(value("a"), value(1));
  // A positional item prints without a key. A symbol prints bare, while the ordinary string in the
  // next item is put in quotes.
  fn.set_item(value(), value("solid"));
  fn.set_item(value(2), value(u"t"));
  EXPECT_EQ(text(fn.to_string()), u"f(a:1,solid,2:\"t\")");
}

TEST(Value, DateTextForm) {
  uint32_t flags = 0;
  // The parser records in flags how the date was written. Stored as units, they let the value
  // print in the same form: a date alone here, date and time below.
  const tool::date_time d = tool::date_time::parse_iso(sl(u"2001-08-31"), flags);
  const value v = value::make_date(d.time(), flags);
  EXPECT_EQ(text(v.to_string()), u"2001-08-31");
  const tool::date_time t = tool::date_time::parse_iso(sl(u"2001-08-31T04:24"), flags);
  EXPECT_EQ(text(value::make_date(t.time(), flags).to_string()), u"2001-08-31T04:24");
  EXPECT_EQ(value::make_date(t.time(), flags).get_date().time(), t.time());
}

// --- numbers with units -------------------------------------------------------------------------------------------
TEST(Value, ParseNumber) {
  struct row {
    const char16_t* text;
    bool percent;
    value expected;
  };
  // A number without a unit is an int if it fits, then a 64-bit integer, then a float; a trailing
  // n asks for 64 bits and saturates instead. '%' and '*' are accepted just when the second
  // argument allows them. "50%%" is half of one '*', stored as 500 thousandths. One leading space
  // is accepted before a digit but not before a minus, a closing ';' is tolerated, and units are
  // case-sensitive. Text that does not fit as a whole gives undefined.
  const row rows[] = {
      {u"12", false, value(12)},
      {u"-5", false, value(-5)},
      {u" 5", false, value(5)},
      {u"+7", false, value(7)},
      {u"2147483647", false, value(2147483647)},
      {u"3000000000", false, value::make_int64(3000000000ll)},
      {u"-2147483649", false, value::make_int64(-2147483649ll)},
      // past 64 bits: the number written, as a float (not wrapped to -1)
      {u"18446744073709551615", false, value(18446744073709551615.0)},
      {u"-18446744073709551616", false, value(-18446744073709551616.0)},
      {u"12n", false, value::make_int64(12)},
      {u"18446744073709551615n", false, value::make_int64(INT64_MAX)},
      {u"12.5", false, value(12.5)},
      {u"1e3", false, value(1000.0)},
      {u"1.", false, value(1.0)},
      {u"12px", false, value::make_length(12, value::px)},
      {u"12px;", false, value::make_length(12, value::px)},
      {u"1.5em", false, value::make_length(1.5, value::em)},
      {u"2ex", false, value::make_length(2, value::ex)},
      {u"12.5%", true, value::make_length(12.5, value::pr)},
      {u"50%%", true, value::make_raw(value::t_length, value::sp, 500)},
      {u"3*", true, value::make_length(3, value::sp)},
      {u"3fx", false, value::make_length(3, value::sp)},
      {u"1ch", false, value::make_length(1, value::ch)},
      {u"1cm", false, value::make_length(1, value::cm)},
      {u"1dip", false, value::make_length(1, value::dip)},
      {u"1in", false, value::make_length(1, value::in)},
      {u"1mm", false, value::make_length(1, value::mm)},
      {u"1pt", false, value::make_length(1, value::pt)},
      {u"1pc", false, value::make_length(1, value::pc)},
      {u"1pr", false, value::make_length(1, value::pr)},
      {u"1ppx", false, value::make_length(1, value::ppx)},
      {u"1rem", false, value::make_length(1, value::rem)},
      {u"1vw", false, value::make_length(1, value::pr_view_width)},
      {u"1vh", false, value::make_length(1, value::pr_view_height)},
      {u"1vmin", false, value::make_length(1, value::pr_view_min)},
      {u"1vmax", false, value::make_length(1, value::pr_view_max)},
      {u"1.5s", false, value::make_duration(1.5)},
      {u"200ms", false, value::make_duration(200, value::unit_ms)},
      {u"90deg", false, value::make_angle(90, value::unit_deg)},
      {u"2rad", false, value::make_angle(2)},
      {u"100grad", false, value::make_angle(100, value::unit_grad)},
      {u"0.5turn", false, value::make_angle(0.5, value::unit_turn)},
      {u"1.5e1px", false, value::make_length(15, value::px)},
      {u"1..5", false, value()},  // "..5" is no unit
      {u"12.5%", false, value()},
      {u"3*", false, value()},
      {u"12 px", false, value()},
      {u"12abc", false, value()},
      {u"12PX", false, value()},
      {u" -5", false, value()},
      {u"px", false, value()},
      {u"", false, value()},
      {u"-", false, value()},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(::testing::Message() << std::string(r.text, r.text + tool::text_length(r.text)));
    const value got = tool::parse_number(sl(r.text), r.percent);
    // Kind, units and data are compared one by one so that a failure names the part that is wrong.
    EXPECT_EQ(got.type(), r.expected.type());
    EXPECT_EQ(got.units(), r.expected.units());
    EXPECT_EQ(got._data, r.expected._data);
  }
  const value deg = tool::parse_number(sl(u"90deg"), false);
  // An angle is kept in radians, so 90deg reads as about 1.5708, while its units still remember
  // the degrees for printing.
  EXPECT_NEAR(deg.get_double(), 1.5708, 1e-4);
  EXPECT_EQ(deg.units(), value::unit_deg);
  EXPECT_DOUBLE_EQ(tool::parse_number(sl(u"200ms"), false).get_double(), 0.2);
}

TEST(Value, ParseIntegersAndDoubles) {
  struct int_row {
    const char16_t* text;
    unsigned radix;
    int64_t value;
    uint32_t left;  // characters left after the reading
  };
  // Radix 0 goes by the prefix: 0x is hex and a leading 0 is octal, so "089" reads the 0 and
  // leaves two characters. Radix 16 accepts the 0x prefix as well. Spaces between the sign and the
  // digits are skipped.
  const int_row ints[] = {
      {u"123abc", 10, 123, 3},
      {u"-  42", 10, -42, 0},
      {u"0x1F", 0, 31, 0},
      {u"0x1F", 16, 31, 0},
      {u"017", 0, 15, 0},
      {u"089", 0, 0, 2},
      {u"9223372036854775807", 10, INT64_MAX, 0},
      {u"-9223372036854775808", 10, INT64_MIN, 0},
      // Past the signed 64-bit range the value saturates: a wrapped one
      // would be a number of the other sign (2^64-1 read as -1).
      {u"9223372036854775808", 10, INT64_MAX, 0},
      {u"18446744073709551615", 10, INT64_MAX, 0},
      {u"-9223372036854775809", 10, INT64_MIN, 0},
      {u"99999999999999999999999", 10, INT64_MAX, 0},
      {u"0x10000000000000000", 16, INT64_MAX, 0},
      {u"zz", 10, 0, 2},
      {u"", 10, 0, 0},
  };
  for (const int_row& r : ints) {
    SCOPED_TRACE(::testing::Message() << std::string(r.text, r.text + tool::text_length(r.text)));
    // The parser moves the start of the slice past what it has read, so its length afterwards
    // shows where it stopped.
    slice<char16_t> t = sl(r.text);
    EXPECT_EQ(tool::parse_int64(t, r.radix), r.value);
    EXPECT_EQ(t.length, r.left);
  }
  struct dbl_row {
    const char16_t* text;
    double value;
    bool read;
    const char16_t* rest;
  };
  // An 'e' without digits after it is not an exponent, so "2em" gives 2 and leaves the unit "em"
  // to be read by the caller. "7." takes its point along, but "1..5" leaves both points. Too large
  // a number becomes infinity and too small a one becomes 0, both counted as read. A lone "-" is
  // used up without giving a number.
  const dbl_row dbls[] = {
      {u"1.5", 1.5, true, u""},        {u"  -2.25x", -2.25, true, u"x"},
      {u"1e3", 1000, true, u""},       {u"1E-2", 0.01, true, u""},
      {u"2em", 2, true, u"em"},        {u"2ex", 2, true, u"ex"},
      {u"1..5", 1, true, u"..5"},      {u"7.", 7, true, u""},
      {u".5", 0.5, true, u""},         {u"-", 0, false, u""},
      {u"abc", 0, false, u"abc"},      {u"0e999", 0, true, u""},
      {u"1e400", INFINITY, true, u""}, {u"1e-400", 0, true, u""},
      {u"1e+x", 1, true, u"+x"},
  };
  for (const dbl_row& r : dbls) {
    SCOPED_TRACE(::testing::Message() << std::string(r.text, r.text + tool::text_length(r.text)));
    slice<char16_t> t = sl(r.text);
    bool read = false;
    EXPECT_EQ(tool::parse_double(t, read), r.value);
    EXPECT_EQ(read, r.read);
    EXPECT_EQ(text(t), std::u16string(r.rest));
  }
}

TEST(Value, NumberWriters) {
  struct fixed_row {
    int32_t n;
    int decimals;
    const char16_t* prefix;
    const char16_t* suffix;
    std::u16string text;
  };
  // n is a whole number of units of the last decimal: 1500 with three decimals is 1.5. Zeros at
  // the end of the fraction are dropped, but those inside stay, as in 1.05, and a 0 is put before
  // the point. INT32_MIN is here because its absolute value does not fit in 32 bits.
  const fixed_row fixed[] = {
      {1500, 3, nullptr, nullptr, u"1.5"},
      {1000, 3, nullptr, nullptr, u"1"},
      {1050, 3, nullptr, nullptr, u"1.05"},
      {250, 3, nullptr, nullptr, u"0.25"},
      {-1250, 3, nullptr, nullptr, u"-1.25"},
      {0, 3, nullptr, nullptr, u"0"},
      {5, 0, u"<", u">", u"<5>"},
      {INT32_MIN, 3, nullptr, u"px", u"-2147483.648px"},
      {-7, 3, u"w(", u"%)", u"w(-0.007%)"},
  };
  // One buffer serves all rows; each text is copied into a std::u16string for the comparison
  // before the next call reuses it.
  tool::number_text buf;
  for (const fixed_row& r : fixed)
    EXPECT_EQ(text(tool::fixed_to_text(buf, r.n, r.decimals, r.prefix, r.suffix)), r.text);
  struct int_row {
    int64_t n;
    unsigned radix;
    int width;
    char16_t pad;
    std::u16string text;
  };
  // The width counts digits and not the sign: -5 at width 3 gives -005. A radix of 1 or 37 gives
  // an empty text, while 2 and 36 still work. INT64_MIN has no positive counterpart in 64 bits.
  const int_row ints[] = {
      {-5, 10, 3, u'0', u"-005"},   {255, 16, 0, u'0', u"ff"},
      {35, 36, 0, u'0', u"z"},      {0, 10, 0, u'0', u"0"},
      {5, 2, 8, u' ', u"     101"}, {5, 1, 0, u'0', u""},
      {5, 37, 0, u'0', u""},        {INT64_MIN, 10, 0, u'0', u"-9223372036854775808"},
  };
  for (const int_row& r : ints) EXPECT_EQ(text(tool::int64_to_text(buf, r.n, r.radix, r.width, r.pad)), r.text);
}

// The text of a double is the formatter's "%f" with the fraction's trailing
// zeros dropped down to one digit, whichever way it is produced.
TEST(Value, FloatTextsFollowTheFormatter) {
  auto reference = [](double d) {
    char16_t buf[tool::float_text_size];
    uint32_t n = tool::snwprintf(buf, tool::float_text_size, u"%f", d);
    // The formatter returns the length the whole text would need, which can exceed the buffer; the
    // clamp leaves room for the terminator and keeps the copy below within buf.
    if (n >= tool::float_text_size) n = tool::float_text_size - 1;
    std::u16string t(buf, n);
    // NaN and infinity have no point and so keep their text unchanged. Otherwise "1.500000"
    // shrinks to "1.5" and "100.000000" to "100.0".
    const size_t point = t.find(u'.');
    while (t.size() > 1 && point != std::u16string::npos && t.size() - 1 > point + 1 && t.back() == u'0') t.pop_back();
    return t;
  };
  auto mine = [](double d) {
    char16_t buf[tool::float_text_size];
    return std::u16string(buf, tool::format_float(d, buf));
  };
  // Values near half a millionth decide whether the sixth decimal rounds up: 0.9999995 is close to
  // a carry into the whole part and 0.99999949999 is just below it. The others cover both signs of
  // zero, very large and very small magnitudes, and the values that are not finite.
  std::vector<double> cases = {0.0,
                               -0.0,
                               1.5,
                               -1234.5625,
                               0.1,
                               2.0 / 3,
                               0.0000005,
                               0.0000004999999,
                               -0.0000004,
                               0.9999995,
                               0.99999949999,
                               999999.9999995,
                               123456789012345.6,
                               999999999999999.9,
                               1e15,
                               -1e15,
                               1e300,
                               4.9e-324,
                               2.5e-7,
                               1.0 / 1024,
                               -75.25,
                               1e14 + 0.5,
                               std::nan(""),
                               HUGE_VAL,
                               -HUGE_VAL};
  // A fixed non-zero start: the shifts and xors below would turn zero into zero for ever, and a
  // fixed one makes the sequence repeat on each run.
  uint64_t x = 0x9E3779B97F4A7C15ull;
  for (int i = 0; i < 20000; ++i) {
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    const uint64_t r = x * 0x2545F4914F6CDD1Dull;
    // Any bit pattern, sixteenths and quarters, and numbers of every scale.
    cases.push_back(value::double_of(r));
    // Sixteenths are exact in binary and need at most four decimals, so this covers numbers that
    // print without rounding.
    cases.push_back(double(int64_t(r % 40000000) - 20000000) / 16.0);
    cases.push_back(double(int64_t(r % 2001) - 1000) / 4.0);
    // r >> 11 leaves 53 bits, which a double holds exactly. The exponent runs from -100 to 19, so
    // the results reach from far below the sixth decimal to more than 20 digits.
    cases.push_back(std::ldexp(double(r >> 11), int(r % 120) - 100) * ((r & 1) ? -1 : 1));
  }
  // Texts are compared and not numbers, so NaN can be checked like the rest. ASSERT stops at the
  // first difference out of more than 80000 cases.
  for (double d : cases) ASSERT_EQ(mine(d), reference(d)) << d;
}

TEST(Value, LengthTexts) {
  struct row {
    value v;
    std::u16string text;
  };
  // For the unit "named" the data is a keyword number and not thousandths, which is why those rows
  // are built raw: -1 is "smaller" and 11 is "auto", and a number without a keyword gives the
  // error text. A length without a unit has a text just when it is 0.
  const row rows[] = {
      {value::make_length(1.5, value::px), u"1.5px"},
      {value::make_length(0, value::em), u"0em"},
      {value::make_length(-2.25, value::ex), u"-2.25ex"},
      {value::make_length(50, value::pr), u"50%"},
      {value::make_length(2, value::sp), u"2*"},
      {value::make_length(1, value::in), u"1in"},
      {value::make_length(1, value::cm), u"1cm"},
      {value::make_length(1, value::mm), u"1mm"},
      {value::make_length(1, value::pt), u"1pt"},
      {value::make_length(1, value::pc), u"1pc"},
      {value::make_length(1, value::dip), u"1dip"},
      {value::make_length(1, value::pr_view_width), u"1vw"},
      {value::make_length(1, value::pr_view_height), u"1vh"},
      {value::make_length(1, value::pr_view_min), u"1vmin"},
      {value::make_length(1, value::pr_view_max), u"1vmax"},
      {value::make_length(1, value::rem), u"1rem"},
      {value::make_length(1, value::ppx), u"1ppx"},
      {value::make_length(1, value::ch), u"1ch"},
      {value::make_length(12.5, value::pr_width), u"width(12.5%)"},
      {value::make_length(3, value::pr_height), u"height(3%)"},
      {value::make_raw(value::t_length, value::named, uint64_t(-1)), u"smaller"},
      {value::make_raw(value::t_length, value::named, 0), u"none"},
      {value::make_raw(value::t_length, value::named, 11), u"auto"},
      {value::make_raw(value::t_length, value::named, 14), u"max-content"},
      {value::make_raw(value::t_length, value::named, 15), u"{not a length unit}"},
      {value::make_raw(value::t_length, value::named, 18), u"system-scrollbar-height"},
      {value::make_raw(value::t_length, value::named, 23), u"system-border-3d-width"},
      {value::make_raw(value::t_length, value::named, 24), u"{not a length unit}"},
      {value::make_raw(value::t_length, value::no_unit, 0), u"0"},
      {value::make_raw(value::t_length, value::no_unit, 1), u"{not a length unit}"},
      {value::make_raw(value::t_length, 5, 1000), u"{not a length unit}"},
      {value::make_function(ustring(u"length")), u"{not a length unit}"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(::testing::Message() << "units " << r.v.units() << " data " << r.v._data);
    EXPECT_EQ(text(tool::length_to_string(r.v)), r.text);
  }
  // Lengths read back from their text.
  for (const row& r : rows) {
    // Keywords, width() and height(), error texts and the bare 0 are not lengths that the number
    // parser reads, so they are left out of the way back.
    if (r.v.type() != value::t_length || r.v.units() == value::named || r.v.units() == value::pr_width ||
        r.v.units() == value::pr_height || r.text[0] == u'{' || r.v.units() == value::no_unit)
      continue;
    // The second argument is true because the rows include '%' and '*'.
    const value back = tool::parse_number(slice<char16_t>(r.text.data(), uint32_t(r.text.size())), true);
    EXPECT_EQ(back, r.v) << std::string(r.text.begin(), r.text.end());
  }
  dravin_test::report_recorder rec;
  EXPECT_EQ(text(tool::length_to_string(value(3))), u"{not a length unit}");
  EXPECT_TRUE(rec.only("is_length()"));
  rec.clear();
  // A keyword unit cannot be scaled, so make_length reports it and stores 0 instead of 3000.
  const value bad = value::make_length(3, value::named);
  EXPECT_EQ(bad._data, 0u);
  EXPECT_TRUE(rec.only("is_scaled_unit(unit)"));
}

TEST(Value, AnglesAndDurationsPrintAndReadBack) {
  struct row {
    value v;
    const char* text;
  };
  // An unknown unit prints in the base unit of its kind: rad for an angle and s for a duration.
  // Two significant digits are kept, so 180deg prints as "1.8e+02deg", which still reads back as
  // 180.
  const row rows[] = {
      {value::make_angle(90, value::unit_deg), "90deg"},
      {value::make_angle(180, value::unit_deg), "1.8e+02deg"},
      {value::make_angle(1.5), "1.5rad"},
      {value::make_angle(50, value::unit_grad), "50grad"},
      {value::make_angle(0.25, value::unit_turn), "0.25turn"},
      {value::make_angle(1, 9), "1rad"},
      {value::make_duration(1.5), "1.5s"},
      {value::make_duration(1.234), "1.2s"},
      {value::make_duration(200, value::unit_ms), "2e+02ms"},
      {value::make_duration(20, value::unit_ms), "20ms"},
      {value::make_duration(3, 7), "3s"},
  };
  for (const row& r : rows) {
    // Both writers get the stored number, in radians or seconds, and convert it to the unit
    // themselves: 200 ms is passed as 0.2.
    const tool::string s =
        r.v.is_angle() ? tool::angle_to_string(r.v._d(), r.v.units()) : tool::duration_to_string(r.v._d(), r.v.units());
    EXPECT_STREQ(s.c_str(), r.text);
    // Units past the known ones print as the base unit, so reading them back is not checked.
    if (r.v.units() > 3) continue;
    const ustring w(s);
    const value back = tool::parse_number(w.chars(), false);
    EXPECT_EQ(back.type(), r.v.type()) << r.text;
    // The text "1.2s" has lost digits of 1.234, so just its kind can be checked.
    if (std::string(r.text) != "1.2s") {
      EXPECT_NEAR(back.get_double(), r.v.get_double(), 1e-6) << r.text;
    }
  }
}

// --- native functions ---------------------------------------------------------------------------

// A value carrying a native function calls its callable with the
// arguments it is given; copies share one holder, which lets the callable
// (and what it holds) go with the last of them; an unset callable fails
// the assertion "f" and answers undefined.
TEST(NativeFunction, CallsShareAndRelease) {
  auto held = std::make_shared<int>(0);
  // Watches the captured int without keeping it alive, and so shows when the callable itself is
  // destroyed.
  std::weak_ptr<int> watch = held;
  tool::value f = tool::native_function::make([held](uint32_t argc, const tool::value* argv) {
    int sum = 0;
    for (uint32_t i = 0; i < argc; ++i) sum += argv[i].get_int(0);
    ++*held;
    // Puts the sum and the argument count into one number: the arguments 1, 2 and 3 give 6 * 10 +
    // 3 = 63, and none give 0.
    return tool::value(sum * 10 + int(argc));
  });
  // From here on the callable's own copy is the last owner of the int.
  held.reset();
  ASSERT_EQ(f.type(), tool::value::t_resource);
  // A borrowed pointer, good for as long as some value holds the holder.
  tool::native_functor_holder* h = tool::native_functor_of(f);
  ASSERT_NE(h, nullptr);
  struct row {
    std::vector<int> args;
    int result;
  };
  for (const row& r : {row{{}, 0}, row{{4}, 41}, row{{1, 2, 3}, 63}}) {
    std::vector<tool::value> argv;
    for (int a : r.args) argv.emplace_back(a);
    EXPECT_EQ(h->call(uint32_t(argv.size()), argv.data()).get_int(-1), r.result) << r.args.size();
  }
  // One step for each of the three calls above, seen through the same shared int.
  EXPECT_EQ(*watch.lock(), 3);
  {
    tool::value copy = f;
    EXPECT_EQ(tool::native_functor_of(copy), h);
    // f lets go here, but copy still holds the callable, so the int has to be alive until the
    // scope closes.
    f.clear();
    EXPECT_FALSE(watch.expired());
  }
  EXPECT_TRUE(watch.expired());

  dravin_test::report_recorder reports;
  tool::value unset = tool::native_function::make(tool::native_function::callable());
  // The report comes when the value is made, before anything is called. The value still gets a
  // holder, so the call on the next line has something to go through.
  EXPECT_TRUE(reports.only("f"));
  EXPECT_TRUE(tool::native_functor_of(unset)->call(0, nullptr).is_undefined());
}
