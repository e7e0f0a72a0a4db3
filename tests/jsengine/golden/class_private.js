class C {
  #x = 1;
  static #count = 0;
  #m() { return this.#x; }
  get #v() { return 1; }
  set #v(n) {}
  static create() { return new C(); }
}
