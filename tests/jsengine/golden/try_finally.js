1;
try { 2 } catch (e) { 3 } finally { 4 }
