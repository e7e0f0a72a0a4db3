// The value serialisation reader: one byte string back to one script value.
// The bytes may come from anywhere: every length, count, index, tag and
// reference is checked against what is really there before it is used or
// memory is allocated for it, nesting is bounded, and every failure raises
// an exception and frees what was made. Compiled code is read only when the
// caller allows it, and is not verified.
#include <math.h>
#include <string.h>

#include "engine/jsengine/bignum/js_bigint.h"
#include "engine/jsengine/bignum/js_bignum.h"
#include "engine/jsengine/builtins/js_builtin_buffer.h"
#include "engine/jsengine/compiler/js_bytecode.h"
#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_class_ids.h"
#include "engine/jsengine/core/js_cutils.h"
#include "engine/jsengine/core/js_error.h"
#include "engine/jsengine/core/js_exotic.h"
#include "engine/jsengine/core/js_gc.h"
#include "engine/jsengine/core/js_memory.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_prop_cache.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/core/js_runtime_support.h"
#include "engine/jsengine/core/js_serialize.h"
#include "engine/jsengine/core/js_string.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/jsengine/interpreter/js_module.h"

namespace {

// Nesting of value records beyond which a stream is refused (beside the
// native-stack check, which the embedder may switch off).
constexpr int BC_MAX_DEPTH = 2000;

struct BCReaderState {
  JSContext* ctx;
  const uint8_t* buf_start;
  const uint8_t* ptr;
  const uint8_t* buf_end;
  uint32_t first_atom;
  uint32_t idx_to_atom_count;
  JSAtom* idx_to_atom;  // each atom held
  int error_state;      // -1 once a reading error was reported
  bool allow_sab;
  bool allow_bytecode;
  bool is_rom_data;
  bool allow_reference;
  bool values_only;  // the stream's version is BC_VERSION_VALUES
  // with references: the objects made so far in creation order, each held
  // until the end (null marks the slot of a typed array not made yet)
  JSObject** objects;
  int objects_count;
  int objects_size;
  int depth;
};

uint32_t bc_pos(const BCReaderState* s) { return static_cast<uint32_t>(s->ptr - s->buf_start); }
size_t bc_left(const BCReaderState* s) { return static_cast<size_t>(s->buf_end - s->ptr); }

int bc_read_error_end(BCReaderState* s) {
  if (!s->error_state) JS_ThrowSyntaxError(s->ctx, "read after the end of the buffer");
  s->error_state = -1;
  return -1;
}

// Fails with the end-of-buffer error unless n more bytes are there.
int bc_need(BCReaderState* s, uint64_t n) {
  if (n > bc_left(s)) return bc_read_error_end(s);
  return 0;
}

int bc_get_u8(BCReaderState* s, uint8_t* pval) {
  if (bc_need(s, 1)) {
    *pval = 0;
    return -1;
  }
  *pval = *s->ptr++;
  return 0;
}

int bc_get_u16(BCReaderState* s, uint16_t* pval) {
  if (bc_need(s, 2)) {
    *pval = 0;
    return -1;
  }
  *pval = static_cast<uint16_t>(s->ptr[0] | (s->ptr[1] << 8));
  s->ptr += 2;
  return 0;
}

int bc_get_u64(BCReaderState* s, uint64_t* pval) {
  if (bc_need(s, 8)) {
    *pval = 0;
    return -1;
  }
  uint64_t v = 0;
  for (int i = 0; i < 8; i++) v |= static_cast<uint64_t>(s->ptr[i]) << (8 * i);
  s->ptr += 8;
  *pval = v;
  return 0;
}

int bc_get_leb128(BCReaderState* s, uint32_t* pval) {
  int ret = get_leb128(pval, s->ptr, s->buf_end);
  if (ret < 0) return bc_read_error_end(s);  // cut short, or longer than five bytes
  s->ptr += ret;
  return 0;
}

int bc_get_sleb128(BCReaderState* s, int32_t* pval) {
  int ret = get_sleb128(pval, s->ptr, s->buf_end);
  if (ret < 0) return bc_read_error_end(s);
  s->ptr += ret;
  return 0;
}

// a 16-bit field stored as LEB128: its low 16 bits
int bc_get_leb128_u16(BCReaderState* s, uint16_t* pval) {
  uint32_t v;
  int ret = bc_get_leb128(s, &v);
  *pval = static_cast<uint16_t>(v);
  return ret;
}

// ---- atoms -----------------------------------------------------------------------------------------

int bc_idx_to_atom(BCReaderState* s, JSAtom* patom, uint32_t idx) {
  if (__JS_AtomIsTaggedInt(idx)) {
    *patom = idx;
  } else if (idx < s->first_atom) {
    *patom = JS_DupAtom(s->ctx, idx);
  } else {
    uint32_t i = idx - s->first_atom;
    if (i >= s->idx_to_atom_count) {
      JS_ThrowSyntaxError(s->ctx, "invalid atom index (pos=%u)", bc_pos(s));
      *patom = JS_ATOM_NULL;
      s->error_state = -1;
      return -1;
    }
    *patom = JS_DupAtom(s->ctx, s->idx_to_atom[i]);
  }
  return 0;
}

int bc_get_atom(BCReaderState* s, JSAtom* patom) {
  uint32_t v;
  if (bc_get_leb128(s, &v)) {
    *patom = JS_ATOM_NULL;
    return -1;
  }
  if (v & 1) {
    *patom = __JS_AtomFromUInt32(v >> 1);
    return 0;
  }
  return bc_idx_to_atom(s, patom, v >> 1);
}

// A property key: the empty atom names nothing.
int bc_get_key_atom(BCReaderState* s, JSAtom* patom) {
  if (bc_get_atom(s, patom)) return -1;
  if (*patom == JS_ATOM_NULL) {
    JS_ThrowSyntaxError(s->ctx, "invalid atom index (pos=%u)", bc_pos(s));
    s->error_state = -1;
    return -1;
  }
  return 0;
}

JSString* JS_ReadString(BCReaderState* s) {
  uint32_t len;
  if (bc_get_leb128(s, &len)) return nullptr;
  int is_wide_char = len & 1;
  len >>= 1;
  // the characters must be there before a block is made for them
  if (bc_need(s, static_cast<uint64_t>(len) << is_wide_char)) return nullptr;
  if (len > JS_STRING_LEN_MAX) {
    JS_ThrowInternalError(s->ctx, "string too long");
    s->error_state = -1;
    return nullptr;
  }
  JSString* p = js_alloc_string(s->ctx, static_cast<int>(len), is_wide_char);
  if (!p) {
    s->error_state = -1;
    return nullptr;
  }
  if (is_wide_char) {
    for (uint32_t i = 0; i < len; i++) js_str16(p)[i] = static_cast<char16_t>(s->ptr[2 * i] | (s->ptr[2 * i + 1] << 8));
  } else {
    memcpy(js_str8(p), s->ptr, len);
    js_str8(p)[len] = '\0';
  }
  s->ptr += static_cast<size_t>(len) << is_wide_char;
  return p;
}

// ---- object indexes ------------------------------------------------------------------------------------

int bc_add_object_ref1(BCReaderState* s, JSObject* p) {
  if (js_resize_array(s->ctx, reinterpret_cast<void**>(&s->objects), sizeof(s->objects[0]), &s->objects_size,
                      s->objects_count + 1))
    return -1;
  if (p) JS_DupValue(s->ctx, JS_MKPTR(JS_TAG_OBJECT, p));
  s->objects[s->objects_count++] = p;
  return 0;
}

int bc_add_object_ref(BCReaderState* s, JSValueConst obj) {
  if (!s->allow_reference) return 0;
  return bc_add_object_ref1(s, JS_VALUE_GET_OBJ(obj));
}

// ---- value records -------------------------------------------------------------------------------------

JSValue JS_ReadObjectRec(BCReaderState* s);

JSValue JS_ReadObjectTag(BCReaderState* s) {
  JSContext* ctx = s->ctx;
  JSValue obj = JS_NewObject(ctx);
  if (JS_IsException(obj)) return obj;
  uint32_t prop_count;
  if (bc_add_object_ref(s, obj) || bc_get_leb128(s, &prop_count)) goto fail;
  for (uint32_t i = 0; i < prop_count; i++) {
    JSAtom atom;
    if (bc_get_key_atom(s, &atom)) goto fail;
    JSValue val = JS_ReadObjectRec(s);
    if (JS_IsException(val)) {
      JS_FreeAtom(ctx, atom);
      goto fail;
    }
    int ret = JS_DefinePropertyValue(ctx, obj, atom, val, JS_PROP_C_W_E);
    JS_FreeAtom(ctx, atom);
    if (ret < 0) goto fail;
  }
  return obj;
fail:
  JS_FreeValue(ctx, obj);
  return JS_EXCEPTION;
}

JSValue JS_ReadArray(BCReaderState* s, int tag) {
  JSContext* ctx = s->ctx;
  bool is_template = tag == BC_TAG_TEMPLATE_OBJECT;
  JSValue obj = JS_NewArray(ctx);
  if (JS_IsException(obj)) return obj;
  uint32_t len;
  if (bc_add_object_ref(s, obj) || bc_get_leb128(s, &len)) goto fail;
  for (uint32_t i = 0; i < len; i++) {
    JSValue val = JS_ReadObjectRec(s);
    if (JS_IsException(val)) goto fail;
    if (JS_DefinePropertyValueUint32(ctx, obj, i, val, is_template ? JS_PROP_ENUMERABLE : JS_PROP_C_W_E) < 0) goto fail;
  }
  if (is_template) {
    JSValue val = JS_ReadObjectRec(s);
    if (JS_IsException(val)) goto fail;
    if (!JS_IsUndefined(val) && JS_DefinePropertyValue(ctx, obj, JS_ATOM_raw, val, 0) < 0) goto fail;
    if (JS_PreventExtensions(ctx, obj) < 0) goto fail;
  }
  return obj;
fail:
  JS_FreeValue(ctx, obj);
  return JS_EXCEPTION;
}

// Big numbers: the exponent field, then (finite, non-zero) the mantissa.
// The stream's 32-bit words and 9-digit limbs are moved into the library's
// 64-bit limbs (19 digits for decimals); a mantissa whose top is not
// normalised is normalised, which keeps its value.
int bc_read_bf_mantissa(BCReaderState* s, bf_t* a, uint32_t len) {
  if (bc_need(s, len)) return -1;
  uint64_t nwords = (static_cast<uint64_t>(len) + 3) / 4;
  uint64_t nlimbs = (nwords + 1) / 2;
  if (bf_resize(a, nlimbs)) {
    JS_ThrowOutOfMemory(s->ctx);
    return -1;
  }
  memset(a->tab, 0, sizeof(limb_t) * nlimbs);
  // the word at stream position i goes to word i + pad of the limb vector
  uint64_t pad = 2 * nlimbs - nwords;
  auto put_word = [a](uint64_t w, uint32_t v) { a->tab[w / 2] |= static_cast<limb_t>(v) << (32 * (w & 1)); };
  uint32_t n = len % 4;
  uint64_t i = 0;
  if (n) {
    uint32_t v = 0;
    for (uint32_t j = 0; j < n; j++) v |= static_cast<uint32_t>(s->ptr[j]) << (8 * (4 - n + j));
    s->ptr += n;
    put_word(pad, v);
    i = 1;
  }
  for (; i < nwords; i++) {
    uint32_t v = static_cast<uint32_t>(s->ptr[0]) | (static_cast<uint32_t>(s->ptr[1]) << 8) |
                 (static_cast<uint32_t>(s->ptr[2]) << 16) | (static_cast<uint32_t>(s->ptr[3]) << 24);
    s->ptr += 4;
    put_word(pad + i, v);
  }
  return 0;
}

int bc_read_bfdec_mantissa(BCReaderState* s, bfdec_t* a, uint32_t len) {
  if (bc_need(s, (static_cast<uint64_t>(len) + 1) / 2)) return -1;
  uint64_t nlimbs = (static_cast<uint64_t>(len) + LIMB_DIGITS - 1) / LIMB_DIGITS;
  if (bfdec_resize(a, nlimbs)) {
    JS_ThrowOutOfMemory(s->ctx);
    return -1;
  }
  memset(a->tab, 0, sizeof(limb_t) * nlimbs);
  // digit k (0 = least significant of the stream) sits at digit position
  // k + pad of the limb vector, counted from the lowest digit of tab[0]
  uint64_t pad = nlimbs * LIMB_DIGITS - len;
  for (uint32_t k = 0; k < len; k++) {
    uint8_t nibble = (k & 1) ? (s->ptr[k / 2] >> 4) : (s->ptr[k / 2] & 0xF);
    if (nibble >= 10) {
      JS_ThrowInternalError(s->ctx, "invalid digit");
      return -1;
    }
    uint64_t pos = k + pad;
    limb_t scale = 1;
    for (uint64_t j = pos % LIMB_DIGITS; j > 0; j--) scale *= 10;
    a->tab[pos / LIMB_DIGITS] += nibble * scale;
  }
  s->ptr += (static_cast<size_t>(len) + 1) / 2;
  return 0;
}

JSValue JS_ReadBigNum(BCReaderState* s, int tag) {
  JSContext* ctx = s->ctx;
  JSValue obj;
  bf_t* a;
  if (tag == BC_TAG_BIG_DECIMAL) {
    obj = JS_NewBigDecimal(ctx);
    if (JS_IsException(obj)) return obj;
    a = &static_cast<JSBigDecimal*>(JS_VALUE_GET_PTR(obj))->num;
  } else {
    JSBigFloat* p = js_new_bignum_block(ctx);
    if (!p) return JS_EXCEPTION;
    obj = JS_MKPTR(tag == BC_TAG_BIG_INT ? JS_TAG_BIG_INT : JS_TAG_BIG_FLOAT, p);
    a = &p->num;
  }
  int32_t e;
  if (bc_get_sleb128(s, &e)) goto fail;
  {
    int sign = e & 1;
    int32_t x = e >> 1;
    if (x == 0) {
      bf_set_zero(a, sign);
    } else if (x == 1) {
      bf_set_inf(a, sign);
    } else if (x == 2) {
      bf_set_nan(a);
    } else {
      uint32_t len;
      if (bc_get_leb128(s, &len)) goto fail;
      if (len == 0) {
        JS_ThrowInternalError(ctx, "invalid bignum length");
        goto fail;
      }
      if (tag == BC_TAG_BIG_DECIMAL) {
        if (bc_read_bfdec_mantissa(s, a, len)) goto fail;
      } else {
        if (bc_read_bf_mantissa(s, a, len)) goto fail;
      }
      a->expn = x >= 3 ? x - 3 : x;
      a->sign = sign;
      if (tag == BC_TAG_BIG_DECIMAL)
        bfdec_normalize_and_round(a, BF_PREC_INF, 0);
      else
        bf_normalize_and_round(a, BF_PREC_INF, BF_RNDZ);
    }
  }
  if (tag == BC_TAG_BIG_INT) {
    // a big integer is a finite integer; its zero has no sign
    if (a->expn == BF_EXP_INF || a->expn == BF_EXP_NAN || (a->expn != BF_EXP_ZERO && bf_get_exp_min(a) < 0)) {
      JS_ThrowSyntaxError(ctx, "invalid big integer");
      goto fail;
    }
    if (a->expn == BF_EXP_ZERO) a->sign = 0;
  }
  return obj;
fail:
  JS_FreeValue(ctx, obj);
  return JS_EXCEPTION;
}

JSValue JS_ReadTypedArray(BCReaderState* s) {
  JSContext* ctx = s->ctx;
  uint8_t array_tag;
  uint32_t len, offset;
  if (bc_get_u8(s, &array_tag)) return JS_EXCEPTION;
  if (array_tag >= JS_CLASS_FLOAT64_ARRAY - JS_CLASS_UINT8C_ARRAY + 1)
    return JS_ThrowTypeError(ctx, "invalid typed array");
  if (bc_get_leb128(s, &len) || bc_get_leb128(s, &offset)) return JS_EXCEPTION;
  // the object's index is taken before its buffer's
  int slot = -1;
  if (s->allow_reference) {
    slot = s->objects_count;
    if (bc_add_object_ref1(s, nullptr)) return JS_EXCEPTION;
  }
  JSValue array_buffer = JS_ReadObjectRec(s);
  if (JS_IsException(array_buffer)) return array_buffer;
  JSClassID class_id = JS_CLASS_UINT8C_ARRAY + array_tag;
  JSValue obj = JS_EXCEPTION;
  JSArrayBuffer* abuf = js_array_buffer_record(ctx, array_buffer);
  if (abuf) {
    // the range rules of the typed-array constructor
    int shift = typed_array_size_log2(class_id);
    uint32_t size = 1u << shift;
    if (abuf->detached) {
      JS_ThrowTypeErrorDetachedArrayBuffer(ctx);
    } else if ((offset & (size - 1)) != 0 || offset > static_cast<uint32_t>(abuf->byte_length)) {
      JS_ThrowRangeError(ctx, "invalid offset");
    } else if (len > (static_cast<uint32_t>(abuf->byte_length) - offset) >> shift) {
      JS_ThrowRangeError(ctx, "invalid length");
    } else {
      obj = js_create_from_ctor(ctx, JS_UNDEFINED, class_id);
      if (!JS_IsException(obj) && js_typed_array_attach(ctx, obj, JS_DupValue(ctx, array_buffer), offset, len)) {
        JS_FreeValue(ctx, obj);
        obj = JS_EXCEPTION;
      }
    }
  }
  JS_FreeValue(ctx, array_buffer);
  if (!JS_IsException(obj) && slot >= 0) {
    s->objects[slot] = JS_VALUE_GET_OBJ(JS_DupValue(ctx, obj));
  }
  return obj;
}

JSValue JS_ReadArrayBuffer(BCReaderState* s) {
  uint32_t byte_length;
  if (bc_get_leb128(s, &byte_length) || bc_need(s, byte_length)) return JS_EXCEPTION;
  JSValue obj = JS_NewArrayBufferCopy(s->ctx, s->ptr, byte_length);
  if (JS_IsException(obj)) return obj;
  if (bc_add_object_ref(s, obj)) {
    JS_FreeValue(s->ctx, obj);
    return JS_EXCEPTION;
  }
  s->ptr += byte_length;
  return obj;
}

// The memory block is the writer's, in this process; the duplicate hook is
// told of the new user and nothing is copied.
JSValue JS_ReadSharedArrayBuffer(BCReaderState* s) {
  uint32_t byte_length;
  uint64_t addr;
  if (bc_get_leb128(s, &byte_length) || bc_get_u64(s, &addr)) return JS_EXCEPTION;
  JSValue obj = js_array_buffer_constructor3(s->ctx, JS_UNDEFINED, byte_length, JS_CLASS_SHARED_ARRAY_BUFFER,
                                             reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(addr)),
                                             js_array_buffer_free, nullptr, false);
  if (JS_IsException(obj)) return obj;
  if (bc_add_object_ref(s, obj)) {
    JS_FreeValue(s->ctx, obj);
    return JS_EXCEPTION;
  }
  return obj;
}

JSValue JS_ReadDate(BCReaderState* s) {
  JSContext* ctx = s->ctx;
  JSValue val = JS_ReadObjectRec(s);
  if (JS_IsException(val)) return val;
  if (!JS_IsNumber(val)) {
    JS_FreeValue(ctx, val);
    return JS_ThrowTypeError(ctx, "Number tag expected for date");
  }
  double d;
  JS_ToFloat64(ctx, &d, val);
  // a Date holds a clipped time value: anything else is not one
  if (!(fabs(d) <= 8.64e15))
    d = NAN;
  else
    d = trunc(d) + 0.0;
  JSValue obj = JS_NewDate(ctx, d);
  if (JS_IsException(obj)) return obj;
  if (bc_add_object_ref(s, obj)) {
    JS_FreeValue(ctx, obj);
    return JS_EXCEPTION;
  }
  return obj;
}

JSValue JS_ReadObjectValue(BCReaderState* s) {
  JSContext* ctx = s->ctx;
  JSValue val = JS_ReadObjectRec(s);
  if (JS_IsException(val)) return val;
  JSValue obj = JS_ToObject(ctx, val);
  JS_FreeValue(ctx, val);
  if (JS_IsException(obj)) return obj;
  if (bc_add_object_ref(s, obj)) {
    JS_FreeValue(ctx, obj);
    return JS_EXCEPTION;
  }
  return obj;
}

JSValue JS_ReadObjectReference(BCReaderState* s) {
  JSContext* ctx = s->ctx;
  if (!s->allow_reference) return JS_ThrowSyntaxError(ctx, "object references are not allowed");
  uint32_t val;
  if (bc_get_leb128(s, &val)) return JS_EXCEPTION;
  if (val >= static_cast<uint32_t>(s->objects_count))
    return JS_ThrowSyntaxError(ctx, "invalid object reference (%u >= %u)", val, s->objects_count);
  // the slot of a typed array whose buffer is still being read
  if (!s->objects[val]) return JS_ThrowSyntaxError(ctx, "invalid object reference (%u is not made yet)", val);
  return JS_DupValue(ctx, JS_MKPTR(JS_TAG_OBJECT, s->objects[val]));
}

// ---- compiled functions --------------------------------------------------------------------------------

// Marks each entry of b's table that more than one field instruction of
// its code names (JS_PROP_CACHE_SHARED_SITE): the lookups of different keys
// would meet in it. -1 when out of memory (the exception is pending).
static int share_repeated_sites(JSContext* ctx, JSFunctionBytecode* b, const uint8_t* bc_buf, int bc_len) {
  auto* named = static_cast<uint8_t*>(js_mallocz(ctx, b->field_site_count));
  if (!named) return -1;
  for (int pos = 0; pos < bc_len; pos += short_opcode_info(bc_buf[pos]).size) {
    int op = bc_buf[pos];
    if (op != OP_get_field_site && op != OP_get_field2_site && op != OP_put_field_site) continue;
    uint16_t site;
    memcpy(&site, bc_buf + pos + 5, 2);
    if (named[site]) js_field_site_share(b, site);
    named[site] = 1;
  }
  js_free(ctx, named);
  return 0;
}

// Translates the atom operands of the code from stream indexes to atoms (or,
// with the code used in place, takes a reference to each). On failure the
// function's code length is cut to the failing instruction, so that its
// release drops only the atoms already taken.
int JS_ReadFunctionBytecode(BCReaderState* s, JSFunctionBytecode* b, uint8_t* bc_buf, int bc_len) {
  // field instructions, and the highest table entry they name
  uint32_t field_sites = 0, last_field_site = 0;
  // whether each field instruction names a later entry than the one before,
  // as the compiler numbers them: then no two name the same one
  bool sites_ascend = true;
  for (int pos = 0; pos < bc_len;) {
    int op = bc_buf[pos];
    // the compiler's own field forms never reach final code
    bool compile_only = op == OP_get_field || op == OP_get_field2 || op == OP_put_field;
    if (op >= OP_COUNT || compile_only || short_opcode_info(op).size == 0 ||
        short_opcode_info(op).size > bc_len - pos) {
      b->byte_code_len = pos;
      JS_ThrowSyntaxError(s->ctx, "invalid bytecode (pos=%d)", pos);
      return -1;
    }
    const JSOpCode& oi = short_opcode_info(op);
    if (op == OP_get_loc_loc && (bc_buf[pos + 1] >= b->var_count || bc_buf[pos + 2] >= b->var_count)) {
      b->byte_code_len = pos;
      JS_ThrowSyntaxError(s->ctx, "invalid local (pos=%d)", pos);
      return -1;
    }
    if (op == OP_get_field_site || op == OP_get_field2_site || op == OP_put_field_site) {
      uint16_t site;
      memcpy(&site, bc_buf + pos + 5, 2);
      if (field_sites && site <= last_field_site) sites_ascend = false;
      field_sites++;
      if (site > last_field_site) last_field_site = site;
    }
    switch (oi.fmt) {
      case OP_FMT_atom:
      case OP_FMT_atom_u8:
      case OP_FMT_atom_u16:
      case OP_FMT_atom_label_u8:
      case OP_FMT_atom_label_u16: {
        uint32_t idx;
        memcpy(&idx, bc_buf + pos + 1, 4);
        JSAtom atom;
        if (bc_idx_to_atom(s, &atom, idx)) {
          b->byte_code_len = pos;
          return -1;
        }
        if (!b->read_only_bytecode) {
          memcpy(bc_buf + pos + 1, &atom, 4);
        } else if (atom != idx) {
          // cannot happen: code is used in place only with an identity table
          JS_FreeAtom(s->ctx, atom);
          b->byte_code_len = pos;
          JS_ThrowSyntaxError(s->ctx, "invalid atom index (pos=%u)", bc_pos(s));
          return -1;
        }
        break;
      }
      default: break;
    }
    pos += oi.size;
  }
  // Each instruction names an entry of a table as long as the count of
  // instructions (the last one shared past the operand's range): one that
  // names an entry beyond would read and write outside it.
  b->byte_code_len = bc_len;
  if (!field_sites) return 0;
  uint32_t entries = field_sites < JS_FIELD_SITES_MAX ? field_sites : JS_FIELD_SITES_MAX;
  if (last_field_site >= entries) {
    JS_ThrowSyntaxError(s->ctx, "invalid field site (%u of %u)", last_field_site, entries);
    return -1;
  }
  if (js_field_sites_alloc(s->ctx, b, entries)) return -1;
  return sites_ascend ? 0 : share_repeated_sites(s->ctx, b, bc_buf, bc_len);
}

static size_t align8(size_t v) { return (v + 7) & ~static_cast<size_t>(7); }

JSValue JS_ReadFunctionTag(BCReaderState* s) {
  JSContext* ctx = s->ctx;
  uint16_t v16;
  uint8_t js_mode;
  JSAtom func_name;
  uint16_t arg_count, var_count, defined_arg_count, stack_size;
  uint32_t closure_var_count, cpool_count, byte_code_len, local_count;
  if (bc_get_u16(s, &v16) || bc_get_u8(s, &js_mode) || bc_get_atom(s, &func_name)) return JS_EXCEPTION;
  if (bc_get_leb128_u16(s, &arg_count) || bc_get_leb128_u16(s, &var_count) ||
      bc_get_leb128_u16(s, &defined_arg_count) || bc_get_leb128_u16(s, &stack_size) ||
      bc_get_leb128(s, &closure_var_count) || bc_get_leb128(s, &cpool_count) || bc_get_leb128(s, &byte_code_len) ||
      bc_get_leb128(s, &local_count)) {
    JS_FreeAtom(ctx, func_name);
    return JS_EXCEPTION;
  }
  // The release of a function walks arg_count + var_count definitions: a
  // record that keeps them must have exactly that many.
  if (local_count != 0 && local_count != static_cast<uint32_t>(arg_count) + var_count) {
    JS_FreeAtom(ctx, func_name);
    return JS_ThrowSyntaxError(ctx, "invalid local variable count (%u)", local_count);
  }
  bool has_debug = (v16 >> 10) & 1;
  bool in_place = s->is_rom_data;
  // every part takes at least this many bytes of the stream: nothing is
  // allocated for counts the input cannot hold
  uint64_t least = static_cast<uint64_t>(local_count) * 4 + static_cast<uint64_t>(closure_var_count) * 3 +
                   byte_code_len + cpool_count;
  if (bc_need(s, least)) {
    JS_FreeAtom(ctx, func_name);
    return JS_EXCEPTION;
  }
  size_t function_size = has_debug ? sizeof(JSFunctionBytecode) : offsetof(JSFunctionBytecode, debug);
  size_t cpool_offset = align8(function_size);
  function_size = cpool_offset + cpool_count * sizeof(JSValue);
  size_t vardefs_offset = align8(function_size);
  function_size = vardefs_offset + local_count * sizeof(JSVarDef);
  size_t closure_var_offset = align8(function_size);
  function_size = closure_var_offset + closure_var_count * sizeof(JSClosureVar);
  size_t byte_code_offset = function_size;
  if (!in_place) function_size += byte_code_len;

  JSFunctionBytecode* b = static_cast<JSFunctionBytecode*>(js_mallocz(ctx, function_size));
  if (!b) {
    JS_FreeAtom(ctx, func_name);
    return JS_EXCEPTION;
  }
  uint8_t* block = reinterpret_cast<uint8_t*>(b);
  b->header.ref_count = 1;
  b->has_prototype = v16 & 1;
  b->has_simple_parameter_list = (v16 >> 1) & 1;
  b->is_derived_class_constructor = (v16 >> 2) & 1;
  b->need_home_object = (v16 >> 3) & 1;
  b->func_kind = (v16 >> 4) & 3;
  b->new_target_allowed = (v16 >> 6) & 1;
  b->super_call_allowed = (v16 >> 7) & 1;
  b->super_allowed = (v16 >> 8) & 1;
  b->arguments_allowed = (v16 >> 9) & 1;
  b->has_debug = has_debug;
  b->backtrace_barrier = (v16 >> 11) & 1;
  b->read_only_bytecode = in_place;
  b->js_mode = js_mode;
  b->func_name = func_name;
  b->arg_count = arg_count;
  b->var_count = var_count;
  b->defined_arg_count = defined_arg_count;
  b->stack_size = stack_size;
  // zero-filled parts release as nothing, so the record can be freed whole
  // from here at any point
  if (cpool_count) b->cpool = reinterpret_cast<JSValue*>(block + cpool_offset);
  b->cpool_count = static_cast<int>(cpool_count);
  if (local_count) b->vardefs = reinterpret_cast<JSVarDef*>(block + vardefs_offset);
  if (closure_var_count) b->closure_var = reinterpret_cast<JSClosureVar*>(block + closure_var_offset);
  b->closure_var_count = static_cast<int>(closure_var_count);
  b->byte_code_buf = in_place ? nullptr : block + byte_code_offset;
  b->byte_code_len = 0;
  add_gc_object(ctx->rt, &b->header, JS_GC_OBJ_TYPE_FUNCTION_BYTECODE);
  JSValue obj = JS_MKPTR(JS_TAG_FUNCTION_BYTECODE, b);

  for (uint32_t i = 0; i < local_count; i++) {
    JSVarDef* vd = &b->vardefs[i];
    uint32_t scope_level, scope_next;
    uint8_t flags;
    if (bc_get_atom(s, &vd->var_name) || bc_get_leb128(s, &scope_level) || bc_get_leb128(s, &scope_next) ||
        bc_get_u8(s, &flags))
      goto fail;
    vd->scope_level = static_cast<int>(scope_level);
    vd->scope_next = static_cast<int>(scope_next) - 1;
    vd->var_kind = flags & 15;
    vd->is_const = (flags >> 4) & 1;
    vd->is_lexical = (flags >> 5) & 1;
    vd->is_captured = (flags >> 6) & 1;
  }
  for (uint32_t i = 0; i < closure_var_count; i++) {
    JSClosureVar* cv = &b->closure_var[i];
    uint16_t var_idx;
    uint8_t flags;
    if (bc_get_atom(s, &cv->var_name) || bc_get_leb128_u16(s, &var_idx) || bc_get_u8(s, &flags)) goto fail;
    cv->var_idx = var_idx;
    cv->is_local = flags & 1;
    cv->is_arg = (flags >> 1) & 1;
    cv->is_const = (flags >> 2) & 1;
    cv->is_lexical = (flags >> 3) & 1;
    cv->var_kind = (flags >> 4) & 15;
  }
  if (bc_need(s, byte_code_len)) goto fail;
  if (in_place) {
    b->byte_code_buf = const_cast<uint8_t*>(s->ptr);
  } else {
    memcpy(b->byte_code_buf, s->ptr, byte_code_len);
  }
  s->ptr += byte_code_len;
  if (JS_ReadFunctionBytecode(s, b, b->byte_code_buf, static_cast<int>(byte_code_len))) goto fail;
  if (has_debug) {
    uint32_t line_num, pc2line_len;
    if (bc_get_atom(s, &b->debug.filename) || bc_get_leb128(s, &line_num) || bc_get_leb128(s, &pc2line_len) ||
        bc_need(s, pc2line_len))
      goto fail;
    b->debug.line_num = static_cast<int>(line_num);
    // an empty table is kept as a block: no table means no line information
    b->debug.pc2line_buf = static_cast<uint8_t*>(js_mallocz(ctx, pc2line_len ? pc2line_len : 1));
    if (!b->debug.pc2line_buf) goto fail;
    memcpy(b->debug.pc2line_buf, s->ptr, pc2line_len);
    b->debug.pc2line_len = static_cast<int>(pc2line_len);
    s->ptr += pc2line_len;
  }
  for (uint32_t i = 0; i < cpool_count; i++) {
    JSValue val = JS_ReadObjectRec(s);
    if (JS_IsException(val)) goto fail;
    b->cpool[i] = val;
  }
  b->realm = JS_DupContext(ctx);
  return obj;
fail:
  JS_FreeValue(ctx, obj);
  return JS_EXCEPTION;
}

JSValue JS_ReadModule(BCReaderState* s);

JSValue JS_ReadObjectRec(BCReaderState* s) {
  JSContext* ctx = s->ctx;
  if (js_check_stack_overflow(ctx->rt, 0) || s->depth >= BC_MAX_DEPTH) return JS_ThrowStackOverflow(ctx);
  uint8_t tag;
  if (bc_get_u8(s, &tag)) return JS_EXCEPTION;
  s->depth++;
  JSValue obj;
  switch (tag) {
    case BC_TAG_NULL: obj = JS_NULL; break;
    case BC_TAG_UNDEFINED: obj = JS_UNDEFINED; break;
    case BC_TAG_BOOL_FALSE:
    case BC_TAG_BOOL_TRUE: obj = JS_NewBool(ctx, tag == BC_TAG_BOOL_TRUE); break;
    case BC_TAG_INT32: {
      int32_t v;
      obj = bc_get_sleb128(s, &v) ? JS_EXCEPTION : JS_NewInt32(ctx, v);
      break;
    }
    case BC_TAG_FLOAT64: {
      uint64_t v;
      double d;
      if (bc_get_u64(s, &v)) {
        obj = JS_EXCEPTION;
        break;
      }
      memcpy(&d, &v, 8);
      obj = __JS_NewFloat64(ctx, d);  // an integral double stays a double
      break;
    }
    case BC_TAG_STRING: {
      JSString* p = JS_ReadString(s);
      obj = p ? JS_MKPTR(JS_TAG_STRING, p) : JS_EXCEPTION;
      break;
    }
    case BC_TAG_OBJECT: obj = JS_ReadObjectTag(s); break;
    case BC_TAG_ARRAY:
    case BC_TAG_TEMPLATE_OBJECT: obj = JS_ReadArray(s, tag); break;
    case BC_TAG_BIG_INT:
    case BC_TAG_BIG_FLOAT:
    case BC_TAG_BIG_DECIMAL: obj = JS_ReadBigNum(s, tag); break;
    case BC_TAG_FUNCTION_BYTECODE:
      if (!s->allow_bytecode) goto invalid_tag;
      if (s->values_only) goto old_code;
      obj = JS_ReadFunctionTag(s);
      break;
    case BC_TAG_MODULE:
      if (!s->allow_bytecode) goto invalid_tag;
      if (s->values_only) goto old_code;
      obj = JS_ReadModule(s);
      break;
    case BC_TAG_TYPED_ARRAY: obj = JS_ReadTypedArray(s); break;
    case BC_TAG_ARRAY_BUFFER: obj = JS_ReadArrayBuffer(s); break;
    case BC_TAG_SHARED_ARRAY_BUFFER:
      if (!s->allow_sab || !ctx->rt->sab_funcs.sab_dup) goto invalid_tag;
      obj = JS_ReadSharedArrayBuffer(s);
      break;
    case BC_TAG_DATE: obj = JS_ReadDate(s); break;
    case BC_TAG_OBJECT_VALUE: obj = JS_ReadObjectValue(s); break;
    case BC_TAG_OBJECT_REFERENCE: obj = JS_ReadObjectReference(s); break;
    default:
    invalid_tag:
      obj = JS_ThrowSyntaxError(ctx, "invalid tag (tag=%d pos=%u)", tag, bc_pos(s));
      break;
    old_code:
      // code of the earlier instruction set, which this engine does not run
      obj = JS_ThrowSyntaxError(ctx, "invalid version (%d expected=%d)", BC_VERSION_VALUES, BC_VERSION);
      break;
  }
  s->depth--;
  return obj;
}

// ---- the head --------------------------------------------------------------------------------------------

int JS_ReadObjectAtoms(BCReaderState* s) {
  JSContext* ctx = s->ctx;
  uint8_t version_byte;
  if (bc_get_u8(s, &version_byte)) return -1;
  if (version_byte != BC_VERSION && version_byte != BC_VERSION_VALUES) {
    JS_ThrowSyntaxError(ctx, "invalid version (%d expected=%d)", version_byte, BC_VERSION);
    return -1;
  }
  s->values_only = version_byte == BC_VERSION_VALUES;
  uint32_t count;
  if (bc_get_leb128(s, &count)) return -1;
  if (count == 0) return 0;
  // each entry takes at least one byte
  if (bc_need(s, count)) return -1;
  s->idx_to_atom = static_cast<JSAtom*>(js_mallocz(ctx, sizeof(s->idx_to_atom[0]) * count));
  if (!s->idx_to_atom) return -1;
  for (uint32_t i = 0; i < count; i++) {
    JSString* p = JS_ReadString(s);
    if (!p) return -1;
    JSAtom atom = JS_NewAtomStr(ctx, p);
    if (atom == JS_ATOM_NULL) {
      s->error_state = -1;
      return -1;
    }
    s->idx_to_atom[i] = atom;
    s->idx_to_atom_count = i + 1;
    // code is used in place only when the stream's indexes are the atoms
    if (s->is_rom_data && atom != s->first_atom + i) s->is_rom_data = false;
  }
  return 0;
}

void bc_reader_free(BCReaderState* s) {
  JSContext* ctx = s->ctx;
  for (uint32_t i = 0; i < s->idx_to_atom_count; i++) JS_FreeAtom(ctx, s->idx_to_atom[i]);
  js_free(ctx, s->idx_to_atom);
  for (int i = 0; i < s->objects_count; i++) {
    if (s->objects[i]) JS_FreeValue(ctx, JS_MKPTR(JS_TAG_OBJECT, s->objects[i]));
  }
  js_free(ctx, s->objects);
}

}  // namespace

// ---- modules ------------------------------------------------------------------------------------------------

namespace {
// A count of entries of at least `least` bytes each, checked against the
// input before the entries are allocated.
int bc_get_count(BCReaderState* s, int* pcount, uint32_t least) {
  uint32_t v;
  if (bc_get_leb128(s, &v) || bc_need(s, static_cast<uint64_t>(v) * least)) return -1;
  *pcount = static_cast<int>(v);
  return 0;
}

int bc_get_index(BCReaderState* s, int* pidx, int count) {
  uint32_t v;
  if (bc_get_leb128(s, &v)) return -1;
  // a module index names one of the record's requested modules
  if (count >= 0 && v >= static_cast<uint32_t>(count)) {
    JS_ThrowSyntaxError(s->ctx, "invalid module index (%u >= %d)", v, count);
    return -1;
  }
  *pidx = static_cast<int>(v);
  return 0;
}

template <typename T> int bc_alloc_entries(BCReaderState* s, T** ptab, int* pcount, int* psize, int count) {
  if (count == 0) return 0;
  *ptab = static_cast<T*>(js_mallocz(s->ctx, sizeof(T) * count));
  if (!*ptab) return -1;
  *pcount = *psize = count;
  return 0;
}

JSValue JS_ReadModule(BCReaderState* s) {
  JSContext* ctx = s->ctx;
  JSAtom module_name;
  if (bc_get_atom(s, &module_name)) return JS_EXCEPTION;
  JSModuleDef* m = js_new_module_def(ctx, module_name);  // takes the name
  if (!m) return JS_EXCEPTION;
  int count, req_count;
  if (bc_get_count(s, &req_count, 1) ||
      bc_alloc_entries(s, &m->req_module_entries, &m->req_module_entries_count, &m->req_module_entries_size, req_count))
    goto fail;
  for (int i = 0; i < req_count; i++) {
    if (bc_get_atom(s, &m->req_module_entries[i].module_name)) goto fail;
  }
  if (bc_get_count(s, &count, 3) ||
      bc_alloc_entries(s, &m->export_entries, &m->export_entries_count, &m->export_entries_size, count))
    goto fail;
  for (int i = 0; i < count; i++) {
    JSExportEntry* me = &m->export_entries[i];
    uint8_t export_type;
    if (bc_get_u8(s, &export_type)) goto fail;
    if (export_type == JS_EXPORT_TYPE_LOCAL) {
      if (bc_get_index(s, &me->u.local.var_idx, -1)) goto fail;
    } else {
      me->export_type = JS_EXPORT_TYPE_INDIRECT;
      if (bc_get_index(s, &me->u.req_module_idx, req_count) || bc_get_atom(s, &me->local_name)) goto fail;
    }
    if (bc_get_atom(s, &me->export_name)) goto fail;
  }
  if (bc_get_count(s, &count, 1) ||
      bc_alloc_entries(s, &m->star_export_entries, &m->star_export_entries_count, &m->star_export_entries_size, count))
    goto fail;
  for (int i = 0; i < count; i++) {
    int idx;
    if (bc_get_index(s, &idx, req_count)) goto fail;
    m->star_export_entries[i] = idx;
  }
  if (bc_get_count(s, &count, 3) ||
      bc_alloc_entries(s, &m->import_entries, &m->import_entries_count, &m->import_entries_size, count))
    goto fail;
  for (int i = 0; i < count; i++) {
    JSImportEntry* mi = &m->import_entries[i];
    if (bc_get_index(s, &mi->var_idx, -1) || bc_get_atom(s, &mi->import_name) ||
        bc_get_index(s, &mi->req_module_idx, req_count))
      goto fail;
  }
  m->func_obj = JS_ReadObjectRec(s);
  if (JS_IsException(m->func_obj)) {
    m->func_obj = JS_UNDEFINED;
    goto fail;
  }
  // the context's list holds the record's first reference, the value another
  m->ref_count++;
  return JS_MKPTR(JS_TAG_MODULE, m);
fail:
  js_free_module_def(ctx, m);
  return JS_EXCEPTION;
}
}  // namespace

// ---- entry points -------------------------------------------------------------------------------------------

JSValue JS_ReadObject2(JSContext* ctx, const uint8_t* buf, size_t buf_len, int flags, size_t* pleft_over) {
  ctx->binary_object_count++;
  ctx->binary_object_size += buf_len;
  BCReaderState ss, *s = &ss;
  memset(s, 0, sizeof(*s));
  s->ctx = ctx;
  s->buf_start = buf;
  s->buf_end = buf + buf_len;
  s->ptr = buf;
  s->allow_bytecode = (flags & JS_READ_OBJ_BYTECODE) != 0;
  s->is_rom_data = (flags & JS_READ_OBJ_ROM_DATA) != 0;
  s->allow_sab = (flags & JS_READ_OBJ_SAB) != 0;
  s->allow_reference = (flags & JS_READ_OBJ_REFERENCE) != 0;
  s->first_atom = bc_first_atom(s->allow_bytecode);
  JSValue obj = JS_EXCEPTION;
  if (!JS_ReadObjectAtoms(s)) obj = JS_ReadObjectRec(s);
  if (pleft_over) *pleft_over = bc_left(s);
  bc_reader_free(s);
  return obj;
}

JSValue JS_ReadObject(JSContext* ctx, const uint8_t* buf, size_t buf_len, int flags) {
  return JS_ReadObject2(ctx, buf, buf_len, flags, nullptr);
}
