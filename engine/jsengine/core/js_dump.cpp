// Debug dumps of values, strings, objects and collector records (every
// piece goes to the debug output on its own), and the memory usage report.
#include <math.h>
#include <stddef.h>

#include <charconv>

#include "engine/jsengine/bignum/js_bigint.h"
#include "engine/jsengine/bignum/js_bignum.h"
#include "engine/jsengine/builtins/js_builtin_buffer.h"
#include "engine/jsengine/compiler/js_bytecode.h"
#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_call.h"
#include "engine/jsengine/core/js_class_ids.h"
#include "engine/jsengine/core/js_cutils.h"
#include "engine/jsengine/core/js_debug.h"
#include "engine/jsengine/core/js_dump.h"
#include "engine/jsengine/core/js_exotic.h"
#include "engine/jsengine/core/js_gc.h"
#include "engine/jsengine/core/js_list.h"
#include "engine/jsengine/core/js_memory.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/core/js_shape.h"
#include "engine/jsengine/core/js_string.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/jsengine/interpreter/js_frame.h"
#include "engine/jsengine/interpreter/js_interp_iter.h"
#include "engine/jsengine/interpreter/js_module.h"

// Prints engine values, objects and collector records as debug text, and measures and reports what
// a runtime's memory is spent on. The object dump prints nested values in short form, one level
// deep, so cyclic graphs end. The memory report has two steps: JS_ComputeMemoryUsage walks the
// contexts, the collector's list, the shape table and the atoms to fill a JSMemoryUsage, then
// JS_DumpMemoryUsage prints that record. Storage with several owners is charged by fractions of
// its reference count, gathered in a helper record and rounded once all walks are done.
void JS_DumpString(JSRuntime*, const JSString* p) {
  if (!p) {
    js_debug_printf("<null>");
    return;
  }
  js_debug_printf("%d", p->header.ref_count);
  // The quote shows sharing at a glance: a string with one reference prints as 1"abc", one with
  // three as 3'abc'. Only the quote in use needs escaping, so a double quote inside a shared
  // string prints bare.
  char sep = p->header.ref_count == 1 ? '\"' : '\'';
  js_debug_printf("%c", sep);
  for (uint32_t i = 0; i < p->len; i++) {
    int c = string_get(p, i);
    if (c == sep || c == '\\') {
      js_debug_printf("%c", '\\');
      js_debug_printf("%c", c);
    } else if (c >= ' ' && c <= 126) {
      js_debug_printf("%c", c);
    } else if (c == '\n') {
      js_debug_printf("%c", '\\');
      js_debug_printf("%c", 'n');
    } else {
      js_debug_printf("\\u%04x", c);
    }
  }
  js_debug_printf("%c", sep);
}

// A big-number record. The special values and zero print as the library's
// text conversion gives them; other values print exactly, as the mantissa
// limbs in hexadecimal with the binary exponent.
static void js_dump_bignum(const bf_t* a, const char* suffix) {
  // NaN returns before the sign is looked at, while zero and infinity keep theirs, so a negative
  // zero prints as -0 and the suffix.
  if (a->expn == BF_EXP_NAN) {
    js_debug_printf("NaN%s", suffix);
    return;
  }
  if (a->sign) js_debug_printf("-");
  if (a->expn == BF_EXP_ZERO) {
    js_debug_printf("0%s", suffix);
  } else if (a->expn == BF_EXP_INF) {
    js_debug_printf("Inf%s", suffix);
  } else {
    js_debug_printf("0x0.");
    // The top limb is at the highest index, so the digits come out most significant first. The
    // index is tested before it is decremented, which ends the loop at 0 although limb_t is
    // unsigned. One limb 0x8000000000000000 with exponent 1 prints as 0x0.8000000000000000p1, that
    // is 0.5 * 2 = 1.
    for (limb_t i = a->len; i-- > 0;) js_debug_printf("%016llx", static_cast<unsigned long long>(a->tab[i]));
    js_debug_printf("p%lld%s", static_cast<long long>(a->expn), suffix);
  }
}

// Prints one value on one line without descending into it: an object gives its class name and
// address only. JS_DumpObject relies on this for elements, properties and closure variables.
void JS_DumpValueShort(JSRuntime* rt, JSValueConst val) {
  char atom_buf[ATOM_GET_STR_BUF_SIZE];
  int tag = JS_VALUE_GET_TAG(val);
  switch (tag) {
    case JS_TAG_INT: js_debug_printf("%d", JS_VALUE_GET_INT(val)); break;
    case JS_TAG_BOOL: js_debug_printf("%s", JS_VALUE_GET_BOOL(val) ? "true" : "false"); break;
    case JS_TAG_NULL: js_debug_printf("null"); break;
    case JS_TAG_EXCEPTION: js_debug_printf("exception"); break;
    case JS_TAG_UNDEFINED: js_debug_printf("undefined"); break;
    case JS_TAG_UNINITIALIZED: js_debug_printf("uninitialized"); break;
    case JS_TAG_FLOAT64: {
      char buf[64];
      // to_chars writes no terminator, so one byte is held back for it. Fourteen significant
      // digits hide rounding noise: 0.1 + 0.2 prints as 0.3, which also means that two different
      // doubles can print alike.
      auto res = std::to_chars(buf, buf + sizeof(buf) - 1, JS_VALUE_GET_FLOAT64(val), std::chars_format::general, 14);
      *res.ptr = '\0';
      js_debug_printf("%s", buf);
      break;
    }
    case JS_TAG_BIG_INT: js_dump_bignum(&static_cast<JSBigFloat*>(JS_VALUE_GET_PTR(val))->num, "n"); break;
    case JS_TAG_BIG_FLOAT: js_dump_bignum(&static_cast<JSBigFloat*>(JS_VALUE_GET_PTR(val))->num, "l"); break;
    case JS_TAG_BIG_DECIMAL: js_dump_bignum(&static_cast<JSBigDecimal*>(JS_VALUE_GET_PTR(val))->num, "m"); break;
    case JS_TAG_STRING: JS_DumpString(rt, JS_VALUE_GET_STRING(val)); break;
    case JS_TAG_FUNCTION_BYTECODE: {
      JSFunctionBytecode* b = static_cast<JSFunctionBytecode*>(JS_VALUE_GET_PTR(val));
      js_debug_printf("[bytecode %s]", JS_AtomGetStrRT(rt, atom_buf, sizeof(atom_buf), b->func_name));
      break;
    }
    case JS_TAG_OBJECT: {
      JSObject* p = JS_VALUE_GET_OBJ(val);
      JSAtom atom = rt->class_array[p->class_id].class_name;
      js_debug_printf("[%s %p]", JS_AtomGetStrRT(rt, atom_buf, sizeof(atom_buf), atom), static_cast<void*>(p));
      break;
    }
    case JS_TAG_SYMBOL: {
      JSAtomStruct* p = static_cast<JSAtomStruct*>(JS_VALUE_GET_PTR(val));
      // A symbol value points straight at its atom record, so the index has to be recovered from
      // the record before the name can be looked up.
      js_debug_printf("Symbol(%s)", JS_AtomGetStrRT(rt, atom_buf, sizeof(atom_buf), js_get_atom_index(rt, p)));
      break;
    }
    case JS_TAG_MODULE: js_debug_printf("[module]"); break;
    default: js_debug_printf("[unknown tag %d]", tag); break;
  }
}

// The column widths repeat those of the formats in JS_DumpObject; change both together or the
// table loses its alignment.
void JS_DumpObjectHeader(JSRuntime*) {
  js_debug_printf("%14s %4s %4s %14s %10s %s\n", "ADDRESS", "REFS", "SHRF", "PROTO", "CLASS", "PROPS");
}

void JS_DumpObject(JSRuntime* rt, JSObject* p) {
  char atom_buf[ATOM_GET_STR_BUF_SIZE];
  JSShape* sh = p->shape;
  js_debug_printf("%14p %4d ", static_cast<void*>(p), p->header.ref_count);
  // The star marks a shape that is in the runtime's hash table. is_hashed indexes a two-character
  // string here, so it must be 0 or 1. An object without a shape gets dashes padded to the same
  // width.
  if (sh)
    js_debug_printf("%3d%c %14p ", sh->header.ref_count, " *"[sh->is_hashed], static_cast<void*>(sh->proto));
  else
    js_debug_printf("%3s  %14s ", "-", "-");
  js_debug_printf("%10s ", JS_AtomGetStrRT(rt, atom_buf, sizeof(atom_buf), rt->class_array[p->class_id].class_name));
  if (p->is_exotic && p->fast_array) {
    js_debug_printf("[ ");
    for (uint32_t i = 0; i < p->u.array.count; i++) {
      if (i != 0) js_debug_printf(", ");
      if (p->class_id == JS_CLASS_ARRAY || p->class_id == JS_CLASS_ARGUMENTS) {
        JS_DumpValueShort(rt, p->u.array.u.values[i]);
      } else if (js_class_is_typed_array(p->class_id)) {
        // Typed array elements print as raw bytes in memory order, so a 32-bit 1 shows as
        // 01000000. The count is in elements: with a size of 4, element 3 starts at byte 12.
        int size = 1 << typed_array_size_log2(p->class_id);
        const uint8_t* b = p->u.array.u.uint8_ptr + i * size;
        while (size-- > 0) js_debug_printf("%02X", *b++);
      }
    }
    js_debug_printf(" ] ");
  }
  if (sh) {
    js_debug_printf("{ ");
    // Tracks whether a property was printed yet; the index cannot tell, since the first slots may
    // be skipped as deleted.
    bool is_first = true;
    JSShapeProperty* prs = get_shape_prop(sh);
    for (int i = 0; i < sh->prop_count; i++, prs++) {
      // A deleted property leaves a null atom in the shape. The slot is skipped but still counted,
      // because entry i of the shape describes p->prop[i] and the two must advance together.
      if (prs->atom == JS_ATOM_NULL) continue;
      JSProperty* pr = &p->prop[i];
      if (!is_first) js_debug_printf(", ");
      js_debug_printf("%s: ", JS_AtomGetStrRT(rt, atom_buf, sizeof(atom_buf), prs->atom));
      // The kind bits say which member of the property slot is valid; reading pr->value for an
      // accessor, a variable reference or a lazy property would misread its pointers as a value.
      switch (prs->flags & JS_PROP_TMASK) {
        case JS_PROP_GETSET:
          js_debug_printf("[getset %p %p]", static_cast<void*>(pr->getset->getter),
                          static_cast<void*>(pr->getset->setter));
          break;
        case JS_PROP_VARREF: js_debug_printf("[varref %p]", static_cast<void*>(pr->var_ref)); break;
        case JS_PROP_AUTOINIT:
          js_debug_printf("[autoinit %p %d %p]", static_cast<void*>(js_autoinit_get_realm(pr)), js_autoinit_get_id(pr),
                          js_autoinit_get_opaque(pr));
          break;
        default: JS_DumpValueShort(rt, pr->value); break;
      }
      is_first = false;
    }
    js_debug_printf(" }");
    // The hook is called for whatever class has a non-null u.opaque, so it has to check the class
    // id before it interprets the pointer.
    if (rt->object_dump_hook && p->u.opaque) rt->object_dump_hook(p->class_id, p->u.opaque);
  }
  if (js_class_has_bytecode(p->class_id)) {
    JSFunctionBytecode* b = p->u.func.function_bytecode;
    JSVarRef** var_refs = p->u.func.var_refs;
    if (b && b->closure_var_count && var_refs) {
      js_debug_printf(" Closure:");
      for (int i = 0; i < b->closure_var_count; i++) {
        js_debug_printf(" ");
        // pvalue leads to the variable's current value, wherever it is stored at this moment. A
        // slot that has not been filled prints as undefined.
        JS_DumpValueShort(rt, var_refs[i] ? *var_refs[i]->pvalue : JS_UNDEFINED);
      }
      if (js_func_home_object(p)) {
        js_debug_printf(" HomeObject: ");
        JS_DumpValueShort(rt, JS_MKPTR(JS_TAG_OBJECT, js_func_home_object(p)));
      }
    }
  }
  js_debug_printf("\n");
}

// Ordinary objects get the full dump. The other kinds print address and reference count in the
// same first two columns, followed by their kind only.
void JS_DumpGCObject(JSRuntime* rt, JSGCObjectHeader* p) {
  if (p->gc_obj_type == JS_GC_OBJ_TYPE_JS_OBJECT) {
    JS_DumpObject(rt, reinterpret_cast<JSObject*>(p));
    return;
  }
  js_debug_printf("%14p %4d ", static_cast<void*>(p), p->ref_count);
  switch (p->gc_obj_type) {
    case JS_GC_OBJ_TYPE_FUNCTION_BYTECODE: js_debug_printf("[function bytecode]"); break;
    case JS_GC_OBJ_TYPE_SHAPE: js_debug_printf("[shape]"); break;
    case JS_GC_OBJ_TYPE_VAR_REF: js_debug_printf("[var_ref]"); break;
    case JS_GC_OBJ_TYPE_ASYNC_FUNCTION: js_debug_printf("[async_function]"); break;
    case JS_GC_OBJ_TYPE_JS_CONTEXT: js_debug_printf("[js_context]"); break;
    default: js_debug_printf("[unknown %d]", p->gc_obj_type); break;
  }
  js_debug_printf("\n");
}

// ---- memory usage ---------------------------------------------------------------------------------------

namespace {

// Shared strings and variable references are split among their owners,
// hence the floating-point accumulators.
struct JSMemoryUsage_helper {
  double memory_used_count;
  double str_count;
  double str_size;
  int64_t js_func_count;
  // Fractional because a variable reference shared by several closures is divided among them.
  double js_func_size;
  int64_t js_func_code_size;
  int64_t js_func_pc2line_count;
  int64_t js_func_pc2line_size;
};

// Charges one owner's share of a string; other kinds of value add nothing, so callers may pass any
// value without testing its tag.
void compute_value_size(JSValueConst val, JSMemoryUsage_helper* hp) {
  if (JS_VALUE_GET_TAG(val) != JS_TAG_STRING) return;
  JSString* p = JS_VALUE_GET_STRING(val);
  if (p->atom_type != 0) return;  // atoms are counted with the atom table
  double s = static_cast<double>(js_string_block_size(p->len, p->is_wide_char));
  // Each visited owner adds one part in ref_count. A 40-byte block with four references adds 0.25
  // to the count and 10 to the size per owner, giving 1 string and 40 bytes when all four are
  // reached. Owners outside the walks leave their share out.
  hp->str_count += 1.0 / p->header.ref_count;
  hp->str_size += s / p->header.ref_count;
}

// Accepts a bare string pointer, null included, for fields that do not hold a JSValue.
void compute_string_size(const JSString* p, JSMemoryUsage_helper* hp) {
  if (p) compute_value_size(JS_MKPTR(JS_TAG_STRING, p), hp);
}

void compute_jsshape_size(JSShape* sh, JSMemoryUsage* s) {
  s->shape_count++;
  // The mask is the number of hash buckets less one, so a mask of 3 means 4 buckets. prop_size is
  // the room for properties, not the number in use.
  s->shape_size += get_shape_size(sh->prop_hash_mask + 1, sh->prop_size);
}

void compute_bytecode_size(JSFunctionBytecode* b, JSMemoryUsage_helper* hp) {
  hp->js_func_count++;
  double memory_used_count = 0;
  // A record without debug data is measured only up to its debug field, and the fields behind that
  // point are read only under has_debug.
  int64_t js_func_size = b->has_debug ? sizeof(*b) : offsetof(JSFunctionBytecode, debug);
  // The variable definitions, constants and closure descriptions add bytes to the function but no
  // separate block to the count.
  if (b->vardefs) js_func_size += (b->arg_count + b->var_count) * sizeof(*b->vardefs);
  if (b->cpool) {
    js_func_size += b->cpool_count * sizeof(*b->cpool);
    for (int i = 0; i < b->cpool_count; i++) compute_value_size(b->cpool[i], hp);
  }
  if (b->closure_var) js_func_size += b->closure_var_count * sizeof(*b->closure_var);
  // Byte code marked read-only is not charged to the function.
  if (!b->read_only_bytecode && b->byte_code_buf) hp->js_func_code_size += b->byte_code_len;
  if (b->has_debug) {
    if (b->debug.source) {
      memory_used_count++;
      js_func_size += b->debug.source_len + 1;
    }
    if (b->debug.pc2line_len) {
      memory_used_count++;
      hp->js_func_pc2line_count += 1;
      hp->js_func_pc2line_size += b->debug.pc2line_len;
    }
  }
  hp->js_func_size += js_func_size;
  hp->memory_used_count += memory_used_count;
}

}  // namespace

// Fills *s from scratch in a fixed order: allocator totals, contexts with their modules, collector
// objects, shared shapes, atoms, and finally the sums. The sums must stay last, since they read
// counters that the earlier walks fill. Nothing is allocated here, so the measuring does not
// disturb the allocator totals it reports.
void JS_ComputeMemoryUsage(JSRuntime* rt, JSMemoryUsage* s) {
  JSMemoryUsage_helper mem = {}, *hp = &mem;
  memset(s, 0, sizeof(*s));
  s->malloc_count = rt->malloc_state.malloc_count;
  s->malloc_size = rt->malloc_state.malloc_size;
  s->malloc_limit = static_cast<int64_t>(rt->malloc_state.malloc_limit);  // none: -1

  s->memory_used_count = 2;  // the runtime record and its class array
  s->memory_used_size = sizeof(JSRuntime) + sizeof(JSValue) * rt->class_count;

  list_head* el;
  list_for_each(el, &rt->context_list) {
    JSContext* ctx = list_entry(el, JSContext, link);
    JSShape* sh = ctx->array_shape;
    s->memory_used_count += 2;  // the context and its prototype array
    s->memory_used_size += sizeof(*ctx) + sizeof(JSValue) * rt->class_count;
    s->binary_object_count += ctx->binary_object_count;
    s->binary_object_size += ctx->binary_object_size;
    // A hashed shape is left to the walk over the shape table below; counting it here as well
    // would count it twice.
    if (sh && !sh->is_hashed) compute_jsshape_size(sh, s);
    // the module records and their entry arrays
    list_head* el1;
    list_for_each(el1, &ctx->loaded_modules) {
      JSModuleDef* m = list_entry(el1, JSModuleDef, link);
      s->memory_used_count += 1;
      s->memory_used_size += sizeof(*m);
      if (m->req_module_entries) {
        s->memory_used_count += 1;
        s->memory_used_size += m->req_module_entries_count * sizeof(*m->req_module_entries);
      }
      if (m->export_entries) {
        s->memory_used_count += 1;
        s->memory_used_size += m->export_entries_count * sizeof(*m->export_entries);
        for (int i = 0; i < m->export_entries_count; i++) {
          JSExportEntry* me = &m->export_entries[i];
          // Only a local export that is already bound to a variable has a reference to measure.
          if (me->export_type == JS_EXPORT_TYPE_LOCAL && me->u.local.var_ref) {
            s->memory_used_count += 1;
            s->memory_used_size += sizeof(JSVarRef);
            compute_value_size(me->u.local.var_ref->value, hp);
          }
        }
      }
      if (m->star_export_entries) {
        s->memory_used_count += 1;
        s->memory_used_size += m->star_export_entries_count * sizeof(*m->star_export_entries);
      }
      if (m->import_entries) {
        s->memory_used_count += 1;
        s->memory_used_size += m->import_entries_count * sizeof(*m->import_entries);
      }
      compute_value_size(m->module_ns, hp);
      compute_value_size(m->func_obj, hp);
    }
  }

  list_for_each(el, &rt->gc_obj_list) {
    JSGCObjectHeader* gp = list_entry(el, JSGCObjectHeader, link);
    if (gp->gc_obj_type == JS_GC_OBJ_TYPE_FUNCTION_BYTECODE) {
      compute_bytecode_size(reinterpret_cast<JSFunctionBytecode*>(gp), hp);
      continue;
    }
    // Shapes and contexts may be on this list too, but they are measured by their own walks, and
    // variable references through the closures that hold them.
    if (gp->gc_obj_type != JS_GC_OBJ_TYPE_JS_OBJECT) continue;
    JSObject* p = reinterpret_cast<JSObject*>(gp);
    JSShape* sh = p->shape;
    s->obj_count++;
    if (p->prop) {
      s->memory_used_count++;
      // The size covers the whole property array, the count only the slots taken: with room for 4
      // and 3 taken, four slots go to prop_size and 3 to prop_count. Deleted slots are among those
      // taken.
      s->prop_size += sh->prop_size * sizeof(*p->prop);
      s->prop_count += sh->prop_count;
      JSShapeProperty* prs = get_shape_prop(sh);
      for (int i = 0; i < sh->prop_count; i++, prs++) {
        // No kind bits means a plain value; only then does the slot hold a JSValue that could be a
        // string.
        if (prs->atom != JS_ATOM_NULL && !(prs->flags & JS_PROP_TMASK)) compute_value_size(p->prop[i].value, hp);
      }
    }
    if (!sh->is_hashed) compute_jsshape_size(sh, s);

    switch (p->class_id) {
      case JS_CLASS_ARRAY:
      case JS_CLASS_ARGUMENTS:
        s->array_count++;
        // An array that is not in the fast form adds only to array_count here; the fast form is
        // measured by its elements in use.
        if (p->fast_array) {
          s->fast_array_count++;
          if (p->u.array.u.values) {
            s->memory_used_count++;
            s->memory_used_size += p->u.array.count * sizeof(*p->u.array.u.values);
            s->fast_array_elements += p->u.array.count;
            for (uint32_t i = 0; i < p->u.array.count; i++) compute_value_size(p->u.array.u.values[i], hp);
          }
        }
        break;
      case JS_CLASS_NUMBER:
      case JS_CLASS_STRING:
      case JS_CLASS_BOOLEAN:
      case JS_CLASS_SYMBOL:
      case JS_CLASS_DATE:
      case JS_CLASS_BIG_INT:
      case JS_CLASS_BIG_FLOAT:
      // These wrapper objects keep one primitive in object_data, and it adds to the report only if
      // it is a string.
      case JS_CLASS_BIG_DECIMAL: compute_value_size(p->u.object_data, hp); break;
      case JS_CLASS_C_FUNCTION: s->c_func_count++; break;
      case JS_CLASS_BYTECODE_FUNCTION: {
        JSFunctionBytecode* b = p->u.func.function_bytecode;
        JSVarRef** var_refs = p->u.func.var_refs;
        if (var_refs && b) {
          s->memory_used_count++;
          // The array of reference pointers belongs to this closure alone, so it is charged in
          // full, unlike the references it points to.
          hp->js_func_size += b->closure_var_count * sizeof(*var_refs);
          for (int i = 0; i < b->closure_var_count; i++) {
            JSVarRef* var_ref = var_refs[i];
            if (!var_ref) continue;
            double ref_count = var_ref->header.ref_count;
            // A reference shared by two closures adds half a block and half its size from each,
            // which sums to one whole reference.
            hp->memory_used_count += 1.0 / ref_count;
            hp->js_func_size += sizeof(*var_ref) / ref_count;
            // a detached reference holds its own value
            if (var_ref->is_detached) compute_value_size(var_ref->value, hp);
          }
        }
        break;
      }
      case JS_CLASS_BOUND_FUNCTION: {
        JSBoundFunction* bf = p->u.bound_function;
        // An object may have no record attached; it then counts as an object only. The cases below
        // test their records for the same reason.
        if (!bf) break;
        for (int i = 0; i < bf->argc; i++) compute_value_size(bf->argv[i], hp);
        s->memory_used_count++;
        // The bound arguments are counted as part of the record's block, hence one block for both.
        // The data values of a C function are treated the same way below.
        s->memory_used_size += sizeof(*bf) + bf->argc * sizeof(*bf->argv);
        break;
      }
      case JS_CLASS_C_FUNCTION_DATA: {
        JSDataFunctionRecord* fd = p->u.c_function_data_record;
        if (!fd) break;
        for (int i = 0; i < fd->data_len; i++) compute_value_size(fd->data[i], hp);
        s->memory_used_count++;
        s->memory_used_size += sizeof(*fd) + fd->data_len * sizeof(*fd->data);
        break;
      }
      case JS_CLASS_FOR_IN_ITERATOR: {
        JSForInIterator* it = p->u.for_in_iterator;
        if (!it) break;
        compute_value_size(it->obj, hp);
        s->memory_used_count++;
        s->memory_used_size += sizeof(*it);
        break;
      }
      case JS_CLASS_REGEXP:
        // The compiled program is held in a string just like the pattern, so both are charged by
        // share.
        compute_string_size(p->u.regexp.pattern, hp);
        compute_string_size(p->u.regexp.bytecode, hp);
        break;
      case JS_CLASS_ARRAY_BUFFER:
      case JS_CLASS_SHARED_ARRAY_BUFFER: {
        JSArrayBuffer* abuf = p->u.array_buffer;
        if (!abuf) break;
        s->memory_used_count++;
        s->memory_used_size += sizeof(*abuf);
        // The contents are a second block next to the record, and there may be none.
        if (abuf->data) {
          s->memory_used_count++;
          s->memory_used_size += abuf->byte_length;
        }
        break;
      }
      default:
        // For the remaining classes only the existence of a block is known here, not its size, so
        // the count grows and the byte total does not.
        if (p->u.opaque) s->memory_used_count++;
        break;
    }
  }
  s->obj_size += s->obj_count * sizeof(JSObject);

  // the shared shapes of the runtime's table
  s->memory_used_count++;
  s->memory_used_size += sizeof(rt->shape_hash[0]) * rt->shape_hash_size;
  for (int i = 0; i < rt->shape_hash_size; i++) {
    // Shapes whose hashes fall into the same bucket are chained, so each bucket is followed to its
    // end.
    for (JSShape* sh = rt->shape_hash[i]; sh; sh = sh->shape_hash_next) compute_jsshape_size(sh, s);
  }

  // atoms
  s->memory_used_count += 2;  // the atom array and the hash
  s->atom_count = rt->atom_count;
  s->atom_size = sizeof(rt->atom_array[0]) * rt->atom_size + sizeof(rt->atom_hash[0]) * rt->atom_hash_size;
  for (int i = 0; i < rt->atom_size; i++) {
    JSAtomStruct* p = rt->atom_array[i];
    // A free slot of the atom array holds no string, so this test must come before the length is
    // read. Atom strings are charged whole, whatever their reference count, which is why
    // compute_value_size passes over them.
    if (!atom_is_free(p)) s->atom_size += js_string_block_size(p->len, p->is_wide_char);
  }

  // Rounding waits until the shares are summed: three owners adding a third each give 1, whereas
  // rounding each share would give 0.
  s->string_count = static_cast<int64_t>(round(mem.str_count));
  s->string_size = static_cast<int64_t>(round(mem.str_size));
  s->js_func_count = mem.js_func_count;
  s->js_func_size = static_cast<int64_t>(round(mem.js_func_size));
  s->js_func_code_size = mem.js_func_code_size;
  s->js_func_pc2line_count = mem.js_func_pc2line_count;
  s->js_func_pc2line_size = mem.js_func_pc2line_size;
  s->memory_used_count += static_cast<int64_t>(round(mem.memory_used_count)) + s->atom_count + s->string_count +
                          s->obj_count + s->shape_count + s->js_func_count + s->js_func_pc2line_count;
  // Adds the category totals to the bytes that the walks put into memory_used_size directly, such
  // as arrays, modules and buffers. Those direct bytes appear in no category row of their own,
  // except that array elements are also listed separately.
  s->memory_used_size += s->atom_size + s->string_size + s->obj_size + s->prop_size + s->shape_size + s->js_func_size +
                         s->js_func_code_size + s->js_func_pc2line_size;
}

// Prints a record filled by JS_ComputeMemoryUsage. The runtime is optional: without it the block
// sizes and the class counts are left out and only the table of totals is printed.
void JS_DumpMemoryUsage(FILE* fp, const JSMemoryUsage* s, JSRuntime* rt) {
  fprintf(fp, "Dravin script engine memory usage -- version 1.0, %d-bit, malloc limit: %lld\n\n",
          static_cast<int>(sizeof(void*) * 8), static_cast<long long>(s->malloc_limit));
  if (rt) {
    static const struct {
      const char* name;
      size_t size;
    } object_types[] = {
        {"JSRuntime", sizeof(JSRuntime)},
        {"JSContext", sizeof(JSContext)},
        {"JSObject", sizeof(JSObject)},
        {"JSString", sizeof(JSString)},
        {"JSFunctionBytecode", sizeof(JSFunctionBytecode)},
    };
    int usage_size_ok = 0;
    for (const auto& t : object_types) {
      // A trial block of each type shows how much the allocator rounds up: 72 bytes asked and 80
      // usable print as 72 + 8. A type whose allocation fails is passed over. The totals in s were
      // taken earlier, so the trial does not change them.
      void* p = js_malloc_rt(rt, t.size);
      if (!p) continue;
      size_t size = js_malloc_usable_size_rt(rt, p);
      js_free_rt(rt, p);
      // A usable size below the requested one means the allocator cannot report it; if this holds
      // for each type, the fallback line is printed instead.
      if (size >= t.size) {
        usage_size_ok = 1;
        fprintf(fp, "  %3u + %-2u  %s\n", static_cast<unsigned>(t.size), static_cast<unsigned>(size - t.size), t.name);
      }
    }
    if (!usage_size_ok) fprintf(fp, "  malloc_usable_size unavailable\n");

    // live objects by class: 0, the engine's classes 1 to 57, then the rest
    int obj_classes[JS_CLASS_INIT_COUNT + 1] = {};
    list_head* el;
    list_for_each(el, &rt->gc_obj_list) {
      JSGCObjectHeader* gp = list_entry(el, JSGCObjectHeader, link);
      if (gp->gc_obj_type != JS_GC_OBJ_TYPE_JS_OBJECT) continue;
      JSObject* p = reinterpret_cast<JSObject*>(gp);
      // Class ids past the engine's own share the last counter. With JS_CLASS_INIT_COUNT at 58, an
      // id of 70 is counted at index 58, which is why the array has one entry more.
      obj_classes[min_uint32(p->class_id, JS_CLASS_INIT_COUNT)]++;
    }
    fprintf(fp,
            "\n"
            "JSObject classes\n");
    // Printing 0 with a precision of 0 yields no digits, so the id column stays blank for this row
    // and for the one named other.
    if (obj_classes[0]) fprintf(fp, "  %5d  %2.0d %s\n", obj_classes[0], 0, "none");
    for (int class_id = 1; class_id < JS_CLASS_INIT_COUNT; class_id++) {
      // The second test keeps the name lookup inside the runtime's class array.
      if (obj_classes[class_id] && class_id < rt->class_count) {
        char buf[ATOM_GET_STR_BUF_SIZE];
        fprintf(fp, "  %5d  %2.0d %s\n", obj_classes[class_id], class_id,
                JS_AtomGetStrRT(rt, buf, sizeof(buf), rt->class_array[class_id].class_name));
      }
    }
    if (obj_classes[JS_CLASS_INIT_COUNT])
      fprintf(fp, "  %5d  %2.0d %s\n", obj_classes[JS_CLASS_INIT_COUNT], 0, "other");
    fprintf(fp, "\n");
  }
  fprintf(fp, "%-20s %8s %8s\n", "NAME", "COUNT", "SIZE");
  long long v;
  // The rows below are printed only when their count is not zero, which also protects the averages
  // from a division by zero.
  if (s->malloc_count) {
    fprintf(fp, "%-20s %8lld %8lld  (%0.1f per block)\n", "memory allocated", static_cast<long long>(s->malloc_count),
            static_cast<long long>(s->malloc_size), static_cast<double>(s->malloc_size) / s->malloc_count);
    // Slack is what the allocator handed out beyond the bytes accounted for, per block: 1000
    // allocated, 900 used and 10 blocks give 10.0.
    fprintf(fp, "%-20s %8lld %8lld  (%d overhead, %0.1f average slack)\n", "memory used",
            static_cast<long long>(s->memory_used_count), static_cast<long long>(s->memory_used_size), MALLOC_OVERHEAD,
            static_cast<double>(s->malloc_size - s->memory_used_size) / s->memory_used_count);
  }
  if (s->atom_count) {
    fprintf(fp, "%-20s %8lld %8lld  (%0.1f per atom)\n", "atoms", static_cast<long long>(s->atom_count),
            static_cast<long long>(s->atom_size), static_cast<double>(s->atom_size) / s->atom_count);
  }
  if (s->string_count) {
    fprintf(fp, "%-20s %8lld %8lld  (%0.1f per string)\n", "strings", static_cast<long long>(s->string_count),
            static_cast<long long>(s->string_size), static_cast<double>(s->string_size) / s->string_count);
  }
  if (s->obj_count) {
    fprintf(fp, "%-20s %8lld %8lld  (%0.1f per object)\n", "objects", static_cast<long long>(s->obj_count),
            static_cast<long long>(s->obj_size), static_cast<double>(s->obj_size) / s->obj_count);
    // The average here is properties per object, not bytes as in the neighbouring rows.
    fprintf(fp, "%-20s %8lld %8lld  (%0.1f per object)\n", "  properties", static_cast<long long>(s->prop_count),
            static_cast<long long>(s->prop_size), static_cast<double>(s->prop_count) / s->obj_count);
    fprintf(fp, "%-20s %8lld %8lld  (%0.1f per shape)\n", "  shapes", static_cast<long long>(s->shape_count),
            static_cast<long long>(s->shape_size), static_cast<double>(s->shape_size) / s->shape_count);
  }
  if (s->js_func_count) {
    fprintf(fp, "%-20s %8lld %8lld\n", "bytecode functions", static_cast<long long>(s->js_func_count),
            static_cast<long long>(s->js_func_size));
    // The count repeats the number of functions, so the average also takes in functions whose code
    // was not charged.
    fprintf(fp, "%-20s %8lld %8lld  (%0.1f per function)\n", "  bytecode", static_cast<long long>(s->js_func_count),
            static_cast<long long>(s->js_func_code_size), static_cast<double>(s->js_func_code_size) / s->js_func_count);
    if (s->js_func_pc2line_count) {
      fprintf(fp, "%-20s %8lld %8lld  (%0.1f per function)\n", "  pc2line",
              static_cast<long long>(s->js_func_pc2line_count), static_cast<long long>(s->js_func_pc2line_size),
              static_cast<double>(s->js_func_pc2line_size) / s->js_func_pc2line_count);
    }
  }
  if (s->c_func_count) fprintf(fp, "%-20s %8lld\n", "C functions", static_cast<long long>(s->c_func_count));
  if (s->array_count) {
    fprintf(fp, "%-20s %8lld\n", "arrays", static_cast<long long>(s->array_count));
    if (s->fast_array_count) {
      fprintf(fp, "%-20s %8lld\n", "  fast arrays", static_cast<long long>(s->fast_array_count));
      v = s->fast_array_elements;
      // The bytes are derived from the element count; the average is elements per fast array, so
      // 100 elements in 4 arrays give 25.0.
      fprintf(fp, "%-20s %8lld %8lld  (%0.1f per fast array)\n", "  elements", v,
              static_cast<long long>(v * sizeof(JSValue)), static_cast<double>(v) / s->fast_array_count);
    }
  }
  if (s->binary_object_count) {
    fprintf(fp, "%-20s %8lld %8lld\n", "binary objects", static_cast<long long>(s->binary_object_count),
            static_cast<long long>(s->binary_object_size));
  }
}
