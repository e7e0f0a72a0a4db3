// Operator sets: objects of class OperatorSet that give values of a type
// their own arithmetic, bitwise and comparison operators. A type publishes
// its set as prototype[Symbol.operatorSet]; the operator routines ask the
// sets of their operands here before they convert anything. Every set has
// a serial (the runtime's counter when it was made); a newer set describes
// how it mixes with each older one in its left and right pair tables.
#include "engine/jsengine/builtins/js_builtin_operators.h"
#include "engine/jsengine/bignum/js_bigint.h"
#include "engine/jsengine/compiler/js_bytecode.h"
#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_class_ids.h"
#include "engine/jsengine/core/js_conv.h"
#include "engine/jsengine/core/js_error.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/dvjs_engine.h"

#define countof(tab) static_cast<int>(sizeof(tab) / sizeof((tab)[0]))

// The names of the 19 overloadable operators by index: the property names
// read from operator dictionaries and the names in the error messages.
static const char js_overload_op_names[JS_OVOP_COUNT][4] = {
    "+", "-", "*", "/", "%", "**", "|", "&", "^", "<<", ">>", ">>>", "==", "<", "pos", "neg", "++", "--", "~",
};

enum { OVOP_EQ = 12, OVOP_LT = 13 };

static JSOperatorSet* operator_set_of(JSValueConst obj) {
  return static_cast<JSOperatorSet*>(JS_GetOpaque(obj, JS_CLASS_OPERATOR_SET));
}

// Reads operator name from desc: 0 with *pfunc null (undefined) or holding
// the reference of a function, -1 after an exception.
static int read_operator_function(JSContext* ctx, JSObject** pfunc, JSValueConst desc, int index) {
  *pfunc = nullptr;
  JSValue val = JS_GetPropertyStr(ctx, desc, js_overload_op_names[index]);
  if (JS_IsException(val)) return -1;
  if (JS_IsUndefined(val)) return 0;
  if (!JS_IsFunction(ctx, val)) {
    JS_FreeValue(ctx, val);
    JS_ThrowTypeError(ctx, "not a function");
    return -1;
  }
  *pfunc = JS_VALUE_GET_OBJ(val);
  return 0;
}

// Adds one entry for the pair description desc to the set: -1 after an
// exception (the set stays valid for its finalizer).
static int add_pair_entry(JSContext* ctx, JSOperatorSet* opset, JSValueConst desc) {
  JSOperatorPairTable* table;
  JSValue other = JS_GetPropertyStr(ctx, desc, "left");
  if (JS_IsException(other)) return -1;
  if (JS_IsUndefined(other)) {
    other = JS_GetPropertyStr(ctx, desc, "right");
    if (JS_IsException(other)) return -1;
    if (JS_IsUndefined(other)) {
      JS_ThrowTypeError(ctx, "left or right property must be present");
      return -1;
    }
    // the other type stands on the right: used when this set is the left one
    table = &opset->left_ops;
  } else {
    table = &opset->right_ops;
  }
  JSValue proto = JS_GetProperty(ctx, other, JS_ATOM_prototype);
  JS_FreeValue(ctx, other);
  if (JS_IsException(proto)) return -1;
  JSValue other_set = JS_GetProperty(ctx, proto, JS_ATOM_Symbol_operatorSet);
  JS_FreeValue(ctx, proto);
  if (JS_IsException(other_set)) return -1;
  JSOperatorSet* other_opset = static_cast<JSOperatorSet*>(JS_GetOpaque2(ctx, other_set, JS_CLASS_OPERATOR_SET));
  uint32_t serial = other_opset ? other_opset->serial : 0;
  JS_FreeValue(ctx, other_set);
  if (!other_opset) return -1;

  JSOperatorPairEntry* tab = static_cast<JSOperatorPairEntry*>(
      js_realloc(ctx, table->tab, sizeof(JSOperatorPairEntry) * static_cast<size_t>(table->count + 1)));
  if (!tab) return -1;
  table->tab = tab;
  JSOperatorPairEntry* ent = &tab[table->count++];
  memset(ent, 0, sizeof(*ent));
  ent->serial = serial;
  for (int i = 0; i < JS_OVOP_BINARY_COUNT; i++) {
    if (read_operator_function(ctx, &ent->ops[i], desc, i)) return -1;
  }
  return 0;
}

JSValue js_operator_set_new(JSContext* ctx, int argc, JSValueConst* argv, bool is_primitive) {
  JSRuntime* rt = ctx->rt;
  if (rt->operator_count == UINT32_MAX) return JS_ThrowTypeError(ctx, "too many operators");
  JSValue obj = JS_NewObjectProtoClass(ctx, JS_NULL, JS_CLASS_OPERATOR_SET);
  if (JS_IsException(obj)) return obj;
  JSOperatorSet* opset = static_cast<JSOperatorSet*>(js_mallocz(ctx, sizeof(JSOperatorSet)));
  if (!opset) {
    JS_FreeValue(ctx, obj);
    return JS_EXCEPTION;
  }
  JS_SetOpaque(obj, opset);
  if (argc >= 1) {
    for (int i = 0; i < JS_OVOP_COUNT; i++) {
      if (read_operator_function(ctx, &opset->own_ops[i], argv[0], i)) goto fail;
    }
  }
  for (int j = 1; j < argc; j++) {
    if (add_pair_entry(ctx, opset, argv[j])) goto fail;
  }
  opset->is_primitive = is_primitive;
  opset->serial = rt->operator_count++;
  return obj;
fail:
  JS_FreeValue(ctx, obj);
  return JS_EXCEPTION;
}

// Defines a primitive operator set as proto[Symbol.operatorSet]; -1 on failure.
static int js_set_default_operator_set(JSContext* ctx, JSValueConst proto) {
  if (!JS_IsObject(proto)) return 0;
  JSValue opset = js_operator_set_new(ctx, 0, nullptr, true);
  if (JS_IsException(opset)) return -1;
  return JS_DefinePropertyValue(ctx, proto, JS_ATOM_Symbol_operatorSet, opset, 0) < 0 ? -1 : 0;
}

// The operator set of a value (a full property read; primitives read their
// wrapper's prototype): 1 with *pset holding the set object, 0 when there
// is none, -1 after an exception (also "OperatorSet object expected").
static int get_operator_set(JSContext* ctx, JSValue* pset, JSValueConst val) {
  *pset = JS_UNDEFINED;
  JSValue set = JS_GetProperty(ctx, val, JS_ATOM_Symbol_operatorSet);
  if (JS_IsException(set)) return -1;
  if (JS_IsUndefined(set)) return 0;
  if (!JS_GetOpaque2(ctx, set, JS_CLASS_OPERATOR_SET)) {
    JS_FreeValue(ctx, set);
    return -1;
  }
  *pset = set;
  return 1;
}

// Calls func with undefined as this and the given arguments; the function
// is held for the call (a call may replace the functions of a set).
static JSValue call_operator(JSContext* ctx, JSObject* func, int argc, JSValueConst* argv) {
  JSValue f = JS_DupValue(ctx, JS_MKPTR(JS_TAG_OBJECT, func));
  JSValue ret = JS_Call(ctx, f, JS_UNDEFINED, argc, argv);
  JS_FreeValue(ctx, f);
  return ret;
}

int js_overload_binary(JSContext* ctx, JSValue* pres, JSValueConst op1, JSValueConst op2, int op, bool is_numeric,
                       int hint) {
  *pres = JS_UNDEFINED;
  if (!ctx->allow_operator_overloading) return 0;
  JSValue set1, set2, args[2] = {JS_UNDEFINED, JS_UNDEFINED};
  int ret = get_operator_set(ctx, &set1, op1);
  if (ret <= 0) return ret;
  ret = get_operator_set(ctx, &set2, op2);
  if (ret <= 0) {
    JS_FreeValue(ctx, set1);
    return ret;
  }
  JSOperatorSet* s1 = operator_set_of(set1);
  JSOperatorSet* s2 = operator_set_of(set2);
  JSObject* func = nullptr;
  JSValueConst ops[2] = {op1, op2};
  JSOperatorSet* sets[2] = {s1, s2};
  int k;
  bool swap;
  JSValue res;
  if (s1->is_primitive && s2->is_primitive) {
    ret = 0;
    goto done;
  }
  k = get_ovop_from_opcode(op);
  if (s1->serial == s2->serial)
    func = s1->own_ops[k];
  else if (s1->serial > s2->serial)
    func = find_binary_op(&s1->left_ops, s2->serial, k);
  else
    func = find_binary_op(&s2->right_ops, s1->serial, k);
  if (!func) func = s1->own_ops[k];
  if (!func) func = s2->own_ops[k];
  if (!func) {
    JS_ThrowTypeError(ctx, "operator %s: no function defined", js_overload_op_names[k]);
    ret = -1;
    goto done;
  }
  // a value of a primitive type is passed converted, an overloaded one as is
  for (int i = 0; i < 2; i++) {
    if (sets[i]->is_primitive) {
      args[i] = is_numeric ? JS_ToNumeric(ctx, ops[i]) : JS_ToPrimitive(ctx, ops[i], hint);
      if (JS_IsException(args[i])) {
        ret = -1;
        goto done;
      }
    } else {
      args[i] = JS_DupValue(ctx, ops[i]);
    }
  }
  // a <= b is !(b < a) and a > b is b < a
  swap = k == OVOP_LT && (op == OP_lte || op == OP_gt);
  if (swap) {
    JSValueConst swapped[2] = {args[1], args[0]};
    res = call_operator(ctx, func, 2, swapped);
  } else {
    res = call_operator(ctx, func, 2, args);
  }
  if (JS_IsException(res)) {
    ret = -1;
    goto done;
  }
  if (k == OVOP_EQ) {
    int b = JS_ToBoolFree(ctx, res);
    res = JS_NewBool(ctx, op == OP_neq ? !b : b);
  } else if (k == OVOP_LT) {
    if (JS_IsUndefined(res)) {
      res = JS_FALSE;
    } else {
      int b = JS_ToBoolFree(ctx, res);
      res = JS_NewBool(ctx, (op == OP_lte || op == OP_gte) ? !b : b);
    }
  }
  *pres = res;
  ret = 1;
done:
  JS_FreeValue(ctx, args[0]);
  JS_FreeValue(ctx, args[1]);
  JS_FreeValue(ctx, set1);
  JS_FreeValue(ctx, set2);
  return ret;
}

int js_overload_unary(JSContext* ctx, JSValue* pres, JSValueConst operand, int op) {
  *pres = JS_UNDEFINED;
  if (!ctx->allow_operator_overloading) return 0;
  JSValue set;
  int ret = get_operator_set(ctx, &set, operand);
  if (ret <= 0) return ret;
  JSOperatorSet* s = operator_set_of(set);
  if (s->is_primitive) {
    JS_FreeValue(ctx, set);
    return 0;
  }
  int k = get_ovop_from_opcode(op);
  JSObject* func = s->own_ops[k];
  if (!func) {
    JS_FreeValue(ctx, set);
    JS_ThrowTypeError(ctx, "no overloaded operator %s", js_overload_op_names[k]);
    return -1;
  }
  JSValue res = call_operator(ctx, func, 1, &operand);
  JS_FreeValue(ctx, set);
  if (JS_IsException(res)) return -1;
  *pres = res;
  return 1;
}

int js_overload_binary_own(JSContext* ctx, JSValue* pres, JSValueConst holder, JSValueConst op1, JSValueConst op2,
                           int op) {
  *pres = JS_UNDEFINED;
  JSValue set;
  int ret = get_operator_set(ctx, &set, holder);
  if (ret <= 0) return ret;
  JSObject* func = operator_set_of(set)->own_ops[get_ovop_from_opcode(op)];
  JSValue args[2] = {JS_UNDEFINED, JS_UNDEFINED};
  JSValue res;
  if (!func) {
    ret = 0;
    goto done;
  }
  args[0] = JS_ToNumeric(ctx, op1);
  if (JS_IsException(args[0])) goto fail;
  args[1] = JS_ToNumeric(ctx, op2);
  if (JS_IsException(args[1])) goto fail;
  res = call_operator(ctx, func, 2, args);
  if (JS_IsException(res)) goto fail;
  *pres = res;
  ret = 1;
  goto done;
fail:
  ret = -1;
done:
  JS_FreeValue(ctx, args[0]);
  JS_FreeValue(ctx, args[1]);
  JS_FreeValue(ctx, set);
  return ret;
}

// ---- the Operators function's own properties --------------------------------------------------------

static JSValue js_operators_create(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return js_operator_set_new(ctx, argc, argv, false);
}

// Replaces the "/" and "**" functions of BigInt's set: undefined keeps a
// slot, null clears it, a function replaces it.
static JSValue js_operators_updateBigIntOperators(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  static const int indexes[2] = {3, 5};  // "/", "**"
  JSValue set;
  int ret = get_operator_set(ctx, &set, ctx->class_proto[JS_CLASS_BIG_INT]);
  if (ret < 0) return JS_EXCEPTION;
  if (ret == 0) return JS_ThrowTypeErrorInvalidClass(ctx, JS_CLASS_OPERATOR_SET);
  JSOperatorSet* s = operator_set_of(set);
  JSValueConst dict = argc > 0 ? argv[0] : JS_UNDEFINED;
  for (int index : indexes) {
    JSValue val = JS_GetPropertyStr(ctx, dict, js_overload_op_names[index]);
    if (JS_IsException(val)) goto fail;
    if (JS_IsUndefined(val)) continue;
    if (!JS_IsNull(val) && !JS_IsFunction(ctx, val)) {
      JS_FreeValue(ctx, val);
      JS_ThrowTypeError(ctx, "not a function");
      goto fail;
    }
    if (s->own_ops[index]) JS_FreeValue(ctx, JS_MKPTR(JS_TAG_OBJECT, s->own_ops[index]));
    s->own_ops[index] = JS_IsNull(val) ? nullptr : JS_VALUE_GET_OBJ(val);
  }
  JS_FreeValue(ctx, set);
  return JS_UNDEFINED;
fail:
  JS_FreeValue(ctx, set);
  return JS_EXCEPTION;
}

static const JSCFunctionListEntry js_operators_funcs[] = {
    JS_CFUNC_DEF("create", 1, js_operators_create),
    JS_CFUNC_DEF("updateBigIntOperators", 2, js_operators_updateBigIntOperators),
};

void JS_InitOperators(JSContext* ctx) {
  ctx->allow_operator_overloading = 1;
  JSValue obj = JS_NewCFunction(ctx, js_global_operators, "Operators", 1);
  JS_SetPropertyFunctionList(ctx, obj, js_operators_funcs, countof(js_operators_funcs));
  JS_DefinePropertyValue(ctx, ctx->global_obj, JS_ATOM_Operators, obj, JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
  // the primitive types get a set without functions, so that an overloaded
  // value mixed with one of them finds a set on both sides
  static const JSClassID primitive_classes[] = {JS_CLASS_BOOLEAN, JS_CLASS_NUMBER,    JS_CLASS_STRING,
                                                JS_CLASS_BIG_INT, JS_CLASS_BIG_FLOAT, JS_CLASS_BIG_DECIMAL};
  for (JSClassID id : primitive_classes) js_set_default_operator_set(ctx, ctx->class_proto[id]);
}

void JS_SetOperators(JSContext* ctx, JSValueConst obj, const JSCFunctionListEntry* tab, int len) {
  JSValue desc = JS_NewObject(ctx);
  if (JS_IsException(desc)) {
    JS_FreeValue(ctx, JS_GetException(ctx));
    return;
  }
  JS_SetPropertyFunctionList(ctx, desc, tab, len);
  if (JS_IsObject(obj)) {
    JSValueConst args[1] = {desc};
    JSValue opset = js_operator_set_new(ctx, 1, args, false);
    if (JS_IsException(opset))
      JS_FreeValue(ctx, JS_GetException(ctx));
    else if (JS_DefinePropertyValue(ctx, obj, JS_ATOM_Symbol_operatorSet, opset, 0) < 0)
      JS_FreeValue(ctx, JS_GetException(ctx));
  }
  JS_FreeValue(ctx, desc);
}
