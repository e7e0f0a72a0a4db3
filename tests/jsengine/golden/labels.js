outer: for (;;) {
  inner: while (x) {
    if (y) continue outer;
    break inner;
  }
}
