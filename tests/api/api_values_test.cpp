// The value entries: the host's record is the engine's value, changed in
// place; conversions to and from text; no failure escapes as an exception.
#include <gtest/gtest.h>

#include <climits>
#include <iterator>
#include <string>

#include "sdk/include/dravin_api.h"
#include "tests/support/api_fixture.h"

namespace {

// The value entries need no window and no page, so these tests call straight through the table.
const dv_api_table* api() { return api_get_table(); }

// A record that clears itself.
struct rec {
  // Has to come before any other entry: a fresh record holds arbitrary bits, and a type code no
  // value has is refused, even by api_value_clear. Copy a record with api_value_copy, as text()
  // does; copying the struct would leave two destructors clearing the same value.
  rec() { api()->api_value_init(&v); }
  ~rec() { api()->api_value_clear(&v); }
  // api_value_to_string turns a record into a string in place, so a copy is converted and the
  // original can be asked again in another form.
  std::string text(uint32_t how) {
    rec copy;
    api()->api_value_copy(&copy.v, &v);
    api()->api_value_to_string(&copy.v, how);
    const dv_wchar* chars = nullptr;
    uint32_t n = 0;
    api()->api_value_string_data(&copy.v, &chars, &n);
    // The writer's layout (line breaks and tabs between members) is not
    // what these tests are about.
    std::string t = dravin_test::utf8(std::u16string(chars, n));
    // Spaces stay. Line breaks and tabs would also vanish from inside string values, so the texts
    // compared here must not depend on them.
    std::erase_if(t, [](char c) { return c == '\r' || c == '\n' || c == '\t'; });
    return t;
  }
  dv_value v;
};

TEST(ApiValues, ScalarsRoundTrip) {
  rec r;
  int32_t i = 0;
  int64_t l = 0;
  double d = 0;
  // The answers used here: 0 for done, 1 for a null record, 2 for a type that does not fit.
  EXPECT_EQ(api()->api_value_int_data_set(&r.v, -7, DV_T_INT, 0), 0u);
  EXPECT_EQ(api()->api_value_int_data(&r.v, &i), 0u);
  EXPECT_EQ(i, -7);
  EXPECT_EQ(api()->api_value_int64_data(&r.v, &l), 0u);  // sign-extended
  EXPECT_EQ(l, -7);
  EXPECT_EQ(api()->api_value_float_data_set(&r.v, 1.0, DV_T_ANGLE, 0), 0u);
  EXPECT_EQ(api()->api_value_float_data(&r.v, &d), 0u);
  EXPECT_EQ(d, double(1.0f));
  EXPECT_EQ(api()->api_value_int64_data_set(&r.v, 1234, DV_T_DATE, 5), 0u);
  uint32_t type = 0, units = 0;
  api()->api_value_type(&r.v, &type, &units);
  EXPECT_EQ(type, uint32_t(DV_T_DATE));
  EXPECT_EQ(units, 16u);  // any non-zero units mark a UTC date
  // A colour goes in and comes out through the integer entries with its 32 bits unchanged.
  EXPECT_EQ(api()->api_value_int_data_set(&r.v, 0x20FF0000, DV_T_COLOR, 0), 0u);
  EXPECT_EQ(api()->api_value_int_data(&r.v, &i), 0u);
  EXPECT_EQ(i, 0x20FF0000);
  // Types that do not fit answer 2 and leave the output alone.
  d = 42;
  // The record still holds the colour set above, which is no float; d keeps its 42.
  EXPECT_EQ(api()->api_value_float_data(&r.v, &d), 2u);
  EXPECT_EQ(d, 42);
  EXPECT_EQ(api()->api_value_int_data_set(&r.v, 1, DV_T_STRING, 0), 2u);
  EXPECT_EQ(api()->api_value_int_data_set(&r.v, 1, DV_T_LENGTH, 5), 2u);  // no such length unit
  // Null records are refused, not read.
  EXPECT_EQ(api()->api_value_int_data(nullptr, &i), 1u);
  EXPECT_EQ(api()->api_value_init(nullptr), 1u);
  EXPECT_EQ(api()->api_value_to_string(nullptr, 0), 1u);
}

// The answer is a truth value, not an order: -1 for equal and 0 for different. Two undefined
// values are equal, and the same number with units 1 and 2 is not.
TEST(ApiValues, Compare) {
  rec a, b;
  EXPECT_EQ(api()->api_value_compare(&a.v, &b.v), -1);  // two undefined values
  api()->api_value_int_data_set(&a.v, 3, DV_T_INT, 1);
  api()->api_value_int_data_set(&b.v, 3, DV_T_INT, 2);
  EXPECT_EQ(api()->api_value_compare(&a.v, &b.v), 0);  // units differ
  api()->api_value_string_data_set(&a.v, u"xy", 2, 0);
  // The length of 2 takes "xy" out of "xyz", so both records hold the same two characters from
  // different literals and compare equal.
  api()->api_value_string_data_set(&b.v, u"xyz", 2, 0);
  EXPECT_EQ(api()->api_value_compare(&a.v, &b.v), -1);  // by characters
}

TEST(ApiValues, ArraysAndMaps) {
  rec arr, item, out;
  api()->api_value_int_data_set(&item.v, 5, DV_T_INT, 0);
  // An undefined record with index -2 becomes three items, the third set.
  EXPECT_EQ(api()->api_value_nth_element_value_set(&arr.v, -2, &item.v), 0u);
  // The index -2 counts by its magnitude: item 2 is set, which takes 2 + 1 = 3 items, and the two
  // before it read as null in JSON text.
  EXPECT_EQ(arr.text(DV_CVT_JSON_LITERAL), "[null,null,5]");
  // Past the end appends instead of leaving holes.
  EXPECT_EQ(api()->api_value_nth_element_value_set(&arr.v, 10, &item.v), 0u);
  int32_t n = 0;
  api()->api_value_elements_count(&arr.v, &n);
  // Three items and the appended one; index 10 did not make eleven.
  EXPECT_EQ(n, 4);
  // Reading past the end is no error: the answer is 0 and the output becomes undefined. The type
  // starts at 99 so that the code for undefined has to be written.
  EXPECT_EQ(api()->api_value_nth_element_value(&arr.v, 9, &out.v), 0u);
  uint32_t type = 99;
  api()->api_value_type(&out.v, &type, nullptr);
  EXPECT_EQ(type, uint32_t(DV_T_UNDEFINED));

  // The map starts undefined and becomes a map with the first key set.
  rec map, key, val;
  for (const char16_t* k : {u"a", u"b", u"c"}) {
    api()->api_value_string_data_set(&key.v, k, 1, 0);
    // Each value is the code of its key, 97 for "a" up to 99 for "c", so a value under the wrong
    // key would show.
    api()->api_value_int_data_set(&val.v, int32_t(k[0]), DV_T_INT, 0);
    api()->api_value_set_value_to_key(&map.v, &key.v, &val.v);
  }
  api()->api_value_string_data_set(&key.v, u"b", 1, 0);
  // A null value removes the key.
  EXPECT_EQ(api()->api_value_set_value_to_key(&map.v, &key.v, nullptr), 0u);
  EXPECT_EQ(map.text(DV_CVT_JSON_LITERAL), "{\"a\":97,\"c\":99}");  // order kept
  // This form is the body of the map without its braces.
  EXPECT_EQ(map.text(DV_CVT_JSON_MAP), "\"a\":97,\"c\":99");
  // Positions close up after a removal: index 1 is now "c", where "b" was before.
  EXPECT_EQ(api()->api_value_nth_element_key(&map.v, 1, &out.v), 0u);
  EXPECT_EQ(out.text(DV_CVT_SIMPLE), "c");
  // An int becomes a map of one item.
  rec number;
  api()->api_value_int_data_set(&number.v, 1, DV_T_INT, 0);
  // key still holds "b" and val the 99 left by the last round of the loop; the number 1 is given
  // up for the new map.
  api()->api_value_set_value_to_key(&number.v, &key.v, &val.v);
  EXPECT_EQ(number.text(DV_CVT_JSON_LITERAL), "{\"b\":99}");
  // An array has items but no keys, so the type does not fit.
  EXPECT_EQ(api()->api_value_nth_element_key(&arr.v, 0, &out.v), 2u);
}

// Indexes without a magnitude, and ones that would make a value that is
// no array into millions of items, are refused; the record stays.
TEST(ApiValues, HostileIndexesAreRefused) {
  rec arr, item, out, number;
  api()->api_value_int_data_set(&item.v, 5, DV_T_INT, 0);
  api()->api_value_int_data_set(&number.v, 3, DV_T_INT, 0);
  // The magnitude of INT32_MIN is 2147483648, one more than an int32_t can hold, so it cannot be
  // negated into an index.
  EXPECT_EQ(api()->api_value_nth_element_value_set(&arr.v, INT32_MIN, &item.v), DV_VALUE_BAD_PARAMETER);
  EXPECT_EQ(api()->api_value_nth_element_value_set(&number.v, INT32_MAX, &item.v), DV_VALUE_BAD_PARAMETER);
  // Index 1048576 would need 1048577 items, one above the bound. The index (1 << 20) - 1 used
  // further down needs exactly 1048576 and is accepted.
  EXPECT_EQ(api()->api_value_nth_element_value_set(&number.v, -(1 << 20), &item.v), DV_VALUE_BAD_PARAMETER);
  // A refused call leaves the record alone: still the number, not an array begun and given up.
  EXPECT_EQ(number.text(DV_CVT_JSON_LITERAL), "3");
  EXPECT_EQ(arr.text(DV_CVT_JSON_LITERAL), "null");  // still undefined
  // The integer entry can be asked for an array too, and a huge number is refused there as well.
  EXPECT_EQ(api()->api_value_int_data_set(&arr.v, INT32_MAX, DV_T_ARRAY, 0), DV_VALUE_BAD_PARAMETER);
  EXPECT_EQ(api()->api_value_nth_element_value_set(&arr.v, (1 << 20) - 1, &item.v), DV_VALUE_OK) << "at the bound";
  int32_t n = 0;
  EXPECT_EQ(api()->api_value_elements_count(&arr.v, &n), DV_VALUE_OK);
  EXPECT_EQ(n, 1 << 20);
  // an array grows by appending, whatever the index
  EXPECT_EQ(api()->api_value_nth_element_value_set(&arr.v, INT32_MAX, &item.v), DV_VALUE_OK);
  api()->api_value_elements_count(&arr.v, &n);
  // One item more than before: arr is an array by now, so the huge index appends and the bound on
  // making a new one does not apply.
  EXPECT_EQ(n, (1 << 20) + 1);
  EXPECT_EQ(api()->api_value_nth_element_value(&arr.v, INT32_MIN, &out.v), DV_VALUE_BAD_PARAMETER);
  rec map, key;
  api()->api_value_string_data_set(&key.v, u"k", 1, 0);
  api()->api_value_set_value_to_key(&map.v, &key.v, &item.v);
  EXPECT_EQ(api()->api_value_nth_element_key(&map.v, INT32_MIN, &out.v), DV_VALUE_BAD_PARAMETER);
  // For an integer -0 is plain 0, so this is the good read beside the refused one.
  EXPECT_EQ(api()->api_value_nth_element_key(&map.v, -0, &out.v), DV_VALUE_OK);
  EXPECT_EQ(out.text(DV_CVT_SIMPLE), "k");
}

// A record of a type code no value has (a host's uninitialised record) is
// refused by every entry that would read or replace it, without a check
// report; api_value_init makes it a record again.
TEST(ApiValues, RecordsOfUnknownTypesAreRefused) {
  // Type 99 is no value's code, and the pattern in the data field would show if an entry wrote
  // there.
  dv_value bad{99, 0, 0xDEADBEEF};
  rec good, out;
  const dv_api_table* a = api();
  const dv_wchar* chars = nullptr;
  uint32_t type = 0, length = 0;
  int32_t i = 0;
  int64_t l = 0;
  double d = 0;
  const uint8_t* bytes = nullptr;
  // The first argument is good and the second is not, so api_value_invoke has to look at every
  // argument it is given.
  dv_value args[2];
  a->api_value_init(&args[0]);
  args[1] = bad;
  // A braced list is evaluated from left to right, and the calls share bad, good and out. A call
  // that changed one of them in spite of its refusal would falsify the calls after it, so the
  // records are checked again below. Comparing has no status of its own; the refusal comes back in
  // place of -1 or 0, hence the casts.
  const uint32_t answers[] = {
      a->api_value_clear(&bad),
      uint32_t(a->api_value_compare(&bad, &good.v)),
      uint32_t(a->api_value_compare(&good.v, &bad)),
      a->api_value_copy(&good.v, &bad),
      a->api_value_copy(&bad, &good.v),
      a->api_value_isolate(&bad),
      a->api_value_type(&bad, &type, nullptr),
      a->api_value_string_data(&bad, &chars, &length),
      a->api_value_string_data_set(&bad, u"x", 1, 0),
      a->api_value_int_data(&bad, &i),
      a->api_value_int_data_set(&bad, 1, DV_T_INT, 0),
      a->api_value_int64_data(&bad, &l),
      a->api_value_int64_data_set(&bad, 1, DV_T_INT64, 0),
      a->api_value_float_data(&bad, &d),
      a->api_value_float_data_set(&bad, 1, DV_T_FLOAT, 0),
      a->api_value_binary_data(&bad, &bytes, &length),
      a->api_value_binary_data_set(&bad, nullptr, 0, DV_T_BYTES, 0),
      a->api_value_elements_count(&bad, &i),
      a->api_value_nth_element_value(&bad, 0, &out.v),
      a->api_value_nth_element_value(&good.v, 0, &bad),
      a->api_value_nth_element_value_set(&good.v, 0, &bad),
      a->api_value_nth_element_key(&bad, 0, &out.v),
      a->api_value_enum_elements(
          &bad, [](void*, const dv_value*, const dv_value*) -> int32_t { return 1; }, nullptr),
      a->api_value_set_value_to_key(&good.v, &bad, &out.v),
      a->api_value_set_value_to_key(&good.v, &out.v, &bad),
      a->api_value_get_value_of_key(&good.v, &out.v, &bad),
      a->api_value_to_string(&bad, DV_CVT_SIMPLE),
      a->api_value_invoke(&good.v, &out.v, 2, args, &out.v, nullptr),
      a->api_value_native_functor_set(
          &bad, [](void*, uint32_t, const dv_value*, dv_value*) {}, nullptr, nullptr),
  };
  // The number in a failure is the place in the list above, counted from 0: entry 0 is the clear,
  // entry 4 the copy onto the bad record. New calls are best added at the end to keep the numbers
  // steady.
  for (size_t k = 0; k < std::size(answers); ++k) EXPECT_EQ(answers[k], DV_VALUE_BAD_PARAMETER) << "entry " << k;
  // This entry answers how many characters it left unread, not a status: 1 of 1.
  EXPECT_EQ(a->api_value_from_string(&bad, u"1", 1, DV_CVT_SIMPLE), 1u) << "nothing read";
  EXPECT_EQ(a->api_value_is_native_functor(&bad), 0);
  EXPECT_EQ(bad.t, 99u);
  EXPECT_EQ(bad.d, 0xDEADBEEFu) << "left as it was";
  // good was the target in several of the calls and must not have received anything.
  EXPECT_EQ(good.text(DV_CVT_JSON_LITERAL), "null");  // still undefined
  EXPECT_EQ(a->api_value_init(&bad), DV_VALUE_OK);
  EXPECT_EQ(a->api_value_type(&bad, &type, nullptr), DV_VALUE_OK);
  EXPECT_EQ(type, uint32_t(DV_T_UNDEFINED));
}

// Conversion code 1 is JSON and 3 the extended form, which can also write what JSON has no word
// for: the mark of a 64-bit integer and undefined.
TEST(ApiValues, ToStringCodes) {
  rec big, none;
  api()->api_value_int64_data_set(&big.v, 5, DV_T_INT64, 0);
  struct row {
    rec* r;
    uint32_t how;
    const char* text;
    const char* why;
  } rows[] = {
      {&big, 1, "5", "JSON: digits"},
      {&big, 3, "5n", "extended: the 64-bit mark"},
      {&none, 1, "null", "JSON has no undefined"},
      {&none, 3, "undefined", "the extended form has"},
      {&big, 7, "", "unknown code: an empty string"},
  };
  // text() converts a copy, which is why one record can serve several rows.
  for (const row& r : rows) EXPECT_EQ(r.r->text(r.how), r.text) << r.why;
}

// The expected number is the count of characters left unread. "[1,2] tail" has ten, the literal
// takes five, and five remain. A text that cannot be read leaves all of its characters, as the
// five of the open map show.
TEST(ApiValues, FromStringCodes) {
  struct row {
    const char16_t* text;
    uint32_t how;
    uint32_t left;
    const char* result;
    const char* why;
  } rows[] = {
      {u"5", 1, 0, "5", "a literal, all read"},
      {u"5n", 3, 0, "5n", "a 64-bit integer"},
      {u"[1,2] tail", 1, 5, "[1,2]", "one literal; the rest is left"},
      {u"a:1,b:2", 2, 0, "{a:1,b:2}", "a map body"},
      {u"{\"a\":", 1, 5, "\"before\"", "malformed: nothing read, the value as it was"},
      {u"[[[", 1, 3, "\"before\"", "unclosed"},
      {u"12px", 0, 0, "12px", "plain text reads numbers with units"},
      {u"hello", 0, 0, "\"hello\"", "plain text otherwise a string"},
      {u"5", 7, 1, "\"before\"", "unknown code: nothing parsed"},
  };
  for (const row& r : rows) {
    rec v;
    // Every row starts from a known string, so "before" in the result means that the record was
    // not touched.
    api()->api_value_string_data_set(&v.v, u"before", 6, 0);
    const uint32_t n = uint32_t(std::char_traits<char16_t>::length(r.text));
    EXPECT_EQ(api()->api_value_from_string(&v.v, r.text, n, r.how), r.left) << r.why;
    // Read back in the extended form, since JSON text would show "5n" as a plain 5.
    EXPECT_EQ(v.text(DV_CVT_EXTENDED), r.result) << r.why;
  }
  EXPECT_EQ(api()->api_value_from_string(nullptr, u"5", 1, 1), 1u);
}

// The tag handed to the functor: what the host learns about its calls and its release.
struct functor_log {
  int calls = 0;
  int released = 0;
  uint32_t argc = 0;
};

// Writes the answer through the same entry a host would use. That entry refuses a record of an
// unknown type, so result has to arrive as a proper record.
void invoke(void* tag, uint32_t argc, const dv_value* argv, dv_value* result) {
  auto* log = static_cast<functor_log*>(tag);
  ++log->calls;
  log->argc = argc;
  api()->api_value_int_data_set(result, 42, DV_T_INT, 0);
}
// Counts instead of setting a flag, so a second release would be noticed.
void release(void* tag) { ++static_cast<functor_log*>(tag)->released; }

TEST(ApiValues, NativeFunctors) {
  // Declared outside the block because release writes to it when f is cleared at the closing
  // brace.
  functor_log log;
  {
    rec f, self, result, arg;
    EXPECT_EQ(api()->api_value_native_functor_set(&f.v, invoke, release, &log), 0u);
    EXPECT_EQ(api()->api_value_is_native_functor(&f.v), 1);
    // One argument: the address of a single record serves as an array of length 1.
    EXPECT_EQ(api()->api_value_invoke(&f.v, &self.v, 1, &arg.v, &result.v, nullptr), 0u);
    EXPECT_EQ(log.calls, 1);
    EXPECT_EQ(log.argc, 1u);
    int32_t i = 0;
    api()->api_value_int_data(&result.v, &i);
    EXPECT_EQ(i, 42);
    const uint8_t* bytes = nullptr;
    uint32_t length = 0;
    // A functor can be read as binary data; what comes back has the size of a pointer.
    EXPECT_EQ(api()->api_value_binary_data(&f.v, &bytes, &length), 0u);
    EXPECT_NE(bytes, nullptr);
    EXPECT_EQ(length, sizeof(void*));
    // Not a function: 2, the result untouched.
    EXPECT_EQ(api()->api_value_invoke(&arg.v, &self.v, 0, nullptr, &result.v, nullptr), 2u);
    // f still holds the functor, so nothing may have been released by the calls above.
    EXPECT_EQ(log.released, 0);
  }
  EXPECT_EQ(log.released, 1);  // once, with the last reference
}

// The undefined record becomes an array with index 0, and each further index is the current count,
// so the four numbers are appended in order.
TEST(ApiValues, EnumerationStopsWhenAsked) {
  rec arr, item;
  for (int i = 0; i < 4; ++i) {
    api()->api_value_int_data_set(&item.v, i, DV_T_INT, 0);
    api()->api_value_nth_element_value_set(&arr.v, i, &item.v);
  }
  int seen = 0;
  // Here a non-zero answer means go on, the reverse of the callback of api_select_elements. The
  // first call counts to 1, and 1 < 2 continues; the second counts to 2 and answers 0, so two of
  // the four items are seen.
  auto cb = [](void* p, const dv_value*, const dv_value*) -> int32_t { return ++*static_cast<int*>(p) < 2; };
  EXPECT_EQ(api()->api_value_enum_elements(&arr.v, cb, &seen), 0u);
  EXPECT_EQ(seen, 2);
  // Left undefined, which has no elements to walk: the answer is 2 and the callback does not
  // matter.
  rec number;
  EXPECT_EQ(api()->api_value_enum_elements(&number.v, cb, &seen), 2u);
}

TEST(ApiValues, AtomNames) {
  std::string name;
  // Atom 0 names nothing. narrow_into ends what it gets with a "|", as the name below shows, so
  // the empty string means that it was not called.
  EXPECT_EQ(api()->api_atom_name_cb(0, dravin_test::narrow_into, &name), 0);
  EXPECT_EQ(name, "");
  const uint64_t a = api()->api_atom_value("somePropertyName");
  EXPECT_NE(a, 0u);
  // The entry answers 64 bits, but the atom fits in the lower 32.
  EXPECT_EQ(a >> 32, 0u);
  // Asking again for the same name must give the same atom, since hosts may keep and compare them.
  EXPECT_EQ(api()->api_atom_value("somePropertyName"), a);
  EXPECT_EQ(api()->api_atom_name_cb(a, dravin_test::narrow_into, &name), 1);
  EXPECT_EQ(name, "somePropertyName|");
  EXPECT_EQ(api()->api_atom_value(nullptr), 0u);
}

}  // namespace
