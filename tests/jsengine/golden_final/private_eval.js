class P {
  #v = 1;
  static #s = 2;
  #m() { return this.#v; }
  get #g() { return this.#v; }
  set #g(x) { this.#v = x; }
  bump(o) { o.#g += 1; return this.#m(); }
}
function e(a) { let b = 2; { let c = 3; return eval("a + b + c"); } }
