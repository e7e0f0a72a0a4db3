[__FILE__, __DIR__, __FUNC__, __LINE__];
function named() { return __FUNC__; }
() => __FUNC__;
