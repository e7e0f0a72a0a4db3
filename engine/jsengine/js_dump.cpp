// Debug dumps of values, strings, objects and collector records: every
// piece goes to the debug output on its own.
#include <charconv>

#include "engine/jsengine/js_internal.h"

// The output starts with the reference count, and the quote character repeats part of it: double
// quotes for a count of 1, single quotes for any other. The text ab prints as 1"ab" with one
// reference and as 3'ab' with three.
void JS_DumpString(JSRuntime*, const JSString* p) {
  if (!p) {
    js_debug_printf("<null>");
    return;
  }
  js_debug_printf("%d", p->header.ref_count);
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
  // Tested before the sign, so a NaN never prints with a minus; zero and infinity do keep theirs,
  // as -0 and -Inf.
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
    // Limbs are stored lowest first, hence the walk from the end. The test reads i before the
    // decrement, so the unsigned index stops after limb 0. The zero padding keeps each limb's
    // place: the limbs 1 and 0x80000000 print as 0x0.8000000000000001.
    for (limb_t i = a->len; i-- > 0;) js_debug_printf("%08x", a->tab[i]);
    js_debug_printf("p%d%s", a->expn, suffix);
  }
}

// Prints one level only: an object becomes its class name and address, without its properties.
// JS_DumpObject can therefore use it on elements and properties of cyclic data without recursing.
void JS_DumpValueShort(JSRuntime* rt, JSValueConst val) {
  char atom_buf[ATOM_GET_STR_BUF_SIZE];
  int tag = JS_VALUE_GET_TAG(val);
  switch (tag) {
    case JS_TAG_INT:
      js_debug_printf("%d", JS_VALUE_GET_INT(val));
      break;
    case JS_TAG_BOOL:
      js_debug_printf("%s", JS_VALUE_GET_BOOL(val) ? "true" : "false");
      break;
    case JS_TAG_NULL:
      js_debug_printf("null");
      break;
    case JS_TAG_EXCEPTION:
      js_debug_printf("exception");
      break;
    case JS_TAG_UNDEFINED:
      js_debug_printf("undefined");
      break;
    case JS_TAG_UNINITIALIZED:
      js_debug_printf("uninitialized");
      break;
    case JS_TAG_FLOAT64: {
      char buf[64];
      // to_chars writes no terminator, so the range given leaves one byte free for it. With 14
      // significant digits the sum 0.1 + 0.2 prints as 0.3, and two nearly equal doubles can print
      // alike.
      auto res = std::to_chars(buf, buf + sizeof(buf) - 1, JS_VALUE_GET_FLOAT64(val), std::chars_format::general, 14);
      *res.ptr = '\0';
      js_debug_printf("%s", buf);
      break;
    }
    case JS_TAG_BIG_INT:
      js_dump_bignum(&static_cast<JSBigFloat*>(JS_VALUE_GET_PTR(val))->num, "n");
      break;
    case JS_TAG_BIG_FLOAT:
      js_dump_bignum(&static_cast<JSBigFloat*>(JS_VALUE_GET_PTR(val))->num, "l");
      break;
    case JS_TAG_BIG_DECIMAL:
      js_dump_bignum(&static_cast<JSBigDecimal*>(JS_VALUE_GET_PTR(val))->num, "m");
      break;
    case JS_TAG_STRING:
      JS_DumpString(rt, JS_VALUE_GET_STRING(val));
      break;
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
      // A symbol value points to its atom record, so the atom number has to be recovered from the
      // record before its text can be fetched.
      js_debug_printf("Symbol(%s)", JS_AtomGetStrRT(rt, atom_buf, sizeof(atom_buf), js_get_atom_index(rt, p)));
      break;
    }
    case JS_TAG_MODULE:
      js_debug_printf("[module]");
      break;
    default:
      js_debug_printf("[unknown tag %d]", tag);
      break;
  }
}

// The widths must agree with the formats in JS_DumpObject and, for the first two columns,
// JS_DumpGCObject.
void JS_DumpObjectHeader(JSRuntime*) {
  js_debug_printf("%14s %4s %4s %14s %10s %s\n", "ADDRESS", "REFS", "SHRF", "PROTO", "CLASS", "PROPS");
}

static int typed_array_size_log2(JSClassID class_id) {
  // Indexed from JS_CLASS_UINT8C_ARRAY, so the entries must follow the order of the class ids: the
  // 64-bit integer arrays (3) come before the Float32 array (2).
  static const uint8_t size_log2[JS_CLASS_FLOAT64_ARRAY - JS_CLASS_UINT8C_ARRAY + 1] = {0, 0, 0, 1, 1, 2, 2, 3, 3, 2, 3};
  return size_log2[class_id - JS_CLASS_UINT8C_ARRAY];
}

void JS_DumpObject(JSRuntime* rt, JSObject* p) {
  char atom_buf[ATOM_GET_STR_BUF_SIZE];
  JSShape* sh = p->shape;
  js_debug_printf("%14p %4d ", static_cast<void*>(p), p->header.ref_count);
  // An asterisk after the shape's count marks a hashed shape; is_hashed serves as the index into
  // the two characters and must be 0 or 1.
  if (sh)
    js_debug_printf("%3d%c %14p ", sh->header.ref_count, " *"[sh->is_hashed], static_cast<void*>(sh->proto));
  else
    js_debug_printf("%3s  %14s ", "-", "-");
  js_debug_printf("%10s ", JS_AtomGetStrRT(rt, atom_buf, sizeof(atom_buf), rt->class_array[p->class_id].class_name));
  // Fast elements live in their own vector and have no shape entries, so the property loop below
  // would not show them.
  if (p->is_exotic && p->fast_array) {
    js_debug_printf("[ ");
    for (uint32_t i = 0; i < p->u.array.count; i++) {
      if (i != 0) js_debug_printf(", ");
      if (p->class_id == JS_CLASS_ARRAY || p->class_id == JS_CLASS_ARGUMENTS) {
        JS_DumpValueShort(rt, p->u.array.u.values[i]);
      } else if (js_class_is_typed_array(p->class_id)) {
        int size = 1 << typed_array_size_log2(p->class_id);
        // Bytes print in memory order, lowest first on this little-endian target: a Uint16 element
        // holding 258 shows as 0201.
        const uint8_t* b = p->u.array.u.uint8_ptr + i * size;
        while (size-- > 0) js_debug_printf("%02X", *b++);
      }
    }
    js_debug_printf(" ] ");
  }
  if (sh) {
    js_debug_printf("{ ");
    bool is_first = true;
    JSShapeProperty* prs = get_shape_prop(sh);
    // Slot i belongs to entry i, and deleted entries still count in prop_count, so the walk passes
    // over them without closing the gap.
    for (int i = 0; i < sh->prop_count; i++, prs++) {
      if (prs->atom == JS_ATOM_NULL) continue;
      JSProperty* pr = &p->prop[i];
      if (!is_first) js_debug_printf(", ");
      js_debug_printf("%s: ", JS_AtomGetStrRT(rt, atom_buf, sizeof(atom_buf), prs->atom));
      // The kind bits tell which member of the property union is live. A lazy property prints its
      // pending record and is not instantiated, so dumping leaves the object unchanged.
      switch (prs->flags & JS_PROP_TMASK) {
        case JS_PROP_GETSET:
          js_debug_printf("[getset %p %p]", static_cast<void*>(pr->getset.getter), static_cast<void*>(pr->getset.setter));
          break;
        case JS_PROP_VARREF:
          js_debug_printf("[varref %p]", static_cast<void*>(pr->var_ref));
          break;
        case JS_PROP_AUTOINIT:
          js_debug_printf("[autoinit %p %d %p]", static_cast<void*>(js_autoinit_get_realm(pr)), js_autoinit_get_id(pr),
                          pr->init.opaque);
          break;
        default:
          JS_DumpValueShort(rt, pr->value);
          break;
      }
      is_first = false;
    }
    js_debug_printf(" }");
    if (rt->object_dump_hook && p->u.opaque) rt->object_dump_hook(p->class_id, p->u.opaque);
  }
  // The func member of the object's union is valid only for these classes.
  if (js_class_has_bytecode(p->class_id)) {
    JSFunctionBytecode* b = p->u.func.function_bytecode;
    JSVarRef** var_refs = p->u.func.var_refs;
    if (b && b->closure_var_count && var_refs) {
      js_debug_printf(" Closure:");
      for (int i = 0; i < b->closure_var_count; i++) {
        js_debug_printf(" ");
        // pvalue leads to the frame's slot while the reference is attached and to its own value
        // afterwards, so the current value prints either way.
        JS_DumpValueShort(rt, var_refs[i] ? *var_refs[i]->pvalue : JS_UNDEFINED);
      }
      if (p->u.func.home_object) {
        js_debug_printf(" HomeObject: ");
        JS_DumpValueShort(rt, JS_MKPTR(JS_TAG_OBJECT, p->u.func.home_object));
      }
    }
  }
  js_debug_printf("\n");
}

// The cast relies on the header being the first member of JSObject. JS_DumpObject ends its own
// line, hence the early return; the other kinds print only address, count and kind.
void JS_DumpGCObject(JSRuntime* rt, JSGCObjectHeader* p) {
  if (p->gc_obj_type == JS_GC_OBJ_TYPE_JS_OBJECT) {
    JS_DumpObject(rt, reinterpret_cast<JSObject*>(p));
    return;
  }
  js_debug_printf("%14p %4d ", static_cast<void*>(p), p->ref_count);
  switch (p->gc_obj_type) {
    case JS_GC_OBJ_TYPE_FUNCTION_BYTECODE:
      js_debug_printf("[function bytecode]");
      break;
    case JS_GC_OBJ_TYPE_SHAPE:
      js_debug_printf("[shape]");
      break;
    case JS_GC_OBJ_TYPE_VAR_REF:
      js_debug_printf("[var_ref]");
      break;
    case JS_GC_OBJ_TYPE_ASYNC_FUNCTION:
      js_debug_printf("[async_function]");
      break;
    case JS_GC_OBJ_TYPE_JS_CONTEXT:
      js_debug_printf("[js_context]");
      break;
    default:
      js_debug_printf("[unknown %d]", p->gc_obj_type);
      break;
  }
  js_debug_printf("\n");
}
