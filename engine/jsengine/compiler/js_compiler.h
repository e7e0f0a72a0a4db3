// The compiler's own declarations: the parse state and its tokens, the
// function definitions with their variables, scopes, labels and constant
// pools, the break stack of the statement parser, the emitter helpers and
// the parser entry points shared by the compiler's files (js_token.cpp,
// js_emit.cpp, js_funcdef.cpp, js_parse_expr.cpp, js_parse_stmt.cpp,
// js_parse_func.cpp, js_jsx.cpp).
//
// The parser is one pass without a syntax tree: as it recognises a
// construct it writes first-phase bytecode into the function definition
// being compiled. Names are not resolved here; every access is a scope
// opcode carrying the name and the scope level.
#pragma once

#include "engine/jsengine/compiler/js_bytecode.h"
#include "engine/jsengine/compiler/js_name_index.h"
#include "engine/jsengine/compiler/js_skip_memo.h"
#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_cutils.h"
#include "engine/jsengine/core/js_list.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/core/js_string.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/jsengine/interpreter/js_module.h"

// ---- Unicode services of the tokenizer (js_unicode.cpp, js_regexp.cpp) -------------------

bool lre_is_id_start(uint32_t c);
bool lre_is_id_continue(uint32_t c);
// Reads one escape after a backslash (*pp points past the backslash): the
// code point, -1 for a malformed escape, -2 when the character is not an
// escape (the position is then left alone).
int lre_parse_escape(const uint8_t** pp, int allow_utf16);

// The ASCII characters of identifiers (letters, digits, "$" and "_") as a
// table over every byte: the tokenizer and the quick scanners test each
// byte of every name, and one load is cheaper than the chain of ranges.
// Bytes from 0x80 are never in it (they start a UTF-8 sequence).
struct JSAsciiIdentTable {
  bool in[256];
  constexpr JSAsciiIdentTable() : in() {
    for (int c = 0; c < 256; c++)
      in[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '$' || c == '_';
  }
};
inline constexpr JSAsciiIdentTable js_ascii_ident_table{};
static inline bool js_is_ascii_ident_char(uint8_t c) { return js_ascii_ident_table.in[c]; }

static inline bool lre_js_is_ident_first(int c) {
  if (c < 0) return false;
  if (c < 128) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '$' || c == '_';
  return lre_is_id_start(static_cast<uint32_t>(c));
}
static inline bool lre_js_is_ident_next(int c) {
  if (c < 0) return false;
  if (c < 128) return js_is_ascii_ident_char(static_cast<uint8_t>(c));
  return c == 0x200C || c == 0x200D || lre_is_id_continue(static_cast<uint32_t>(c));
}

// ---- atom counts in line -----------------------------------------------------------

// JS_DupAtom and JS_FreeAtom in line, for the places that take and drop a
// count for nearly every name read (tokens, emitted operands, the passes'
// scope opcodes, the release of compiled code); predefined atoms keep no
// count.
static inline JSAtom js_take_atom(JSRuntime* rt, JSAtom atom) {
  if (!__JS_AtomIsConst(atom)) rt->atom_array[atom]->header.ref_count++;
  return atom;
}
static inline void js_drop_atom(JSRuntime* rt, JSAtom atom) {
  if (__JS_AtomIsConst(atom)) return;
  JSAtomStruct* p = rt->atom_array[atom];
  if (--p->header.ref_count == 0) JS_FreeAtomStruct(rt, p);
}

// ---- tokens ----------------------------------------------------------------------------------

enum {
  TOK_NUMBER = -128,
  TOK_STRING,
  TOK_TEMPLATE,
  TOK_IDENT,
  TOK_REGEXP,
  // the assignment operators: contiguous and in this order
  TOK_MUL_ASSIGN,
  TOK_DIV_ASSIGN,
  TOK_MOD_ASSIGN,
  TOK_PLUS_ASSIGN,
  TOK_MINUS_ASSIGN,
  TOK_SHL_ASSIGN,
  TOK_SAR_ASSIGN,
  TOK_SHR_ASSIGN,
  TOK_AND_ASSIGN,
  TOK_XOR_ASSIGN,
  TOK_OR_ASSIGN,
  TOK_MATH_POW_ASSIGN,
  TOK_POW_ASSIGN,
  TOK_LAND_ASSIGN,
  TOK_LOR_ASSIGN,
  TOK_DOUBLE_QUESTION_MARK_ASSIGN,
  TOK_DEC,
  TOK_INC,
  TOK_SHL,
  TOK_SAR,
  TOK_SHR,
  TOK_LT,
  TOK_LTE,
  TOK_GT,
  TOK_GTE,
  TOK_EQ,
  TOK_STRICT_EQ,
  TOK_NEQ,
  TOK_STRICT_NEQ,
  TOK_LAND,
  TOK_LOR,
  TOK_MATH_POW,
  TOK_POW,
  TOK_ARROW,
  TOK_ELLIPSIS,
  TOK_DOUBLE_QUESTION_MARK,
  TOK_QUESTION_MARK_DOT,
  TOK_ERROR,
  TOK_PRIVATE_NAME,
  TOK_EOF,
  // keywords: the predefined atoms 1 to 50, kind = atom - 84
  TOK_NULL,
  TOK_FALSE,
  TOK_TRUE,
  TOK_IF,
  TOK_ELSE,
  TOK_RETURN,
  TOK_VAR,
  TOK_THIS,
  TOK_DELETE,
  TOK_VOID,
  TOK_TYPEOF,
  TOK_NEW,
  TOK_IN,
  TOK_INSTANCEOF,
  TOK_DO,
  TOK_WHILE,
  TOK_FOR,
  TOK_BREAK,
  TOK_CONTINUE,
  TOK_SWITCH,
  TOK_CASE,
  TOK_DEFAULT,
  TOK_THROW,
  TOK_TRY,
  TOK_CATCH,
  TOK_FINALLY,
  TOK_FUNCTION,
  TOK_DEBUGGER,
  TOK_WITH,
  TOK_FILE,
  TOK_DIR,
  TOK_FUNC,
  TOK_LINE,
  TOK_CLASS,
  TOK_CONST,
  TOK_ENUM,
  TOK_EXPORT,
  TOK_EXTENDS,
  TOK_IMPORT,
  TOK_SUPER,
  TOK_IMPLEMENTS,
  TOK_INTERFACE,
  TOK_LET,
  TOK_PACKAGE,
  TOK_PRIVATE,
  TOK_PROTECTED,
  TOK_PUBLIC,
  TOK_STATIC,
  TOK_YIELD,
  TOK_AWAIT,
  TOK_OF,  // produced by the look-ahead scanners only
};
static_assert(TOK_MUL_ASSIGN == -123 && TOK_DOUBLE_QUESTION_MARK_ASSIGN == -108 && TOK_EOF == -84 &&
                  TOK_NULL == JS_ATOM_null - 84 && TOK_FILE == -54 && TOK_LINE == -51 && TOK_SUPER == -44 &&
                  TOK_AWAIT == JS_ATOM_await - 84 && TOK_OF == -33,
              "the token kinds keep their numbers");
#define TOK_FIRST_KEYWORD TOK_NULL
#define TOK_LAST_KEYWORD TOK_AWAIT
#define JS_ATOM_LAST_STRICT_KEYWORD JS_ATOM_yield
#define JS_ATOM_LAST_KEYWORD JS_ATOM_await

struct JSToken {
  int val;             // the kind: a character (0 to 127) or a TOK_ value
  int line_num;        // line where the token starts
  const uint8_t* ptr;  // its first character
  union {
    struct {
      JSValue str;
      int sep;  // the closing character: a quote, the backquote or '$'
    } str;
    struct {
      JSValue val;
      int32_t exponent;  // decimal exponent of a big-float literal, else 0
    } num;
    struct {
      JSAtom atom;
      bool has_escape;   // written with a Unicode escape
      bool is_reserved;  // a reserved word written with an escape
    } ident;
    struct {
      JSValue body;
      JSValue flags;
    } regexp;
  } u;
};

struct JSFunctionDef;

// One compilation's reading state; lives on the caller's stack.
struct JSParseState {
  JSContext* ctx;
  int last_line_num;     // line of the previous token
  int line_num;          // current line of the scanner
  const char* filename;  // for messages and backtraces
  JSToken token;
  bool got_lf;               // a line terminator stood before the current token
  const uint8_t* last_ptr;   // where the previous token ended
  const uint8_t* buf_start;  // the source's first character: columns count from its lines
  const uint8_t* buf_ptr;    // scan position
  const uint8_t* buf_end;    // end of the source; a zero byte stands there
  // The end of the source itself: the scanner may be moved into text of the
  // compiler's own for a while (buf_ptr and buf_end then point there).
  const uint8_t* source_end;
  JSFunctionDef* cur_func;  // the function being compiled; null while JSON is read
  bool is_module;
  bool export_var_names;  // names declared now are exported (export var/let/const)
  bool allow_html_comments;
  bool ext_json;
  bool jsx_mode;  // set only while the JSX reader reads one token
  // The text of a Function constructor: where the first function's ")" of
  // its parameters and "}" of its body must stand (null otherwise).
  const uint8_t* function_params_end;
  const uint8_t* function_body_end;
  // A look-ahead scan of the current statement stopped at its bracket
  // limit: a pattern or target error that follows is that limit's doing.
  bool skip_limit_hit;
  // Answers of bracket look-aheads already read (freed by js_parse_end).
  JSSkipMemo skip_memo;
  uint32_t translation_comments;  // translation-context comments read so far
};

// A saved parse position (look-ahead).
struct JSParsePos {
  int last_line_num;
  int line_num;
  bool got_lf;
  const uint8_t* ptr;
};

// result bits of js_parse_skip_parens_token
#define SKIP_HAS_SEMI (1 << 0)
#define SKIP_HAS_ELLIPSIS (1 << 1)
#define SKIP_HAS_ASSIGNMENT (1 << 2)

// ---- function definitions ------------------------------------------------------------------

#define ARGUMENT_VAR_OFFSET 0x20000000
#define GLOBAL_VAR_OFFSET 0x40000000
#define JS_MAX_LOCAL_VARS 65536
#define ARGUMENT_LEVEL 1
#define ARGUMENT_LEVEL_END (-2)

enum JSVarKindEnum {
  JS_VAR_NORMAL,
  JS_VAR_FUNCTION_DECL,      // lexical binding of a function declaration
  JS_VAR_NEW_FUNCTION_DECL,  // the same for an async or generator function
  JS_VAR_CATCH,
  JS_VAR_FUNCTION_NAME,  // a function expression's own name
  JS_VAR_PRIVATE_FIELD,
  JS_VAR_PRIVATE_METHOD,
  JS_VAR_PRIVATE_GETTER,
  JS_VAR_PRIVATE_SETTER,
  JS_VAR_PRIVATE_GETTER_SETTER,
};

enum JSVarDefEnum {
  JS_VAR_DEF_WITH,
  JS_VAR_DEF_LET,
  JS_VAR_DEF_CONST,
  JS_VAR_DEF_FUNCTION_DECL,
  JS_VAR_DEF_NEW_FUNCTION_DECL,
  JS_VAR_DEF_CATCH,
  JS_VAR_DEF_VAR,
};

enum JSParseFunctionEnum {
  JS_PARSE_FUNC_STATEMENT,
  JS_PARSE_FUNC_VAR,
  JS_PARSE_FUNC_EXPR,
  JS_PARSE_FUNC_ARROW,
  JS_PARSE_FUNC_GETTER,
  JS_PARSE_FUNC_SETTER,
  JS_PARSE_FUNC_METHOD,
  JS_PARSE_FUNC_CLASS_CONSTRUCTOR,
  JS_PARSE_FUNC_DERIVED_CLASS_CONSTRUCTOR,
};

enum JSFunctionKindEnum {
  JS_FUNC_NORMAL = 0,
  JS_FUNC_GENERATOR = (1 << 0),
  JS_FUNC_ASYNC = (1 << 1),
  JS_FUNC_ASYNC_GENERATOR = (JS_FUNC_GENERATOR | JS_FUNC_ASYNC),
};

enum JSParseExportEnum {
  JS_PARSE_EXPORT_NONE,
  JS_PARSE_EXPORT_NAMED,
  JS_PARSE_EXPORT_DEFAULT,
};

struct JSVarScope {
  int parent;  // the enclosing scope, -1 for scope 0
  int first;   // first variable of the chain, -1 when none
};

struct JSGlobalVar {
  int cpool_idx;  // hoisted function definition, -1 when none
  uint8_t force_init : 1;
  uint8_t is_lexical : 1;
  uint8_t is_const : 1;
  int scope_level;
  JSAtom var_name;
};

struct RelocEntry {
  RelocEntry* next;
  uint32_t addr;  // operand to patch in the final code
  int size;       // 1, 2 or 4
};

struct LabelSlot {
  int ref_count;  // live references from jump instructions
  int pos;        // just after the label's OP_label in the parser's code; -1 until placed
  int pos2;       // the same in the code of the resolution pass
  int addr;       // in the final code; -1 until known
  RelocEntry* first_reloc;
};

struct JumpSlot {
  int op;
  int size;
  int pos;
  int label;
};

struct LineNumberSlot {
  uint32_t pc;
  int line_num;
};

// One entry of the statement parser's break stack.
struct BlockEnv {
  BlockEnv* prev;
  JSAtom label_name;  // JS_ATOM_NULL when none
  int label_break;    // -1 when break does not stop here
  int label_cont;     // -1 when this is not a loop
  int drop_count;     // stack values kept while the body runs
  int label_finally;  // -1 when none
  int scope_level;
  bool has_iterator;
};

struct JSFunctionDef {
  JSContext* ctx;
  JSFunctionDef* parent;
  int parent_cpool_idx;
  int parent_scope_level;
  list_head child_list;
  list_head link;

  bool is_eval;
  int eval_type;
  bool is_global_var;
  bool is_func_expr;
  bool has_home_object;
  bool has_prototype;
  bool has_simple_parameter_list;
  bool has_parameter_expressions;
  bool has_use_strict;
  bool has_eval_call;
  // a with statement's object is among the variables: accesses test it on the way
  bool has_with_object;
  bool has_arguments_binding;
  bool has_this_binding;
  bool new_target_allowed;
  bool super_call_allowed;
  bool super_allowed;
  bool arguments_allowed;
  bool is_derived_class_constructor;
  bool in_function_body;
  bool backtrace_barrier;
  uint8_t func_kind;  // JSFunctionKindEnum
  uint8_t func_type;  // JSParseFunctionEnum
  uint8_t js_mode;    // JS_MODE_STRICT, JS_MODE_STRIP, JS_MODE_MATH
  JSAtom func_name;

  JSVarDef* vars;
  int var_size;
  int var_count;
  // vars by name (item i is vars[i]); the flag VAR_ON_CHAIN marks the
  // variables linked into the scope chains
  JSNameIndex var_index;
  JSVarDef* args;
  int arg_size;
  int arg_count;
  int defined_arg_count;
  int var_object_idx;
  int arg_var_object_idx;
  int arguments_var_idx;
  int arguments_arg_idx;
  int func_var_idx;
  int eval_ret_idx;
  int this_var_idx;
  int new_target_var_idx;
  int this_active_func_var_idx;
  int home_object_var_idx;
  bool need_home_object;

  int scope_level;
  int scope_first;
  int scope_size;
  int scope_count;
  JSVarScope* scopes;
  JSVarScope def_scope_array[4];
  int body_scope;

  int global_var_count;
  int global_var_size;
  JSGlobalVar* global_vars;
  JSNameIndex global_index;  // global_vars by name

  DynBuf byte_code;
  int last_opcode_pos;
  // The function expression whose closure instruction (OP_fclosure, and
  // OP_set_name after it for one without a name) the parser wrote last, at
  // last_closure_pos: a call right after it runs it at once, as in
  // (function () { ... })(), so its code is made with its parent's.
  JSFunctionDef* last_closure_def;
  int last_closure_pos;
  // Called where it is made (see last_closure_def): its code is not left
  // for its first run.
  bool runs_at_once;
  int last_opcode_line_num;
  bool use_short_opcodes;

  LabelSlot* label_slots;
  int label_size;
  int label_count;
  BlockEnv* top_break;

  JSValue* cpool;
  int cpool_count;
  int cpool_size;

  // entries of the lookup table the final code's field instructions name
  // (at most JS_FIELD_SITES_MAX)
  int field_site_count;

  int closure_var_count;
  int closure_var_size;
  JSClosureVar* closure_var;
  // closure_var by name, and by the variable each captures (its var_idx,
  // is_arg and is_local packed into one key); brought up to the list when
  // used, as eval code fills the list directly
  JSNameIndex closure_name_index;
  JSNameIndex closure_key_index;

  JumpSlot* jump_slots;
  int jump_size;
  int jump_count;

  LineNumberSlot* line_number_slots;
  int line_number_size;
  int line_number_count;
  int line_number_last;
  int line_number_last_pc;

  JSAtom filename;
  int line_num;
  DynBuf pc2line;

  char* source;
  int source_len;

  JSModuleDef* module;
};

// ---- function definitions, variables, scopes, labels (js_funcdef.cpp) -------------------------

// A growable buffer that allocates through the context's runtime.
void js_dbuf_init(JSContext* ctx, DynBuf* s);
// Gives an empty or small buffer room for size bytes at once (a pass
// that knows about how much it writes); a failure leaves it as it was.
void js_dbuf_reserve(DynBuf* s, size_t size);
// Gives back the room of s past its contents (kept when that fails or s
// is empty): a function whose parse has ended keeps its code until the
// whole program is parsed, and so do all the others.
void js_dbuf_fit(DynBuf* s);
// The room a function's code starts with (bytes).
constexpr size_t JS_FUNC_CODE_FIRST_ROOM = 512;
JSFunctionDef* js_new_function_def(JSContext* ctx, JSFunctionDef* parent, bool is_eval, bool is_func_expr,
                                   const char* filename, int line_num);
void js_free_function_def(JSContext* ctx, JSFunctionDef* fd);
int add_var(JSContext* ctx, JSFunctionDef* fd, JSAtom name);
int add_scope_var(JSContext* ctx, JSFunctionDef* fd, JSAtom name, JSVarKindEnum var_kind);
int add_arg(JSContext* ctx, JSFunctionDef* fd, JSAtom name);
int add_func_var(JSContext* ctx, JSFunctionDef* fd, JSAtom name);
int add_arguments_var(JSContext* ctx, JSFunctionDef* fd);
int add_arguments_arg(JSContext* ctx, JSFunctionDef* fd);
int add_var_this(JSContext* ctx, JSFunctionDef* fd);
int add_closure_var(JSContext* ctx, JSFunctionDef* s, bool is_local, bool is_arg, int var_idx, JSAtom var_name,
                    bool is_const, bool is_lexical, JSVarKindEnum var_kind);
int get_closure_var2(JSContext* ctx, JSFunctionDef* s, JSFunctionDef* fd, bool is_local, bool is_arg, int var_idx,
                     JSAtom var_name, bool is_const, bool is_lexical, JSVarKindEnum var_kind);
int get_closure_var(JSContext* ctx, JSFunctionDef* s, JSFunctionDef* fd, bool is_arg, int var_idx, JSAtom var_name,
                    bool is_const, bool is_lexical, JSVarKindEnum var_kind);
int find_arg(JSContext* ctx, JSFunctionDef* fd, JSAtom name);
int find_var(JSContext* ctx, JSFunctionDef* fd, JSAtom name);
// The first closure variable of s named `name` or any of the `stops`
// names (where a scan of the list in order would stop), closure_var_count
// when there is none; -1 with the out-of-memory error pending.
int first_closure_var(JSContext* ctx, JSFunctionDef* s, JSAtom name, const JSAtom* stops = nullptr, int stop_count = 0);
int find_var_in_scope(JSContext* ctx, JSFunctionDef* fd, JSAtom name, int scope_level);
// The lexical declaration (or, with check_catch_var, catch parameter) named
// `name` that the chain of the scope being parsed reaches first; -1, or
// GLOBAL_VAR_OFFSET for a global lexical declaration of a global eval.
int find_lexical_decl(JSContext* ctx, JSFunctionDef* fd, JSAtom name, bool check_catch_var);
// The flag of var_index for variables linked into the scope chains.
constexpr uint8_t VAR_ON_CHAIN = 1;
// The first variable named `name` on the scope chain from scope_level, or
// -1 with *pend (when not null) set to where that chain ends (-1, or
// ARGUMENT_LEVEL_END for the argument scope's chain). `linked` says which
// chains: false while the function is parsed, true once
// js_create_function has linked every variable of every scope.
int find_var_on_chain(const JSFunctionDef* fd, JSAtom name, int scope_level, bool linked, int* pend);
JSGlobalVar* find_global_var(JSFunctionDef* fd, JSAtom name);
bool is_child_scope(JSContext* ctx, JSFunctionDef* fd, int scope, int parent_scope);
int get_first_lexical_var(JSFunctionDef* fd, int scope);
JSGlobalVar* add_global_var(JSContext* ctx, JSFunctionDef* s, JSAtom name);
int define_var(JSParseState* s, JSFunctionDef* fd, JSAtom name, JSVarDefEnum var_def_type);
int new_label_fd(JSFunctionDef* fd, int label);
int update_label(JSFunctionDef* s, int label, int delta);

// ---- the emitter helpers of the opcode table (js_emit.cpp) ---------------------------------------

// The opcode-table entry of an instruction of code under compilation.
static inline const JSOpCode& compile_opcode_info(int op) { return opcode_info[op]; }

enum PutLValueEnum {
  PUT_LVALUE_NOKEEP,
  PUT_LVALUE_NOKEEP_DEPTH,
  PUT_LVALUE_KEEP_TOP,
  PUT_LVALUE_KEEP_SECOND,
  PUT_LVALUE_NOKEEP_BOTTOM,
};

// operand values of run-time opcodes the compiler writes
enum {
  OP_SPECIAL_OBJECT_ARGUMENTS,
  OP_SPECIAL_OBJECT_MAPPED_ARGUMENTS,
  OP_SPECIAL_OBJECT_THIS_FUNC,
  OP_SPECIAL_OBJECT_NEW_TARGET,
  OP_SPECIAL_OBJECT_HOME_OBJECT,
  OP_SPECIAL_OBJECT_VAR_OBJECT,
  OP_SPECIAL_OBJECT_IMPORT_META,
};
enum {
  JS_THROW_VAR_RO,
  JS_THROW_VAR_REDECL,
  JS_THROW_VAR_UNINITIALIZED,
  JS_THROW_ERROR_DELETE_SUPER,
  JS_THROW_ERROR_ITERATOR_THROW,
};
#define OP_DEFINE_METHOD_METHOD 0
#define OP_DEFINE_METHOD_GETTER 1
#define OP_DEFINE_METHOD_SETTER 2
#define OP_DEFINE_METHOD_ENUMERABLE 4
#define JS_DEFINE_CLASS_HAS_HERITAGE (1 << 0)
#define DEFINE_GLOBAL_LEX_VAR (1 << 7)
#define DEFINE_GLOBAL_FUNC_VAR (1 << 6)

void push_short_int(DynBuf* bc_out, int32_t val);
void put_short_code(DynBuf* bc_out, int op, int idx);
void set_object_name(JSParseState* s, JSAtom name);
void set_object_name_computed(JSParseState* s);
void put_lvalue(JSParseState* s, int opcode, int scope, JSAtom name, int label, PutLValueEnum special, bool is_let);
void bc_byte_swap(uint8_t* bc_buf, int bc_len);

// ---- parser foundation: emission and look-ahead (js_emit.cpp) ---------------------------------------

// emit_op with a line marker first or a growth of the code.
void emit_op_marked(JSParseState* s, uint8_t val);
// Appends an opcode. In line, as the operand appends: the parser writes
// every instruction through them, and most opcodes need neither a line
// marker nor room.
static inline void emit_op(JSParseState* s, uint8_t val) {
  JSFunctionDef* fd = s->cur_func;
  DynBuf* bc = &fd->byte_code;
  if (fd->last_opcode_line_num != s->last_line_num || bc->size >= bc->allocated_size) return emit_op_marked(s, val);
  fd->last_opcode_pos = static_cast<int>(bc->size);
  bc->buf[bc->size++] = val;
}
static inline void emit_u8(JSParseState* s, uint8_t val) { dbuf_putc(&s->cur_func->byte_code, val); }
static inline void emit_u16(JSParseState* s, uint16_t val) { dbuf_put_u16(&s->cur_func->byte_code, val); }
static inline void emit_u32(JSParseState* s, uint32_t val) { dbuf_put_u32(&s->cur_func->byte_code, val); }
void emit_atom(JSParseState* s, JSAtom name);
// Appends an atom operand, taking over the caller's reference.
void emit_atom_take(JSParseState* s, JSAtom atom);
int new_label(JSParseState* s);
int emit_goto(JSParseState* s, int opcode, int label);
int emit_label(JSParseState* s, int label);
int get_prev_opcode(JSFunctionDef* fd);
bool js_is_live_code(JSParseState* s);
int cpool_add(JSParseState* s, JSValue val);
int emit_push_const(JSParseState* s, JSValueConst val, bool as_atom);
void js_parse_get_pos(JSParseState* s, JSParsePos* sp);
int js_parse_seek_token(JSParseState* s, const JSParsePos* sp);
int peek_token(JSParseState* s, bool no_line_terminator);
int js_parse_skip_parens_token(JSParseState* s, int* pbits, bool no_line_terminator);
// The look-ahead from a "{" or "[" where only a following "=" matters: "="
// (with the scan's bits) where the scan names it, another token otherwise,
// which is not always the one the scan would name (and the bits are then 0).
int js_parse_skip_for_assignment(JSParseState* s, int* pbits);
// The look-ahead's bracket limit: groups nested deeper cannot be told to be
// patterns.
#define JS_SKIP_PARENS_MAX 256
// A SyntaxError for a binding or assignment target that is not one (msg),
// or for the bracket limit when the statement's look-ahead reached it.
int js_parse_target_error(JSParseState* s, const char* msg);

// ---- tokenizer (js_token.cpp) ---------------------------------------------------------------------

void js_parse_init(JSContext* ctx, JSParseState* s, const char* input, size_t input_len, const char* filename,
                   int first_line);
int next_token(JSParseState* s);
// Releases what a parse state holds besides its token (the look-ahead answers).
void js_parse_end(JSParseState* s);
// The lexical context the tokenizer reads in at this point of the parse: what,
// besides the text, decides which tokens it makes; equal values read alike.
uint32_t js_lexical_context(const JSParseState* s);
void free_token(JSParseState* s, JSToken* token);
int js_parse_error(JSParseState* s, const char* fmt, ...) JS_PRINTF_FORMAT(2, 3);
int js_parse_expect(JSParseState* s, int tok);
int js_parse_expect_semi(JSParseState* s);
int js_parse_error_reserved_identifier(JSParseState* s);
int js_unsupported_keyword(JSParseState* s, JSAtom atom);
int js_parse_string(JSParseState* s, int sep, bool do_throw, const uint8_t* p, JSToken* token, const uint8_t** pp);
int js_parse_template_part(JSParseState* s, const uint8_t* p);
int js_parse_template(JSParseState* s, int call, int* argc);
int js_parse_regexp(JSParseState* s);
int simple_next_token(const uint8_t** pp, bool no_line_terminator);
// Whether simple_next_token (and peek_token) from p may give "=>", or the
// one-character token c, judged from the first byte alone: only that token's
// own first character or what the reading passes over (blanks, comments,
// and the spaces outside ASCII, whose first byte is 0x80 or above) may
// stand there. After most names a ".", "(", "," or ")" settles it.
static inline bool js_text_may_pass_over(uint8_t c) { return c <= ' ' || c == '/' || c >= 0x80; }
static inline bool js_text_may_give_arrow(const uint8_t* p) {
  return p[0] == '=' ? p[1] == '>' : js_text_may_pass_over(p[0]);
}
static inline bool js_text_may_give_char(const uint8_t* p, int c) { return p[0] == c || js_text_may_pass_over(p[0]); }
// Whether the token is the name atom written without escapes (a word
// such as "async" or "of" that is a keyword only where it stands); in line:
// the parser asks it of nearly every name in an expression.
static inline bool token_is_pseudo_keyword(const JSParseState* s, JSAtom atom) {
  return s->token.val == TOK_IDENT && s->token.u.ident.atom == atom && !s->token.u.ident.has_escape;
}
static inline bool token_is_ident(int tok) {
  return tok == TOK_IDENT || (tok >= TOK_FIRST_KEYWORD && tok <= TOK_LAST_KEYWORD);
}

// ---- expressions, assignment targets and destructuring (js_parse_expr.cpp) --------------------------

#define PF_IN_ACCEPTED (1 << 0)
#define PF_POSTFIX_CALL (1 << 1)
#define PF_ARROW_FUNC (1 << 2)
#define PF_POW_ALLOWED (1 << 3)
#define PF_POW_FORBIDDEN (1 << 4)
#define PF_BRACE_CALL (1 << 5)

enum FuncCallType {
  FUNC_CALL_NORMAL,
  FUNC_CALL_NEW,
  FUNC_CALL_SUPER_CTOR,
  FUNC_CALL_TEMPLATE,
};

#define PROP_TYPE_IDENT 0
#define PROP_TYPE_VAR 1
#define PROP_TYPE_GET 2
#define PROP_TYPE_SET 3
#define PROP_TYPE_STAR 4
#define PROP_TYPE_ASYNC 5
#define PROP_TYPE_ASYNC_STAR 6
#define PROP_TYPE_PRIVATE (1 << 4)

int js_parse_expr(JSParseState* s);
int js_parse_expr2(JSParseState* s, int parse_flags);
int js_parse_expr_paren(JSParseState* s);
int js_parse_assign_expr(JSParseState* s);
int js_parse_assign_expr2(JSParseState* s, int parse_flags);
int js_parse_left_hand_side_expr(JSParseState* s);
int js_parse_property_name(JSParseState* s, JSAtom* pname, bool allow_method, bool allow_var, bool allow_private);
int get_lvalue(JSParseState* s, int* popcode, int* pscope, JSAtom* pname, int* plabel, int* pdepth, bool keep, int tok);
int js_parse_destructuring_element(JSParseState* s, int tok, bool is_arg, bool hasval, int has_ellipsis,
                                   bool allow_initializer);

// ---- statements (js_parse_stmt.cpp) ----------------------------------------------------------------

#define DECL_MASK_FUNC (1 << 0)
#define DECL_MASK_FUNC_WITH_LABEL (1 << 1)
#define DECL_MASK_OTHER (1 << 2)
#define DECL_MASK_ALL (DECL_MASK_FUNC | DECL_MASK_FUNC_WITH_LABEL | DECL_MASK_OTHER)

void push_break_entry(JSFunctionDef* fd, BlockEnv* be, JSAtom label_name, int label_break, int label_cont,
                      int drop_count);
void pop_break_entry(JSFunctionDef* fd);
int push_scope(JSParseState* s);
void pop_scope(JSParseState* s);
int js_parse_source_element(JSParseState* s);
int js_parse_program(JSParseState* s);
int js_parse_var(JSParseState* s, int parse_flags, int tok, bool export_flag);
int js_define_var(JSParseState* s, JSAtom name, int tok);
void emit_return(JSParseState* s, bool hasval);

// ---- functions, directives and classes (js_parse_func.cpp) ------------------------------------------

int js_parse_function_decl(JSParseState* s, JSParseFunctionEnum func_type, JSFunctionKindEnum func_kind,
                           JSAtom func_name, const uint8_t* ptr, int function_line_num);
int js_parse_function_decl2(JSParseState* s, JSParseFunctionEnum func_type, JSFunctionKindEnum func_kind,
                            JSAtom func_name, const uint8_t* ptr, int function_line_num, JSParseExportEnum export_flag,
                            JSFunctionDef** pfd);
int js_parse_directives(JSParseState* s);
int js_parse_class(JSParseState* s, bool is_class_expr, JSParseExportEnum export_flag);
void emit_class_field_init(JSParseState* s);
JSAtom get_private_setter_name(JSContext* ctx, JSAtom name);

// ---- JSX (js_jsx.cpp) ------------------------------------------------------------------------------

int js_parse_jsx(JSParseState* s, int depth);
int js_parse_translated_string(JSParseState* s);
// Defines the seven JSX accessor properties on the context's global object;
// the base-object installer of a new context calls it.
int js_add_jsx_global_accessors(JSContext* ctx);

// ---- compiling a source text to definitions (js_parse_stmt.cpp) ----------------------------------------

// Compiles a whole script or module body (eval type global or module with
// the strict, strip and backtrace-barrier flags) into the tree of function
// definitions with their first-phase bytecode. Null with the error pending
// on failure. The caller frees the tree with js_free_function_def.
JSFunctionDef* js_compile_to_function_def(JSContext* ctx, const char* input, size_t input_len, const char* filename,
                                          int eval_flags, int first_line);

// ---- variable and closure resolution (js_resolve.cpp) -----------------------------------------------

// The instruction matcher of the resolution passes. A pattern is a list of
// opcodes, each followed by the operands its format takes part in, ended by
// -1. A choice of two to four opcodes packs one per byte (first choice in
// the low byte); an operand -1 captures it.
#define M2(op1, op2) static_cast<int>(unsigned(op1) | (unsigned(op2) << 8))
#define M3(op1, op2, op3) static_cast<int>(unsigned(op1) | (unsigned(op2) << 8) | (unsigned(op3) << 16))
#define M4(op1, op2, op3, op4) \
  static_cast<int>(unsigned(op1) | (unsigned(op2) << 8) | (unsigned(op3) << 16) | (unsigned(op4) << 24))

struct CodeContext {
  const uint8_t* bc_buf;
  int bc_len;
  // results of the last successful match
  int pos;       // just after the matched instructions
  int line_num;  // the last line marker skipped, -1 when none
  int op;        // the opcode a choice matched
  int idx;       // a captured 8- or 16-bit operand
  int label;     // a 32-bit operand: label, constant index or integer
  int val;       // the small operand after an atom or a label
  JSAtom atom;
};

bool code_match_at(CodeContext* s, int pos, ...);
// Whether the instruction at pos may begin a match whose first element is
// op1 (an opcode, or a choice of up to four packed into the bytes): false
// only where code_match_at would fail at once. Most attempts end there.
static inline bool code_first_may_match(const CodeContext* s, int pos, int op1) {
  if (pos < 0 || pos >= s->bc_len) return false;
  const int op = s->bc_buf[pos];
  if (op == OP_line_num) return true;  // the full match steps over line markers
  if (static_cast<unsigned>(op1) <= 0xFF) return op == op1;
  for (int k = 0; k < 4; k++) {
    const int choice = static_cast<int>((static_cast<unsigned>(op1) >> (8 * k)) & 0xFF);
    if (choice != 0 && choice == op) return true;
  }
  return false;
}
// Matches the instructions from pos against a list of opcodes (or choices)
// and operands ending in -1; on success the CodeContext holds the results.
#define code_match(s, pos, op1, ...) \
  (code_first_may_match((s), (pos), (op1)) && code_match_at((s), (pos), (op1), __VA_ARGS__))
// Releases the atom operand, if any, of an instruction at p that could not
// be copied.
void js_copy_code_failed(JSContext* ctx, const uint8_t* p);
// Copies one instruction of code under compilation. Its atom operand moves
// with it; when the copy cannot be made the atom is released. In line: the
// passes copy most instructions as they stand.
static inline void js_copy_code(JSContext* ctx, DynBuf* bc, const uint8_t* p, int len) {
  if (dbuf_put(bc, p, static_cast<size_t>(len))) js_copy_code_failed(ctx, p);
}
// The second pass over a definition: scope opcodes become local, argument,
// closure or global accesses; scope entries and exits, hoisted definitions
// and global declarations become code. 0, or -1 with the error pending.
int resolve_variables(JSContext* ctx, JSFunctionDef* s);
// Gives a function that calls eval directly every variable the eval code
// may name, before any other capture. 0, or -1 with the error pending.
int add_eval_variables(JSContext* ctx, JSFunctionDef* s);
// A var-level local that lives in the argument scope.
bool is_var_in_arg_scope(const JSVarDef* vd);

// ---- label resolution and the peephole optimiser (js_labels.cpp) ----------------------------------------

// The third pass: the final code with the function's prologue, relative
// jumps in their shortest form, the peephole rules, short opcodes and the
// line slots. 0, or -1 with the error pending.
int resolve_labels(JSContext* ctx, JSFunctionDef* s);
// The first live instruction at or after pos (compile-time numbering); the
// skipped instructions release their atoms and label references, and *linep
// follows the line markers met.
int skip_dead_code(JSFunctionDef* s, const uint8_t* bc_buf, int bc_len, int pos, int* linep);

// ---- bytecode functions (js_create_function.cpp) --------------------------------------------------------

#define JS_STACK_SIZE_MAX 65534

// Turns a definition and all its children into a bytecode function value;
// the definition is consumed on every path. The exception value on failure.
// The children's variables are resolved (what they capture and every early
// error are settled here), their code waits for their first run
// (js_bytecode_make_code).
JSValue js_create_function(JSContext* ctx, JSFunctionDef* fd);
// The largest operand-stack depth of the final code, verified along every
// path. 0, or -1 with an InternalError pending (*pstack_size is then 0).
// One forward scan answers for code whose every instruction is reached by
// the one before it or by a jump from before it; anything else (code that
// only a backward jump reaches, a fault) takes the search, which follows
// every path and names the fault.
int compute_stack_size(JSContext* ctx, JSFunctionDef* fd, int* pstack_size);
// Code of up to this many bytes has its scan's levels table on the native
// stack (2 KiB); longer code allocates it.
#define JS_STACK_SCAN_LOCAL_LEVELS 1024
// The scan: levels holds bc_len entries of 0xFFFF and is left holding the
// depth at each instruction it passed. The largest depth, or -1 where it
// cannot answer (the search then decides). Linear in bc_len.
int stack_size_by_scan(const uint8_t* bc_buf, int bc_len, uint16_t* levels);
// The search over every path from the first instruction, as
// compute_stack_size returns.
int stack_size_by_search(JSContext* ctx, const uint8_t* bc_buf, int bc_len, int* pstack_size);
// Encodes the line slots into the definition's line-number table.
void compute_pc2line_info(JSFunctionDef* s);

// ---- the eval entry (js_eval.cpp) -----------------------------------------------------------------------

// ---- module records at compile time (js_module.cpp) and import/export
// declarations (js_parse_module.cpp) ------------------------------------------------------------------

// The index of a requested module name (reused when already requested); -1
// on memory failure.
int add_req_module_entry(JSContext* ctx, JSModuleDef* m, JSAtom module_name);
JSExportEntry* add_export_entry(JSParseState* s, JSModuleDef* m, JSAtom local_name, JSAtom export_name,
                                JSExportTypeEnum export_type);
int add_star_export_entry(JSContext* ctx, JSModuleDef* m, int req_module_idx);
// Declares an imported binding of the module function ("*": a namespace).
int add_import(JSParseState* s, JSModuleDef* m, JSAtom local_name, JSAtom import_name);
// The module function's top-level declarations become its closure
// variables and each local export finds its variable; run by
// js_create_function before the children are compiled.
int add_module_variables(JSContext* ctx, JSFunctionDef* s);
char* js_default_module_normalize_name(JSContext* ctx, const char* base_name, const char* name);

int js_parse_import(JSParseState* s);
int js_parse_export(JSParseState* s);
