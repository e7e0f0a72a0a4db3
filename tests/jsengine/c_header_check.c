/* The public header compiles as C: the value word and its helpers are
   usable from a C program, and property lists can be written as C tables. */
#include "engine/jsengine/dvjs_engine.h"

int dvjs_c_header_check(void);

static JSValue c_method(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  (void)this_val;
  (void)argc;
  (void)argv;
  return JS_NewInt32(ctx, 1);
}

static JSValue c_getter(JSContext* ctx, JSValueConst this_val) {
  (void)this_val;
  return JS_NewInt32(ctx, 2);
}

static double c_half(double d) { return d / 2; }

static const JSCFunctionListEntry c_nested[] = {
    JS_PROP_INT32_DEF("answer", 42, 0),
};

/* one entry of every kind */
static const JSCFunctionListEntry c_list[] = {
    JS_CFUNC_DEF("method", 0, c_method),     JS_CFUNC_SPECIAL_DEF("half", 1, f_f, c_half),
    JS_CGETSET_DEF("value", c_getter, NULL), JS_PROP_STRING_DEF("name", "C", JS_PROP_CONFIGURABLE),
    JS_PROP_INT64_DEF("big", 1, 0),          JS_PROP_DOUBLE_DEF("half_one", 0.5, 0),
    JS_PROP_UNDEFINED_DEF("nothing", 0),     JS_OBJECT_DEF("nested", c_nested, 1, 0),
    JS_ALIAS_DEF("alias", "method"),
};

int dvjs_c_header_check(void) {
  JSValue one = JS_NewFloat64(0, 1.0);
  JSValue half = JS_NewFloat64(0, 0.5);
  JSValue nan = __JS_NewFloat64(0, 0.0 / 0.0);
  int ok = JS_VALUE_GET_TAG(one) == JS_TAG_INT && JS_VALUE_GET_INT(one) == 1;
  ok = ok && JS_VALUE_GET_TAG(half) == JS_TAG_FLOAT64 && JS_VALUE_GET_FLOAT64(half) == 0.5;
  ok = ok && nan == JS_NAN && JS_IsNumber(nan);
  ok = ok && !JS_VALUE_HAS_REF_COUNT(JS_UNDEFINED) && JS_VALUE_HAS_REF_COUNT(JS_MKPTR(JS_TAG_STRING, &ok));
  ok = ok && sizeof(c_list) / sizeof(c_list[0]) == 9 && c_list[1].u.func.cproto == JS_CFUNC_f_f;
  JS_FreeValue(0, JS_NULL);
  return ok;
}
