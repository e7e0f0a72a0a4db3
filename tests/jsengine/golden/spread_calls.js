f(...a, b);
o.m(x, ...y);
new C(...z);
