class D extends Base {
  constructor(...args) {
    super(...args);
    this.k = 1;
  }
  m() { return super.m(); }
}
