// Test support: the allocation-failure sweep, which makes every allocation
// of an operation fail in turn and checks what the failure leaves.
#pragma once

namespace dravin_test {

// For n = 0, 1, 2, ... (from `dense` on, every `stride`-th n) the
// allocator's countdown is set to n, so that the allocation after n more
// fails; run(n) does the work and answers its outcome; the countdown is
// cleared (-1: never fail), so that checks may allocate; then
// check(n, outcome, finished) looks at the outcome, where `finished` says
// that no allocation failed. The first finished run ends the sweep.
// Answers the number of runs, or -1 when `limit` came first.
template <class Run, class Check>
long allocation_failure_sweep(long& countdown, long limit, long dense, long stride, Run run, Check check) {
  for (long n = 0; n < limit; n += n < dense ? 1 : stride) {
    countdown = n;
    auto outcome = run(n);
    const bool finished = countdown > 0;
    countdown = -1;
    check(n, outcome, finished);
    if (finished) return n + 1;
  }
  return -1;
}

}  // namespace dravin_test
