const k = 1;
k = 2;
(function named() { "use strict"; named = 1; });
(function named2() { named2 += 1; });
with (o) { x = y + 1; f(); }
function strict() { "use strict"; g += 1; }
try { a(); } catch (e) { b(e); }
function empty_finally() { try { c(); } finally { } }
