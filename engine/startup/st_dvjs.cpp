/*
 * Defines two start-up globals: a constant table ready to be installed as script properties, and a
 * host script string that other code sets.
 */
#include "engine/startup/st_dvjs.h"

namespace dvjs {

#define DV_CONSTANT(name, value) JS_PROP_INT32_DEF(name, value, JS_PROP_ENUMERABLE)

// The header fixes the array's size: a surplus entry fails to compile, but a missing one leaves a
// zero-filled entry, so change the count along with the list.
const JSCFunctionListEntry node_filter_constants[node_filter_constant_count] = {
    DV_CONSTANT("SHOW_ALL", -1),
    DV_CONSTANT("SHOW_ATTRIBUTE", 2),
    DV_CONSTANT("SHOW_TEXT", 4),
    DV_CONSTANT("SHOW_ENTITY_REFERENCE", 16),
    DV_CONSTANT("SHOW_ENTITY", 32),
    DV_CONSTANT("SHOW_PROCESSING_INSTRUCTION", 64),
    DV_CONSTANT("SHOW_ELEMENT", 1),
    DV_CONSTANT("SHOW_COMMENT", 128),
    DV_CONSTANT("SHOW_DOCUMENT", 256),
    DV_CONSTANT("SHOW_DOCUMENT_TYPE", 512),
    DV_CONSTANT("SHOW_DOCUMENT_FRAGMENT", 1024),
    DV_CONSTANT("SHOW_NOTATION", 2048),
    DV_CONSTANT("FILTER_ACCEPT", 1),
    DV_CONSTANT("FILTER_REJECT", 2),
    DV_CONSTANT("FILTER_SKIP", 3),
};

#undef DV_CONSTANT

tool::string host_init_script;

} // namespace dvjs
