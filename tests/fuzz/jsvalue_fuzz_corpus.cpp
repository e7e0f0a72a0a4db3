// A short, deterministic run of the value reader's fuzz target: valid
// strings of varied values (written by the engine, with and without object
// references), each cut at every length, with single bytes replaced, with
// bytes inserted and removed, and random bytes after a valid head. Files or
// folders named on the command line are run as well (to replay what a
// fuzzing run found).
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/jsengine/dvjs_engine.h"
#include "tests/support/fuzz_corpus.h"

namespace {

dravin_test::corpus_random rng(0x9E3779B97F4A7C15ull);
uint32_t next(uint32_t below) { return rng.next(below); }

using bytes = std::vector<uint8_t>;
int count = 0;

void run(const bytes& v) {
  LLVMFuzzerTestOneInput(v.data(), v.size());
  ++count;
}

// The valid strings: values made by scripts, written by the engine.
std::vector<bytes> seeds() {
  const char* sources[] = {
      "0",
      "'text \\u20ac'",
      "[1, -2, 2.5, -0, NaN, Infinity, null, undefined, true, false, , 'x']",
      "({a: 1, b: {c: [1, 2, {d: 'e'}]}, 10: 'ten', 4294967295: 0})",
      "(o = {k: 1}, [o, o, {o}])",
      "(o = {}, o.self = o, a = [o], o.list = a, a)",
      "(b = new ArrayBuffer(16), [new Uint8Array(b, 1, 3), new Float64Array(b, 8), new Int32Array(b), b,"
      " new BigUint64Array(2), new Uint8ClampedArray([300, -4])])",
      "[new Date(1e12), new Date(NaN), new Number(-1.5), new String('wrap'), new Boolean(false), Object(7n)]",
      "[0n, -1n, 2n ** 100n, -(3n ** 70n), 123456789012345678901234567890n]",
      "[/re/g, new Map([[1, 2]]), Symbol.iterator.toString(), function f() {}]",
  };
  std::vector<bytes> out;
  JSRuntime* rt = JS_NewRuntime();
  JSContext* ctx = JS_NewContext(rt);
  for (const char* src : sources) {
    JSValue v = JS_Eval(ctx, src, std::strlen(src), "seed.js", JS_EVAL_TYPE_GLOBAL);
    if (JS_IsException(v)) {
      std::fprintf(stderr, "seed failed: %s\n", src);
      std::abort();
    }
    for (int flags : {0, JS_WRITE_OBJ_REFERENCE}) {
      size_t n;
      uint8_t* buf = JS_WriteObject(ctx, &n, v, flags);
      if (buf) {
        out.emplace_back(buf, buf + n);
        js_free(ctx, buf);
      } else {
        JS_FreeValue(ctx, JS_GetException(ctx));  // a cycle without references
      }
    }
    JS_FreeValue(ctx, v);
  }
  JS_FreeContext(ctx);
  JS_FreeRuntime(rt);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  count += dravin_test::replay_arguments(argc, argv);
  const std::vector<bytes> valid = seeds();
  for (const bytes& b : valid) {
    run(b);
    for (size_t len = 0; len < b.size(); ++len) run(bytes(b.begin(), b.begin() + long(len)));
    for (size_t i = 0; i < b.size(); ++i) {
      for (uint8_t x : {uint8_t(0x01), uint8_t(0x80), uint8_t(0xFF), uint8_t(1 + next(255))}) {
        bytes changed = b;
        changed[i] ^= x;
        run(changed);
      }
    }
    for (int k = 0; k < 200; ++k) {
      bytes m = b;
      switch (next(3)) {
        case 0: m.insert(m.begin() + long(next(uint32_t(m.size()) + 1)), uint8_t(next(256))); break;
        case 1: m.erase(m.begin() + long(next(uint32_t(m.size())))); break;
        default:
          for (int j = 0; j < 4; ++j) m[next(uint32_t(m.size()))] = uint8_t(next(23));  // other tags
          break;
      }
      run(m);
    }
  }
  // random records after a valid head
  for (int k = 0; k < 3000; ++k) {
    bytes m = {2, 0};
    const uint32_t n = 1 + next(k < 2500 ? 24 : 400);
    for (uint32_t i = 0; i < n; ++i) m.push_back(uint8_t(next(4) ? next(23) : next(256)));
    run(m);
  }
  std::printf("value reader fuzz corpus: %d inputs\n", count);
  return 0;
}
