function f({a, b} = {}, [c, d], ...e) {
  return a + c;
}
