// RegExp objects (js_builtin_regexp.cpp, js_builtin_regexp_symbol.cpp): the
// match iterator's record, literal objects, exec, the symbol methods, the
// plain-RegExp test the direct paths rest on, the runtime's hints of recent
// programs and the programs of the patterns it compiled last.
#pragma once

#include "engine/jsengine/dvjs_engine.h"

struct JSString;

struct JSRegExpStringIteratorData {
  JSValue iterating_regexp;
  JSValue iterated_string;
  int global;
  int unicode;
  int done;
};

// What regex_scan_hints tells of a compiled program, remembered by the
// runtime for recent programs, for a run over text_len characters (a short
// text gets only what is known already); null when it tells nothing or
// nothing could be remembered.
const struct RegexHints* js_regexp_hints(JSContext* ctx, JSString* program, int64_t text_len);
// Whether rx is a RegExp of the realm that the symbol methods may run
// directly: its only own property is lastIndex, a writable data property
// holding a number, and the properties of RegExp.prototype and RegExp that
// they read (the flag getters, exec, constructor, Symbol.match,
// Symbol.replace, Symbol.species) are the built-in ones. Reading them the general way then
// runs no script and has no effect.
bool js_regexp_is_plain(JSContext* ctx, JSValueConst rx);
// Right after js_regexp_is_plain was true: the built-in method of
// RegExp.prototype keyed by atom (Symbol.replace) as the function object of
// this realm a property read would give, not held; undefined while the slot
// still holds its lazy entry (the first read makes the function) or the
// function is another realm's.
JSValueConst js_regexp_plain_method(JSContext* ctx, JSAtom atom);
// String.prototype.replace with a plain RegExp: the RegExp's built-in
// Symbol.replace run at once, in a native frame of that function as its
// call makes, where the general way would read it, call it and convert
// arguments that are already what it converts them to (str a string, rep a
// string or function). False, with nothing done, when the way does not
// apply; else true with the result or the exception marker in *ret.
bool js_regexp_replace_direct(JSContext* ctx, JSValueConst rx, JSValueConst str, JSValueConst rep, JSValue* ret);
// ToLength(rx.lastIndex) into *out, and rx.lastIndex = v; an integer in
// a RegExp's own lastIndex, a writable data property in its first slot (as
// every RegExp is made), is read and written there, anything else the
// general way. -1 with an exception pending.
int js_regexp_get_last_index(JSContext* ctx, JSValueConst rx, int64_t* out);
int js_regexp_set_last_index(JSContext* ctx, JSValueConst rx, int64_t v);
// Lets go of the remembered programs.
void js_regexp_hints_free(JSRuntime* rt);
// How many programs js_regexp_hints has looked at in rt, and the set of
// JS_REGEXP_HINT_WAYS entries a program goes to (0..JS_REGEXP_HINT_SETS-1).
// The hints of a program stay where js_regexp_hints gave them until a
// later call pushes the program out: a caller that runs script between its
// runs asks again.
#define JS_REGEXP_HINT_SETS 128
#define JS_REGEXP_HINT_WAYS 4
uint64_t js_regexp_hint_scans(JSRuntime* rt);
// How many patterns rt has compiled rather than taken from the programs it
// keeps: in JS_REGEXP_PROGRAM_SETS sets of JS_REGEXP_PROGRAM_WAYS by their
// hash, of at most JS_REGEXP_PROGRAM_MAX_PATTERN characters.
#define JS_REGEXP_PROGRAM_SETS 128
#define JS_REGEXP_PROGRAM_WAYS 4
#define JS_REGEXP_PROGRAM_MAX_PATTERN 4096
uint64_t js_regexp_compiles(JSRuntime* rt);
int js_regexp_hint_set(const JSString* program);

JSValue js_regexp_literal_object(JSContext* ctx, JSValueConst ctor, JSValue pattern, JSValue bc);
JSValue js_species_constructor(JSContext* ctx, JSValueConst obj, JSValueConst default_ctor);
JSValue js_regexp_exec(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
// RegExpExec: a callable exec property, else the built-in exec
JSValue JS_RegExpExec(JSContext* ctx, JSValueConst r, JSValueConst s);
// The symbol methods and the match iterator prototype (js_builtin_regexp_symbol.cpp).
JSValue js_regexp_Symbol_match(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
JSValue js_regexp_Symbol_matchAll(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
JSValue js_regexp_Symbol_replace(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
JSValue js_regexp_Symbol_search(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
JSValue js_regexp_Symbol_split(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
void js_regexp_init_string_iterator(JSContext* ctx);
