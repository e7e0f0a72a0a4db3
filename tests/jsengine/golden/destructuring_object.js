const {a, b: {c}, ...rest} = o;
({x, y = 1, [k]: z} = p);
