function f(x, s) {
  var i = -5, z = -0;
  if (true) i++; else dead("gone");
  if (false) dead2();
  while (x && s && i) i--;
  s += "t";
  i += 3;
  if (typeof x == "undefined" || x === null) return g(x);
  return s.length + i;
}
function m(o) { return o.m(1); }
