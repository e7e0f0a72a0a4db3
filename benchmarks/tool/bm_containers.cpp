// tool::array and tool::hash_table against std::vector and
// std::unordered_map, measured in the same run. After the runs the ratio
// (tool time / std time) of each pair is printed.
//
// A hash table's bucket count is fixed by its owner; the tables run with
// 1,024 buckets for 10,000 keys (chains of about ten entries) and with
// 16,384 (about one entry per bucket, as the standard map keeps it).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "benchmarks/support/bm_times.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_hash.h"

namespace {

// Times the same work on the project's containers and on the standard ones, then prints how the
// two compare. Insert and push runs build a new container in each iteration, so construction,
// growth and destruction count; lookup and index runs fill theirs once, before the timed loop.
// Results travel by name: main registers each function under a string, the reporter stores its
// time under that string, and the table of pairs looks it up again, so the spellings must match
// exactly. Both sides take their element count from this constant, which keeps the work equal.
constexpr int kCount = 10000;

std::vector<int> int_keys() {
  std::vector<int> k;
  k.reserve(kCount);
  // The product wraps modulo 2^32 in unsigned arithmetic, and the shift then brings it into the
  // range of a non-negative int. Index 1 gives 1327217880 and index 2 gives 506952113, so the keys
  // are scattered rather than ascending.
  for (int i = 0; i < kCount; ++i) k.push_back(int(uint32_t(i) * 2654435761u >> 1));
  return k;
}
// The strings are static because the standard maps below hold string_view keys that point into
// them; the vector must not change once built. All keys share a 13-character prefix, so comparing
// two different ones has to get past it.
const std::vector<std::string>& string_keys() {
  static std::vector<std::string> k = [] {
    std::vector<std::string> v;
    for (int i = 0; i < kCount; ++i) v.push_back("element-name-" + std::to_string(i * 7919));
    return v;
  }();
  return k;
}
tool::slice<char> as_slice(const std::string& s) { return tool::slice<char>(s.data(), uint32_t(s.size())); }

// --- arrays --------------------------------------------------------------------------
void tool_array_push(benchmark::State& st) {
  for (auto _ : st) {
    tool::array<int> a;
    // No capacity is reserved here or in the vector's run, so growing from empty to 10,000
    // elements is part of both times.
    for (int i = 0; i < kCount; ++i) a.push(i);
    // Gives the result a use the optimizer cannot see through, so that it does not drop the loop
    // as dead code.
    benchmark::DoNotOptimize(a.head());
  }
}
void std_vector_push(benchmark::State& st) {
  for (auto _ : st) {
    std::vector<int> v;
    for (int i = 0; i < kCount; ++i) v.push_back(i);
    benchmark::DoNotOptimize(v.data());
  }
}

void tool_array_index(benchmark::State& st) {
  tool::array<int> a;
  for (int i = 0; i < kCount; ++i) a.push(i);
  for (auto _ : st) {
    long sum = 0;
    for (int i = 0; i < a.size(); ++i) sum += a[i];
    benchmark::DoNotOptimize(sum);
  }
}
void std_vector_index(benchmark::State& st) {
  std::vector<int> v;
  for (int i = 0; i < kCount; ++i) v.push_back(i);
  for (auto _ : st) {
    long sum = 0;
    for (size_t i = 0; i < v.size(); ++i) sum += v[i];
    benchmark::DoNotOptimize(sum);
  }
}

// --- hash tables, integer keys ---------------------------------------------------------------
void tool_hash_insert_int(benchmark::State& st) {
  const std::vector<int> keys = int_keys();
  for (auto _ : st) {
    // The argument is the bucket count, 1024 or 16384. The table is made inside the timed loop, so
    // the cost of setting up that many buckets counts as well.
    tool::hash_table<int, int> t(uint32_t(st.range(0)));
    for (int k : keys) t[k] = k;
    benchmark::DoNotOptimize(t.values().head());
  }
}
void std_umap_insert_int(benchmark::State& st) {
  const std::vector<int> keys = int_keys();
  for (auto _ : st) {
    // Starts with the default bucket count and rehashes as it grows, and that cost stays in the
    // time.
    std::unordered_map<int, int> m;
    for (int k : keys) m[k] = k;
    benchmark::DoNotOptimize(m.size());
  }
}

void tool_hash_lookup_int(benchmark::State& st) {
  const std::vector<int> keys = int_keys();
  tool::hash_table<int, int> t(uint32_t(st.range(0)));
  for (int k : keys) t[k] = k;
  for (auto _ : st) {
    // Int keys reach almost 2^31, so 10,000 of them can add up to about 2 * 10^13, which needs a
    // 64-bit long.
    long sum = 0;
    // The pointer is dereferenced unchecked, which relies on the same keys having been inserted
    // above.
    for (int k : keys) sum += *t.get(k, false);
    benchmark::DoNotOptimize(sum);
  }
}
void std_umap_lookup_int(benchmark::State& st) {
  const std::vector<int> keys = int_keys();
  std::unordered_map<int, int> m;
  for (int k : keys) m[k] = k;
  for (auto _ : st) {
    long sum = 0;
    for (int k : keys) sum += m.find(k)->second;
    benchmark::DoNotOptimize(sum);
  }
}

// --- hash tables, text keys ---------------------------------------------------------------
void tool_hash_insert_str(benchmark::State& st) {
  const auto& keys = string_keys();
  for (auto _ : st) {
    tool::hash_table<tool::slice<char>, int> t(uint32_t(st.range(0)));
    for (const auto& k : keys) t[as_slice(k)] = 1;
    benchmark::DoNotOptimize(t.values().head());
  }
}
void std_umap_insert_str(benchmark::State& st) {
  const auto& keys = string_keys();
  for (auto _ : st) {
    // Keyed by views, so no string is copied into the map and the run measures hashing and linking
    // rather than text allocation.
    std::unordered_map<std::string_view, int> m;
    for (const auto& k : keys) m[k] = 1;
    benchmark::DoNotOptimize(m.size());
  }
}

void tool_hash_lookup_str(benchmark::State& st) {
  const auto& keys = string_keys();
  tool::hash_table<tool::slice<char>, int> t(uint32_t(st.range(0)));
  for (const auto& k : keys) t[as_slice(k)] = 1;
  for (auto _ : st) {
    long sum = 0;
    for (const auto& k : keys) sum += *t.get(as_slice(k), false);
    // Each stored value is 1 and the keys are distinct, so the sum comes to 10,000.
    benchmark::DoNotOptimize(sum);
  }
}
void std_umap_lookup_str(benchmark::State& st) {
  const auto& keys = string_keys();
  std::unordered_map<std::string_view, int> m;
  for (const auto& k : keys) m[k] = 1;
  for (auto _ : st) {
    long sum = 0;
    for (const auto& k : keys) sum += m.find(k)->second;
    benchmark::DoNotOptimize(sum);
  }
}

// The pairs compared: {tool benchmark, std benchmark}.
const char* const pairs[][2] = {
    {"tool_array_push", "std_vector_push"},
    {"tool_array_index", "std_vector_index"},
    {"tool_hash_insert_int/1024", "std_umap_insert_int"},
    {"tool_hash_lookup_int/1024", "std_umap_lookup_int"},
    {"tool_hash_insert_str/1024", "std_umap_insert_str"},
    {"tool_hash_lookup_str/1024", "std_umap_lookup_str"},
    {"tool_hash_insert_int/16384", "std_umap_insert_int"},
    {"tool_hash_lookup_int/16384", "std_umap_lookup_int"},
    {"tool_hash_insert_str/16384", "std_umap_insert_str"},
    {"tool_hash_lookup_str/16384", "std_umap_lookup_str"},
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("tool_array_push", tool_array_push);
  benchmark::RegisterBenchmark("std_vector_push", std_vector_push);
  benchmark::RegisterBenchmark("tool_array_index", tool_array_index);
  benchmark::RegisterBenchmark("std_vector_index", std_vector_index);
  // The name is picked by comparing function pointers, and the last branch takes whatever is left:
  // a fifth function added here without its own branch would be registered as
  // tool_hash_lookup_str.
  for (auto* fn : {tool_hash_insert_int, tool_hash_lookup_int, tool_hash_insert_str, tool_hash_lookup_str}) {
    const char* name = fn == tool_hash_insert_int   ? "tool_hash_insert_int"
                       : fn == tool_hash_lookup_int ? "tool_hash_lookup_int"
                       : fn == tool_hash_insert_str ? "tool_hash_insert_str"
                                                    : "tool_hash_lookup_str";
    // Each Arg makes a separate run with the value appended to its name, such as
    // "tool_hash_insert_int/1024", the form the pairs use.
    benchmark::RegisterBenchmark(name, fn)->Arg(1024)->Arg(16384);
  }
  // Registered without an Arg, so these names carry no suffix, and one standard result serves both
  // bucket counts.
  benchmark::RegisterBenchmark("std_umap_insert_int", std_umap_insert_int);
  benchmark::RegisterBenchmark("std_umap_lookup_int", std_umap_lookup_int);
  benchmark::RegisterBenchmark("std_umap_insert_str", std_umap_insert_str);
  benchmark::RegisterBenchmark("std_umap_lookup_str", std_umap_lookup_str);
  // Initialize takes out the flags it knows, so what remains in argv is reported as an error
  // before anything runs.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  dravin_bench::timing_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nratio (tool time / std time), goal <= 1.25:\n");
  // Both times of a pair are in the same unit, so it cancels: 300 over 200 prints 1.50 and is
  // marked, while exactly 1.25 is not. A benchmark left out by a filter has time 0, and its pair
  // prints nothing.
  for (auto& p : pairs)
    dravin_bench::print_ratio(std::string(p[0]) + " / " + p[1], reporter.time(p[0]), reporter.time(p[1]), 1.25);
  benchmark::Shutdown();
  return 0;
}
