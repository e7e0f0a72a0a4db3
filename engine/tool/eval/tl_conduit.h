// tool::eval::conduit: one compiled unit of the expression language.
//
// A conduit holds the bytecode of one compiled expression list or program,
// its constant table, where its text came from, and the boolean outcome of
// its last evaluation. The compiler fills it, the machine runs it, and the
// document and style code that made it read `result` (a media list's
// verdict) or the machine's value. Conduits are counted objects held by
// handles; documents share them through a tool::handle_pool.
//
// A conduit is a tool::object so that it can travel where host objects do,
// but it answers none of the host operations: they keep the defaults of
// tool::object, and `object_type` answers the all-ones identifier, which no
// class has.
#pragma once

#include <cstdint>

#include "engine/tool/eval/tl_pool.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_string_t.h"
#include "engine/tool/tl_tvalue.h"
#include "engine/tool/tl_value.h"

namespace tool::eval {

class conduit : public object {
  TOOL_CLASS_ID("tool::eval::conduit", object)

 public:
  // The scope the code runs in may be given (it is held); it may be null.
  explicit conduit(object* parent = nullptr);
  ~conduit() override;
  conduit(const conduit&) = delete;
  conduit& operator=(const conduit&) = delete;

  type_id_t object_type() override;

  // Constants of the compiled code; equal constants share one index.
  pool<value, pool_traits<value>> constants{36};
  // The instructions; the root function starts at offset 0.
  array<unsigned char> code;
  // Two words kept for the document and style code that makes conduits.
  int32_t user_word = 0;
  int32_t user_mark = -1;
  // The outcome of the last evaluation of a media list.
  bool result = false;
  // The enclosing scope given at construction.
  handle<object> parent;
  // The URL of the compiled text, for diagnostics.
  string source_url;
  // A further nullable word of the code that makes conduits.
  int_v user_value;
};

}  // namespace tool::eval
