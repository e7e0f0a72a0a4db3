let [a, , b = 2, ...c] = arr;
[x.y, z[0]] = [1, 2];
