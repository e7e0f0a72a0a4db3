// The instruction set as data: number, size in bytes (opcode included),
// values popped, values pushed and operand format of every opcode. The
// run-time opcodes are 0 to 182; the compile-time opcodes reuse 183 to 196
// in code under compilation; the short opcodes 183 to 248, the final
// field forms 249 to 251, the reads of a frame's own arguments 252 to
// 254 and the paired read of locals 255 exist only in final code. FMT(f) lists the operand formats, DEF(id, size,
// n_pop, n_push, f) the run-time and short opcodes, def(...) the compile-time ones. The numbering is part of the stored
// bytecode format.
// clang-format off
#ifdef FMT
FMT(none)
FMT(none_int)
FMT(none_loc)
FMT(none_arg)
FMT(none_var_ref)
FMT(u8)
FMT(i8)
FMT(loc8)
FMT(const8)
FMT(label8)
FMT(u16)
FMT(i16)
FMT(label16)
FMT(npop)
FMT(npopx)
FMT(npop_u16)
FMT(loc)
FMT(arg)
FMT(var_ref)
FMT(u32)
FMT(i32)
FMT(const)
FMT(label)
FMT(atom)
FMT(atom_u8)
FMT(atom_u16)
FMT(atom_label_u8)
FMT(atom_label_u16)
FMT(label_u16)
FMT(loc8_loc8)
#undef FMT
#endif /* FMT */

#ifdef DEF
#ifndef def
#define def(id, size, n_pop, n_push, f) DEF(id, size, n_pop, n_push, f)
#endif
DEF(invalid, 1, 0, 0, none)  /* 0 */
DEF(push_i32, 5, 0, 1, i32)  /* 1 */
DEF(push_const, 5, 0, 1, const)  /* 2 */
DEF(fclosure, 5, 0, 1, const)  /* 3 */
DEF(push_atom_value, 5, 0, 1, atom)  /* 4 */
DEF(private_symbol, 5, 0, 1, atom)  /* 5 */
DEF(undefined, 1, 0, 1, none)  /* 6 */
DEF(null, 1, 0, 1, none)  /* 7 */
DEF(push_this, 1, 0, 1, none)  /* 8 */
DEF(push_false, 1, 0, 1, none)  /* 9 */
DEF(push_true, 1, 0, 1, none)  /* 10 */
DEF(object, 1, 0, 1, none)  /* 11 */
DEF(special_object, 2, 0, 1, u8)  /* 12 */
DEF(rest, 3, 0, 1, u16)  /* 13 */
DEF(drop, 1, 1, 0, none)  /* 14 */
DEF(nip, 1, 2, 1, none)  /* 15 */
DEF(nip1, 1, 3, 2, none)  /* 16 */
DEF(dup, 1, 1, 2, none)  /* 17 */
DEF(dup1, 1, 2, 3, none)  /* 18 */
DEF(dup2, 1, 2, 4, none)  /* 19 */
DEF(dup3, 1, 3, 6, none)  /* 20 */
DEF(insert2, 1, 2, 3, none)  /* 21 */
DEF(insert3, 1, 3, 4, none)  /* 22 */
DEF(insert4, 1, 4, 5, none)  /* 23 */
DEF(perm3, 1, 3, 3, none)  /* 24 */
DEF(perm4, 1, 4, 4, none)  /* 25 */
DEF(perm5, 1, 5, 5, none)  /* 26 */
DEF(swap, 1, 2, 2, none)  /* 27 */
DEF(swap2, 1, 4, 4, none)  /* 28 */
DEF(rot3l, 1, 3, 3, none)  /* 29 */
DEF(rot3r, 1, 3, 3, none)  /* 30 */
DEF(rot4l, 1, 4, 4, none)  /* 31 */
DEF(rot5l, 1, 5, 5, none)  /* 32 */
DEF(call_constructor, 3, 2, 1, npop)  /* 33 */
DEF(call, 3, 1, 1, npop)  /* 34 */
DEF(tail_call, 3, 1, 0, npop)  /* 35 */
DEF(call_method, 3, 2, 1, npop)  /* 36 */
DEF(tail_call_method, 3, 2, 0, npop)  /* 37 */
DEF(array_from, 3, 0, 1, npop)  /* 38 */
DEF(apply, 3, 3, 1, u16)  /* 39 */
DEF(return, 1, 1, 0, none)  /* 40 */
DEF(return_undef, 1, 0, 0, none)  /* 41 */
DEF(check_ctor_return, 1, 1, 2, none)  /* 42 */
DEF(check_ctor, 1, 0, 0, none)  /* 43 */
DEF(check_brand, 1, 2, 2, none)  /* 44 */
DEF(add_brand, 1, 2, 0, none)  /* 45 */
DEF(return_async, 1, 1, 0, none)  /* 46 */
DEF(throw, 1, 1, 0, none)  /* 47 */
DEF(throw_error, 6, 0, 0, atom_u8)  /* 48 */
DEF(eval, 5, 1, 1, npop_u16)  /* 49 */
DEF(apply_eval, 3, 2, 1, u16)  /* 50 */
DEF(regexp, 1, 2, 1, none)  /* 51 */
DEF(get_super, 1, 1, 1, none)  /* 52 */
DEF(import, 1, 1, 1, none)  /* 53 */
DEF(check_var, 5, 0, 1, atom)  /* 54 */
DEF(get_var_undef, 5, 0, 1, atom)  /* 55 */
DEF(get_var, 5, 0, 1, atom)  /* 56 */
DEF(put_var, 5, 1, 0, atom)  /* 57 */
DEF(put_var_init, 5, 1, 0, atom)  /* 58 */
DEF(put_var_strict, 5, 2, 0, atom)  /* 59 */
DEF(get_ref_value, 1, 2, 3, none)  /* 60 */
DEF(put_ref_value, 1, 3, 0, none)  /* 61 */
DEF(define_var, 6, 0, 0, atom_u8)  /* 62 */
DEF(check_define_var, 6, 0, 0, atom_u8)  /* 63 */
DEF(define_func, 6, 1, 0, atom_u8)  /* 64 */
DEF(get_field, 5, 1, 1, atom)  /* 65 */
DEF(get_field2, 5, 1, 2, atom)  /* 66 */
DEF(put_field, 5, 2, 0, atom)  /* 67 */
DEF(get_private_field, 1, 2, 1, none)  /* 68 */
DEF(put_private_field, 1, 3, 0, none)  /* 69 */
DEF(define_private_field, 1, 3, 1, none)  /* 70 */
DEF(get_array_el, 1, 2, 1, none)  /* 71 */
DEF(get_array_el2, 1, 2, 2, none)  /* 72 */
DEF(put_array_el, 1, 3, 0, none)  /* 73 */
DEF(get_super_value, 1, 3, 1, none)  /* 74 */
DEF(put_super_value, 1, 4, 0, none)  /* 75 */
DEF(define_field, 5, 2, 1, atom)  /* 76 */
DEF(set_name, 5, 1, 1, atom)  /* 77 */
DEF(set_name_computed, 1, 2, 2, none)  /* 78 */
DEF(set_proto, 1, 2, 1, none)  /* 79 */
DEF(set_home_object, 1, 2, 2, none)  /* 80 */
DEF(define_array_el, 1, 3, 2, none)  /* 81 */
DEF(append, 1, 3, 2, none)  /* 82 */
DEF(copy_data_properties, 2, 3, 3, u8)  /* 83 */
DEF(define_method, 6, 2, 1, atom_u8)  /* 84 */
DEF(define_method_computed, 2, 3, 1, u8)  /* 85 */
DEF(define_class, 6, 2, 2, atom_u8)  /* 86 */
DEF(define_class_computed, 6, 3, 3, atom_u8)  /* 87 */
DEF(get_loc, 3, 0, 1, loc)  /* 88 */
DEF(put_loc, 3, 1, 0, loc)  /* 89 */
DEF(set_loc, 3, 1, 1, loc)  /* 90 */
DEF(get_arg, 3, 0, 1, arg)  /* 91 */
DEF(put_arg, 3, 1, 0, arg)  /* 92 */
DEF(set_arg, 3, 1, 1, arg)  /* 93 */
DEF(get_var_ref, 3, 0, 1, var_ref)  /* 94 */
DEF(put_var_ref, 3, 1, 0, var_ref)  /* 95 */
DEF(set_var_ref, 3, 1, 1, var_ref)  /* 96 */
DEF(set_loc_uninitialized, 3, 0, 0, loc)  /* 97 */
DEF(get_loc_check, 3, 0, 1, loc)  /* 98 */
DEF(put_loc_check, 3, 1, 0, loc)  /* 99 */
DEF(put_loc_check_init, 3, 1, 0, loc)  /* 100 */
DEF(get_var_ref_check, 3, 0, 1, var_ref)  /* 101 */
DEF(put_var_ref_check, 3, 1, 0, var_ref)  /* 102 */
DEF(put_var_ref_check_init, 3, 1, 0, var_ref)  /* 103 */
DEF(close_loc, 3, 0, 0, loc)  /* 104 */
DEF(if_false, 5, 1, 0, label)  /* 105 */
DEF(if_true, 5, 1, 0, label)  /* 106 */
DEF(goto, 5, 0, 0, label)  /* 107 */
DEF(catch, 5, 0, 1, label)  /* 108 */
DEF(gosub, 5, 0, 0, label)  /* 109 */
DEF(ret, 1, 1, 0, none)  /* 110 */
DEF(to_object, 1, 1, 1, none)  /* 111 */
DEF(to_propkey, 1, 1, 1, none)  /* 112 */
DEF(to_propkey2, 1, 2, 2, none)  /* 113 */
DEF(with_get_var, 10, 1, 0, atom_label_u8)  /* 114 */
DEF(with_put_var, 10, 2, 1, atom_label_u8)  /* 115 */
DEF(with_delete_var, 10, 1, 0, atom_label_u8)  /* 116 */
DEF(with_make_ref, 10, 1, 0, atom_label_u8)  /* 117 */
DEF(with_get_ref, 10, 1, 0, atom_label_u8)  /* 118 */
DEF(with_get_ref_undef, 10, 1, 0, atom_label_u8)  /* 119 */
DEF(make_loc_ref, 7, 0, 2, atom_u16)  /* 120 */
DEF(make_arg_ref, 7, 0, 2, atom_u16)  /* 121 */
DEF(make_var_ref_ref, 7, 0, 2, atom_u16)  /* 122 */
DEF(make_var_ref, 5, 0, 2, atom)  /* 123 */
DEF(for_in_start, 1, 1, 1, none)  /* 124 */
DEF(for_of_start, 1, 1, 3, none)  /* 125 */
DEF(for_await_of_start, 1, 1, 3, none)  /* 126 */
DEF(for_in_next, 1, 1, 3, none)  /* 127 */
DEF(for_of_next, 2, 3, 5, u8)  /* 128 */
DEF(iterator_check_object, 1, 1, 1, none)  /* 129 */
DEF(iterator_get_value_done, 1, 1, 2, none)  /* 130 */
DEF(iterator_close, 1, 3, 0, none)  /* 131 */
DEF(iterator_close_return, 1, 4, 4, none)  /* 132 */
DEF(iterator_next, 1, 4, 4, none)  /* 133 */
DEF(iterator_call, 2, 4, 5, u8)  /* 134 */
DEF(initial_yield, 1, 0, 0, none)  /* 135 */
DEF(yield, 1, 1, 2, none)  /* 136 */
DEF(yield_star, 1, 1, 2, none)  /* 137 */
DEF(async_yield_star, 1, 1, 2, none)  /* 138 */
DEF(await, 1, 1, 1, none)  /* 139 */
DEF(neg, 1, 1, 1, none)  /* 140 */
DEF(plus, 1, 1, 1, none)  /* 141 */
DEF(dec, 1, 1, 1, none)  /* 142 */
DEF(inc, 1, 1, 1, none)  /* 143 */
DEF(post_dec, 1, 1, 2, none)  /* 144 */
DEF(post_inc, 1, 1, 2, none)  /* 145 */
DEF(dec_loc, 2, 0, 0, loc8)  /* 146 */
DEF(inc_loc, 2, 0, 0, loc8)  /* 147 */
DEF(add_loc, 2, 1, 0, loc8)  /* 148 */
DEF(not, 1, 1, 1, none)  /* 149 */
DEF(lnot, 1, 1, 1, none)  /* 150 */
DEF(typeof, 1, 1, 1, none)  /* 151 */
DEF(delete, 1, 2, 1, none)  /* 152 */
DEF(delete_var, 5, 0, 1, atom)  /* 153 */
DEF(mul, 1, 2, 1, none)  /* 154 */
DEF(div, 1, 2, 1, none)  /* 155 */
DEF(mod, 1, 2, 1, none)  /* 156 */
DEF(add, 1, 2, 1, none)  /* 157 */
DEF(sub, 1, 2, 1, none)  /* 158 */
DEF(pow, 1, 2, 1, none)  /* 159 */
DEF(shl, 1, 2, 1, none)  /* 160 */
DEF(sar, 1, 2, 1, none)  /* 161 */
DEF(shr, 1, 2, 1, none)  /* 162 */
DEF(lt, 1, 2, 1, none)  /* 163 */
DEF(lte, 1, 2, 1, none)  /* 164 */
DEF(gt, 1, 2, 1, none)  /* 165 */
DEF(gte, 1, 2, 1, none)  /* 166 */
DEF(instanceof, 1, 2, 1, none)  /* 167 */
DEF(in, 1, 2, 1, none)  /* 168 */
DEF(eq, 1, 2, 1, none)  /* 169 */
DEF(neq, 1, 2, 1, none)  /* 170 */
DEF(strict_eq, 1, 2, 1, none)  /* 171 */
DEF(strict_neq, 1, 2, 1, none)  /* 172 */
DEF(and, 1, 2, 1, none)  /* 173 */
DEF(xor, 1, 2, 1, none)  /* 174 */
DEF(or, 1, 2, 1, none)  /* 175 */
DEF(is_undefined_or_null, 1, 1, 1, none)  /* 176 */
DEF(mul_pow10, 1, 2, 1, none)  /* 177 */
DEF(math_mod, 1, 2, 1, none)  /* 178 */
DEF(line_num, 5, 0, 0, u32)  /* 179 */
DEF(debugger, 1, 0, 0, none)  /* 180 */
DEF(push_jsx, 1, 0, 1, none)  /* 181 */
DEF(nop, 1, 0, 0, none)  /* 182 */

/* compile-time opcodes, removed before the code is final */
def(enter_scope, 3, 0, 0, u16)  /* 183 */
def(leave_scope, 3, 0, 0, u16)  /* 184 */
def(label, 5, 0, 0, label)  /* 185 */
def(scope_get_var_undef, 7, 0, 1, atom_u16)  /* 186 */
def(scope_get_var, 7, 0, 1, atom_u16)  /* 187 */
def(scope_put_var, 7, 1, 0, atom_u16)  /* 188 */
def(scope_delete_var, 7, 0, 1, atom_u16)  /* 189 */
def(scope_make_ref, 11, 0, 2, atom_label_u16)  /* 190 */
def(scope_get_ref, 7, 0, 2, atom_u16)  /* 191 */
def(scope_put_var_init, 7, 0, 2, atom_u16)  /* 192 */
def(scope_get_private_field, 7, 1, 1, atom_u16)  /* 193 */
def(scope_get_private_field2, 7, 1, 2, atom_u16)  /* 194 */
def(scope_put_private_field, 7, 1, 1, atom_u16)  /* 195 */
def(set_class_name, 5, 1, 1, u32)  /* 196 */

/* short opcodes of final code (numbers 183 to 248) */
DEF(push_minus1, 1, 0, 1, none_int)  /* 183 */
DEF(push_0, 1, 0, 1, none_int)  /* 184 */
DEF(push_1, 1, 0, 1, none_int)  /* 185 */
DEF(push_2, 1, 0, 1, none_int)  /* 186 */
DEF(push_3, 1, 0, 1, none_int)  /* 187 */
DEF(push_4, 1, 0, 1, none_int)  /* 188 */
DEF(push_5, 1, 0, 1, none_int)  /* 189 */
DEF(push_6, 1, 0, 1, none_int)  /* 190 */
DEF(push_7, 1, 0, 1, none_int)  /* 191 */
DEF(push_i8, 2, 0, 1, i8)  /* 192 */
DEF(push_i16, 3, 0, 1, i16)  /* 193 */
DEF(push_const8, 2, 0, 1, const8)  /* 194 */
DEF(fclosure8, 2, 0, 1, const8)  /* 195 */
DEF(push_empty_string, 1, 0, 1, none)  /* 196 */
DEF(get_loc8, 2, 0, 1, loc8)  /* 197 */
DEF(put_loc8, 2, 1, 0, loc8)  /* 198 */
DEF(set_loc8, 2, 1, 1, loc8)  /* 199 */
DEF(get_loc0, 1, 0, 1, none_loc)  /* 200 */
DEF(get_loc1, 1, 0, 1, none_loc)  /* 201 */
DEF(get_loc2, 1, 0, 1, none_loc)  /* 202 */
DEF(get_loc3, 1, 0, 1, none_loc)  /* 203 */
DEF(put_loc0, 1, 1, 0, none_loc)  /* 204 */
DEF(put_loc1, 1, 1, 0, none_loc)  /* 205 */
DEF(put_loc2, 1, 1, 0, none_loc)  /* 206 */
DEF(put_loc3, 1, 1, 0, none_loc)  /* 207 */
DEF(set_loc0, 1, 1, 1, none_loc)  /* 208 */
DEF(set_loc1, 1, 1, 1, none_loc)  /* 209 */
DEF(set_loc2, 1, 1, 1, none_loc)  /* 210 */
DEF(set_loc3, 1, 1, 1, none_loc)  /* 211 */
DEF(get_arg0, 1, 0, 1, none_arg)  /* 212 */
DEF(get_arg1, 1, 0, 1, none_arg)  /* 213 */
DEF(get_arg2, 1, 0, 1, none_arg)  /* 214 */
DEF(get_arg3, 1, 0, 1, none_arg)  /* 215 */
DEF(put_arg0, 1, 1, 0, none_arg)  /* 216 */
DEF(put_arg1, 1, 1, 0, none_arg)  /* 217 */
DEF(put_arg2, 1, 1, 0, none_arg)  /* 218 */
DEF(put_arg3, 1, 1, 0, none_arg)  /* 219 */
DEF(set_arg0, 1, 1, 1, none_arg)  /* 220 */
DEF(set_arg1, 1, 1, 1, none_arg)  /* 221 */
DEF(set_arg2, 1, 1, 1, none_arg)  /* 222 */
DEF(set_arg3, 1, 1, 1, none_arg)  /* 223 */
DEF(get_var_ref0, 1, 0, 1, none_var_ref)  /* 224 */
DEF(get_var_ref1, 1, 0, 1, none_var_ref)  /* 225 */
DEF(get_var_ref2, 1, 0, 1, none_var_ref)  /* 226 */
DEF(get_var_ref3, 1, 0, 1, none_var_ref)  /* 227 */
DEF(put_var_ref0, 1, 1, 0, none_var_ref)  /* 228 */
DEF(put_var_ref1, 1, 1, 0, none_var_ref)  /* 229 */
DEF(put_var_ref2, 1, 1, 0, none_var_ref)  /* 230 */
DEF(put_var_ref3, 1, 1, 0, none_var_ref)  /* 231 */
DEF(set_var_ref0, 1, 1, 1, none_var_ref)  /* 232 */
DEF(set_var_ref1, 1, 1, 1, none_var_ref)  /* 233 */
DEF(set_var_ref2, 1, 1, 1, none_var_ref)  /* 234 */
DEF(set_var_ref3, 1, 1, 1, none_var_ref)  /* 235 */
DEF(get_length, 1, 1, 1, none)  /* 236 */
DEF(if_false8, 2, 1, 0, label8)  /* 237 */
DEF(if_true8, 2, 1, 0, label8)  /* 238 */
DEF(goto8, 2, 0, 0, label8)  /* 239 */
DEF(goto16, 3, 0, 0, label16)  /* 240 */
DEF(call0, 1, 1, 1, npopx)  /* 241 */
DEF(call1, 1, 1, 1, npopx)  /* 242 */
DEF(call2, 1, 1, 1, npopx)  /* 243 */
DEF(call3, 1, 1, 1, npopx)  /* 244 */
DEF(is_undefined, 1, 1, 1, none)  /* 245 */
DEF(is_null, 1, 1, 1, none)  /* 246 */
DEF(typeof_is_undefined, 1, 1, 1, none)  /* 247 */
DEF(typeof_is_function, 1, 1, 1, none)  /* 248 */
/* the final forms of get_field, get_field2 and put_field: the atom, then
   the instruction's entry in its function's table of remembered lookups */
DEF(get_field_site, 7, 1, 1, atom_u16)  /* 249 */
DEF(get_field2_site, 7, 1, 2, atom_u16)  /* 250 */
DEF(put_field_site, 7, 2, 0, atom_u16)  /* 251 */
/* the uses of `arguments` in a function that makes no arguments object
   until one is needed: the operand is the local that then holds it */
DEF(get_arguments_length, 3, 0, 1, loc)  /* 252 */
DEF(get_argument, 3, 1, 1, loc)  /* 253: key -> value */
DEF(apply_arguments, 3, 3, 1, loc)  /* 254: func apply this -> result */
/* two reads of locals in a row (operands under 256), the second one as
   get_loc8 makes it */
DEF(get_loc_loc, 3, 0, 2, loc8_loc8)  /* 255 */
#undef DEF
#undef def
#endif /* DEF */
    // clang-format on
