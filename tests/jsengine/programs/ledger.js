// A small program from "real life": an inventory and ledger with classes,
// closures, recursion and string building. It needs nothing but the
// language and print().

// ---- helpers -------------------------------------------------------------------------------------------

function push(arr, v) { arr[arr.length] = v; return arr.length; }

function join(arr, sep) {
  var s = "";
  for (var i = 0; i < arr.length; i++) {
    if (i > 0) s += sep;
    s += arr[i];
  }
  return s;
}

function repeat(ch, n) {
  var s = "";
  while (n-- > 0) s += ch;
  return s;
}

function padLeft(v, width) {
  var s = "" + v;
  return repeat(" ", width - s.length) + s;
}

function padRight(v, width) {
  var s = "" + v;
  return s + repeat(".", width - s.length);
}

function money(cents) {
  var neg = cents < 0;
  if (neg) cents = -cents;
  var whole = (cents - cents % 100) / 100;
  var frac = cents % 100;
  return (neg ? "-" : "") + whole + "." + (frac < 10 ? "0" : "") + frac;
}

function map(arr, f) {
  var out = [];
  for (var i = 0; i < arr.length; i++) push(out, f(arr[i], i));
  return out;
}

function filter(arr, pred) {
  var out = [];
  for (var i = 0; i < arr.length; i++) if (pred(arr[i])) push(out, arr[i]);
  return out;
}

function reduce(arr, f, acc) {
  for (var i = 0; i < arr.length; i++) acc = f(acc, arr[i]);
  return acc;
}

function section(title) { print("== " + title + " " + repeat("=", 30 - title.length)); }

// ---- errors ---------------------------------------------------------------------------------------------

class LedgerError {
  constructor(message) { this.message = message; }
  get kind() { return "ledger"; }
  describe() { return this.kind + ": " + this.message; }
}

class StockError extends LedgerError {
  constructor(item, wanted, have) {
    super("not enough " + item + " (wanted " + wanted + ", have " + have + ")");
    this.item = item;
  }
  get kind() { return "stock"; }
}

// ---- products and inventory -----------------------------------------------------------------------

class Product {
  static #count = 0;
  #sku;
  constructor(name, priceCents) {
    this.name = name;
    this.price = priceCents;
    Product.#count++;
    this.#sku = "P" + fixSpaces(padLeft(Product.#count, 3));
  }
  get sku() { return this.#sku; }
  static get created() { return Product.#count; }
  label() { return this.name + " @ " + money(this.price); }
}

// zero padding from space padding, one character at a time
function fixSpaces(s) {
  var out = "";
  for (var i = 0; i < s.length; i++) out += s[i] == " " ? "0" : s[i];
  return out;
}

class Perishable extends Product {
  constructor(name, priceCents, days) {
    super(name, priceCents);
    this.days = days;
  }
  label() { return super.label() + " (" + this.days + "d)"; }
  discountAfter(day) { return day > this.days ? 50 : 0; }
}

class Inventory {
  #stock = {};
  #log = [];
  add(product, qty) {
    var entry = this.#stock[product.sku];
    if (!entry) entry = this.#stock[product.sku] = { product: product, qty: 0 };
    entry.qty += qty;
    push(this.#log, "+" + qty + " " + product.name);
  }
  take(product, qty) {
    var entry = this.#stock[product.sku];
    var have = entry ? entry.qty : 0;
    if (have < qty) throw new StockError(product.name, qty, have);
    entry.qty -= qty;
    push(this.#log, "-" + qty + " " + product.name);
    return qty;
  }
  count(product) {
    var entry = this.#stock[product.sku];
    return entry ? entry.qty : 0;
  }
  skus() {
    var out = [];
    for (var k in this.#stock) push(out, k);
    return out;
  }
  get history() { return join(this.#log, ", "); }
  totalValue() {
    var total = 0;
    for (var k in this.#stock) {
      var e = this.#stock[k];
      total += e.qty * e.product.price;
    }
    return total;
  }
}

// ---- the ledger with closures -----------------------------------------------------------------------

function makeLedger(opening) {
  var balance = opening;
  var entries = [];
  function record(kind, amount, memo) {
    balance += kind == "in" ? amount : -amount;
    push(entries, { kind, amount, memo, balance });
  }
  return {
    deposit: function (amount, memo) { record("in", amount, memo); },
    withdraw: function (amount, memo) {
      if (amount > balance) throw new LedgerError("overdraft of " + money(amount - balance));
      record("out", amount, memo);
    },
    get balance() { return balance; },
    report: function () {
      var lines = [];
      for (let i = 0; i < entries.length; i++) {
        let e = entries[i];
        push(lines, padRight(e.memo, 14) + padLeft((e.kind == "in" ? "+" : "-") + money(e.amount), 10) +
          padLeft(money(e.balance), 10));
      }
      return lines;
    },
  };
}

function memoize(f) {
  var cache = {};
  var hits = 0;
  var g = function (n) {
    if (n in cache) { hits++; return cache[n]; }
    return cache[n] = f(n);
  };
  g.hits = function () { return hits; };
  return g;
}

function compose(...fns) {
  return function (x) {
    for (var i = fns.length - 1; i >= 0; i--) x = fns[i](x);
    return x;
  };
}

function curry3(f) {
  return a => b => c => f(a, b, c);
}

// ---- recursion ----------------------------------------------------------------------------------------

var fibm = memoize(function (n) { return n < 2 ? n : fibm(n - 1) + fibm(n - 2); });

function factorial(n) { return n <= 1 ? 1 : n * factorial(n - 1); }

function hanoi(n, from, to, via, moves) {
  if (n == 0) return moves;
  hanoi(n - 1, from, via, to, moves);
  push(moves, from + to);
  return hanoi(n - 1, via, to, from, moves);
}

function permutations(s) {
  if (s.length <= 1) return [s];
  var out = [];
  for (var i = 0; i < s.length; i++) {
    var rest = "";
    for (var j = 0; j < s.length; j++) if (j != i) rest += s[j];
    var sub = permutations(rest);
    for (var k = 0; k < sub.length; k++) push(out, s[i] + sub[k]);
  }
  return out;
}

function ackermann(m, n) {
  if (m == 0) return n + 1;
  if (n == 0) return ackermann(m - 1, 1);
  return ackermann(m - 1, ackermann(m, n - 1));
}

// ---- an expression evaluator --------------------------------------------------------------------------

function tokenize(src) {
  var tokens = [];
  var i = 0;
  while (i < src.length) {
    var c = src[i];
    if (c == " ") { i++; continue; }
    if (c >= "0" && c <= "9") {
      var v = 0;
      while (i < src.length && src[i] >= "0" && src[i] <= "9") v = v * 10 + (src[i++] - "0");
      push(tokens, { t: "num", v });
      continue;
    }
    switch (c) {
      case "+": case "-": case "*": case "/": case "(": case ")": case "%":
        push(tokens, { t: c });
        i++;
        break;
      default:
        throw new LedgerError("bad character '" + c + "' at " + i);
    }
  }
  push(tokens, { t: "end" });
  return tokens;
}

function parseExpr(src) {
  var toks = tokenize(src), pos = 0;
  function peek() { return toks[pos].t; }
  function next() { return toks[pos++]; }
  function primary() {
    var tok = next();
    if (tok.t == "num") return tok.v;
    if (tok.t == "-") return -primary();
    if (tok.t == "(") {
      var v = sum();
      if (next().t != ")") throw new LedgerError("missing )");
      return v;
    }
    throw new LedgerError("unexpected " + tok.t);
  }
  function product() {
    var v = primary();
    for (;;) {
      switch (peek()) {
        case "*": next(); v *= primary(); break;
        case "/": next(); v /= primary(); break;
        case "%": next(); v %= primary(); break;
        default: return v;
      }
    }
  }
  function sum() {
    var v = product();
    while (peek() == "+" || peek() == "-") {
      if (next().t == "+") v += product(); else v -= product();
    }
    return v;
  }
  var result = sum();
  if (peek() != "end") throw new LedgerError("trailing input");
  return result;
}

// ---- numbers and bits ---------------------------------------------------------------------------------

function xorshift(seed) {
  var x = seed | 0;
  return function () {
    x ^= x << 13;
    x ^= x >>> 17;
    x ^= x << 5;
    return x >>> 0;
  };
}

function popcount(v) {
  var n = 0;
  while (v) { n += v & 1; v >>>= 1; }
  return n;
}

function gcd(a, b) { return b == 0 ? a : gcd(b, a % b); }

function toBase(n, base) {
  var digits = "0123456789abcdefghijklmnopqrstuvwxyz";
  if (n == 0) return "0";
  var s = "";
  while (n > 0) { s = digits[n % base] + s; n = (n - n % base) / base; }
  return s;
}

function sieve(limit) {
  var composite = [];
  var count = 0, last = 0;
  for (var i = 2; i < limit; i++) {
    if (composite[i]) continue;
    count++;
    last = i;
    for (var j = i * i; j < limit; j += i) composite[j] = true;
  }
  return { count, last };
}

function quicksort(a, lo, hi) {
  if (lo >= hi) return;
  var p = a[(lo + hi) >> 1], i = lo, j = hi;
  while (i <= j) {
    while (a[i] < p) i++;
    while (a[j] > p) j--;
    if (i <= j) { var t = a[i]; a[i] = a[j]; a[j] = t; i++; j--; }
  }
  quicksort(a, lo, j);
  quicksort(a, i, hi);
}

// ---- a serializer ---------------------------------------------------------------------------------------

function serialize(v, depth) {
  depth = depth || 0;
  if (depth > 5) return "...";
  switch (typeof v) {
    case "string": return '"' + v + '"';
    case "number": case "boolean": return "" + v;
    case "undefined": return "undefined";
    case "function": return "<fn>";
  }
  if (v === null) return "null";
  if (isList(v)) {
    return "[" + join(map(v, x => serialize(x, depth + 1)), ",") + "]";
  }
  var parts = [];
  for (var k in v) push(parts, k + ":" + serialize(v[k], depth + 1));
  return "{" + join(parts, ",") + "}";
}
function isList(v) { return typeof v == "object" && "length" in v; }

// ---- the run ------------------------------------------------------------------------------------------

section("inventory");
var apple = new Perishable("apple", 45, 5);
var bread = new Perishable("bread", 250, 2);
var nails = new Product("nails", 3);
var inv = new Inventory();
inv.add(apple, 40);
inv.add(nails, 500);
inv.add(bread, 12);
inv.take(apple, 15);
inv.add(apple, 5);
print(apple.label(), "|", nails.label(), "|", apple.sku, nails.sku, Product.created);
print("skus:", join(inv.skus(), " "), "value:", money(inv.totalValue()));
try {
  inv.take(bread, 20);
} catch (e) {
  print("caught", e.describe(), e instanceof StockError, e instanceof LedgerError, e.item);
}
print("history:", inv.history);
print("bread discount day 1/3:", bread.discountAfter(1), bread.discountAfter(3));

section("ledger");
var ledger = makeLedger(10000);
ledger.deposit(2550, "sale");
ledger.withdraw(12000, "supplier");
ledger.deposit(99, "refund");
try {
  ledger.withdraw(100000, "tax");
} catch (e) {
  print(e.describe());
} finally {
  print("balance now", money(ledger.balance));
}
var lines = ledger.report();
for (var i = 0; i < lines.length; i++) print(lines[i]);

section("closures");
var counters = [];
for (let i = 0; i < 4; i++) push(counters, () => i * i);
print(join(map(counters, f => f()), ","));
var inc = x => x + 1, dbl = x => x * 2;
print(compose(inc, dbl)(5), compose(dbl, inc)(5), compose()(7));
print(curry3((a, b, c) => a * 100 + b * 10 + c)(1)(2)(3));
print("fib 40:", fibm(40), "hits", fibm.hits());

section("recursion");
print("10! =", factorial(10), "20! =", factorial(20), "25! =", factorial(25));
var moves = hanoi(4, "A", "C", "B", []);
print("hanoi", moves.length, moves[0], moves[7], moves[14]);
print("perms", join(permutations("abc"), " "), permutations("abcd").length);
print("ackermann(2,3) =", ackermann(2, 3), "ackermann(3,3) =", ackermann(3, 3));

section("expressions");
var exprs = ["1 + 2 * 3", "(1 + 2) * 3", "100 / 8", "17 % 5 - -3", "2 * (3 + 4) * (5 - 1)", "7 / 0", "1 + + 2", "3 $ 4"];
for (var i = 0; i < exprs.length; i++) {
  try {
    print(padRight(exprs[i], 22), "=", parseExpr(exprs[i]));
  } catch (e) {
    print(padRight(exprs[i], 22), "!", e.message);
  }
}

section("numbers");
var rnd = xorshift(2463534242);
var sample = [];
for (var i = 0; i < 5; i++) push(sample, rnd());
print("xorshift", join(sample, " "));
print("popcounts", popcount(255), popcount(0x80000001), popcount(sample[0]));
print("gcd", gcd(1071, 462), gcd(17, 5), "bases", toBase(255, 16), toBase(255, 2), toBase(123456789, 36));
var pr = sieve(10000);
print("primes below 10000:", pr.count, "largest", pr.last);
print("int overflow", 2147483647 + 1, -2147483648 - 1, 0x7fffffff * 2, (0x7fffffff + 1) | 0);
print("floats", 0.1 + 0.2, 1 / 3, 2 ** 53 + 1, 1e21, 1 / -0, -0 === 0);

section("sorting");
var data = [];
var rnd2 = xorshift(7);
for (var i = 0; i < 200; i++) push(data, rnd2() % 1000);
quicksort(data, 0, data.length - 1);
var sorted = true;
for (var i = 1; i < data.length; i++) if (data[i - 1] > data[i]) sorted = false;
print("sorted", sorted, "min", data[0], "max", data[199], "median", data[100], "sum", reduce(data, (a, b) => a + b, 0));
var words = ["pear", "apple", "fig", "banana", "cherry", "date"];
quicksort(words, 0, words.length - 1);
print(join(words, " < "));

section("objects");
var order = { id: 7, items: [{ sku: apple.sku, qty: 3 }, { sku: nails.sku, qty: 100 }], paid: false, note: null };
print(serialize(order));
var { id, items: { 0: first, length: count }, ...restOfOrder } = order;
print(id, first.qty, count, serialize(restOfOrder));
var merged = { ...restOfOrder, paid: true, extra: void 0 };
print(serialize(merged));

section("control");
var grid = "";
outer: for (var r = 0; r < 5; r++) {
  for (var c = 0; c < 5; c++) {
    if (c > r) continue outer;
    if (r == 4) break outer;
    grid += (r + c) % 2 ? "#" : ".";
  }
}
print(grid);
function state(events) {
  var s = "idle", trail = [];
  for (var i = 0; i < events.length; i++) {
    switch (s + ":" + events[i]) {
      case "idle:start": s = "running"; break;
      case "running:pause": s = "paused"; break;
      case "paused:start": s = "running"; break;
      case "running:stop": case "paused:stop": s = "idle"; break;
      default: push(trail, "ignored " + events[i]);
    }
    push(trail, s);
  }
  return join(trail, ">");
}
print(state(["start", "pause", "pause", "start", "stop", "stop"]));
var log = [];
function risky(n) {
  try {
    if (n % 3 == 0) throw new LedgerError("bad " + n);
    return "ok " + n;
  } catch (e) {
    push(log, e.message);
    return "recovered " + n;
  } finally {
    push(log, "done " + n);
  }
}
print(risky(1), risky(3), risky(5));
print(join(log, "; "));
function argsInfo(a, b) { return arguments.length + ":" + (a === void 0) + ":" + b; }
print(argsInfo(), argsInfo(1), argsInfo(1, 2, 3));
var total = 0;
var o = { a: 1, b: 2, c: 3 };
for (var k in o) { total += o[k]; if (k == "a") delete o.c; }
print("for-in with delete:", total);
print("typeof", typeof inv, typeof Inventory, typeof apple.sku, typeof undefined, typeof null);
print("end of program");
