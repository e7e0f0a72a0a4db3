// The cost of a generated wrapper: a script loop calling a native method
// with three converted arguments (an int, a double and an int) through
// dvjs::js_function, against the same loop calling an engine built-in with
// the same three arguments (Math.max), in the same run. Prints the ratio;
// the goal is at most 1.5.
#include <benchmark/benchmark.h>

#include <string>

#include "benchmarks/support/bm_times.h"
#include "engine/xdomjs/xwrap.h"

namespace {

double max3(dvjs::xcontext&, int a, double b, int c) {
  double m = a > b ? a : b;
  return m > c ? m : c;
}

const JSCFunctionListEntry funcs[] = {JS_CFUNC_DEF("max3", 3, dvjs::js_function<&max3>)};

struct script {
  script() : ctx(JS_NewContext(dvjs::xruntime::current().rt)) {
    dvjs::hvalue global(JS_GetGlobalObject(ctx));
    JS_SetPropertyFunctionList(ctx, global, funcs, 1);
  }
  ~script() { JS_FreeContext(ctx); }
  void run(const char* callee, benchmark::State& state) {
    const std::string code = std::string("(function () { let s = 0; for (let i = 0; i < 100000; i++) s += ") + callee +
                             "(i, 2.5, 7); return s; })";
    dvjs::hvalue fn(JS_Eval(ctx, code.c_str(), code.size(), "<bench>", 0));
    for (auto _ : state) {
      dvjs::hvalue r(JS_Call(ctx, fn, JS_UNDEFINED, 0, nullptr));
      benchmark::DoNotOptimize(r.value());
    }
  }
  JSContext* ctx;
};

void BM_Wrapper(benchmark::State& state) {
  script s;
  s.run("max3", state);
}
void BM_BuiltIn(benchmark::State& state) {
  script s;
  s.run("Math.max", state);
}
BENCHMARK(BM_Wrapper)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuiltIn)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  dravin_bench::timing_reporter reporter(true);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("wrapper against the built-in (time ratio, goal 1.5):\n");
  dravin_bench::print_ratio("three converted arguments", reporter.time("BM_Wrapper"), reporter.time("BM_BuiltIn"), 1.5);
  benchmark::Shutdown();
  return 0;
}
