// The expression language's bytecode. An instruction is one opcode byte
// followed by its operands, each a 32-bit little-endian integer written
// without alignment. Jump targets and function entries are offsets from the
// start of the code. The machine is an accumulator machine: "acc" below is
// its value register and "pop" takes the top of its value stack.
#pragma once

#include <cstdint>

#include "engine/tool/tl_endian.h"

namespace tool::eval {

enum opcode : uint8_t {
  BC_LINE = 0,    // line: the current source line, for error messages
  BC_PUSH = 1,    // pushes acc
  BC_POP = 2,     // pops into acc
  BC_ADD = 3,     // acc = pop + acc
  BC_SUB = 4,     // acc = pop - acc
  BC_MUL = 5,     // acc = pop * acc
  BC_DIV = 6,     // acc = pop / acc
  BC_MOD = 7,     // acc = pop % acc
  BC_POW = 8,     // acc = pop raised to acc
  BC_NEG = 9,     // acc = -acc
  BC_NOT = 10,    // acc = logical not of acc
  BC_CONST = 11,  // index: acc = constant `index` of the conduit
  BC_TRUE = 12,
  BC_FALSE = 13,
  BC_UNDEFINED = 14,
  BC_CANCEL = 15,
  BC_ENV = 16,            // acc = the environment object
  BC_SELF = 17,           // acc = the self object
  BC_GET_CONST = 18,      // name: host name lookup that must succeed
  BC_GET_ATTR = 19,       // name: acc = attribute of acc
  BC_SET_ATTR = 20,       // name: attribute of pop = acc
  BC_GET_STATE = 21,      // name: acc = state flag of acc
  BC_SET_STATE = 22,      // name: state flag of pop = acc
  BC_GET_VAR = 23,        // depth << 16 | index: acc = variable
  BC_SET_VAR = 24,        // depth << 16 | index: variable = acc
  BC_CALL = 25,           // name, argc: calls; receiver and arguments are the top argc stack values
  BC_RETURN = 26,         // leaves the current function
  BC_ENUM = 27,           // walks pop, calling the function in acc for each item
  BC_JUMP_IF_FALSE = 28,  // target
  BC_JUMP_IF_TRUE = 29,   // target
  BC_JUMP = 30,           // target
  BC_LT = 31,
  BC_LE = 32,
  BC_GT = 33,
  BC_GE = 34,
  BC_EQ = 35,
  BC_NE = 36,
  BC_BIT_OR = 37,
  BC_BIT_AND = 38,
  BC_ENTER = 39,     // variable count: function entry, makes the call frame
  BC_CLOSURE = 40,   // entry: acc = a function for the code at entry, bound to the current frame
  BC_GET_PROP = 41,  // name: acc = property of acc
  BC_SET_PROP = 42,  // name: property of pop = acc
  BC_RANGE = 43,     // acc = range from integer pop to integer acc
  BC_GET_NAME = 44,  // name: acc = host name lookup, undefined when unknown
  BC_LIKE = 45,      // acc = text of pop matches the wildcard pattern in acc
  BC_LAST = BC_LIKE,
};

// The number of 32-bit operands of an opcode (0 for an unknown one).
inline int operand_count(uint8_t op) {
  switch (op) {
    case BC_LINE:
    case BC_CONST:
    case BC_GET_CONST:
    case BC_GET_ATTR:
    case BC_SET_ATTR:
    case BC_GET_STATE:
    case BC_SET_STATE:
    case BC_GET_VAR:
    case BC_SET_VAR:
    case BC_JUMP_IF_FALSE:
    case BC_JUMP_IF_TRUE:
    case BC_JUMP:
    case BC_ENTER:
    case BC_CLOSURE:
    case BC_GET_PROP:
    case BC_SET_PROP:
    case BC_GET_NAME: return 1;
    case BC_CALL: return 2;
    default: return 0;
  }
}

// Operands sit at any offset: they are read and written with the
// little-endian helpers of tl_endian.h, byte by byte.
inline int32_t read_operand(const uint8_t* p) { return int32_t(get_le32(p)); }

}  // namespace tool::eval
