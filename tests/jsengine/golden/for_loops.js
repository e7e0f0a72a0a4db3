for (let i = 0; i < 3; i++) fns.push(() => i);
for (var k in o) ;
