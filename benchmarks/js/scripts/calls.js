// Function calls: recursion and calls with several arguments.
function fib(n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); }
function add3(a, b, c) { return a + b + c; }
function chain(n) {
  var acc = 0;
  for (var i = 0; i < n; i++) acc = add3(acc, i & 7, 1) & 0xfffff;
  return acc;
}
print("calls", fib(30), chain(3000000));
