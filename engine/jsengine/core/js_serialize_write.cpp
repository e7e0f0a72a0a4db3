// The value serialisation writer: one script value (plain data, and with
// JS_WRITE_OBJ_BYTECODE compiled functions and modules) to one byte string.
// The body is written first while the atom table grows; the head (version
// byte and atom table) is then moved in front of it.
#include <string.h>

#include "engine/jsengine/bignum/js_bigint.h"
#include "engine/jsengine/bignum/js_bignum.h"
#include "engine/jsengine/builtins/js_builtin_buffer.h"
#include "engine/jsengine/compiler/js_bytecode.h"
#include "engine/jsengine/compiler/js_compiler.h"
#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_class_ids.h"
#include "engine/jsengine/core/js_conv.h"
#include "engine/jsengine/core/js_cutils.h"
#include "engine/jsengine/core/js_debug.h"
#include "engine/jsengine/core/js_error.h"
#include "engine/jsengine/core/js_memory.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/core/js_runtime_support.h"
#include "engine/jsengine/core/js_serialize.h"
#include "engine/jsengine/core/js_shape.h"
#include "engine/jsengine/core/js_string.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/jsengine/interpreter/js_module.h"

namespace {

// State of one write call, shared by all the bc_put and JS_Write helpers. JS_WriteObject2 sets it
// up, JS_WriteObjectRec recurses through the value and appends to dbuf, JS_WriteObjectAtoms adds
// the head, and bc_writer_end releases the tables. The append helpers return nothing on failure,
// so dbuf has to be tested with dbuf_error before its bytes are used.
struct BCWriterState {
  JSContext* ctx;
  DynBuf dbuf;
  bool allow_bytecode;
  bool byte_swap;
  bool allow_sab;
  bool allow_reference;
  bool wrote_code;  // a function or module record: the stream takes BC_VERSION
  // Atoms below this number are written as themselves. The stream indexes of listed atoms start
  // here, so the two ranges do not meet.
  uint32_t first_atom;
  uint32_t* atom_to_idx;  // per atom number: its stream index, 0 = none yet
  int atom_to_idx_size;
  JSAtom* idx_to_atom;  // the atom table in order of first use; each atom held
  int idx_to_atom_count;
  int idx_to_atom_size;
  uint8_t** sab_tab;  // the SharedArrayBuffer data blocks met
  int sab_tab_len;
  int sab_tab_size;
  JSObjectList object_list;  // with references: object -> index
  JSObject** busy;           // without references: the objects being written
  int busy_count;
  int busy_size;
};

void bc_put_u8(BCWriterState* s, uint8_t v) { dbuf_putc(&s->dbuf, v); }

void bc_put_u16(BCWriterState* s, uint16_t v) {
  uint8_t b[2];
  if (s->byte_swap) v = static_cast<uint16_t>((v >> 8) | (v << 8));
  memcpy(b, &v, 2);
  dbuf_put(&s->dbuf, b, 2);
}

// Low byte first whatever byte_swap says, unlike bc_put_u16 and bc_put_u64. Big number mantissas
// rely on this fixed order.
void bc_put_u32_le(BCWriterState* s, uint32_t v) {
  uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                  static_cast<uint8_t>(v >> 24)};
  dbuf_put(&s->dbuf, b, 4);
}

// Low byte first normally and high byte first with byte_swap: in the swapped case i = 0 takes the
// shift 56, the top byte.
void bc_put_u64(BCWriterState* s, uint64_t v) {
  uint8_t b[8];
  for (int i = 0; i < 8; i++) b[i] = static_cast<uint8_t>(v >> (s->byte_swap ? 56 - 8 * i : 8 * i));
  dbuf_put(&s->dbuf, b, 8);
}

void bc_put_leb128(BCWriterState* s, uint32_t v) { dbuf_put_leb128(&s->dbuf, v); }
void bc_put_sleb128(BCWriterState* s, int32_t v) { dbuf_put_sleb128(&s->dbuf, v); }

// ---- atoms -----------------------------------------------------------------------------------------

bool bc_atom_is_own_index(BCWriterState* s, JSAtom atom) { return __JS_AtomIsTaggedInt(atom) || atom < s->first_atom; }

// The stream index of an atom, appending it to the atom table on first use.
int bc_atom_to_idx(BCWriterState* s, uint32_t* pidx, JSAtom atom) {
  // Tagged integers must leave here. Their numbers carry the tag, and used as an index below they
  // would make atom_to_idx grow out of all proportion.
  if (bc_atom_is_own_index(s, atom)) {
    *pidx = atom;
    return 0;
  }
  JSContext* ctx = s->ctx;
  if (atom >= static_cast<uint32_t>(s->atom_to_idx_size)) {
    int old_size = s->atom_to_idx_size;
    if (js_resize_array(ctx, reinterpret_cast<void**>(&s->atom_to_idx), sizeof(s->atom_to_idx[0]), &s->atom_to_idx_size,
                        static_cast<int>(atom) + 1))
      return -1;
    // The new tail has to be zero because 0 means that an atom has no index yet. The size is read
    // again after the resize, so any extra room it gave is cleared too.
    memset(s->atom_to_idx + old_size, 0, sizeof(s->atom_to_idx[0]) * (s->atom_to_idx_size - old_size));
  }
  uint32_t idx = s->atom_to_idx[atom];
  if (idx == 0) {
    // Room is made before anything is recorded, so a failure leaves the count and both tables in
    // agreement, and bc_writer_end frees just the atoms that are held.
    if (js_resize_array(ctx, reinterpret_cast<void**>(&s->idx_to_atom), sizeof(s->idx_to_atom[0]), &s->idx_to_atom_size,
                        s->idx_to_atom_count + 1))
      return -1;
    // held until the head is written: script run by a getter may drop the
    // last other reference to a name already listed
    s->idx_to_atom[s->idx_to_atom_count] = JS_DupAtom(ctx, atom);
    // The index is first_atom plus the position in idx_to_atom. With a first_atom of 100, the
    // first two atoms listed get 100 and 101, and the head must list their strings in that same
    // order.
    idx = s->first_atom + s->idx_to_atom_count++;
    s->atom_to_idx[atom] = idx;
  }
  *pidx = idx;
  return 0;
}

// The low bit tells the two forms apart: the integer key 7 is written as 15, and an atom with
// stream index 100 as 200. Bytecode operands have a fixed width and take the plain index from
// bc_atom_to_idx instead.
int bc_put_atom(BCWriterState* s, JSAtom atom) {
  if (__JS_AtomIsTaggedInt(atom)) {
    bc_put_leb128(s, (__JS_AtomToUInt32(atom) << 1) | 1);
    return 0;
  }
  uint32_t idx;
  if (bc_atom_to_idx(s, &idx, atom)) return -1;
  bc_put_leb128(s, idx << 1);
  return 0;
}

// ---- primitive records -----------------------------------------------------------------------------

void bc_put_string_body(BCWriterState* s, const JSString* p) {
  // Length and width share one number: 5 narrow characters give 10 and then 5 bytes, while 3 wide
  // ones give 7 and then 6 bytes.
  bc_put_leb128(s, (static_cast<uint32_t>(p->len) << 1) | p->is_wide_char);
  if (!p->is_wide_char) {
    dbuf_put(&s->dbuf, js_str8(p), p->len);
  } else {
    for (uint32_t i = 0; i < p->len; i++) bc_put_u16(s, js_str16(p)[i]);
  }
}

// The exponent field of a big number: x is 0 for zero, 1 for an infinity,
// 2 for NaN, the exponent + 3 from 0 up and the exponent itself below 0.
int bc_put_bignum_exponent(BCWriterState* s, const bf_t* a) {
  int64_t x;
  if (a->expn == BF_EXP_ZERO)
    x = 0;
  else if (a->expn == BF_EXP_INF)
    x = 1;
  else if (a->expn == BF_EXP_NAN)
    x = 2;
  else if (a->expn >= 0)
    x = a->expn + 3;
  else
    x = a->expn;
  // computed without overflow: the range test comes first
  if (x < (INT32_MIN >> 1) || x > (INT32_MAX >> 1)) {
    JS_ThrowInternalError(s->ctx, "bignum exponent is too large");
    return -1;
  }
  // The sign takes the low bit. An exponent of 5 on a negative number gives x = 8 and e = 17; an
  // exponent of -2 on a positive one gives e = -4. The range test above lets x * 2 + 1 reach
  // INT32_MAX at most, so the cast loses nothing.
  int64_t e = x * 2 + (a->sign & 1);
  bc_put_sleb128(s, static_cast<int32_t>(e));
  return 0;
}

// Binary mantissa: 32-bit words from the lowest non-zero one up, the lowest
// one cut to its significant bytes.
int bc_put_bf_mantissa(BCWriterState* s, const bf_t* a) {
  // Each limb holds two 32-bit words, the low half at the even index.
  uint64_t nwords = a->len * 2;
  auto word = [a](uint64_t i) { return static_cast<uint32_t>(a->tab[i / 2] >> (32 * (i & 1))); };
  uint64_t i = 0;
  while (i < nwords && word(i) == 0) i++;
  // A finite non-zero number has a non-zero word. The byte loop below depends on it, since it
  // would not end for v = 0.
  js_assert(i < nwords);
  uint32_t v = word(i);
  int zero_bytes = 0;
  while (!(v & 0xFF)) {
    v >>= 8;
    zero_bytes++;
  }
  int k = 4 - zero_bytes;
  // Counts the bytes left of the lowest word plus 4 for each word above it. For one limb
  // 0x8000000000010000 the low word 0x00010000 loses two zero bytes, so k = 2 and len = 2 + 4 = 6,
  // written as 01 00 00 00 00 80.
  uint64_t len = k + 4 * (nwords - 1 - i);
  if (len > INT32_MAX) {
    JS_ThrowInternalError(s->ctx, "bignum is too large");
    return -1;
  }
  bc_put_leb128(s, static_cast<uint32_t>(len));
  for (int j = 0; j < k; j++) bc_put_u8(s, static_cast<uint8_t>(v >> (8 * j)));
  for (i++; i < nwords; i++) bc_put_u32_le(s, word(i));
  return 0;
}

// Decimal mantissa: the significant digits from the least significant up,
// two to a byte, low nibble first.
int bc_put_bfdec_mantissa(BCWriterState* s, const bfdec_t* a) {
  // LIMB_DIGITS decimal digits are packed in each limb, so digits have to be taken out by division
  // rather than by shifts.
  uint64_t ndigits = a->len * LIMB_DIGITS;
  // digit i counts from the lowest digit of tab[0]
  auto digit = [a](uint64_t i) {
    limb_t v = a->tab[i / LIMB_DIGITS];
    for (uint64_t j = i % LIMB_DIGITS; j > 0; j--) v /= 10;
    return static_cast<uint8_t>(v % 10);
  };
  uint64_t i = 0;
  while (i < ndigits && digit(i) == 0) i++;
  js_assert(i < ndigits);
  uint64_t len = ndigits - i;
  if (len > INT32_MAX) {
    JS_ThrowInternalError(s->ctx, "bignum is too large");
    return -1;
  }
  bc_put_leb128(s, static_cast<uint32_t>(len));
  // With the significant digits 125, the length is 3 and the bytes are 0x25 and 0x01. An odd count
  // leaves the last high nibble zero, and the length tells that it is no digit.
  for (; i < ndigits; i += 2) {
    uint8_t b = digit(i);
    if (i + 1 < ndigits) b |= static_cast<uint8_t>(digit(i + 1) << 4);
    bc_put_u8(s, b);
  }
  return 0;
}

// Writes tag, exponent and sign, then a mantissa only for finite non-zero numbers. Zero, infinity
// and NaN end after the exponent field, which also keeps them away from the mantissa writers and
// their assertion that a non-zero digit exists.
int bc_put_bignum(BCWriterState* s, JSValueConst obj) {
  int tag = JS_VALUE_GET_TAG(obj);
  const bf_t* a;
  uint8_t bc_tag;
  if (tag == JS_TAG_BIG_DECIMAL) {
    bc_tag = BC_TAG_BIG_DECIMAL;
    a = &static_cast<JSBigDecimal*>(JS_VALUE_GET_PTR(obj))->num;
  } else {
    bc_tag = tag == JS_TAG_BIG_INT ? BC_TAG_BIG_INT : BC_TAG_BIG_FLOAT;
    a = &static_cast<JSBigFloat*>(JS_VALUE_GET_PTR(obj))->num;
  }
  bc_put_u8(s, bc_tag);
  if (bc_put_bignum_exponent(s, a)) return -1;
  if (a->expn == BF_EXP_ZERO || a->expn == BF_EXP_INF || a->expn == BF_EXP_NAN || a->len == 0) return 0;
  return tag == JS_TAG_BIG_DECIMAL ? bc_put_bfdec_mantissa(s, a) : bc_put_bf_mantissa(s, a);
}

// ---- compiled functions and modules ----------------------------------------------------------------

int JS_WriteObjectRec(BCWriterState* s, JSValueConst obj);

// Operands follow a one-byte opcode and may be unaligned, so they are read and written through
// memcpy.
uint32_t bc_get_u32(const uint8_t* p) {
  uint32_t v;
  memcpy(&v, p, 4);
  return v;
}
void bc_set_u32(uint8_t* p, uint32_t v) { memcpy(p, &v, 4); }

// The function's code with every atom operand replaced by its stream index.
int bc_put_bytecode(BCWriterState* s, const JSFunctionBytecode* b) {
  JSContext* ctx = s->ctx;
  int len = b->byte_code_len;
  // The operands are rewritten in a copy because the live function still needs its own atom
  // numbers. At least one byte is asked for, so a null result means failure even for empty code.
  uint8_t* bc_buf = static_cast<uint8_t*>(js_malloc(ctx, len > 0 ? len : 1));
  if (!bc_buf) return -1;
  memcpy(bc_buf, b->byte_code_buf, len);
  // Steps from instruction to instruction by the size in the opcode table; a wrong size there
  // would make operand bytes be read as opcodes. In the atom formats the atom sits right after the
  // opcode byte, and anything behind it stays as it is.
  for (int pos = 0; pos < len;) {
    int op = bc_buf[pos];
    js_assert(op < OP_COUNT);
    const JSOpCode& oi = short_opcode_info(op);
    js_assert(oi.size > 0 && pos + oi.size <= len);
    switch (oi.fmt) {
      case OP_FMT_atom:
      case OP_FMT_atom_u8:
      case OP_FMT_atom_u16:
      case OP_FMT_atom_label_u8:
      case OP_FMT_atom_label_u16: {
        uint32_t idx;
        if (bc_atom_to_idx(s, &idx, bc_get_u32(bc_buf + pos + 1))) {
          js_free(ctx, bc_buf);
          return -1;
        }
        bc_set_u32(bc_buf + pos + 1, idx);
        break;
      }
      default: break;
    }
    pos += oi.size;
  }
  // Swapping comes last: the walk above reads opcodes and atoms in native order, and the new
  // indexes are stored that way too.
  if (s->byte_swap) bc_byte_swap(bc_buf, len);
  dbuf_put(&s->dbuf, bc_buf, len);
  js_free(ctx, bc_buf);
  return 0;
}

// The record is the flags, the mode and name, the counts, the variable definitions, the closure
// variables, the code, the optional debug data and then the constants. Counts come before what
// they describe, so this order is part of the format.
int JS_WriteFunctionBytecode(BCWriterState* s, JSValueConst obj) {
  // a stream holds final code: code still waiting for its first run is made now
  if (js_bytecode_make_code(s->ctx, static_cast<JSFunctionBytecode*>(JS_VALUE_GET_PTR(obj)))) return -1;
  const JSFunctionBytecode* b = static_cast<JSFunctionBytecode*>(JS_VALUE_GET_PTR(obj));
  uint32_t flags = 0;
  int idx = 0;
  // Packs fields from the low bit up. The twelve bits here put has_prototype at bit 0, func_kind
  // at bits 4 and 5 and backtrace_barrier at bit 11. Values are not masked, so one wider than n
  // would spill into the next field.
  auto put_bits = [&flags, &idx](uint32_t v, int n) {
    flags |= v << idx;
    idx += n;
  };
  put_bits(b->has_prototype, 1);
  put_bits(b->has_simple_parameter_list, 1);
  put_bits(b->is_derived_class_constructor, 1);
  put_bits(b->need_home_object, 1);
  put_bits(b->func_kind, 2);
  put_bits(b->new_target_allowed, 1);
  put_bits(b->super_call_allowed, 1);
  put_bits(b->super_allowed, 1);
  put_bits(b->arguments_allowed, 1);
  put_bits(b->has_debug, 1);
  put_bits(b->backtrace_barrier, 1);
  js_assert(idx <= 16);
  // Set before anything of the record is written. JS_WriteObjectAtoms picks the version byte from
  // it once the whole body is done, so a function nested deep in plain data still changes the
  // version of the stream.
  s->wrote_code = true;
  bc_put_u8(s, BC_TAG_FUNCTION_BYTECODE);
  bc_put_u16(s, static_cast<uint16_t>(flags));
  bc_put_u8(s, b->js_mode);
  if (bc_put_atom(s, b->func_name)) return -1;
  bc_put_leb128(s, b->arg_count);
  bc_put_leb128(s, b->var_count);
  bc_put_leb128(s, b->defined_arg_count);
  bc_put_leb128(s, b->stack_size);
  bc_put_leb128(s, b->closure_var_count);
  bc_put_leb128(s, b->cpool_count);
  bc_put_leb128(s, b->byte_code_len);
  // The number of definitions is written separately from arg_count and var_count, as a function
  // without vardefs can still have non-zero counts. It then writes 0 here.
  if (b->vardefs) {
    int local_count = b->arg_count + b->var_count;
    bc_put_leb128(s, local_count);
    for (int i = 0; i < local_count; i++) {
      const JSVarDef* vd = &b->vardefs[i];
      if (bc_put_atom(s, vd->var_name)) return -1;
      bc_put_leb128(s, vd->scope_level);
      // Moved up by one so that -1 becomes 0 and takes one byte; as an unsigned number -1 would
      // take five.
      bc_put_leb128(s, vd->scope_next + 1);
      flags = 0;
      idx = 0;
      put_bits(vd->var_kind, 4);
      put_bits(vd->is_const, 1);
      put_bits(vd->is_lexical, 1);
      put_bits(vd->is_captured, 1);
      js_assert(idx <= 8);
      bc_put_u8(s, static_cast<uint8_t>(flags));
    }
  } else {
    bc_put_leb128(s, 0);
  }
  for (int i = 0; i < b->closure_var_count; i++) {
    const JSClosureVar* cv = &b->closure_var[i];
    if (bc_put_atom(s, cv->var_name)) return -1;
    bc_put_leb128(s, cv->var_idx);
    flags = 0;
    idx = 0;
    put_bits(cv->is_local, 1);
    put_bits(cv->is_arg, 1);
    put_bits(cv->is_const, 1);
    put_bits(cv->is_lexical, 1);
    put_bits(cv->var_kind, 4);
    js_assert(idx <= 8);
    bc_put_u8(s, static_cast<uint8_t>(flags));
  }
  if (bc_put_bytecode(s, b)) return -1;
  // The has_debug bit in the flags already told whether this block is present, so no marker is
  // needed here.
  if (b->has_debug) {
    if (bc_put_atom(s, b->debug.filename)) return -1;
    bc_put_leb128(s, b->debug.line_num);
    bc_put_leb128(s, b->debug.pc2line_len);
    dbuf_put(&s->dbuf, b->debug.pc2line_buf, b->debug.pc2line_len);
  }
  // Constants go through the general writer, so nested functions become complete records inside
  // this one, and their atoms join the same table.
  for (int i = 0; i < b->cpool_count; i++) {
    if (JS_WriteObjectRec(s, b->cpool[i])) return -1;
  }
  return 0;
}

// ---- objects -----------------------------------------------------------------------------------------

// The enumerable string-keyed own properties, as held in memory (a
// persistent object is not loaded first). They are taken out before any is
// written, because writing a value may run script (an array element getter)
// that changes this object.
int JS_WriteObjectTag(BCWriterState* s, JSValueConst obj) {
  JSContext* ctx = s->ctx;
  JSObject* p = JS_VALUE_GET_OBJ(obj);
  JSShape* sh = p->shape;
  JSShapeProperty* prs = get_shape_prop(sh);
  uint32_t count = 0;
  // The first pass counts and checks, the second takes the properties out with the same filter. No
  // script runs in between, so both see the same shape and n ends equal to count.
  for (int i = 0; i < sh->prop_count; i++) {
    JSAtom atom = prs[i].atom;
    if (atom == JS_ATOM_NULL || JS_AtomGetKind(ctx, atom) != JS_ATOM_KIND_STRING ||
        !(prs[i].flags & JS_PROP_ENUMERABLE))
      continue;
    // Accessors and other special slots raise a TypeError instead of being read. Symbols and
    // non-enumerable properties have been skipped by now, so a hidden getter does not make the
    // write fail.
    if ((prs[i].flags & JS_PROP_TMASK) != JS_PROP_NORMAL) {
      JS_ThrowTypeError(ctx, "only value properties are supported");
      return -1;
    }
    count++;
  }
  struct Entry {
    JSAtom atom;
    JSValue value;
  };
  Entry* tab = nullptr;
  if (count) {
    tab = static_cast<Entry*>(js_malloc(ctx, sizeof(Entry) * count));
    if (!tab) return -1;
  }
  uint32_t n = 0;
  for (int i = 0; i < sh->prop_count && n < count; i++) {
    JSAtom atom = prs[i].atom;
    if (atom == JS_ATOM_NULL || JS_AtomGetKind(ctx, atom) != JS_ATOM_KIND_STRING ||
        !(prs[i].flags & JS_PROP_ENUMERABLE))
      continue;
    // Both the name and the value are held, since script run while an earlier entry is written may
    // delete this property or replace its value.
    tab[n].atom = JS_DupAtom(ctx, atom);
    tab[n].value = JS_DupValue(ctx, p->prop[i].value);
    n++;
  }
  bc_put_u8(s, BC_TAG_OBJECT);
  bc_put_leb128(s, count);
  int ret = 0;
  for (uint32_t i = 0; i < n; i++) {
    if (bc_put_atom(s, tab[i].atom) || JS_WriteObjectRec(s, tab[i].value)) {
      ret = -1;
      break;
    }
  }
  // Every entry is released, including those not reached after a failure.
  for (uint32_t i = 0; i < n; i++) {
    JS_FreeAtom(ctx, tab[i].atom);
    JS_FreeValue(ctx, tab[i].value);
  }
  js_free(ctx, tab);
  return ret;
}

int JS_WriteArray(BCWriterState* s, JSValueConst obj) {
  JSContext* ctx = s->ctx;
  JSObject* p = JS_VALUE_GET_OBJ(obj);
  // A non-extensible array counts as a template object only when bytecode is allowed; in a plain
  // data stream a frozen array is written as an ordinary one.
  bool is_template = s->allow_bytecode && !p->extensible;
  uint32_t len;
  // The length is read once and fixes the number of elements. A getter that grows or shrinks the
  // array during the loop cannot make the stream disagree with the count already written.
  if (JS_ToUint32Free(ctx, &len, JS_GetProperty(ctx, obj, JS_ATOM_length))) return -1;
  bc_put_u8(s, is_template ? BC_TAG_TEMPLATE_OBJECT : BC_TAG_ARRAY);
  bc_put_leb128(s, len);
  for (uint32_t i = 0; i < len; i++) {
    // a hole reads as undefined; getters run
    JSValue val = JS_GetPropertyUint32(ctx, obj, i);
    if (JS_IsException(val)) return -1;
    int ret = JS_WriteObjectRec(s, val);
    JS_FreeValue(ctx, val);
    if (ret) return -1;
  }
  if (is_template) {
    // The raw strings follow the elements without a count of their own; the template tag announces
    // them.
    JSValue raw = JS_GetProperty(ctx, obj, JS_ATOM_raw);
    if (JS_IsException(raw)) return -1;
    int ret = JS_WriteObjectRec(s, raw);
    JS_FreeValue(ctx, raw);
    if (ret) return -1;
  }
  return 0;
}

int JS_WriteArrayBuffer(BCWriterState* s, JSValueConst obj) {
  JSArrayBuffer* abuf = JS_VALUE_GET_OBJ(obj)->u.array_buffer;
  // Tested before the tag is written, because a detached buffer has no contents to copy.
  if (abuf->detached) {
    JS_ThrowTypeErrorDetachedArrayBuffer(s->ctx);
    return -1;
  }
  bc_put_u8(s, BC_TAG_ARRAY_BUFFER);
  bc_put_leb128(s, abuf->byte_length);
  dbuf_put(&s->dbuf, abuf->data, abuf->byte_length);
  return 0;
}

// Writes the address of the data block, not its bytes, so the stream has meaning only while that
// block is alive and within the same address space. The block is also listed in sab_tab, which
// lets the caller find the blocks that the stream refers to.
int JS_WriteSharedArrayBuffer(BCWriterState* s, JSValueConst obj) {
  JSArrayBuffer* abuf = JS_VALUE_GET_OBJ(obj)->u.array_buffer;
  js_assert(!abuf->detached);
  if (js_resize_array(s->ctx, reinterpret_cast<void**>(&s->sab_tab), sizeof(s->sab_tab[0]), &s->sab_tab_size,
                      s->sab_tab_len + 1))
    return -1;
  s->sab_tab[s->sab_tab_len++] = abuf->data;
  bc_put_u8(s, BC_TAG_SHARED_ARRAY_BUFFER);
  bc_put_leb128(s, abuf->byte_length);
  bc_put_u64(s, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(abuf->data)));
  return 0;
}

// Writes the kind as a distance from JS_CLASS_UINT8C_ARRAY, so the order of the typed array class
// ids is part of the format. The buffer follows as an object of its own: with references two views
// of one buffer share it, without them its bytes are repeated for each view.
int JS_WriteTypedArray(BCWriterState* s, JSValueConst obj) {
  JSObject* p = JS_VALUE_GET_OBJ(obj);
  JSTypedArray* ta = p->u.array.u1.typed_array;
  bc_put_u8(s, BC_TAG_TYPED_ARRAY);
  bc_put_u8(s, static_cast<uint8_t>(p->class_id - JS_CLASS_UINT8C_ARRAY));
  bc_put_leb128(s, p->u.array.count);
  bc_put_leb128(s, ta->offset);
  return JS_WriteObjectRec(s, JS_MKPTR(JS_TAG_OBJECT, ta->buffer));
}

// The classes written as object records; every other object is written as
// its string form and takes no object index.
bool bc_is_object_record(JSObject* p) {
  switch (p->class_id) {
    case JS_CLASS_OBJECT:
    case JS_CLASS_ARRAY:
    case JS_CLASS_NUMBER:
    case JS_CLASS_STRING:
    case JS_CLASS_BOOLEAN:
    case JS_CLASS_BIG_INT:
    case JS_CLASS_BIG_FLOAT:
    case JS_CLASS_BIG_DECIMAL:
    case JS_CLASS_DATE:
    case JS_CLASS_ARRAY_BUFFER:
    case JS_CLASS_SHARED_ARRAY_BUFFER: return true;
    default: return js_class_is_typed_array(p->class_id);
  }
}

int JS_WriteObjectBody(BCWriterState* s, JSValueConst obj) {
  JSContext* ctx = s->ctx;
  JSObject* p = JS_VALUE_GET_OBJ(obj);
  switch (p->class_id) {
    case JS_CLASS_OBJECT: return JS_WriteObjectTag(s, obj);
    case JS_CLASS_ARRAY: return JS_WriteArray(s, obj);
    case JS_CLASS_NUMBER:
    case JS_CLASS_STRING:
    case JS_CLASS_BOOLEAN:
    case JS_CLASS_BIG_INT:
    case JS_CLASS_BIG_FLOAT:
    // The wrapped primitive follows as an ordinary value record.
    case JS_CLASS_BIG_DECIMAL: bc_put_u8(s, BC_TAG_OBJECT_VALUE); return JS_WriteObjectRec(s, p->u.object_data);
    case JS_CLASS_DATE: bc_put_u8(s, BC_TAG_DATE); return JS_WriteObjectRec(s, p->u.object_data);
    case JS_CLASS_ARRAY_BUFFER: return JS_WriteArrayBuffer(s, obj);
    case JS_CLASS_SHARED_ARRAY_BUFFER:
      if (!s->allow_sab) {
        JS_ThrowInternalError(ctx, "unsupported tag (%d)", JS_TAG_OBJECT);
        return -1;
      }
      return JS_WriteSharedArrayBuffer(s, obj);
    default:
      if (js_class_is_typed_array(p->class_id)) return JS_WriteTypedArray(s, obj);
      break;
  }
  // functions, errors, regular expressions, maps, host objects ...
  JSValue str = JS_ToString(ctx, obj);
  if (JS_IsException(str)) return -1;
  int ret = JS_WriteObjectRec(s, str);
  JS_FreeValue(ctx, str);
  return ret;
}

// Deals with identity before the contents are written. With references a repeated object becomes a
// back reference; without them a repeat is written out again, and only an object inside itself is
// an error.
int JS_WriteObjectValue(BCWriterState* s, JSValueConst obj) {
  JSContext* ctx = s->ctx;
  JSObject* p = JS_VALUE_GET_OBJ(obj);
  if (s->allow_reference) {
    int idx = js_object_list_find(ctx, &s->object_list, p);
    if (idx >= 0) {
      bc_put_u8(s, BC_TAG_OBJECT_REFERENCE);
      bc_put_leb128(s, static_cast<uint32_t>(idx));
      return 0;
    }
    // The object is listed before its body, so a property that points back to it finds the index
    // and the recursion ends. Indexes thus follow the order in which objects are entered, outer
    // before inner.
    if (bc_is_object_record(p) && js_object_list_add(ctx, &s->object_list, p)) return -1;
    return JS_WriteObjectBody(s, obj);
  }
  // without references an object met again on the way down is a cycle
  for (int i = 0; i < s->busy_count; i++) {
    if (s->busy[i] == p) {
      JS_ThrowTypeError(ctx, "circular reference");
      return -1;
    }
  }
  if (js_resize_array(ctx, reinterpret_cast<void**>(&s->busy), sizeof(s->busy[0]), &s->busy_size, s->busy_count + 1))
    return -1;
  // busy is the path from the root to the current object, not a list of all objects met. In [x, x]
  // the first x is taken off again before the second is reached, so both are written in full.
  s->busy[s->busy_count++] = p;
  int ret = JS_WriteObjectBody(s, obj);
  // Taken off after a failure as well, so the path stays balanced.
  s->busy_count--;
  return ret;
}

int JS_WriteModule(BCWriterState* s, JSValueConst obj);

// The central dispatcher, which every nested value passes through. It returns 0 after appending
// one complete record, or -1 with an exception pending; the bytes of a failed write are then
// thrown away by JS_WriteObject2.
int JS_WriteObjectRec(BCWriterState* s, JSValueConst obj) {
  JSContext* ctx = s->ctx;
  // Nesting depth is set by the input, so the check is made at each level and deep data ends in a
  // script exception instead of exhausting the native stack.
  if (js_check_stack_overflow(ctx->rt, 0)) {
    JS_ThrowStackOverflow(ctx);
    return -1;
  }
  int tag = JS_VALUE_GET_TAG(obj);
  switch (tag) {
    case JS_TAG_NULL: bc_put_u8(s, BC_TAG_NULL); return 0;
    case JS_TAG_UNDEFINED: bc_put_u8(s, BC_TAG_UNDEFINED); return 0;
    case JS_TAG_BOOL: bc_put_u8(s, JS_VALUE_GET_BOOL(obj) ? BC_TAG_BOOL_TRUE : BC_TAG_BOOL_FALSE); return 0;
    case JS_TAG_INT:
      bc_put_u8(s, BC_TAG_INT32);
      bc_put_sleb128(s, JS_VALUE_GET_INT(obj));
      return 0;
    case JS_TAG_FLOAT64: {
      double d = JS_VALUE_GET_FLOAT64(obj);
      uint64_t bits;
      // The bits are copied unchanged, which keeps negative zero and the payload of a NaN.
      memcpy(&bits, &d, 8);
      bc_put_u8(s, BC_TAG_FLOAT64);
      bc_put_u64(s, bits);
      return 0;
    }
    case JS_TAG_STRING:
      bc_put_u8(s, BC_TAG_STRING);
      bc_put_string_body(s, JS_VALUE_GET_STRING(obj));
      return 0;
    case JS_TAG_BIG_INT:
    case JS_TAG_BIG_FLOAT:
    case JS_TAG_BIG_DECIMAL: return bc_put_bignum(s, obj);
    case JS_TAG_FUNCTION_BYTECODE:
      // Without JS_WRITE_OBJ_BYTECODE the value falls through to the unsupported tag error below.
      if (!s->allow_bytecode) break;
      return JS_WriteFunctionBytecode(s, obj);
    case JS_TAG_MODULE:
      if (!s->allow_bytecode) break;
      return JS_WriteModule(s, obj);
    case JS_TAG_OBJECT: return JS_WriteObjectValue(s, obj);
    default: break;
  }
  JS_ThrowInternalError(ctx, "unsupported tag (%d)", tag);
  return -1;
}

// The version byte, the atom count and the atom table, moved in front of
// the body written so far.
int JS_WriteObjectAtoms(BCWriterState* s) {
  JSContext* ctx = s->ctx;
  JSRuntime* rt = ctx->rt;
  // The body is set aside so that the put helpers, which append to s->dbuf, can build the head in
  // a fresh buffer. This has to wait for the end of the body, when the atom table and wrote_code
  // are final.
  DynBuf body = s->dbuf;
  js_dbuf_init(ctx, &s->dbuf);
  uint8_t version = s->wrote_code ? BC_VERSION : BC_VERSION_VALUES;
  bc_put_u8(s, s->byte_swap ? (BC_VERSION_SWAPPED | version) : version);
  bc_put_leb128(s, static_cast<uint32_t>(s->idx_to_atom_count));
  // Position i in this list stands for stream index first_atom + i. The strings are reached
  // through the atoms held in idx_to_atom.
  for (int i = 0; i < s->idx_to_atom_count; i++) bc_put_string_body(s, rt->atom_array[s->idx_to_atom[i]]);
  DynBuf head = s->dbuf;
  // Restored before anything can fail, so that on an error the caller frees the body through s as
  // usual.
  s->dbuf = body;
  int ret = -1;
  size_t head_size = head.size;
  if (!dbuf_error(&head) && !dbuf_realloc(&s->dbuf, s->dbuf.size + head_size)) {
    // The body moves up within its own buffer, so the ranges can overlap and memcpy would not do.
    memmove(s->dbuf.buf + head_size, s->dbuf.buf, s->dbuf.size);
    memcpy(s->dbuf.buf, head.buf, head_size);
    s->dbuf.size += head_size;
    ret = 0;
  }
  dbuf_free(&head);
  if (ret) JS_ThrowOutOfMemory(ctx);
  return ret;
}

// Leaves dbuf and sab_tab alone, because JS_WriteObject2 hands them to its caller or frees them.
// It must run after JS_WriteObjectAtoms, which still needs the atoms held here.
void bc_writer_end(BCWriterState* s) {
  JSContext* ctx = s->ctx;
  for (int i = 0; i < s->idx_to_atom_count; i++) JS_FreeAtom(ctx, s->idx_to_atom[i]);
  js_free(ctx, s->idx_to_atom);
  js_free(ctx, s->atom_to_idx);
  js_object_list_end(ctx, &s->object_list);
  js_free(ctx, s->busy);
}

}  // namespace

// ---- modules -----------------------------------------------------------------------------------------

namespace {
// Writes the module's name, its requested modules, its exports, star exports and imports, and last
// its function. Modules are referred to by their position in the requested list, so that list
// keeps its order.
int JS_WriteModule(BCWriterState* s, JSValueConst obj) {
  const JSModuleDef* m = static_cast<JSModuleDef*>(JS_VALUE_GET_PTR(obj));
  s->wrote_code = true;
  bc_put_u8(s, BC_TAG_MODULE);
  if (bc_put_atom(s, m->module_name)) return -1;
  bc_put_leb128(s, m->req_module_entries_count);
  for (int i = 0; i < m->req_module_entries_count; i++) {
    if (bc_put_atom(s, m->req_module_entries[i].module_name)) return -1;
  }
  bc_put_leb128(s, m->export_entries_count);
  for (int i = 0; i < m->export_entries_count; i++) {
    const JSExportEntry* me = &m->export_entries[i];
    bc_put_u8(s, static_cast<uint8_t>(me->export_type));
    // The type byte decides which fields follow: a local export has a variable index, any other
    // kind a requested module index and a local name. The export name ends both forms.
    if (me->export_type == JS_EXPORT_TYPE_LOCAL) {
      bc_put_leb128(s, me->u.local.var_idx);
    } else {
      bc_put_leb128(s, me->u.req_module_idx);
      if (bc_put_atom(s, me->local_name)) return -1;
    }
    if (bc_put_atom(s, me->export_name)) return -1;
  }
  bc_put_leb128(s, m->star_export_entries_count);
  for (int i = 0; i < m->star_export_entries_count; i++) bc_put_leb128(s, m->star_export_entries[i]);
  bc_put_leb128(s, m->import_entries_count);
  for (int i = 0; i < m->import_entries_count; i++) {
    const JSImportEntry* mi = &m->import_entries[i];
    bc_put_leb128(s, mi->var_idx);
    if (bc_put_atom(s, mi->import_name)) return -1;
    bc_put_leb128(s, mi->req_module_idx);
  }
  return JS_WriteObjectRec(s, m->func_obj);
}
}  // namespace

// ---- entry points ------------------------------------------------------------------------------------

uint8_t* JS_WriteObject2(JSContext* ctx, size_t* psize, JSValueConst obj, int flags, uint8_t*** psab_tab,
                         size_t* psab_tab_len) {
  // On success the returned buffer belongs to the caller. On failure the result is null, an
  // exception is pending, and each output pointer that was given is set to zero or null.
  BCWriterState ss, *s = &ss;
  // Zeroing gives every table a null pointer and a count of 0, so the cleanup below works even
  // when the first value already fails.
  memset(s, 0, sizeof(*s));
  s->ctx = ctx;
  s->allow_bytecode = (flags & JS_WRITE_OBJ_BYTECODE) != 0;
  s->byte_swap = (flags & JS_WRITE_OBJ_BSWAP) != 0;
  s->allow_sab = (flags & JS_WRITE_OBJ_SAB) != 0;
  s->allow_reference = (flags & JS_WRITE_OBJ_REFERENCE) != 0;
  s->first_atom = bc_first_atom(s->allow_bytecode);
  js_dbuf_init(ctx, &s->dbuf);
  js_object_list_init(&s->object_list);

  int ret = JS_WriteObjectRec(s, obj);
  if (!ret && dbuf_error(&s->dbuf)) {
    // an append that failed for lack of memory must not give a short string
    JS_ThrowOutOfMemory(ctx);
    ret = -1;
  }
  // The head is built only for a complete body.
  if (!ret) ret = JS_WriteObjectAtoms(s);
  bc_writer_end(s);
  if (ret) {
    dbuf_free(&s->dbuf);
    js_free(ctx, s->sab_tab);
    if (psize) *psize = 0;
    if (psab_tab) *psab_tab = nullptr;
    if (psab_tab_len) *psab_tab_len = 0;
    return nullptr;
  }
  if (psab_tab) {
    *psab_tab = s->sab_tab;
  } else {
    // Frees the list alone, not the shared data blocks it names.
    js_free(ctx, s->sab_tab);
  }
  if (psab_tab_len) *psab_tab_len = static_cast<size_t>(s->sab_tab_len);
  if (psize) *psize = s->dbuf.size;
  return s->dbuf.buf;
}

// For callers that do not need the list of shared data blocks; it is dropped even when
// JS_WRITE_OBJ_SAB is given.
uint8_t* JS_WriteObject(JSContext* ctx, size_t* psize, JSValueConst obj, int flags) {
  return JS_WriteObject2(ctx, psize, obj, flags, nullptr, nullptr);
}
