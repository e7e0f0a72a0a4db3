// Closures: creating functions that capture variables, calling them and
// updating captured state.
function counter(start) {
  var n = start;
  return { inc: function (d) { n += d; return n; }, get: function () { return n; } };
}
function compose(f, g) { return function (x) { return f(g(x)); }; }
function run(n) {
  var total = 0;
  for (var i = 0; i < n; i++) {
    var c = counter(i & 15);
    c.inc(3);
    var h = compose(function (x) { return x * 2; }, function (x) { return x + c.get(); });
    total = (total + h(i & 255)) % 1000003;
  }
  return total;
}
print("closures", run(300000));
