function counter(start) {
  let n = start;
  var step = 1;
  return {
    next() { n += step; return n; },
    reset: () => { n = start; },
  };
}
for (let i = 0; i < 3; i++) later(() => i);
function outer() { let a = 1; return function middle() { return function inner() { return a; }; }; }
