// Numeric loops: integer and float arithmetic, comparisons and jumps.
function run(n) {
  var sum = 0, f = 0.5, i, j;
  for (i = 0; i < n; i++) {
    for (j = 0; j < 100; j++) {
      sum = (sum + i * j) % 1000003;
      f = f * 1.0000001 + 0.25;
    }
    if (f > 1e6) f = f / 1024;
  }
  return sum + Math_floor(f);
}
function Math_floor(x) { return x - x % 1; }
print("loops", run(200000));
