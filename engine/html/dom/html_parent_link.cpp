// The tree-edit count of node::get_document's remembered answers (see
// html_parent_link.h).
#include "engine/html/dom/html_parent_link.h"

namespace html {

std::atomic<uint64_t> tree_edits(1);

}  // namespace html
