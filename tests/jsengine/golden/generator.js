function* g(n) {
  for (let i = 0; i < n; i++) yield i;
  return yield* other();
}
