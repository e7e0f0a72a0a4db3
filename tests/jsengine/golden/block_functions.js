function outer() {
  { function inner() {} }
  async function later() {}
  return inner;
}
