with (o) { f(); }
eval("x");
delete y;
typeof z;
