// Value serialisation: the exact bytes of small values, the reader's answers
// to hand-made streams (left-over bytes, every refusal), round trips of
// random object graphs with shared objects and cycles, views sharing one
// buffer, big numbers, compiled code that runs the same after a round trip,
// and malformed input (cut at every length, every byte changed).
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "tests/jsengine/function_dump.h"
#include "tests/jsengine/js_test_support.h"
#include "tests/jsengine/script_support.h"
#include "tests/support/allocation_sweep.h"

#include "engine/jsengine/bignum/js_bigint.h"
#include "engine/jsengine/bignum/js_bignum.h"
#include "engine/jsengine/compiler/js_bytecode.h"
#include "engine/jsengine/core/js_class_ids.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_prop_cache.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/core/js_string.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/jsengine/interpreter/js_module.h"

namespace {

using bytes = std::vector<uint8_t>;
using jstest::script_fixture;

// Two upper-case digits for each byte with one blank between them, the very form the expected
// strings are written in, so a failed comparison prints both streams readably. No bytes give an
// empty string.
std::string hex(const bytes& b) {
  std::string r;
  // Room for a blank, two digits and the closing NUL, the longest text one byte gives.
  char t[4];
  for (size_t i = 0; i < b.size(); i++) {
    snprintf(t, sizeof(t), i ? " %02X" : "%02X", b[i]);
    r += t;
  }
  return r;
}

// The inverse of hex. It expects exactly that form, two digits and one separator: "02 00 05" has 8
// characters and is read at offsets 0, 3 and 6. Other spacing would shift the digits, and text
// that is no number makes stoul throw.
bytes unhex(const std::string& s) {
  bytes r;
  // The condition amounts to i < s.size(), so the empty string gives no bytes, which the reader's
  // refusals use as a row of their own.
  for (size_t i = 0; i + 1 < s.size() + 1; i += 3)
    r.push_back(static_cast<uint8_t>(std::stoul(s.substr(i, 2), nullptr, 16)));
  return r;
}

// Wraps the C interface of writer and reader so that each outcome becomes text or a byte vector.
// The write helpers borrow the value and leave it to the caller, and they copy and free the
// engine's buffer. Every error they meet is taken from the context, so that no pending exception
// reaches the next call.
class Serialize : public script_fixture {
 protected:
  // The bytes of a value, or "!Name: message".
  std::string write_hex(JSValueConst v, int flags) {
    // A value no failed write may leave behind: the check below for 0 holds only if the writer
    // itself cleared the size.
    size_t size = 99;
    uint8_t* buf = JS_WriteObject(ctx, &size, v, flags);
    if (!buf) {
      EXPECT_EQ(size, 0u);
      return "!" + jstest::take_error(ctx);
    }
    std::string r = hex(bytes(buf, buf + size));
    js_free(ctx, buf);
    return r;
  }
  // For values that must be writable. A refusal is recorded as a test failure and gives an empty
  // vector, since a helper that returns a value cannot use ASSERT; callers that index the result
  // look at its size first or compare it whole.
  bytes write(JSValueConst v, int flags) {
    size_t size;
    uint8_t* buf = JS_WriteObject(ctx, &size, v, flags);
    if (!buf) {
      ADD_FAILURE() << jstest::take_error(ctx);
      return {};
    }
    bytes r(buf, buf + size);
    js_free(ctx, buf);
    return r;
  }
  // The error a stream is refused with, or "<read>" (the value dropped).
  std::string read_error(const bytes& b, int flags) {
    // The stream is borrowed for the length of the call only, which is enough here because the
    // value is dropped at once.
    JSValue v = JS_ReadObject(ctx, b.data(), b.size(), flags);
    if (!JS_IsException(v)) {
      JS_FreeValue(ctx, v);
      return "<read>";
    }
    return jstest::take_error(ctx);
  }
  // Gives a new reference that the caller frees or hands on. When the script throws, eval_value
  // has already dropped the error, so the failure message shows the source instead.
  JSValue script(const std::string& src) {
    JSValue v = eval_value(src);
    EXPECT_FALSE(JS_IsException(v)) << src;
    return v;
  }
  // Hands the reference v over to the global object, so the caller must not free it afterwards.
  // This is how values made by the reader get within reach of the scripts run by value().
  void set_global(const char* name, JSValue v) { JS_SetPropertyStr(ctx, ctx->global_obj, name, v); }
};

// ---- exact bytes ------------------------------------------------------------------------------------------

TEST_F(Serialize, small_values_have_their_exact_bytes_and_read_back_to_them) {
  // One value given as script source, the flags to write it with, and the whole expected stream in
  // the form hex produces.
  struct row {
    const char* src;
    int flags;
    const char* bytes;
  };
  const row rows[] = {
      {"0", 0, "02 00 05 00"},
      {"-1", 0, "02 00 05 01"},
      {"null", 0, "02 00 01"},
      {"undefined", 0, "02 00 02"},
      {"false", 0, "02 00 03"},
      {"true", 0, "02 00 04"},
      {"'abc'", 0, "02 00 07 06 61 62 63"},
      {"'\\u20ac'", 0, "02 00 07 03 AC 20"},
      {"1.5", 0, "02 00 06 00 00 00 00 00 00 F8 3F"},
      {"1.5", JS_WRITE_OBJ_BSWAP, "42 00 06 3F F8 00 00 00 00 00 00"},
      {"'\\u20ac'", JS_WRITE_OBJ_BSWAP, "42 00 07 03 20 AC"},
      {"({a: 1})", 0, "02 01 02 61 08 01 02 05 02"},
      {"({10: true})", 0, "02 00 08 01 15 04"},
      // names are never taken from the predefined list in plain data
      {"({length: null})", 0, "02 01 0C 6C 65 6E 67 74 68 08 01 02 01"},
      {"Object.defineProperty({a: 1, [Symbol.iterator]: 2}, 'g', {get() { return 3 }})", 0,
       "02 01 02 61 08 01 02 05 02"},
      {"Object.defineProperty({b: 2}, 'h', {value: 1})", 0, "02 01 02 62 08 01 02 05 04"},
      {"[1, , 'x']", 0, "02 00 09 03 05 02 02 07 02 78"},
      {"new Date(0)", 0, "02 00 13 05 00"},
      {"new Number(3)", 0, "02 00 14 05 06"},
      {"new String('a')", 0, "02 00 14 07 02 61"},
      {"new Uint8Array([170, 187, 204]).buffer", 0, "02 00 11 03 AA BB CC"},
      {"new Uint16Array(new ArrayBuffer(4), 2, 1)", 0, "02 00 10 04 01 02 11 04 00 00 00 00"},
      {"(o = {}, {a: o, b: o})", 0, "02 02 02 61 02 62 08 02 02 08 00 04 08 00"},
      {"(o = {}, {a: o, b: o})", JS_WRITE_OBJ_REFERENCE, "02 02 02 61 02 62 08 02 02 08 00 04 15 01"},
      // wrappers and dates take indexes, their primitives do not
      {"(d = new Date(5), [d, new Boolean(true), d])", JS_WRITE_OBJ_REFERENCE, "02 00 09 03 13 05 0A 14 04 15 01"},
      {"(/x/g)", 0, "02 00 07 08 2F 78 2F 67"},
      {"0n", 0, "02 00 0A 00"},
      {"1n", 0, "02 00 0A 10 01 80"},
      {"-1n", 0, "02 00 0A 12 01 80"},
      // 2^32 + 1: two words, the lower one cut to its significant byte
      {"4294967297n", 0, "02 00 0A 90 01 05 80 00 00 00 80"},
      {"0x123456789an", 0, "02 00 0A A0 01 05 D0 C4 B3 A2 91"},
  };
  // Each row is checked twice: the value's stream against the row, then the stream of the value
  // read back from the row's own bytes. The second check starts from the literal, so writer and
  // reader cannot agree on a wrong form.
  for (const row& r : rows) {
    JSValue v = script(r.src);
    EXPECT_EQ(write_hex(v, r.flags), r.bytes) << r.src;
    JS_FreeValue(ctx, v);
    if (r.flags & JS_WRITE_OBJ_BSWAP) continue;  // read only in its own order
    // the reader makes a value that writes the very same bytes
    bytes b = unhex(r.bytes);
    // Set to a wrong number first, so that the 0 expected below must come from the reader.
    size_t left = 99;
    // The flags of the row serve the reader too, as the reference flag has the same bit on both
    // sides.
    JSValue back = JS_ReadObject2(ctx, b.data(), b.size(), r.flags, &left);
    // An exception is no value to write again, so the test stops here rather than go on with it.
    ASSERT_FALSE(JS_IsException(back)) << r.src << ": " << jstest::take_error(ctx);
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(write_hex(back, r.flags), r.bytes) << r.src;
    JS_FreeValue(ctx, back);
  }
}

TEST_F(Serialize, big_number_records_of_every_kind) {
  // zero, the infinities and NaN carry the exponent field only
  JSValue f = JS_NewBigFloat(ctx);
  // Points at the number inside the engine's value. Changing it in place lets one JS value go
  // through all the cases below, and each write sees the number as it then stands.
  bf_t* a = &static_cast<JSBigFloat*>(JS_VALUE_GET_PTR(f))->num;
  // The kind picks one of the three setters below: 0 is zero, 1 is infinity and 2 is NaN. The sign
  // counts for the first two only, as the NaN setter takes none.
  struct special {
    int sign, kind;
    const char* bytes;
  };
  for (const special& sp : {special{1, 0, "02 00 0B 02"}, special{0, 1, "02 00 0B 04"}, special{1, 1, "02 00 0B 06"},
                            special{0, 2, "02 00 0B 08"}}) {
    if (sp.kind == 0) bf_set_zero(a, sp.sign);
    if (sp.kind == 1) bf_set_inf(a, sp.sign);
    if (sp.kind == 2) bf_set_nan(a);
    EXPECT_EQ(write_hex(f, 0), sp.bytes);
  }
  // -0.375 = -0.11b x 2^-1: a negative exponent is stored as itself
  bf_set_float64(a, -0.375);
  // 0.11b is 0.75, and 0.75 x 2^-1 is 0.375, so the number has two significant bits and the
  // exponent -1.
  EXPECT_EQ(write_hex(f, 0), "02 00 0B 01 01 C0");
  JS_FreeValue(ctx, f);

  // decimals: 1.5 is 0.15 x 10^1, 125 has an odd digit count
  JSValue d = JS_NewBigDecimal(ctx);
  bfdec_t* dec = &static_cast<JSBigDecimal*>(JS_VALUE_GET_PTR(d))->num;
  bfdec_set_ui(dec, 15);
  // Lowering the decimal exponent by one divides by ten without touching the digits: 15 is 0.15 x
  // 10^2 and becomes 0.15 x 10^1, which is 1.5.
  dec->expn -= 1;
  EXPECT_EQ(write_hex(d, 0), "02 00 0C 10 02 15");
  bfdec_set_ui(dec, 125);
  EXPECT_EQ(write_hex(d, 0), "02 00 0C 18 03 25 01");
  // 10^30 + 7: digits that span two of the library's limbs
  bfdec_set_ui(dec, 1000000000000000ull);
  // 10^15 squared is 10^30, and with unlimited precision neither this product nor the sum after it
  // is rounded. The final 7 would otherwise be lost, as the number has 31 digits.
  bfdec_mul(dec, dec, dec, BF_PREC_INF, 0);
  bfdec_add_si(dec, dec, 7, BF_PREC_INF, 0);
  std::string dec_bytes = write_hex(d, 0);
  EXPECT_EQ(dec_bytes, "02 00 0C 88 01 1F 07 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01");
  JS_FreeValue(ctx, d);
  // Both temporary vectors live until the end of the full expression, so the pointer stays valid
  // while the reader runs. The pointer and the size come from two vectors of equal content.
  JSValue back = JS_ReadObject(ctx, unhex(dec_bytes).data(), unhex(dec_bytes).size(), 0);
  // Has to stop the test when it fails: an exception or a value of another kind must not be
  // written as a decimal below.
  ASSERT_EQ(JS_VALUE_GET_TAG(back), JS_TAG_BIG_DECIMAL);
  EXPECT_EQ(write_hex(back, 0), dec_bytes);
  JS_FreeValue(ctx, back);

  // big integers round trip with their value
  JSValue big = script("[-(2n ** 200n) + 12345n, 2n ** 64n - 1n, 7n, new Object(3n)]");
  // The script's array is the source of the write only. It is freed after the copy has been made,
  // and the comparison then builds its own numbers from expressions.
  bytes b = write(big, 0);
  JSValue copy = JS_ReadObject(ctx, b.data(), b.size(), 0);
  ASSERT_FALSE(JS_IsException(copy)) << jstest::take_error(ctx);
  // The global takes over the copy, so there is no JS_FreeValue for it in this test.
  set_global("copy", copy);
  JS_FreeValue(ctx, big);
  // The numbers are compared inside a script, where === on big integers compares values. The
  // wrapper made by new Object(3n) must come back as an object, and 2^64 - 1 is printed in full to
  // show that it never went through a double, which would round it to 18446744073709551616.
  EXPECT_EQ(value("[copy[0] === -(2n ** 200n) + 12345n, copy[1] === 2n ** 64n - 1n, copy[2] === 7n,"
                  " typeof copy[3], copy[3] instanceof BigInt, copy[3].valueOf() === 3n, String(copy[1])].join()"),
            "true,true,true,object,true,true,18446744073709551615");
}

// ---- the reader's answers ---------------------------------------------------------------------------------

TEST_F(Serialize, reader_reports_left_over_bytes_and_keeps_doubles) {
  // The same five bytes are read with two lengths. With 4 the value ends exactly at the end and
  // nothing is left; with 5 one byte follows it, which is reported through left and is not an
  // error.
  size_t left = 99;
  bytes b = unhex("02 00 05 00 01");
  JSValue v = JS_ReadObject2(ctx, b.data(), 4, 0, &left);
  // An integer holds no reference, so v may be overwritten by the next read without being freed.
  EXPECT_EQ(v, JS_NewInt32(ctx, 0));
  EXPECT_EQ(left, 0u);
  v = JS_ReadObject2(ctx, b.data(), 5, 0, &left);
  EXPECT_EQ(v, JS_NewInt32(ctx, 0));
  EXPECT_EQ(left, 1u);
  // 3.0 stays a double
  b = unhex("02 00 06 00 00 00 00 00 00 08 40");
  v = JS_ReadObject(ctx, b.data(), b.size(), 0);
  // The tag is checked as well as the number, because 3.0 would also fit an integer and would then
  // still compare equal to 3.
  EXPECT_EQ(JS_VALUE_GET_TAG(v), JS_TAG_FLOAT64);
  EXPECT_EQ(JS_VALUE_GET_FLOAT64(v), 3.0);
  // The context adds up its reads. The size counted is that of the buffer handed in, not of the
  // bytes used: the second read counts 5 although its value takes 4, so the sum is 4 + 5 + 11 =
  // 20.
  EXPECT_EQ(ctx->binary_object_count, 3);
  EXPECT_EQ(ctx->binary_object_size, 4u + 5u + 11u);
}

TEST_F(Serialize, reader_refuses_what_is_malformed_or_not_allowed) {
  // A stream, the flags it is read with and the full text of the refusal. A position in such a
  // text is counted after the byte in question: in "02 00 0E" the tag stands at offset 2 and is
  // reported as pos=3.
  struct row {
    const char* bytes;
    int flags;
    const char* error;
  };
  const row rows[] = {
      {"42 00 05 00", 0, "SyntaxError: invalid version (66 expected=5)"},
      {"06 00 05 00", 0, "SyntaxError: invalid version (6 expected=5)"},
      // the pattern programs whose class instructions had no map
      {"04 00 0E", JS_READ_OBJ_BYTECODE, "SyntaxError: invalid version (4 expected=5)"},
      // the instruction set before the paired reads of locals, values or code
      {"03 00 05 00", 0, "SyntaxError: invalid version (3 expected=5)"},
      {"03 00 0E", JS_READ_OBJ_BYTECODE, "SyntaxError: invalid version (3 expected=5)"},
      // compiled code under the earlier version, which holds values only now
      {"02 00 0E", JS_READ_OBJ_BYTECODE, "SyntaxError: invalid version (2 expected=5)"},
      {"02 00 0F", JS_READ_OBJ_BYTECODE, "SyntaxError: invalid version (2 expected=5)"},
      {"", 0, "SyntaxError: read after the end of the buffer"},
      {"02 00 07 08 61 62 63", 0, "SyntaxError: read after the end of the buffer"},
      {"02 00 07 FF FF FF FF 0F", 0, "SyntaxError: read after the end of the buffer"},
      {"02 00 05 80 80 80 80 80 00", 0, "SyntaxError: read after the end of the buffer"},
      {"02 FF FF FF FF 0F", 0, "SyntaxError: read after the end of the buffer"},
      {"02 00 08 01 04 05 00", 0, "SyntaxError: invalid atom index (pos=5)"},
      // the empty atom is no property key
      {"02 00 08 01 00 05 00", 0, "SyntaxError: invalid atom index (pos=5)"},
      {"02 00 0E", 0, "SyntaxError: invalid tag (tag=14 pos=3)"},
      {"02 00 0F", 0, "SyntaxError: invalid tag (tag=15 pos=3)"},
      {"02 00 12 00", JS_READ_OBJ_SAB, "SyntaxError: invalid tag (tag=18 pos=3)"},
      {"02 00 16", 0, "SyntaxError: invalid tag (tag=22 pos=3)"},
      {"02 00 00", 0, "SyntaxError: invalid tag (tag=0 pos=3)"},
      {"02 00 15 00", 0, "SyntaxError: object references are not allowed"},
      {"02 00 09 02 08 00 15 02", JS_READ_OBJ_REFERENCE, "SyntaxError: invalid object reference (2 >= 2)"},
      {"02 00 10 0B 00 00 11 00", 0, "TypeError: invalid typed array"},
      {"02 00 10 01 00 00 08 00", 0, "TypeError: ArrayBuffer object expected"},
      {"02 00 10 03 01 01 11 04 00 00 00 00", 0, "RangeError: invalid offset"},
      {"02 00 10 03 03 00 11 04 00 00 00 00", 0, "RangeError: invalid length"},
      {"02 00 10 01 00 00 15 00", JS_READ_OBJ_REFERENCE, "SyntaxError: invalid object reference (0 is not made yet)"},
      {"02 00 11 05 00 00", 0, "SyntaxError: read after the end of the buffer"},
      {"02 00 13 07 00", 0, "TypeError: Number tag expected for date"},
      {"02 00 14 02", 0, "TypeError: cannot convert to object"},
      {"02 00 0A 10 00", 0, "InternalError: invalid bignum length"},
      {"02 00 0C 10 02 1A", 0, "InternalError: invalid digit"},
      {"02 00 0B 10 09 01", 0, "SyntaxError: read after the end of the buffer"},
      // a big integer is a finite integer
      {"02 00 0A 04", 0, "SyntaxError: invalid big integer"},
      {"02 00 0A 03 01 C0", 0, "SyntaxError: invalid big integer"},
  };
  // The rows are independent, so a mismatch is noted and the loop goes on. A stream that is read
  // against expectation shows as "<read>", and read_error has freed its value by then.
  for (const row& r : rows) {
    bytes b = unhex(r.bytes);
    EXPECT_EQ(read_error(b, r.flags), r.error) << r.bytes;
  }
}

TEST_F(Serialize, references_may_name_the_object_being_read) {
  // The first element refers to object 0, the array itself, before its second element has been
  // read. The array must therefore have its number from the moment it is made, not from when it is
  // complete.
  bytes b = unhex("02 00 09 02 15 00 08 00");
  JSValue v = JS_ReadObject(ctx, b.data(), b.size(), JS_READ_OBJ_REFERENCE);
  ASSERT_TRUE(JS_IsObject(v)) << jstest::take_error(ctx);
  // From here the global holds the array, which also holds itself, so dropping the global alone
  // would not free it; that takes the cycle collector.
  set_global("v", v);
  EXPECT_EQ(value("v[0] === v && v.length === 2 && typeof v[1]"), "object");
  // a property defined twice drops its first value: a later reference to
  // that object still finds it alive
  bytes c = unhex("02 01 02 61 09 02 08 02 02 08 00 02 05 00 15 02");
  // The second value of the property wins, hence w[0].a is 0, while w[1] is still the object that
  // was its first value. If only the property had held that object, the later reference would have
  // led to freed memory.
  v = JS_ReadObject(ctx, c.data(), c.size(), JS_READ_OBJ_REFERENCE);
  ASSERT_TRUE(JS_IsObject(v)) << jstest::take_error(ctx);
  set_global("w", v);
  EXPECT_EQ(value("w[0].a === 0 && typeof w[1]"), "object");
}

TEST_F(Serialize, template_records_are_frozen_and_carry_raw) {
  // The tag function returns its first argument, the array of template strings itself. The source
  // seen by the engine has a backslash and an n in its second part, so the cooked string there is
  // a line break and the raw one keeps both characters.
  JSValue v = script("((s) => s)`a${1}\\n`");
  // The flag is what makes the writer use a template record at all; the end of this test writes
  // the same kind of array without it.
  bytes b = write(v, JS_WRITE_OBJ_BYTECODE);
  JS_FreeValue(ctx, v);
  ASSERT_GT(b.size(), 3u);
  // Asking for code does not change the version byte by itself. This stream holds no compiled
  // function and starts with 2, whereas the streams of compiled functions in the later tests start
  // with 5.
  EXPECT_EQ(b[0], 2);
  JSValue t = JS_ReadObject(ctx, b.data(), b.size(), JS_READ_OBJ_BYTECODE);
  ASSERT_TRUE(JS_IsObject(t)) << jstest::take_error(ctx);
  set_global("t", t);
  // Extensibility and the property descriptors are looked at as well as the strings, since a plain
  // array with the same elements would pass a comparison of the text alone.
  EXPECT_EQ(value("JSON.stringify([t, t.raw, Object.isExtensible(t), Object.getOwnPropertyDescriptor(t, 0),"
                  " Object.getOwnPropertyDescriptor(t, 'raw').enumerable])"),
            "[[\"a\",\"\\n\"],[\"a\",\"\\\\n\"],false,{\"value\":\"a\",\"writable\":false,\"enumerable\":true,"
            "\"configurable\":false},false]");
  // without code the same array is an ordinary array record
  JSValue t2 = script("t");
  // Eleven characters are the first four bytes, four pairs of digits and three blanks.
  EXPECT_EQ(write_hex(t2, 0).substr(0, 11), "02 00 09 02");
  JS_FreeValue(ctx, t2);
}

// ---- the writer's refusals ----------------------------------------------------------------------------------

TEST_F(Serialize, writer_refuses_what_it_cannot_carry) {
  // A value, the flags and the refusal. The leading "!" is the mark write_hex puts before an
  // error, so a stream can never be taken for one.
  struct row {
    const char* src;
    int flags;
    const char* error;
  };
  const row rows[] = {
      {"(o = {}, o.self = o, o)", 0, "!TypeError: circular reference"},
      {"(a = [], a.push([a]), a)", 0, "!TypeError: circular reference"},
      {"({get g() { return 1 }})", 0, "!TypeError: only value properties are supported"},
      {"Symbol('s')", 0, "!InternalError: unsupported tag (12)"},
      {"[new SharedArrayBuffer(2)]", 0, "!InternalError: unsupported tag (8)"},
      {"(b = new ArrayBuffer(8), detach(b), [b])", 0, "!TypeError: ArrayBuffer is detached"},
  };
  // Gives the scripts a way to detach a buffer. It has to be installed before the loop, because
  // the source of the last row calls it while it is evaluated.
  JSValue detach = JS_NewCFunction(
      ctx,
      [](JSContext* c, JSValueConst, int, JSValueConst* argv) {
        JS_DetachArrayBuffer(c, argv[0]);
        return JS_UNDEFINED;
      },
      "detach", 1);
  set_global("detach", detach);
  for (const row& r : rows) {
    // The sources assign to undeclared names, so the objects stay reachable as globals after v is
    // freed, until a later script assigns the same name.
    JSValue v = script(r.src);
    EXPECT_EQ(write_hex(v, r.flags), r.error) << r.src;
    JS_FreeValue(ctx, v);
  }
  // with references a cycle is fine
  JSValue v = script("(o = {}, o.self = o, o)");
  // The same kind of object was refused in the first row; here the inner occurrence becomes a
  // reference to object 0 instead of being entered again.
  EXPECT_EQ(write_hex(v, JS_WRITE_OBJ_REFERENCE), "02 01 08 73 65 6C 66 08 01 02 15 00");
  JS_FreeValue(ctx, v);
  // code needs its flag
  v = JS_Eval(ctx, "1", 1, "c.js", JS_EVAL_FLAG_COMPILE_ONLY);
  EXPECT_EQ(write_hex(v, 0), "!InternalError: unsupported tag (9)");
  JS_FreeValue(ctx, v);
  // objects keep no mark after a failed write: the same object writes again
  v = script("(x = {n: 1}, [x, {get g() { return 1 }}])");
  // By the time the getter is met, x has been written completely, and the enclosing array is still
  // in progress. A mark left on either would make a later write report a cycle that is not there.
  EXPECT_EQ(write_hex(v, 0), "!TypeError: only value properties are supported");
  JS_FreeValue(ctx, v);
  v = script("[x, x]");
  // An object used twice side by side is no cycle. Without references it is written out in full
  // each time, which is why the same five bytes end the stream twice.
  EXPECT_EQ(write_hex(v, 0), "02 01 02 6E 09 02 08 01 02 05 02 08 01 02 05 02");
  JS_FreeValue(ctx, v);
  // a getter of an array element that empties the enclosing object
  v = script(
      "(h = {a: 1, b: [], c: 3}, Object.defineProperty(h.b, 0, {get() { delete h.a; delete h.c;"
      " h.z = 9; return 5 }, enumerable: true}), h)");
  EXPECT_EQ(write_hex(v, 0), "02 03 02 61 02 62 02 63 08 03 02 05 02 04 09 01 05 0A 06 05 06");
  JS_FreeValue(ctx, v);
}

TEST_F(Serialize, the_shared_array_buffer_list_names_the_blocks_written) {
  JSValue v = script("(s = new SharedArrayBuffer(4), [s, new Int32Array(s), s])");
  // Both outputs start with values that are neither a valid result nor cleared, so the checks show
  // that the writer set them.
  size_t size, n = 99;
  uint8_t** tab = reinterpret_cast<uint8_t**>(1);
  uint8_t* buf = JS_WriteObject2(ctx, &size, v, JS_WRITE_OBJ_SAB | JS_WRITE_OBJ_REFERENCE, &tab, &n);
  ASSERT_NE(buf, nullptr) << jstest::take_error(ctx);
  // The buffer occurs twice in the array and once more beneath the view, yet its block is listed
  // once.
  ASSERT_EQ(n, 1u);
  JSValue s = JS_GetPropertyUint32(ctx, v, 0);
  // The list holds the addresses of the memory blocks, not of the buffer objects, and takes no
  // part in the stream itself.
  EXPECT_EQ(tab[0], JS_VALUE_GET_OBJ(s)->u.array_buffer->data);
  JS_FreeValue(ctx, s);
  // The list is allocated for the caller and is freed apart from the stream. The blocks it names
  // belong to their buffers and are not freed here.
  js_free(ctx, tab);
  // the reader needs the flag and the runtime's duplicate hook
  EXPECT_EQ(read_error(bytes(buf, buf + size), JS_READ_OBJ_SAB | JS_READ_OBJ_REFERENCE),
            "SyntaxError: invalid tag (tag=18 pos=5)");
  js_free(ctx, buf);
  JS_FreeValue(ctx, v);
  // with the hooks the copy works on the very same memory (the buffers
  // made without them go first: their release would reach the hooks)
  value("s = undefined");
  // Frees what the array view and its buffer still hold through cycles, so that no buffer made
  // without the hooks is left when they are installed.
  JS_RunGC(rt);
  // The hooks are plain function pointers, so their lambdas can capture nothing; a static variable
  // is the one place they can share with the test.
  static int users;
  JSSharedArrayBufferFunctions sf = {};
  sf.sab_alloc = [](void*, size_t n) -> void* {
    // Sets the count rather than raising it, which fits because one block at most is alive at a
    // time here. Two live blocks would share the counter and the first could be freed too late or
    // too early.
    users = 1;
    return calloc(1, n);
  };
  sf.sab_free = [](void*, void* p) {
    // The original and its copies each release the block once, and the last of them gives the
    // memory back.
    if (--users == 0) free(p);
  };
  sf.sab_dup = [](void*, void*) { users++; };
  JS_SetSharedArrayBufferFunctions(rt, &sf);
  v = script("(s2 = new SharedArrayBuffer(4), [s2, new Int32Array(s2)])");
  // Null for both outputs means that the list is not wanted; the stream is the same kind as
  // before.
  buf = JS_WriteObject2(ctx, &size, v, JS_WRITE_OBJ_SAB | JS_WRITE_OBJ_REFERENCE, nullptr, nullptr);
  ASSERT_NE(buf, nullptr);
  JSValue copy = JS_ReadObject(ctx, buf, size, JS_READ_OBJ_SAB | JS_READ_OBJ_REFERENCE);
  js_free(ctx, buf);
  ASSERT_FALSE(JS_IsException(copy)) << jstest::take_error(ctx);
  // One user is the original and the other is the buffer made by the reader, which took its share
  // through the duplicate hook. The view inside the copy refers to that buffer and adds none.
  EXPECT_EQ(users, 2);
  set_global("sc", copy);
  set_global("so", v);
  // 77 written through the copy is seen through the original, so the memory is one, while sc[0]
  // and so[0] are still two distinct buffer objects.
  EXPECT_EQ(value("sc[1][0] = 77; [so[1][0], sc[1].buffer === sc[0], sc[0] === so[0]].join()"), "77,true,false");
  value("sc = so = s2 = undefined");
  JS_RunGC(rt);
  // Every user has gone through the free hook exactly once: a missing release would leave the
  // count above 0 and an extra one would push it below.
  EXPECT_EQ(users, 0);
  // a failed write clears the outputs
  v = script("[new SharedArrayBuffer(1), Symbol()]");
  // Stale values again, this time to show that a failure clears them. The shared buffer comes
  // first in the array, so the writer has met a block before the symbol makes it fail.
  tab = reinterpret_cast<uint8_t**>(1);
  n = 5;
  EXPECT_EQ(JS_WriteObject2(ctx, &size, v, JS_WRITE_OBJ_SAB, &tab, &n), nullptr);
  EXPECT_EQ(tab, nullptr);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(size, 0u);
  // Takes the pending error off the context; its text is not of interest here.
  jstest::take_error(ctx);
  JS_FreeValue(ctx, v);
}

// ---- round trips ---------------------------------------------------------------------------------------------

// A random graph of objects and arrays whose slots hold primitives, new
// objects or objects made earlier (shared objects and cycles).
struct graph_maker {
  // The sequence of this generator is fixed by the standard, so a seed named in a failure message
  // gives the same graph on each platform.
  std::mt19937 rng;
  JSContext* ctx;
  std::vector<JSValue> made;  // borrowed: each is held by the graph
  // A plain remainder instead of a standard distribution, whose results may differ between
  // libraries. n must not be 0; the one call with a varying n passes the size of made, and node
  // adds an entry before that call.
  uint32_t below(uint32_t n) { return rng() % n; }

  // Gives a new reference each time. Dates are objects but are not entered in made, so they are
  // never shared within a graph.
  JSValue primitive() {
    switch (below(7)) {
      case 0: return JS_NewInt32(ctx, static_cast<int32_t>(rng()));
      // One result in seven of the division is a whole number. It is built as a double all the
      // same, and the comparison of tags would notice a copy that turned it into an integer.
      case 1: return __JS_NewFloat64(ctx, static_cast<double>(rng()) / 7.0 - 1e6);
      case 2: {
        // Between 0 and 5 letters, so the empty string is among the cases.
        std::string s(below(6), 'a');
        for (char& c : s) c = static_cast<char>('a' + below(26));
        return JS_NewString(ctx, s.c_str());
      }
      case 3: {
        // The last unit is 0xD800 to 0xD807, half of a surrogate pair without its partner. Such a
        // string has no proper UTF-8 form, so it survives only if its 16-bit units are carried as
        // they are.
        char16_t w[3] = {static_cast<char16_t>(0x400 + below(0x800)), u'x', static_cast<char16_t>(0xD800 + below(8))};
        return js_new_string16_len(ctx, w, 3);
      }
      case 4: return JS_NewBool(ctx, below(2));
      case 5: return below(2) ? JS_NULL : JS_UNDEFINED;
      default: return JS_NewDate(ctx, static_cast<double>(rng()) * 1000.0);
    }
  }
  JSValue node(int depth) {
    JSValue obj = below(2) ? JS_NewObject(ctx) : JS_NewArray(ctx);
    // Entered before the slots are filled, so that a slot of this object or of any object beneath
    // it can refer back to it; this is where the cycles come from.
    made.push_back(obj);
    int n = static_cast<int>(below(5));
    for (int i = 0; i < n; i++) {
      JSValue v;
      uint32_t k = below(10);
      // Of ten draws three make a new object, two reuse one and five make a primitive. At depth 5
      // the first three fall through to the second branch and reuse an object too, so the
      // recursion ends there.
      if (k < 3 && depth < 5)
        v = node(depth + 1);
      else if (k < 5)
        v = JS_DupValue(ctx, made[below(static_cast<uint32_t>(made.size()))]);
      else
        v = primitive();
      // Both setters take over the reference in v. The slot number at the end of a name keeps the
      // names within one object distinct: slots 0 and 1 may become "q0" and "q1" but never the
      // same name.
      if (JS_IsArray(ctx, obj))
        JS_SetPropertyUint32(ctx, obj, static_cast<uint32_t>(i), v);
      else
        JS_SetPropertyStr(ctx, obj, (std::string(1, static_cast<char>('p' + below(6))) + std::to_string(i)).c_str(), v);
    }
    return obj;
  }
};

// Walks two graphs side by side: same shapes of values, and the mapping
// from the first graph's objects to the second's is one to one.
struct graph_compare {
  JSContext* ctx;
  // Objects already paired, in both directions. One map alone would not do: to finds an object
  // that was split in the copy, and from finds two objects that were merged into one.
  std::map<void*, void*> to, from;
  std::string diff;
  bool same(JSValueConst a, JSValueConst b) {
    if (JS_VALUE_GET_TAG(a) != JS_VALUE_GET_TAG(b)) return fail("tags");
    if (!JS_IsObject(a)) {
      // SameValue tells 0 from -0 and takes NaN as equal to itself, both of which === would get
      // wrong for this purpose.
      if (!JS_SameValue(ctx, a, b)) return fail("primitive " + jstest::utf8(ctx, a) + " vs " + jstest::utf8(ctx, b));
      // Equal text may be stored in 8-bit or 16-bit units, and the copy has to keep the kind as
      // well.
      if (JS_IsString(a) && JS_VALUE_GET_STRING(a)->is_wide_char != JS_VALUE_GET_STRING(b)->is_wide_char)
        return fail("string width");
      return true;
    }
    void* pa = JS_VALUE_GET_PTR(a);
    void* pb = JS_VALUE_GET_PTR(b);
    auto it = to.find(pa);
    // An object met before is not entered again; it only has to lead to the same partner as the
    // first time. fail returns false, so the expression gives the answer and records the reason in
    // one step.
    if (it != to.end()) return it->second == pb || fail("sharing");
    if (from.count(pb)) return fail("an object of the copy stands for two");
    // The pair must be entered before the properties are compared. For an object that holds
    // itself, the inner visit then ends at the lookup above instead of recursing without end.
    to[pa] = pb;
    from[pb] = pa;
    JSObject* oa = JS_VALUE_GET_OBJ(a);
    JSObject* ob = JS_VALUE_GET_OBJ(b);
    if (oa->class_id != ob->class_id) return fail("class");
    // The time of a date is not an ordinary property, so the key lists would show nothing of it;
    // the stored number is compared directly.
    if (oa->class_id == JS_CLASS_DATE) return same(oa->u.object_data, ob->u.object_data);
    JSPropertyEnum *ta, *tb;
    uint32_t na, nb;
    JS_GetOwnPropertyNames(ctx, &ta, &na, a, JS_GPN_STRING_MASK | JS_GPN_ENUM_ONLY);
    JS_GetOwnPropertyNames(ctx, &tb, &nb, b, JS_GPN_STRING_MASK | JS_GPN_ENUM_ONLY);
    bool ok = na == nb || fail("key count");
    // Keys are compared place by place, which makes their order part of the check and not only
    // their presence.
    for (uint32_t i = 0; ok && i < na; i++) {
      if (ta[i].atom != tb[i].atom) {
        ok = fail("keys");
        // Leaves the loop instead of the function, so that both key lists are still freed below.
        break;
      }
      JSValue va = JS_GetProperty(ctx, a, ta[i].atom);
      JSValue vb = JS_GetProperty(ctx, b, tb[i].atom);
      ok = same(va, vb);
      JS_FreeValue(ctx, va);
      JS_FreeValue(ctx, vb);
    }
    JS_FreePropertyEnum(ctx, ta, na);
    JS_FreePropertyEnum(ctx, tb, nb);
    return ok;
  }
  // Keeps the first reason only, the one nearest to the difference, while the false answer travels
  // up through the callers.
  bool fail(const std::string& why) {
    if (diff.empty()) diff = why;
    return false;
  }
};

// Each graph goes through write, read, comparison and a second write. The comparison finds lost or
// merged objects, and equal bytes in the second write show that names and object numbers come out
// in the same order.
TEST_F(Serialize, random_graphs_with_shared_objects_and_cycles_round_trip) {
  for (uint32_t seed = 1; seed <= 40; seed++) {
    graph_maker g{std::mt19937(seed), ctx, {}};
    JSValue root = g.node(0);
    bytes b = write(root, JS_WRITE_OBJ_REFERENCE);
    // write gives an empty vector on failure, and reading that would only report a misleading
    // second error.
    ASSERT_FALSE(b.empty());
    JSValue copy = JS_ReadObject(ctx, b.data(), b.size(), JS_READ_OBJ_REFERENCE);
    ASSERT_FALSE(JS_IsException(copy)) << seed << ": " << jstest::take_error(ctx);
    graph_compare cmp{ctx, {}, {}, {}};
    EXPECT_TRUE(cmp.same(root, copy)) << "seed " << seed << ": " << cmp.diff;
    // the copy writes the same bytes
    EXPECT_EQ(hex(write(copy, JS_WRITE_OBJ_REFERENCE)), hex(b)) << seed;
    JS_FreeValue(ctx, copy);
    JS_FreeValue(ctx, root);
  }
  // Freeing the root does not release the graphs with cycles; the collector does that here.
  JS_RunGC(rt);
}

TEST_F(Serialize, views_over_one_buffer_still_share_it_after_reading) {
  JSValue v = script(
      "(buf = new ArrayBuffer(16), [new Uint8Array(buf), new Float64Array(buf, 8, 1), new Int16Array(buf, 2, 3),"
      " new DataView(buf), buf, new Date(86400000), new BigInt64Array(buf, 0, 1)])");
  bytes b = write(v, JS_WRITE_OBJ_REFERENCE);
  JS_FreeValue(ctx, v);
  JSValue copy = JS_ReadObject(ctx, b.data(), b.size(), JS_READ_OBJ_REFERENCE);
  ASSERT_FALSE(JS_IsException(copy)) << jstest::take_error(ctx);
  set_global("c", copy);
  // Stores through the views are read back as bytes of the buffer. 2.5 is 0x4004000000000000, so
  // in little-endian order byte 8 is 0 and byte 15 is 64, giving the sum 64. The last store, -5n
  // over bytes 0 to 7, gives 251 in byte 0 and 255 in bytes 2 and 3, over what -2 left there. A
  // DataView comes back as a string.
  EXPECT_EQ(value("c[1][0] = 2.5; c[2][0] = -2; c[6][0] = -5n;"
                  "[c[0].buffer === c[4], c[1].buffer === c[4], c[2].buffer === c[4], c[0][8] + c[0][15],"
                  " c[2].length, c[2].byteOffset, c[0][2] + ',' + c[0][3], typeof c[3], c[5].getTime(),"
                  " c[6][0], c[0][0]].join()"),
            "true,true,true,64,3,2,255,255,string,86400000,-5,251");
  // without references each view carries a buffer of its own
  JSValue two = script("(sb = new ArrayBuffer(2), [new Uint8Array(sb), new Uint8Array(sb)])");
  b = write(two, 0);
  JS_FreeValue(ctx, two);
  copy = JS_ReadObject(ctx, b.data(), b.size(), 0);
  ASSERT_FALSE(JS_IsException(copy));
  set_global("d", copy);
  // The two views started on one buffer, but 7 stored through the first copy leaves the second at
  // 0.
  EXPECT_EQ(value("d[0][0] = 7; d[1][0] + ',' + (d[0].buffer === d[1].buffer)"), "0,false");
}

TEST_F(Serialize, deep_nesting_is_refused_not_overflowed) {
  // After the two header bytes come 100000 arrays of one element, each inside the last, about 200
  // kB in all. The reader descends one level for each, so a short stream could exhaust the native
  // stack if depth were not limited.
  bytes b = {2, 0};
  for (int i = 0; i < 100000; i++) {
    b.push_back(9);
    b.push_back(1);
  }
  b.push_back(1);
  // The refusal is an ordinary engine error. The arrays opened so far are released with it, and
  // the context goes on to read the next stream.
  EXPECT_EQ(read_error(b, 0), "InternalError: stack overflow");
  // moderate nesting reads
  bytes m = {2, 0};
  for (int i = 0; i < 200; i++) {
    m.push_back(9);
    m.push_back(1);
  }
  m.push_back(1);
  EXPECT_EQ(read_error(m, 0), "<read>");
}

// ---- compiled code ------------------------------------------------------------------------------------------

TEST_F(Serialize, compiled_code_runs_the_same_after_a_round_trip) {
  // Each program reports through print, so the printed text is what the original and the copies
  // are compared by. None prints "!" itself, because the checks below take that character as the
  // mark of an error.
  const char* programs[] = {
      // closures over loop variables and arguments
      "var fs = []; for (let i = 0; i < 3; i++) fs.push((k) => i * 10 + k);\n"
      "function counter(start) { let n = start; return { inc() { return ++n; }, get v() { return n; } }; }\n"
      "var c = counter(5); c.inc(); c.inc();\n"
      "print(fs.map((f, j) => f(j)).join(), c.v, typeof counter, counter.name);",
      // functions that read their frame's arguments without an object
      "function pass() { return Math.max.apply(null, arguments) + ':' + arguments.length + ':' + arguments[1]; }\n"
      "function mapped(a) { a = 'A'; return [arguments[0], arguments[2], arguments['length']].join(); }\n"
      "print(pass(3, 9, 4), mapped(1, 2), mapped());",
      // generators and spreading
      "function* range(a, b) { for (let i = a; i < b; i++) yield i * i; return 'done'; }\n"
      "var it = range(1, 4); print([...range(0, 5)].join('+'), it.next().value, it.next().value);\n"
      "async function af(x) { return (await x) + 1; } af(41).then((v) => print('async', v));",
      // classes with private fields, static members, inheritance and templates
      "class Shape { #id; static count = 0; constructor(id) { this.#id = id; Shape.count++; }\n"
      "  get id() { return this.#id; } describe() { return `${this.constructor.name}#${this.#id}`; } }\n"
      "class Circle extends Shape { constructor(r) { super('c' + r); this.r = r; }\n"
      "  area() { return Math.round(Math.PI * this.r ** 2); } describe() { return super.describe() + ':' + "
      "this.area(); } }\n"
      "const t = (s, ...v) => s.raw.join('|') + v.join(); print(new Circle(2).describe(), Shape.count, t`a${1}b\\n`);\n"
      "print(/(\\d+)-(\\d+)/.exec('x 12-34')[2], 2n ** 65n, 0.1 + 0.2, 'wide\\u20ac'.length, { 10: 'k', x: [1.5] "
      "}[10]);\n"
      "function thrower(o) {\n  return o.x;\n}\n"
      "try { thrower(null) } catch (e) { print(e instanceof TypeError, JSON.stringify(e.stack)) }",
  };
  for (const char* body : programs) {
    // a block of its own, so that the copies may declare its classes again
    std::string block = std::string("{\n") + body + "\n}";
    const char* src = block.c_str();
    ASSERT_EQ(run(src).find('!'), std::string::npos) << printed;
    // Promise callbacks run as jobs after the script itself. The async program prints from one, so
    // the queue must be empty before the output is taken as the expected text.
    while (JS_ExecutePendingJob(rt, nullptr) > 0) {
    }
    std::string expected = printed;
    // Looks again after the jobs have run, as they may have added to the text checked above.
    EXPECT_EQ(expected.find("!"), std::string::npos);
    JSValue fn = JS_Eval(ctx, src, strlen(src), "test.js", JS_EVAL_FLAG_COMPILE_ONLY);
    ASSERT_EQ(JS_VALUE_GET_TAG(fn), JS_TAG_FUNCTION_BYTECODE) << jstest::take_error(ctx);
    bytes b = write(fn, JS_WRITE_OBJ_BYTECODE);
    bytes swapped = write(fn, JS_WRITE_OBJ_BYTECODE | JS_WRITE_OBJ_BSWAP);
    JS_FreeValue(ctx, fn);
    // Swapping reorders the bytes within a field and changes no field's width, so the lengths must
    // agree.
    ASSERT_EQ(swapped.size(), b.size());
    EXPECT_EQ(b[0], 5);
    // The version 5 with the bit 0x40 added, which marks the swapped order: 0x05 + 0x40 = 0x45.
    EXPECT_EQ(swapped[0], 0x45);
    // Leaves out the first byte and its blank. That byte differs in any case, and the check is
    // meant to find a difference in the content.
    EXPECT_NE(hex(swapped).substr(3), hex(b).substr(3));
    EXPECT_EQ(read_error(b, 0).substr(0, 29), "SyntaxError: invalid tag (tag");
    for (int flags : {JS_READ_OBJ_BYTECODE, JS_READ_OBJ_BYTECODE | JS_READ_OBJ_ROM_DATA}) {
      JSValue back = JS_ReadObject(ctx, b.data(), b.size(), flags);
      ASSERT_EQ(JS_VALUE_GET_TAG(back), JS_TAG_FUNCTION_BYTECODE) << jstest::take_error(ctx);
      // it writes the same bytes again
      EXPECT_EQ(hex(write(back, JS_WRITE_OBJ_BYTECODE)), hex(b));
      printed.clear();
      JSValue r = JS_EvalFunction(ctx, back);
      ASSERT_FALSE(JS_IsException(r)) << jstest::take_error(ctx);
      JS_FreeValue(ctx, r);
      while (JS_ExecutePendingJob(rt, nullptr) > 0) {
      }
      EXPECT_EQ(printed, expected) << src;
    }
    if (strstr(body, "thrower")) {
      EXPECT_NE(expected.find("Circle#c2:13 1 a|b\\n1\n34 36893488147419103232 0.30000000000000004 5 k\n"
                              "true \"    at thrower (test.js:9)"),
                std::string::npos)
          << expected;
    }
    JS_RunGC(rt);
  }
}

// Streams with compiled code carry the version of the instruction set;
// those of values alone keep the earlier version's byte, since their records
// did not change (stored values and peers of either side read them).
TEST_F(Serialize, code_of_the_earlier_version_is_refused_and_values_still_read) {
  const char src[] = "function pass() { return Math.max.apply(null, arguments); } ({ f: pass, n: pass(1, 7, 2) })";
  JSValue fn = JS_Eval(ctx, src, sizeof(src) - 1, "old.js", JS_EVAL_FLAG_COMPILE_ONLY);
  ASSERT_EQ(JS_VALUE_GET_TAG(fn), JS_TAG_FUNCTION_BYTECODE) << jstest::take_error(ctx);
  // Taken while fn is still owned here; the evaluation that follows uses the reference up.
  bytes code = write(fn, JS_WRITE_OBJ_BYTECODE);
  JSValue obj = JS_EvalFunction(ctx, fn);
  ASSERT_TRUE(JS_IsObject(obj)) << jstest::take_error(ctx);
  // pass(1, 7, 2) gives 7, an integer, so n needs no freeing and outlives the object it was read
  // from.
  JSValue n = JS_GetPropertyStr(ctx, obj, "n");
  JS_FreeValue(ctx, obj);
  ASSERT_EQ(code[0], 5);
  EXPECT_EQ(read_error(code, JS_READ_OBJ_BYTECODE), "<read>");
  // Nothing but the first byte changes, and the unchanged stream was read just before, so the
  // refusal can come from the version alone.
  for (uint8_t older : {4, 3, 2}) {
    code[0] = older;
    EXPECT_EQ(read_error(code, JS_READ_OBJ_BYTECODE),
              "SyntaxError: invalid version (" + std::to_string(older) + " expected=5)");
  }
  bytes values = write(n, 0);
  EXPECT_EQ(hex(values), "02 00 05 0E");
  EXPECT_EQ(read_error(values, 0), "<read>");
  JS_RunGC(rt);
}

TEST_F(Serialize, read_only_code_is_used_in_place) {
  // only predefined names: the atom table is empty and maps one to one
  const char src[] = "[3, 4].length * 2";
  // Stripping drops debug data such as the file name, which is no predefined name and would need
  // an entry in the atom table.
  JSValue fn = JS_Eval(ctx, src, sizeof(src) - 1, "rom.js", JS_EVAL_FLAG_COMPILE_ONLY | JS_EVAL_FLAG_STRIP);
  ASSERT_EQ(JS_VALUE_GET_TAG(fn), JS_TAG_FUNCTION_BYTECODE) << jstest::take_error(ctx);
  bytes b = write(fn, JS_WRITE_OBJ_BYTECODE);
  JS_FreeValue(ctx, fn);
  EXPECT_EQ(b[1], 0);  // no atom table
  // The vector must live longer than the function in the second pass, since that function's
  // instructions stay inside it.
  for (int flags : {JS_READ_OBJ_BYTECODE, JS_READ_OBJ_BYTECODE | JS_READ_OBJ_ROM_DATA}) {
    JSValue back = JS_ReadObject(ctx, b.data(), b.size(), flags);
    ASSERT_EQ(JS_VALUE_GET_TAG(back), JS_TAG_FUNCTION_BYTECODE) << jstest::take_error(ctx);
    JSFunctionBytecode* fb = static_cast<JSFunctionBytecode*>(JS_VALUE_GET_PTR(back));
    // Tells whether the instructions lie within the stream or in memory of their own. The flag in
    // the function must say the same, as instructions that lie in the stream are not the
    // function's to change or free.
    bool inside = fb->byte_code_buf >= b.data() && fb->byte_code_buf < b.data() + b.size();
    EXPECT_EQ(inside, (flags & JS_READ_OBJ_ROM_DATA) != 0);
    EXPECT_EQ(fb->read_only_bytecode, inside);
    JSValue r = JS_EvalFunction(ctx, back);
    EXPECT_EQ(r, JS_NewInt32(ctx, 4));
    JS_FreeValue(ctx, r);
  }
  JS_RunGC(rt);
}

// Read code gets a table of field entries of its own; a stream whose field instruction names an entry past the count of
// such instructions is refused (it would reach outside the table), and so
// is one holding the compiler's own field form.
TEST_F(Serialize, field_instructions_name_entries_of_the_table_made_on_reading) {
  // The three calls give 3, 7 and 11, together 21. The second object has its keys in the other
  // order, so both reads meet two layouts of object.
  const char src[] = "function f(o) { return o.a + o.b; } f({ a: 1, b: 2 }) + f({ b: 3, a: 4 }) + f({ a: 5, b: 6 })";
  JSValue fn = JS_Eval(ctx, src, sizeof(src) - 1, "sites.js", JS_EVAL_FLAG_COMPILE_ONLY);
  ASSERT_EQ(JS_VALUE_GET_TAG(fn), JS_TAG_FUNCTION_BYTECODE) << jstest::take_error(ctx);
  JSFunctionBytecode* f = jstest::function_named(ctx, fn, "f");
  ASSERT_NE(f, nullptr);
  std::vector<int> sites = jstest::field_site_positions(f);
  ASSERT_EQ(sites.size(), 2u);
  // The untouched stream is taken first, as proof that the function can be read before its
  // instructions are altered.
  bytes good = write(fn, JS_WRITE_OBJ_BYTECODE);
  JSValue back = JS_ReadObject(ctx, good.data(), good.size(), JS_READ_OBJ_BYTECODE);
  ASSERT_EQ(JS_VALUE_GET_TAG(back), JS_TAG_FUNCTION_BYTECODE) << jstest::take_error(ctx);
  JSFunctionBytecode* g = jstest::function_named(ctx, back, "f");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->field_site_count, 2u);
  EXPECT_NE(g->field_sites, nullptr);
  EXPECT_EQ(JS_EvalFunction(ctx, back), JS_NewInt32(ctx, 21));
  // The two-byte entry number lies 5 bytes after the start of a field instruction. The pointer
  // leads into the code of f, so fn must stay alive until the last change has been undone.
  uint8_t* operand = f->byte_code_buf + sites[1] + 5;
  struct row {
    uint16_t site;
    const char* error;
  };
  // With two entries the valid numbers are 0 and 1, so 2 is the first one outside and 0xFFFF the
  // largest that can be written.
  const row rows[] = {
      {2, "SyntaxError: invalid field site (2 of 2)"},
      {0xFFFF, "SyntaxError: invalid field site (65535 of 2)"},
      {0, "<read>"},  // two sites sharing an entry are only slower
  };
  for (const row& r : rows) {
    uint8_t kept[2];
    // Copied bytewise because the operand may lie at any address, aligned or not.
    memcpy(kept, operand, 2);
    memcpy(operand, &r.site, 2);
    bytes changed = write(fn, JS_WRITE_OBJ_BYTECODE);
    // Put back as soon as the altered stream exists, so that each row starts from the compiler's
    // code.
    memcpy(operand, kept, 2);
    EXPECT_EQ(read_error(changed, JS_READ_OBJ_BYTECODE), r.error) << r.site;
  }
  // The same method for the instruction itself: it is replaced for the length of one write. The
  // refusal then has to name the place of that instruction.
  uint8_t kept = f->byte_code_buf[sites[0]];
  f->byte_code_buf[sites[0]] = OP_get_field;
  bytes compile_form = write(fn, JS_WRITE_OBJ_BYTECODE);
  f->byte_code_buf[sites[0]] = kept;
  EXPECT_EQ(read_error(compile_form, JS_READ_OBJ_BYTECODE),
            "SyntaxError: invalid bytecode (pos=" + std::to_string(sites[0]) + ")");
  JS_FreeValue(ctx, fn);
  JS_RunGC(rt);
}

// Read code may number its field instructions' entries in any order, two
// of them naming one entry: such an entry is marked as shared on reading
// and takes no lookup (a site's own entry is matched on its first shape
// alone), so each read still gives its own key, whichever slot of the
// object holds it; entries named once stay unmarked.
TEST_F(Serialize, field_entries_named_twice_in_read_code_are_marked_shared) {
  // The third object holds b before a, so the two keys change slots. If a and b shared an entry
  // matched on the first layout, the read of b in { a: 1, b: 2 } could get the slot found for a
  // and give "1,1" instead of "1,2".
  const char src[] =
      "function f(o) { return o.a + ',' + o.b; } [f({ a: 1, b: 2 }), f({ a: 3, b: 4 }), f({ b: 5, a: 6 })].join(' ')";
  JSValue fn = JS_Eval(ctx, src, sizeof(src) - 1, "shared.js", JS_EVAL_FLAG_COMPILE_ONLY);
  ASSERT_EQ(JS_VALUE_GET_TAG(fn), JS_TAG_FUNCTION_BYTECODE) << jstest::take_error(ctx);
  JSFunctionBytecode* f = jstest::function_named(ctx, fn, "f");
  ASSERT_NE(f, nullptr);
  std::vector<int> sites = jstest::field_site_positions(f);
  ASSERT_EQ(sites.size(), 2u);
  struct row {
    uint16_t first, second;  // the entries the reads of a and b name
    bool shared0, shared1;   // the marks the table's two entries get
  };
  // In the last two rows one entry is named twice and the other by nobody. Only the one named
  // twice is marked, and the unused one stays as it is.
  const row rows[] = {
      {0, 1, false, false},  // the compiler's own numbering
      {1, 0, false, false},  // out of order, each named once
      {0, 0, true, false},
      {1, 1, false, true},
  };
  for (const row& r : rows) {
    // Both operands are saved before either is needed again, as the loop overwrites the two sites
    // in turn.
    uint8_t kept[2][2];
    const uint16_t named[2] = {r.first, r.second};
    for (int k = 0; k < 2; k++) {
      memcpy(kept[k], f->byte_code_buf + sites[k] + 5, 2);
      memcpy(f->byte_code_buf + sites[k] + 5, &named[k], 2);
    }
    bytes changed = write(fn, JS_WRITE_OBJ_BYTECODE);
    for (int k = 0; k < 2; k++) memcpy(f->byte_code_buf + sites[k] + 5, kept[k], 2);
    JSValue back = JS_ReadObject(ctx, changed.data(), changed.size(), JS_READ_OBJ_BYTECODE);
    ASSERT_EQ(JS_VALUE_GET_TAG(back), JS_TAG_FUNCTION_BYTECODE) << jstest::take_error(ctx);
    JSFunctionBytecode* g = jstest::function_named(ctx, back, "f");
    ASSERT_NE(g, nullptr);
    // Stays 2 even when both reads name one entry, because it counts the instructions and not the
    // distinct numbers. It also guards the indexing of entry 1 below.
    ASSERT_EQ(g->field_site_count, 2u);
    // The marks are looked at before the code runs, so they are the reader's work and not a result
    // of a lookup.
    EXPECT_EQ((g->field_sites[0].found & JS_PROP_CACHE_SHARED_SITE) != 0, r.shared0) << r.first << r.second;
    EXPECT_EQ((g->field_sites[1].found & JS_PROP_CACHE_SHARED_SITE) != 0, r.shared1) << r.first << r.second;
    JSValue v = JS_EvalFunction(ctx, back);
    // The text belongs to the engine and is released by its own call, after the comparison has
    // used it.
    const char* s = JS_ToCString(ctx, v);
    EXPECT_STREQ(s, "1,2 3,4 6,5") << r.first << r.second;
    JS_FreeCString(ctx, s);
    JS_FreeValue(ctx, v);
  }
  JS_FreeValue(ctx, fn);
  JS_RunGC(rt);
}

// A paired read of two locals is refused on reading when either operand
// names no local of its function (it would read outside the frame).
TEST_F(Serialize, paired_reads_name_locals_of_their_function) {
  // 1 - 2 + 3 gives 2, the result expected from the untouched stream at the end.
  const char src[] = "function f() { var a = 1, b = 2, c = 3; return a - b + c; } f()";
  JSValue fn = JS_Eval(ctx, src, sizeof(src) - 1, "pair.js", JS_EVAL_FLAG_COMPILE_ONLY);
  ASSERT_EQ(JS_VALUE_GET_TAG(fn), JS_TAG_FUNCTION_BYTECODE) << jstest::take_error(ctx);
  JSFunctionBytecode* f = jstest::function_named(ctx, fn, "f");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->var_count, 3);
  int pos = 0;
  // Steps from instruction to instruction by their sizes. Searching byte by byte could stop at an
  // operand that happens to have the value of the opcode.
  while (pos < f->byte_code_len && f->byte_code_buf[pos] != OP_get_loc_loc)
    pos += short_opcode_info(f->byte_code_buf[pos]).size;
  // Without the paired instruction in the code, the changes below would hit unrelated bytes.
  ASSERT_LT(pos, f->byte_code_len);
  const std::string refused = "SyntaxError: invalid local (pos=" + std::to_string(pos) + ")";
  struct row {
    uint8_t first, second;
    // A reference, so the strings refused and read are named variables that outlive the rows.
    const std::string& error;
  };
  const std::string read = "<read>";
  // With three locals the valid numbers are 0 to 2. Each operand is wrong alone once, then both at
  // the largest value; 2 with 2 is the highest valid number and shows that naming one local twice
  // is allowed.
  const row rows[] = {{3, 1, refused}, {0, 3, refused}, {255, 255, refused}, {2, 2, read}};
  uint8_t* operands = f->byte_code_buf + pos + 1;
  for (const row& r : rows) {
    uint8_t kept[2] = {operands[0], operands[1]};
    operands[0] = r.first;
    operands[1] = r.second;
    bytes changed = write(fn, JS_WRITE_OBJ_BYTECODE);
    operands[0] = kept[0];
    operands[1] = kept[1];
    // The casts print numbers; a uint8_t would go to the stream as a character.
    EXPECT_EQ(read_error(changed, JS_READ_OBJ_BYTECODE), r.error) << int(r.first) << "," << int(r.second);
  }
  bytes good = write(fn, JS_WRITE_OBJ_BYTECODE);
  JSValue back = JS_ReadObject(ctx, good.data(), good.size(), JS_READ_OBJ_BYTECODE);
  ASSERT_EQ(JS_VALUE_GET_TAG(back), JS_TAG_FUNCTION_BYTECODE) << jstest::take_error(ctx);
  EXPECT_EQ(JS_EvalFunction(ctx, back), JS_NewInt32(ctx, 2));
  JS_FreeValue(ctx, fn);
  JS_RunGC(rt);
}

TEST_F(Serialize, modules_round_trip_and_run) {
  // h adds 2 to 40 and twice doubles 4, hence 42 and 8 in the output. The source has an import
  // under another name, a named export, a default export and the export of an imported name.
  const char src[] =
      "import { helper as h } from 'dep';\n"
      "export const answer = h(40);\n"
      "export default function twice(x) { return 2 * x; }\n"
      "export { h as reexported };\n"
      "print('module ran', answer, twice(4));";
  JS_SetModuleLoaderFunc(
      rt, nullptr,
      [](JSContext* c, const char* name, void*) -> JSModuleDef* {
        // Whatever name is asked for, the loader answers with this source. It only compiles the
        // module, as evaluation is left to the importing side.
        const char dep[] = "export function helper(x) { return x + 2; }";
        JSValue m = JS_Eval(c, dep, sizeof(dep) - 1, name, JS_EVAL_TYPE_MODULE | JS_EVAL_FLAG_COMPILE_ONLY);
        if (JS_IsException(m)) return nullptr;
        JSModuleDef* def = static_cast<JSModuleDef*>(JS_VALUE_GET_PTR(m));
        // The context keeps its modules itself, so the definition stays valid after this reference
        // is dropped.
        JS_FreeValue(c, m);
        return def;
      },
      nullptr);
  JSValue m = JS_Eval(ctx, src, sizeof(src) - 1, "main.mjs", JS_EVAL_TYPE_MODULE | JS_EVAL_FLAG_COMPILE_ONLY);
  ASSERT_EQ(JS_VALUE_GET_TAG(m), JS_TAG_MODULE) << jstest::take_error(ctx);
  bytes b = write(m, JS_WRITE_OBJ_BYTECODE);
  JS_FreeValue(ctx, m);
  // The 37 characters end just before the position, which depends on the length of the names in
  // the stream.
  EXPECT_EQ(read_error(b, 0).substr(0, 37), "SyntaxError: invalid tag (tag=15 pos=");
  JSValue back = JS_ReadObject(ctx, b.data(), b.size(), JS_READ_OBJ_BYTECODE);
  ASSERT_EQ(JS_VALUE_GET_TAG(back), JS_TAG_MODULE) << jstest::take_error(ctx);
  JSModuleDef* def = static_cast<JSModuleDef*>(JS_VALUE_GET_PTR(back));
  // One module is requested and one name imported from it. The exports are answer, default and
  // reexported.
  EXPECT_EQ(def->req_module_entries_count, 1);
  EXPECT_EQ(def->import_entries_count, 1);
  EXPECT_EQ(def->export_entries_count, 3);
  EXPECT_EQ(hex(write(back, JS_WRITE_OBJ_BYTECODE)), hex(b));
  // A module that was read knows its dependencies by name only. They are loaded and bound here,
  // through the loader set above, before the module can be run.
  ASSERT_EQ(js_resolve_module(ctx, def), 0) << jstest::take_error(ctx);
  printed.clear();
  JSValue r = JS_EvalFunction(ctx, back);
  ASSERT_FALSE(JS_IsException(r)) << jstest::take_error(ctx);
  JS_FreeValue(ctx, r);
  while (JS_ExecutePendingJob(rt, nullptr) > 0) {
  }
  EXPECT_EQ(printed, "module ran 42 8\n");
}

// ---- exhausted memory ----------------------------------------------------------------------------------

// Every allocation of a write and of a read is made to fail (from that one
// on): each failure is "out of memory", nothing partial is returned, what
// succeeds is whole, and nothing leaks.
TEST(serialize_memory, failures_at_every_allocation_are_clean) {
  // Collects what is written during the whole test. It must still be empty after the runtime is
  // gone, when a report of leaked objects would have appeared.
  jstest::output_capture output;
  // No failure is asked for while the runtime, the context and the two test values are made.
  jstest::test_allocator::fail_after = -1;
  // A runtime of its own instead of the fixture's, so that every block it uses comes from the
  // counting allocator and can be accounted for at the end.
  JSRuntime* rt = JS_NewRuntime2(jstest::test_allocator::table(), nullptr);
  ASSERT_NE(rt, nullptr);
  JSContext* ctx = JS_NewContext(rt);
  ASSERT_NE(ctx, nullptr);
  const char data_src[] =
      "(o = {key: 'value \\u20ac', n: [1.5, -2]}, o.self = o, b = new ArrayBuffer(8),"
      " [o, new Int16Array(b, 2, 2), b, new Date(7), 12345678901234567890123n, new String('w'), {10: o}])";
  const char code_src[] =
      "function f(a) { return (x) => a + x + `t${a}`; } class K { #p = 1; m() { return this.#p; } }";
  JSValue data = JS_Eval(ctx, data_src, sizeof(data_src) - 1, "d.js", 0);
  JSValue code = JS_Eval(ctx, code_src, sizeof(code_src) - 1, "c.js", JS_EVAL_FLAG_COMPILE_ONLY);
  ASSERT_TRUE(JS_IsObject(data));
  ASSERT_EQ(JS_VALUE_GET_TAG(code), JS_TAG_FUNCTION_BYTECODE);
  struct job {
    JSValue v;
    int flags;
  };
  for (const job& j : {job{data, JS_WRITE_OBJ_REFERENCE}, job{code, JS_WRITE_OBJ_BYTECODE}}) {
    size_t size;
    // Made without any failure, this stream is the measure for the writes and also the input of
    // the reads, so it is kept until both phases are over.
    uint8_t* good = JS_WriteObject(ctx, &size, j.v, j.flags);
    ASSERT_NE(good, nullptr);
    std::string expected = hex(bytes(good, good + size));
    // Phase 0 sweeps over the write and phase 1 over the read.
    for (int phase = 0; phase < 2; phase++) {
      // Declared outside the two functions given to the sweep, because the first fills them and
      // the second examines and frees them.
      JSValue r = JS_UNDEFINED;
      uint8_t* buf = nullptr;
      size_t len = 0;
      const long runs = dravin_test::allocation_failure_sweep(
          jstest::test_allocator::fail_after, 5000, 5000, 1,
          [&](long) {
            // Cleared for each run: the previous results have been freed by then and must not be
            // looked at again.
            r = JS_UNDEFINED;
            buf = nullptr;
            len = 0;
            if (phase == 0)
              buf = JS_WriteObject(ctx, &len, j.v, j.flags);
            else
              r = JS_ReadObject(ctx, good, size, j.flags);  // the read flags have the same bits
            return 0;
          },
          [&](long n, int, bool) {
            // A failed write gives a null buffer and a failed read an exception. The other results
            // were completed, and those must be whole.
            if (phase == 0 ? !buf : JS_IsException(r)) {
              // (null when the error object itself could not be made)
              std::string e = jstest::take_error(ctx);
              EXPECT_TRUE(e == "InternalError: out of memory" || e == "null") << phase << " " << n << ": " << e;
            } else if (phase == 0) {
              EXPECT_EQ(hex(bytes(buf, buf + len)), expected);
              js_free(ctx, buf);
            } else {
              // Values cannot be compared directly here, so the one that was read is written again
              // and its bytes are compared.
              size_t again_len;
              uint8_t* again = JS_WriteObject(ctx, &again_len, r, j.flags);
              ASSERT_NE(again, nullptr);
              EXPECT_EQ(hex(bytes(again, again + again_len)), expected);
              js_free(ctx, again);
              JS_FreeValue(ctx, r);
            }
            // The test object holds itself, so a copy of it is released only by the collector.
            // Running it after each step keeps what one step leaves behind out of the next.
            JS_RunGC(rt);
          });
      // Guards against a sweep that ends at once and would prove nothing.
      EXPECT_GT(runs, 10) << phase;
    }
    js_free(ctx, good);
  }
  JS_FreeValue(ctx, data);
  JS_FreeValue(ctx, code);
  // The values go first, then the context, then the runtime they live in; only then can the count
  // of live blocks be expected to reach 0.
  JS_FreeContext(ctx);
  JS_FreeRuntime(rt);
  EXPECT_EQ(output.text, "");
  EXPECT_EQ(jstest::test_allocator::live_blocks, 0);
}

// ---- malformed input ----------------------------------------------------------------------------------------

// Every prefix of a valid stream is refused with an error; every byte
// replaced by other values is read or refused, never crashes, and leaks
// nothing (the fixture's leak report).
TEST_F(Serialize, cut_and_changed_streams_are_refused_safely) {
  // Built to have many kinds of record in one stream: shared and plain objects, both widths of
  // string, views with an offset and without, wrappers, a long big integer and numeric as well as
  // negative keys. It has no cycle, so it can be written without references too.
  JSValue v = script(
      "(o = {k: 'v'}, b = new ArrayBuffer(8), [o, o, {n: -7, d: 2.5, w: 'x\\u0100', z: [null, true]}, new Date(3),"
      " new Uint16Array(b, 2, 2), new Float32Array(b), new String('s'), 123456789012345678901234567890n,"
      " {10: 1, [-1]: 2}])");
  for (int flags : {0, JS_WRITE_OBJ_REFERENCE}) {
    bytes b = write(v, flags);
    // Makes sure that the loops below have a stream of some length to work on.
    ASSERT_GT(b.size(), 60u);
    // Starts with no bytes at all and ends one short of the full stream, so the complete one is
    // not among the cuts.
    for (size_t len = 0; len < b.size(); len++) {
      bytes cut(b.begin(), b.begin() + static_cast<long>(len));
      EXPECT_NE(read_error(cut, flags), "<read>") << "length " << len;
    }
    int read_ok = 0;
    for (size_t i = 0; i < b.size(); i++) {
      // These are masks for exclusive or. None is 0, so each run really differs from the valid
      // stream: 0x01 turns 05 into 04 and 0xFF turns it into FA.
      for (uint8_t x : {0x01, 0x80, 0xFF, 0x15, 0x7F}) {
        bytes changed = b;
        changed[i] ^= x;
        // Each changed stream is read with references allowed and not, whichever way it was
        // written.
        for (int rflags : {0, JS_READ_OBJ_REFERENCE}) {
          JSValue r = JS_ReadObject(ctx, changed.data(), changed.size(), rflags);
          if (JS_IsException(r))
            JS_FreeValue(ctx, JS_GetException(ctx));
          else
            read_ok++;
          // Serves both outcomes, as freeing an exception value does nothing.
          JS_FreeValue(ctx, r);
        }
      }
    }
    // Some changes only give another value, such as a different letter in a string. A count of 0
    // would mean that the reader refuses everything and the loop tests little.
    EXPECT_GT(read_ok, 0);
  }
  JS_FreeValue(ctx, v);
  // compiled code is not verified, but reading it (not running it) is as
  // safe: cut or changed, it is read or refused and freed without a trace
  const char src[] = "function f(a, ...r) { let x = a; return () => x + r.length + `${a}`; }\nclass C { #q = 2; }";
  JSValue fn = JS_Eval(ctx, src, sizeof(src) - 1, "cut.js", JS_EVAL_FLAG_COMPILE_ONLY);
  bytes b = write(fn, JS_WRITE_OBJ_BYTECODE);
  JS_FreeValue(ctx, fn);
  for (size_t len = 0; len < b.size(); len++) {
    bytes cut(b.begin(), b.begin() + static_cast<long>(len));
    EXPECT_NE(read_error(cut, JS_READ_OBJ_BYTECODE), "<read>") << "length " << len;
  }
  for (size_t i = 0; i < b.size(); i++) {
    for (uint8_t x : {0x01, 0x80, 0xFF}) {
      bytes changed = b;
      changed[i] ^= x;
      // The result is only freed. It is not evaluated, since a changed instruction may still be
      // accepted by the reader.
      JSValue r = JS_ReadObject(ctx, changed.data(), changed.size(), JS_READ_OBJ_BYTECODE);
      if (JS_IsException(r)) JS_FreeValue(ctx, JS_GetException(ctx));
      JS_FreeValue(ctx, r);
    }
  }
  // Releases objects that accepted streams left in cycles, before the fixture looks for leaks.
  JS_RunGC(rt);
}

}  // namespace
