/* The public header compiles as C: the value word and its helpers are
   usable from a C program. */
#include "engine/jsengine/dvjs_engine.h"

int dvjs_c_header_check(void);

int dvjs_c_header_check(void) {
  JSValue one = JS_NewFloat64(0, 1.0);
  JSValue half = JS_NewFloat64(0, 0.5);
  JSValue nan = __JS_NewFloat64(0, 0.0 / 0.0);
  int ok = JS_VALUE_GET_TAG(one) == JS_TAG_INT && JS_VALUE_GET_INT(one) == 1;
  ok = ok && JS_VALUE_GET_TAG(half) == JS_TAG_FLOAT64 && JS_VALUE_GET_FLOAT64(half) == 0.5;
  ok = ok && nan == JS_NAN && JS_IsNumber(nan);
  ok = ok && !JS_VALUE_HAS_REF_COUNT(JS_UNDEFINED) && JS_VALUE_HAS_REF_COUNT(JS_MKPTR(JS_TAG_STRING, &ok));
  JS_FreeValue(0, JS_NULL);
  return ok;
}
