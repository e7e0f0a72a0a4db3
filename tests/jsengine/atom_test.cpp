// Atoms: the predefined atoms, tagged integers, interning, symbols, the
// free list and the hash table, and the conversions.
#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/jsengine/js_test_support.h"

#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_cutils.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/core/js_string.h"
#include "engine/jsengine/dvjs_engine.h"

namespace {

using jstest::js_fixture;
using jstest::utf8;

using Atoms = js_fixture;

JSAtomStruct* block(JSRuntime* rt, JSAtom a) { return rt->atom_array[a]; }

TEST_F(Atoms, PredefinedAtomsKeepTheirNumbers) {
  const struct {
    JSAtom atom;
    const char* text;
  } cases[] = {{1, "null"},    {30, "__FILE__"},      {51, ""},
               {52, "length"}, {53, "tag"},           {64, "prototype"},
               {85, "<eval>"}, {127, "#constructor"}, {131, "*default*"},
               {188, "JSX"},   {215, "InternalError"}};
  for (const auto& c : cases) {
    int count = rt->atom_count;
    int refs = block(rt, c.atom)->header.ref_count;
    EXPECT_EQ(JS_NewAtom(ctx, c.text), c.atom) << c.text;
    EXPECT_EQ(rt->atom_count, count);
    EXPECT_EQ(block(rt, c.atom)->header.ref_count, refs);  // constant atoms keep no count
    JS_FreeAtom(ctx, c.atom);
    EXPECT_EQ(block(rt, c.atom)->header.ref_count, refs);
  }
  JSAtomStruct* brand = block(rt, JS_ATOM_Private_brand);
  EXPECT_EQ(brand->atom_type, static_cast<uint32_t>(JS_ATOM_TYPE_SYMBOL));
  EXPECT_EQ(brand->hash, static_cast<uint32_t>(JS_ATOM_HASH_PRIVATE));
  EXPECT_EQ(JS_AtomGetKind(ctx, JS_ATOM_Private_brand), JS_ATOM_KIND_PRIVATE);
  for (JSAtom a = JS_ATOM_Symbol_toPrimitive; a <= JS_ATOM_Symbol_tag; a++) {
    EXPECT_EQ(JS_AtomGetKind(ctx, a), JS_ATOM_KIND_SYMBOL);
    EXPECT_TRUE(JS_AtomSymbolHasDescription(ctx, a));
    EXPECT_EQ(js_get_atom_index(rt, block(rt, a)), static_cast<int>(a));
  }
  JSValue desc = JS_AtomToString(ctx, JS_ATOM_Symbol_iterator);
  EXPECT_EQ(utf8(ctx, desc), "Symbol.iterator");
  JS_FreeValue(ctx, desc);
  EXPECT_EQ(JS_AtomGetKind(ctx, JS_ATOM_length), JS_ATOM_KIND_STRING);
  EXPECT_FALSE(JS_AtomIsSymbolOrPrivate(ctx, JS_ATOM_length));
  EXPECT_TRUE(JS_AtomIsSymbolOrPrivate(ctx, JS_ATOM_Private_brand));
  // entry 0 is the placeholder
  EXPECT_EQ(block(rt, 0)->atom_type, static_cast<uint32_t>(JS_ATOM_TYPE_SYMBOL));
}

TEST_F(Atoms, CanonicalArrayIndexesBecomeTaggedIntegers) {
  JSAtom a = JS_NewAtom(ctx, "123");
  EXPECT_EQ(a, 123u | 0x80000000u);
  EXPECT_TRUE(__JS_AtomIsTaggedInt(a));
  EXPECT_EQ(JS_NewAtom(ctx, "2147483647"), 0xFFFFFFFFu);
  for (const char* text : {"0123", "-1", "1.5", "4294967296", "2147483648", "4294967295", "", "12a"}) {
    JSAtom s = JS_NewAtom(ctx, text);
    EXPECT_FALSE(__JS_AtomIsTaggedInt(s)) << text;
    const char* back = JS_AtomToCString(ctx, s);
    EXPECT_STREQ(back, text);
    JS_FreeCString(ctx, back);
    JS_FreeAtom(ctx, s);
  }
  uint32_t idx;
  JSAtom big = JS_NewAtom(ctx, "4294967294");
  EXPECT_TRUE(JS_AtomIsArrayIndex(ctx, &idx, big));
  EXPECT_EQ(idx, 4294967294u);
  JSAtom max = JS_NewAtom(ctx, "4294967295");
  EXPECT_FALSE(JS_AtomIsArrayIndex(ctx, &idx, max));
  EXPECT_EQ(idx, 0u);
  JS_FreeAtom(ctx, big);
  JS_FreeAtom(ctx, max);

  JSAtom u = JS_NewAtomUInt32(ctx, 0x80000000u);
  EXPECT_FALSE(__JS_AtomIsTaggedInt(u));
  EXPECT_EQ(u, JS_NewAtom(ctx, "2147483648"));
  JS_FreeAtom(ctx, u);
  JS_FreeAtom(ctx, u);
  JSAtom neg = JS_NewAtomInt64(ctx, -1);
  const char* neg_text = JS_AtomToCString(ctx, neg);
  EXPECT_STREQ(neg_text, "-1");
  JS_FreeCString(ctx, neg_text);
  JS_FreeAtom(ctx, neg);
  EXPECT_EQ(JS_NewAtomInt64(ctx, 7), 7u | 0x80000000u);
  EXPECT_EQ(JS_NewAtomUInt32(ctx, 9), 9u | 0x80000000u);
  JSValue v = JS_AtomToValue(ctx, a);
  EXPECT_EQ(utf8(ctx, v), "123");
  JS_FreeValue(ctx, v);
  JS_FreeAtom(ctx, a);  // tagged: nothing to free
}

TEST_F(Atoms, StringAtomsAreInternedAndSymbolsNever) {
  JSAtom s1 = JS_NewStringAtomRT(rt, "host-name", 9);
  JSAtom s2 = JS_NewStringAtomRT(rt, "host-name", 9);
  EXPECT_EQ(s1, s2);
  EXPECT_EQ(block(rt, s1)->header.ref_count, 2);
  JSAtom y1 = JS_NewSymbolAtomRT(rt, "Symbol.hostThing", 16);
  JSAtom y2 = JS_NewSymbolAtomRT(rt, "Symbol.hostThing", 16);
  EXPECT_NE(y1, y2);
  EXPECT_EQ(JS_AtomGetKind(ctx, y1), JS_ATOM_KIND_SYMBOL);
  for (JSAtom a : {s1, s2, y1, y2}) JS_FreeAtomRT(rt, a);

  // symbols through values: type 3 always new, type 2 the global registry
  JSValue d = JS_NewString(ctx, "desc");
  JSValue sym1 = JS_NewSymbol(ctx, JS_VALUE_GET_STRING(JS_DupValue(ctx, d)), JS_ATOM_TYPE_SYMBOL);
  JSValue sym2 = JS_NewSymbol(ctx, JS_VALUE_GET_STRING(JS_DupValue(ctx, d)), JS_ATOM_TYPE_SYMBOL);
  EXPECT_NE(sym1, sym2);
  JSValue g1 = JS_NewSymbol(ctx, JS_VALUE_GET_STRING(JS_DupValue(ctx, d)), JS_ATOM_TYPE_GLOBAL_SYMBOL);
  JSValue g2 = JS_NewSymbol(ctx, JS_VALUE_GET_STRING(JS_DupValue(ctx, d)), JS_ATOM_TYPE_GLOBAL_SYMBOL);
  EXPECT_EQ(g1, g2);
  EXPECT_TRUE(JS_IsSymbol(g1));
  JSAtom ga = js_symbol_to_atom(ctx, g1);
  EXPECT_EQ(JS_AtomGetKind(ctx, ga), JS_ATOM_KIND_SYMBOL);
  // a global symbol and a string of the same text are different atoms
  JSAtom sa = JS_NewAtom(ctx, "desc");
  EXPECT_NE(sa, ga);
  JS_FreeAtom(ctx, sa);

  JSValue anon = JS_NewSymbol(ctx, nullptr, JS_ATOM_TYPE_SYMBOL);
  JSAtom aa = js_symbol_to_atom(ctx, anon);
  EXPECT_FALSE(JS_AtomSymbolHasDescription(ctx, aa));
  JSValue text = JS_AtomToString(ctx, aa);
  EXPECT_EQ(JS_VALUE_GET_STRING(text), block(rt, JS_ATOM_empty_string));
  JS_FreeValue(ctx, text);
  JSValue empty_desc =
      JS_NewSymbol(ctx, JS_VALUE_GET_STRING(JS_AtomToString(ctx, JS_ATOM_empty_string)), JS_ATOM_TYPE_SYMBOL);
  EXPECT_TRUE(JS_AtomSymbolHasDescription(ctx, js_symbol_to_atom(ctx, empty_desc)));

  JSValue from_atom = JS_NewSymbolFromAtom(ctx, JS_ATOM_length, JS_ATOM_TYPE_SYMBOL);
  JSValue from_atom_text = JS_AtomToString(ctx, js_symbol_to_atom(ctx, from_atom));
  EXPECT_EQ(utf8(ctx, from_atom_text), "length");
  JS_FreeValue(ctx, from_atom_text);
  JSValue as_value = JS_AtomToValue(ctx, js_symbol_to_atom(ctx, from_atom));
  EXPECT_EQ(as_value, from_atom);
  JS_FreeValue(ctx, as_value);
  for (JSValue v : {d, sym1, sym2, g1, g2, anon, empty_desc, from_atom}) JS_FreeValue(ctx, v);
}

// Every kind of atom as a value and as a string: a string atom (built in
// or made at run time) is its own block with one more count, a number
// becomes its decimal text, a symbol stays a symbol as a value and gives
// its description (or nothing) as a string.
TEST_F(Atoms, ValuesAndStringsOfEveryKind) {
  JSAtom made = JS_NewAtom(ctx, "made-at-run-time");
  JSValue sym = JS_NewSymbol(ctx, JS_VALUE_GET_STRING(JS_NewString(ctx, "d")), JS_ATOM_TYPE_SYMBOL);
  JSValue global = JS_NewSymbol(ctx, JS_VALUE_GET_STRING(JS_NewString(ctx, "g")), JS_ATOM_TYPE_GLOBAL_SYMBOL);
  JSValue anon = JS_NewSymbol(ctx, nullptr, JS_ATOM_TYPE_SYMBOL);
  struct row {
    JSAtom atom;
    int value_tag;
    const char* text;
    bool own_block;
  };
  const row rows[] = {
      {JS_ATOM_length, JS_TAG_STRING, "length", true},
      {made, JS_TAG_STRING, "made-at-run-time", true},
      {JS_NewAtomUInt32(ctx, 42), JS_TAG_STRING, "42", false},
      {js_symbol_to_atom(ctx, sym), JS_TAG_SYMBOL, "d", false},
      {js_symbol_to_atom(ctx, global), JS_TAG_SYMBOL, "g", false},
      {js_symbol_to_atom(ctx, anon), JS_TAG_SYMBOL, "", false},
  };
  for (const row& r : rows) {
    bool tagged = (r.atom & 0x80000000u) != 0;
    int count = tagged ? 0 : block(rt, r.atom)->header.ref_count;
    JSValue v = JS_AtomToValue(ctx, r.atom);
    JSValue t = JS_AtomToString(ctx, r.atom);
    EXPECT_EQ(JS_VALUE_GET_TAG(v), r.value_tag) << r.text;
    ASSERT_TRUE(JS_IsString(t)) << r.text;
    EXPECT_EQ(utf8(ctx, t), r.text);
    if (r.own_block) {
      EXPECT_EQ(JS_VALUE_GET_STRING(v), block(rt, r.atom)) << r.text;
      EXPECT_EQ(JS_VALUE_GET_STRING(t), block(rt, r.atom)) << r.text;
      EXPECT_EQ(block(rt, r.atom)->header.ref_count, count + 2) << r.text;
    } else if (!tagged && r.value_tag == JS_TAG_SYMBOL) {
      EXPECT_EQ(JS_VALUE_GET_PTR(v), block(rt, r.atom)) << r.text;
    }
    JS_FreeValue(ctx, v);
    JS_FreeValue(ctx, t);
    if (!tagged) EXPECT_EQ(block(rt, r.atom)->header.ref_count, count) << r.text;
  }
  JS_FreeAtom(ctx, made);
  for (JSValue v : {sym, global, anon}) JS_FreeValue(ctx, v);
}

TEST_F(Atoms, FreedNumbersAreReused) {
  JSAtom a = JS_NewAtom(ctx, "first-unique-name");
  JSAtom b = JS_NewAtom(ctx, "second-unique-name");
  int count = rt->atom_count;
  JS_FreeAtom(ctx, a);
  EXPECT_EQ(rt->atom_count, count - 1);
  EXPECT_EQ(rt->atom_free_index, static_cast<int>(a));  // the head of the free list
  JSAtom c = JS_NewAtom(ctx, "third-unique-name");
  EXPECT_EQ(c, a);
  // a string value that is an atom keeps the atom alive
  JSValue s = JS_NewAtomString(ctx, "held-by-a-value");
  JSAtom held = js_get_atom_index(rt, JS_VALUE_GET_STRING(s));
  EXPECT_EQ(JS_NewAtom(ctx, "held-by-a-value"), held);
  JS_FreeAtom(ctx, held);
  JS_FreeValue(ctx, s);  // the last reference: the number returns to the free list
  EXPECT_EQ(rt->atom_free_index, static_cast<int>(held));
  EXPECT_EQ(JS_NewAtom(ctx, "another-unique-name"), held);
  JS_FreeAtom(ctx, held);
  JS_FreeAtom(ctx, b);
  JS_FreeAtom(ctx, c);
}

TEST_F(Atoms, TheHashTableDoublesAndEveryAtomIsStillFound) {
  std::vector<JSAtom> atoms;
  int i = 0;
  // a power of two from 256, with at most one atom in two buckets
  int size = rt->atom_hash_size;
  EXPECT_GE(size, 256);
  EXPECT_EQ(size & (size - 1), 0);
  EXPECT_LT(rt->atom_count, size / 2);
  while (rt->atom_hash_size == size) {
    std::string name = "grow-" + std::to_string(i++);
    atoms.push_back(JS_NewAtom(ctx, name.c_str()));
    if (i % 7 == 0) atoms.push_back(JS_NewSymbolAtomRT(rt, name.c_str(), static_cast<int>(name.size())));
  }
  // doubled when a string atom brought the count to half the buckets
  EXPECT_GE(rt->atom_count, size / 2);
  EXPECT_LE(rt->atom_count, size / 2 + 1);
  EXPECT_EQ(rt->atom_hash_size, 2 * size);
  EXPECT_EQ(rt->atom_count_resize, size);
  for (JSAtom a : atoms) EXPECT_EQ(js_get_atom_index(rt, block(rt, a)), static_cast<int>(a));
  for (JSAtom a = 1; a < JS_ATOM_END; a++) EXPECT_EQ(js_get_atom_index(rt, block(rt, a)), static_cast<int>(a));
  EXPECT_EQ(JS_NewAtom(ctx, "grow-0"), atoms[0]);
  JS_FreeAtom(ctx, atoms[0]);
  for (JSAtom a : atoms) JS_FreeAtom(ctx, a);
}

TEST_F(Atoms, NumericKeys) {
  struct {
    const char* text;
    int kind;  // 0 not numeric, 1 the number
    double value;
  } cases[] = {{"-0", 1, -0.0},
               {"1e3", 0, 0},
               {"Infinity", 1, INFINITY},
               {"-Infinity", 1, -INFINITY},
               {"1.5", 1, 1.5},
               {"01", 0, 0},
               {"-", 0, 0},
               {"1e+21", 1, 1e21},
               {"1e21", 0, 0},
               {"NaN", 0, 0},
               {"-1", 1, -1},
               {"0.000001", 1, 0.000001},
               {"1e-7", 1, 1e-7},
               {"1 ", 0, 0},
               {"0x10", 0, 0},
               {"Infinityx", 0, 0},
               {"4294967295", 1, 4294967295.0}};
  for (const auto& c : cases) {
    JSAtom a = JS_NewAtom(ctx, c.text);
    JSValue n = JS_AtomIsNumericIndex1(ctx, a);
    if (c.kind == 0) {
      EXPECT_TRUE(JS_IsUndefined(n)) << c.text;
      EXPECT_EQ(JS_AtomIsNumericIndex(ctx, a), 0) << c.text;
    } else {
      ASSERT_TRUE(JS_IsNumber(n)) << c.text;
      double d = JS_VALUE_GET_TAG(n) == JS_TAG_INT ? JS_VALUE_GET_INT(n) : JS_VALUE_GET_FLOAT64(n);
      EXPECT_EQ(d, c.value) << c.text;
      EXPECT_EQ(std::signbit(d), std::signbit(c.value)) << c.text;
      EXPECT_EQ(JS_AtomIsNumericIndex(ctx, a), 1) << c.text;
    }
    JS_FreeAtom(ctx, a);
  }
  EXPECT_EQ(JS_AtomIsNumericIndex1(ctx, __JS_AtomFromUInt32(42)), JS_NewInt32(ctx, 42));
  EXPECT_TRUE(JS_IsUndefined(JS_AtomIsNumericIndex1(ctx, JS_ATOM_Symbol_iterator)));
}

TEST_F(Atoms, MessageTextsAreCutToTheBuffer) {
  char buf[10];
  EXPECT_STREQ(JS_AtomGetStr(ctx, buf, sizeof(buf), __JS_AtomFromUInt32(12345)), "12345");
  EXPECT_STREQ(JS_AtomGetStr(ctx, buf, sizeof(buf), JS_ATOM_NULL), "<null>");
  // an ASCII atom is handed out whole
  JSAtom longname = JS_NewAtom(ctx, "a-rather-long-ascii-name");
  EXPECT_STREQ(JS_AtomGetStr(ctx, buf, sizeof(buf), longname), "a-rather-long-ascii-name");
  // two-byte characters: added only while fewer than 4 bytes are written
  JSAtom wide = JS_NewAtom(ctx, "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9");
  EXPECT_STREQ(JS_AtomGetStr(ctx, buf, sizeof(buf), wide), "\xc3\xa9\xc3\xa9");
  char big[64];
  EXPECT_STREQ(JS_AtomGetStr(ctx, big, sizeof(big), wide), "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9");
  JS_FreeAtom(ctx, longname);
  JS_FreeAtom(ctx, wide);
}

TEST_F(Atoms, IndexKeysSortByTheirNumber) {
  JSAtom big = JS_NewAtom(ctx, "4000000000");
  JSPropertyEnum keys[] = {
      {1, big}, {1, __JS_AtomFromUInt32(10)}, {1, __JS_AtomFromUInt32(2)}, {1, __JS_AtomFromUInt32(0)}};
  rqsort(keys, 4, sizeof(keys[0]), num_keys_cmp, ctx);
  EXPECT_EQ(keys[0].atom, __JS_AtomFromUInt32(0));
  EXPECT_EQ(keys[1].atom, __JS_AtomFromUInt32(2));
  EXPECT_EQ(keys[2].atom, __JS_AtomFromUInt32(10));
  EXPECT_EQ(keys[3].atom, big);
  JS_FreeAtom(ctx, big);
}

TEST_F(Atoms, ExistingNamesAreFoundWithoutMakingAString) {
  JSAtom a = JS_NewAtom(ctx, "looked-up-name");
  size_t blocks = rt->malloc_state.malloc_count;
  EXPECT_EQ(JS_NewAtom(ctx, "looked-up-name"), a);
  EXPECT_EQ(rt->malloc_state.malloc_count, blocks);
  EXPECT_EQ(block(rt, a)->header.ref_count, 2);
  JS_FreeAtom(ctx, a);
  JS_FreeAtom(ctx, a);
}

// Two names of `len` bytes with one hash that differ only within the five
// bytes from `at` (at >= 1: names start with a letter), found by drawing
// that window at random until two draws share a hash.
std::pair<std::string, std::string> same_hash_names(size_t len, size_t at, std::mt19937* rng) {
  static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_$";
  std::string base(len, 'x');
  for (size_t i = 0; i < len; i++) base[i] = alphabet[(i * 7) % 52];
  auto name_of = [&](uint32_t window) {
    std::string name = base;
    for (size_t k = 0; k < 5; k++) name[at + k] = alphabet[(window >> (6 * k)) & 63];
    return name;
  };
  // the hash steps are linear: the part before the window is one value and
  // the part after it one factor and one sum
  uint32_t before = JS_ATOM_TYPE_STRING, factor = 1, after = 0;
  for (size_t i = 0; i < at; i++) before = js_atom_hash_step(before, static_cast<unsigned char>(base[i]));
  for (size_t i = at + 5; i < len; i++) {
    factor = js_atom_hash_step(factor, 0);
    after = js_atom_hash_step(after, static_cast<unsigned char>(base[i]));
  }
  // open addressing: (hash + 1) << 32 | window, 0 for an empty place
  std::vector<uint64_t> drawn(size_t{1} << 18);
  const size_t mask = drawn.size() - 1;
  for (;;) {
    const uint32_t window = (*rng)() & ((1u << 30) - 1);
    uint32_t h = before;
    for (size_t k = 0; k < 5; k++)
      h = js_atom_hash_step(h, static_cast<unsigned char>(alphabet[(window >> (6 * k)) & 63]));
    h = (h * factor + after) & JS_ATOM_HASH_MASK;
    for (size_t b = h & mask;; b = (b + 1) & mask) {
      if (!drawn[b]) {
        drawn[b] = (static_cast<uint64_t>(h) + 1) << 32 | window;
        break;
      }
      if ((drawn[b] >> 32) == static_cast<uint64_t>(h) + 1) {
        const auto other = static_cast<uint32_t>(drawn[b]);
        if (other != window) return {name_of(other), name_of(window)};
        break;
      }
    }
  }
}

TEST_F(Atoms, NamesWithOneHashAreToldApartByEveryByte) {
  // Both names of a pair share the hash and the length, so only the
  // characters tell the table's entries apart; the window where they
  // differ moves over the start, middle and end of each length.
  std::mt19937 rng(130);
  for (size_t len : {6, 8, 9, 12, 16, 17, 40}) {
    for (size_t at : {size_t{1}, len / 2 - 2, len - 5}) {
      auto [first, second] = same_hash_names(len, at, &rng);
      SCOPED_TRACE(first + " / " + second);
      JSAtom a = JS_NewAtomLen(ctx, first.data(), first.size());
      JSAtom b = JS_NewAtomLen(ctx, second.data(), second.size());
      ASSERT_NE(a, JS_ATOM_NULL);
      ASSERT_NE(b, JS_ATOM_NULL);
      EXPECT_NE(a, b);
      EXPECT_EQ(block(rt, a)->hash, block(rt, b)->hash);
      // each is found again from its text, and from a string of it
      EXPECT_EQ(JS_NewAtomLen(ctx, first.data(), first.size()), a);
      EXPECT_EQ(JS_NewAtomLen(ctx, second.data(), second.size()), b);
      JSValue str = JS_NewStringLen(ctx, second.data(), second.size());
      EXPECT_EQ(JS_NewAtomStr(ctx, JS_VALUE_GET_STRING(str)), b);
      for (int i = 0; i < 2; i++) JS_FreeAtom(ctx, a);
      for (int i = 0; i < 3; i++) JS_FreeAtom(ctx, b);
    }
  }
}

TEST_F(Atoms, CompiledCodeGivesBackEveryCountOfItsNames) {
  // Names read, emitted, resolved and kept by compiled functions (locals,
  // parameters, captured variables, globals, fields, labels, a parameter
  // list with expressions): compiling and freeing the code leaves every
  // count as it was and makes no atom that stays.
  // the label is read and dropped while compiling; the final code keeps the others
  const char* names[] = {"held_local", "held_param", "held_captured", "held_global", "held_field", "held_label"};
  const size_t kept = 5;
  std::vector<JSAtom> held;
  for (const char* n : names) held.push_back(JS_NewAtom(ctx, n));
  const std::string src =
      "function outer(held_param, other = () => held_captured) {\n"
      "  var held_local = held_param + held_global; let held_captured = held_local;\n"
      "  held_label: for (;;) { if (held_local.held_field) break held_label; held_global = held_local; }\n"
      "  return function inner() { return held_captured + held_param + this.held_field + other(); };\n"
      "}\n"
      "var o = { held_field: 1, [held_global]: 2 }; o.held_field += outer(1)();\n";
  const int atoms_before = rt->atom_count;
  for (int round = 0; round < 3; round++) {
    JSValue code = JS_Eval(ctx, src.c_str(), src.size(), "names.js", JS_EVAL_FLAG_COMPILE_ONLY);
    ASSERT_FALSE(JS_IsException(code)) << jstest::take_error(ctx);
    for (size_t i = 0; i < kept; i++) EXPECT_GT(block(rt, held[i])->header.ref_count, 1) << names[i];
    JS_FreeValue(ctx, code);
    for (size_t i = 0; i < held.size(); i++) EXPECT_EQ(block(rt, held[i])->header.ref_count, 1) << names[i];
    EXPECT_EQ(rt->atom_count, atoms_before);
  }
  for (JSAtom a : held) JS_FreeAtom(ctx, a);
}

TEST_F(Atoms, FinalCodeGivesBackTheNameOfEveryOperandForm) {
  // One row per form of name operand in final code: the name is held while
  // the code lives and given back when it is freed.
  struct row {
    const char* name;
    const char* src;
  } rows[] = {
      {"held_global", "function f() { return held_global; }"},                   // a global read
      {"held_field", "function f(o) { return o.held_field; }"},                  // a field read with its site
      {"held_stored", "function f(o) { o.held_stored = 1; }"},                   // a field write with its site
      {"held_var", "var held_var = 1;"},                                         // a global definition
      {"held_func", "function held_func() {}"},                                  // a function definition
      {"held_const", "function f() { const held_const = 1; held_const = 2; }"},  // the error a write names
      {"held_with", "function f(o) { with (o) return held_with; }"},             // a read through with
      {"held_with_call", "function f(o) { with (o) held_with_call(); }"},        // a call through with
      {"held_with_put", "function f(o) { with (o) held_with_put = 1; }"},        // a write through with
      {"held_ref", "function f() { 'use strict'; held_ref = 1; }"},              // a strict global write
      {"held_deleted", "function f() { return delete held_deleted; }"},          // a global delete
      {"held_captured", "function f() { let held_captured = 1; return () => held_captured; }"},  // a capture
  };
  for (const row& r : rows) {
    JSAtom a = JS_NewAtom(ctx, r.name);
    JSValue code = JS_Eval(ctx, r.src, strlen(r.src), "forms.js", JS_EVAL_FLAG_COMPILE_ONLY);
    ASSERT_FALSE(JS_IsException(code)) << r.src << ": " << jstest::take_error(ctx);
    EXPECT_GT(block(rt, a)->header.ref_count, 1) << r.src;
    JS_FreeValue(ctx, code);
    EXPECT_EQ(block(rt, a)->header.ref_count, 1) << r.src;
    JS_FreeAtom(ctx, a);
  }
}

TEST_F(Atoms, NoMemoryGivesTheNullAtom) {
  JS_SetMemoryLimit(rt, rt->malloc_state.malloc_size + 2048);
  // fill the room with atoms until one cannot be made
  std::vector<JSAtom> made;
  JSAtom a;
  int i = 0;
  while ((a = JS_NewAtom(ctx, ("no-room-" + std::to_string(i++)).c_str())) != JS_ATOM_NULL) made.push_back(a);
  JS_SetMemoryLimit(rt, SIZE_MAX);
  EXPECT_GT(made.size(), 0u);
  JS_FreeValue(ctx, JS_GetException(ctx));
  for (JSAtom m : made) JS_FreeAtom(ctx, m);
}

}  // namespace
