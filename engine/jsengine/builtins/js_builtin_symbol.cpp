// The Symbol constructor, its registry functions and Symbol.prototype. A
// symbol value is an atom of the symbol type (fresh each time) or of the
// registered-symbol type (one per key text, kept in the atom table). A symbol
// without a description carries an empty wide string, which tells it apart
// from Symbol("").
#include <cstring>

#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_class_ids.h"
#include "engine/jsengine/core/js_error.h"
#include "engine/jsengine/core/js_realm.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/core/js_string.h"
#include "engine/jsengine/dvjs_engine.h"

// Creates symbols, looks them up by key, reads their text back and installs the Symbol global. The
// constructor and the registry lookup both turn their argument into a string and pass it to
// JS_NewSymbol, differing in the atom type they ask for. The prototype methods first unwrap the
// receiver to a symbol value, then work on its atom. The installer ties these together through two
// property tables and then adds the well-known symbols, for which the atom table must already be
// filled.
#define countof(tab) static_cast<int>(sizeof(tab) / sizeof((tab)[0]))

static JSValue js_symbol_constructor(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv) {
  // A defined new_target means the call came through new, which symbols refuse.
  if (!JS_IsUndefined(new_target)) return JS_ThrowTypeError(ctx, "not a constructor");
  JSString* p;
  if (argc == 0 || JS_IsUndefined(argv[0])) {
    p = js_alloc_string(ctx, 0, 1);  // the mark of an absent description
    if (!p) return JS_EXCEPTION;
  } else {
    // An explicit undefined was handled above like a missing argument, while null is converted and
    // gives the description "null".
    JSValue str = JS_ToString(ctx, argv[0]);
    if (JS_IsException(str)) return JS_EXCEPTION;
    p = JS_VALUE_GET_STRING(str);
  }
  // The reference to p passes to the new symbol, so it isn't released here.
  return JS_NewSymbol(ctx, p, JS_ATOM_TYPE_SYMBOL);
}

static JSValue js_symbol_for(JSContext* ctx, JSValueConst, int, JSValueConst* argv) {
  JSValue str = JS_ToString(ctx, argv[0]);
  if (JS_IsException(str)) return JS_EXCEPTION;
  // The global type makes equal key texts yield the same symbol, so two calls with "a" compare
  // equal.
  return JS_NewSymbol(ctx, JS_VALUE_GET_STRING(str), JS_ATOM_TYPE_GLOBAL_SYMBOL);
}

static JSValue js_symbol_keyFor(JSContext* ctx, JSValueConst, int, JSValueConst* argv) {
  if (!JS_IsSymbol(argv[0])) return JS_ThrowTypeErrorNotASymbol(ctx);
  JSAtomStruct* p = static_cast<JSAtomStruct*>(JS_VALUE_GET_PTR(argv[0]));
  // Symbols made by the constructor, and the well-known ones, have no registry key and give
  // undefined.
  if (p->atom_type != JS_ATOM_TYPE_GLOBAL_SYMBOL) return JS_UNDEFINED;
  // The atom record doubles as the string that holds its text, so the key is the same pointer
  // under a string tag. The duplicate gives the caller its own reference.
  return JS_DupValue(ctx, JS_MKPTR(JS_TAG_STRING, p));
}

static JSValue js_symbol_toString(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  JSValue val = js_thisSymbolValue(ctx, this_val);
  if (JS_IsException(val)) return val;
  JSAtom atom = js_symbol_to_atom(ctx, val);
  // The atom is used without a reference of its own, so val must stay alive until the text has
  // been built.
  JSValue ret = JS_ConcatString3(ctx, "Symbol(", JS_AtomToString(ctx, atom), ")");
  JS_FreeValue(ctx, val);
  return ret;
}

// valueOf and [Symbol.toPrimitive] (whose hint is ignored)
static JSValue js_symbol_valueOf(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  return js_thisSymbolValue(ctx, this_val);
}

static JSValue js_symbol_get_description(JSContext* ctx, JSValueConst this_val) {
  JSValue val = js_thisSymbolValue(ctx, this_val);
  if (JS_IsException(val)) return val;
  JSAtom atom = js_symbol_to_atom(ctx, val);
  // Testing for a description first keeps Symbol(), which gives undefined, distinct from
  // Symbol(""), which gives an empty string.
  JSValue ret = JS_AtomSymbolHasDescription(ctx, atom) ? JS_AtomToString(ctx, atom) : JS_UNDEFINED;
  JS_FreeValue(ctx, val);
  return ret;
}

static const JSCFunctionListEntry js_symbol_proto_funcs[] = {
    JS_CFUNC_DEF("toString", 0, js_symbol_toString),
    JS_CFUNC_DEF("valueOf", 0, js_symbol_valueOf),
    JS_CFUNC_DEF("[Symbol.toPrimitive]", 1, js_symbol_valueOf),
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "Symbol", JS_PROP_CONFIGURABLE),
    JS_CGETSET_DEF("description", js_symbol_get_description, nullptr),
};

static const JSCFunctionListEntry js_symbol_funcs[] = {
    JS_CFUNC_DEF("for", 1, js_symbol_for),
    JS_CFUNC_DEF("keyFor", 1, js_symbol_keyFor),
};

void js_init_symbol(JSContext* ctx) {
  // The prototype is stored in the realm's class table, which keeps the reference, and is then
  // linked to the constructor below.
  ctx->class_proto[JS_CLASS_SYMBOL] = JS_NewObject(ctx);
  JS_SetPropertyFunctionList(ctx, ctx->class_proto[JS_CLASS_SYMBOL], js_symbol_proto_funcs,
                             countof(js_symbol_proto_funcs));
  JSValue obj = JS_NewGlobalCConstructor(ctx, "Symbol", js_symbol_constructor, 0, ctx->class_proto[JS_CLASS_SYMBOL]);
  JS_SetPropertyFunctionList(ctx, obj, js_symbol_funcs, countof(js_symbol_funcs));
  // the well-known symbols, named by their description after "Symbol."
  for (int i = JS_ATOM_Symbol_toPrimitive; i <= JS_ATOM_Symbol_tag; i++) {
    char buf[ATOM_GET_STR_BUF_SIZE];
    const char* str = JS_AtomGetStr(ctx, buf, sizeof(buf), i);
    // The property name is what follows the dot, so "Symbol.iterator" is defined as iterator. An
    // atom without a dot is skipped.
    const char* name = strchr(str, '.');
    if (!name) continue;
    // Flags of 0 make the property read-only, non-enumerable and non-configurable.
    JS_DefinePropertyValueStr(ctx, obj, name + 1, JS_AtomToValue(ctx, i), 0);
  }
}
