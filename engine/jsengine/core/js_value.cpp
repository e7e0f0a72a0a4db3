// Value helpers: big-number blocks and the refusing numeric-operation
// entries that every runtime starts with.
#include "engine/jsengine/bignum/js_bigint.h"
#include "engine/jsengine/bignum/js_bignum.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/core/js_string.h"
#include "engine/jsengine/dvjs_engine.h"

// Big-number constructors allocate a block, set its count to one and wrap its address in a tagged
// word, so the caller owns the only reference. The refusing entries reach callers through the
// table that set_dummy_numeric_ops fills; they report failure by a pending TypeError, except the
// string parser.
static JSValue js_new_bf_value(JSContext* ctx, int tag) {
  JSBigFloat* p = static_cast<JSBigFloat*>(js_malloc(ctx, sizeof(JSBigFloat)));
  if (!p) return JS_EXCEPTION;
  p->header.ref_count = 1;
  bf_init(ctx->bf_ctx, &p->num);
  return JS_MKPTR(tag, p);
}

JSValue JS_NewBigFloat(JSContext* ctx) { return js_new_bf_value(ctx, JS_TAG_BIG_FLOAT); }

JSValue JS_NewBigInt(JSContext* ctx) { return js_new_bf_value(ctx, JS_TAG_BIG_INT); }

JSValue JS_NewBigDecimal(JSContext* ctx) {
  JSBigDecimal* p = static_cast<JSBigDecimal*>(js_malloc(ctx, sizeof(JSBigDecimal)));
  if (!p) return JS_EXCEPTION;
  p->header.ref_count = 1;
  bfdec_init(ctx->bf_ctx, &p->num);
  return JS_MKPTR(JS_TAG_BIG_DECIMAL, p);
}

JS_BOOL JS_IsEmptyString(JSValueConst v) {
  // The tag test must come first: only a string word's payload may be read as a string block.
  return JS_VALUE_GET_TAG(v) == JS_TAG_STRING && JS_VALUE_GET_STRING(v)->len == 0;
}

// ---- refusing numeric operations --------------------------------------------------------------

static JSValue invalid_to_string(JSContext* ctx, JSValueConst) {
  return JS_ThrowTypeError(ctx, "unsupported operation");
}

// Unlike its neighbours this leaves no exception pending: the caller gets an ordinary NaN number,
// so a JS_IsException test does not catch it.
static JSValue invalid_from_string(JSContext*, const char*, int, int, slimb_t*) { return JS_NAN; }

static int invalid_unary_arith(JSContext* ctx, JSValue* pres, int, JSValue op1) {
  JS_FreeValue(ctx, op1);
  *pres = JS_UNDEFINED;
  JS_ThrowTypeError(ctx, "unsupported operation");
  return -1;
}

// Takes over both operands, so they are released even though the operation fails; *pres becomes
// undefined, which holds no reference.
static int invalid_binary_arith(JSContext* ctx, int, JSValue* pres, JSValue op1, JSValue op2) {
  JS_FreeValue(ctx, op1);
  JS_FreeValue(ctx, op2);
  *pres = JS_UNDEFINED;
  JS_ThrowTypeError(ctx, "unsupported operation");
  return -1;
}

static JSValue invalid_mul_pow10_to_float64(JSContext* ctx, const bf_t*, int64_t) {
  return JS_ThrowTypeError(ctx, "unsupported operation");
}

// The value argument is neither freed nor changed, so it stays with the caller after the -1.
static int invalid_mul_pow10(JSContext* ctx, JSValue*) {
  JS_ThrowTypeError(ctx, "unsupported operation");
  return -1;
}

// Overwrites these six entries unconditionally, so operations installed earlier in the same table
// are lost.
void set_dummy_numeric_ops(JSNumericOperations* ops) {
  ops->to_string = invalid_to_string;
  ops->from_string = invalid_from_string;
  ops->unary_arith = invalid_unary_arith;
  ops->binary_arith = invalid_binary_arith;
  ops->mul_pow10_to_float64 = invalid_mul_pow10_to_float64;
  ops->mul_pow10 = invalid_mul_pow10;
  // compare is left as it is
}
