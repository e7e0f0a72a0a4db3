var a = [point: 1, 2];
var b = [empty:];
var c = [list: ...xs, 3];
