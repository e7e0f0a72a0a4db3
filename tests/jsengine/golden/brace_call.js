f {a: 1};
obj.m {b: 2};
g {c: 3} (4);
