#include "engine/tool/eval/tl_conduit.h"

namespace tool::eval {

conduit::conduit(object* p) : parent(p) {}

// Members go in the reverse of their order: the URL, the scope, the code and
// then the constants.
conduit::~conduit() = default;

type_id_t conduit::object_type() { return reinterpret_cast<type_id_t>(~uintptr_t(0)); }

}  // namespace tool::eval
