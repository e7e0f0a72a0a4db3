// Property access: object creation, field reads and writes, arrays of
// objects and prototype method calls.
function Vec(x, y) { this.x = x; this.y = y; }
Vec.prototype.add = function (o) { return new Vec(this.x + o.x, this.y + o.y); };
Vec.prototype.dot = function (o) { return this.x * o.x + this.y * o.y; };
function run(n) {
  var pts = [];
  for (var i = 0; i < 1000; i++) pts[i] = new Vec(i % 17, i % 23);
  var acc = new Vec(0, 0), d = 0;
  for (var k = 0; k < n; k++) {
    var p = pts[k % 1000];
    acc = acc.add(p);
    d = (d + acc.dot(p)) % 1000007;
    var o = { a: k, b: p.x, c: p.y };
    d = (d + o.a + o.b * o.c) % 1000007;
  }
  return d + acc.x + acc.y;
}
print("props", run(1000000));
