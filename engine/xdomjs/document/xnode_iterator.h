// Node iterators: a walk over the descendants of a root node that shows
// only the node kinds of a mask and asks an optional script filter about
// each node, with the script class "NodeIterator" over it and the global
// `NodeFilter` of mask and filter-result constants.
//
// The walk (node_walker) never yields the root. Forwards it goes to the
// first child, else the next sibling, else the next sibling of the nearest
// ancestor below the root that has one; backwards is the mirror image
// (last child first), so the backward order is not reverse document order.
// After a step that finds nothing the walk is back at its start. A walk
// without a root, or whose current node was moved out of the root's
// subtree, finds nothing.
//
// The mask bit of a node is 1 << ((type - 1) mod 32): element 1, text 4,
// comment 128, document 256, fragment 1024, and bit 31 for a plain node.
// The filter's "acceptNode" (read once, when the iterator is made) decides
// when it is a function: 1 accepts; 3 rejects and skips the node's
// children; anything else rejects the node alone. A filter that throws is
// reported to the context's error output and the node is rejected; a
// result that is no integer fails the step with "int expected".
#pragma once

#include <cstdint>

#include "engine/html/dom/html_node.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/tool/tl_array.h"
#include "engine/xdomjs/xiterator.h"
#include "engine/xdomjs/xjs_handles.h"

namespace dvjs {

class xcontext;

struct node_walker {
  explicit node_walker(html::node* r) : root(r) {}
  // The next node in the direction of `forward`, stored as `current`; false
  // (and back at the start) when there is none.
  bool step(tool::handle<html::node>& out);

  tool::handle<html::node> root;
  tool::handle<html::node> current;
  bool running = false;
  bool skip_children = false;
  bool forward = true;
};

class node_iterator : public iterator {
 public:
  // `mask` 0x0FFFFFFF stands for a mask not given; "acceptNode" is read
  // from the filter here.
  node_iterator(JSContext* ctx, html::node* root, uint32_t mask, JSValueConst filter);

  // nextNode and previousNode: the next node shown and accepted, or null.
  tool::handle<html::node> next_node(xcontext& c);
  tool::handle<html::node> previous_node(xcontext& c);
  JSValue next(JSContext* ctx) override;

  uint32_t what_to_show;
  tool::handle<html::node> reference_node;
  hvalue filter;
  hvalue accept_node;
  node_walker walker;
  // The script objects over the iterator, oldest first: the first one's
  // mark hook marks `filter` and `accept_node`, since several objects share
  // the iterator and each held value must be marked exactly once.
  tool::array<const void*> wrappers;

 private:
  tool::handle<html::node> walk(xcontext& c, bool forward);
  bool accept(xcontext& c, html::node* n);
};

// Registers "NodeIterator" (its constructor published nowhere) and puts
// `NodeFilter` on the global object.
void init_node_iterator(JSContext* ctx);

// A new NodeIterator object over the iterator (one reference); null for
// none.
JSValue node_iterator_object(JSContext* ctx, node_iterator* it);

// The document member `createNodeIterator` (root, whatToShow, filter): a
// new NodeIterator object over a new walk below the root. No root (missing,
// null or undefined) walks nothing; a value that is no node raises "Node
// was deleted". A mask not given, not a number or -1 shows the 28 low
// node kinds (0x0FFFFFFF). The receiver is a document's object or the
// Document prototype, anything else raises "Document was deleted".
JSValue document_create_node_iterator(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);

// The members of the script object "NodeFilter": the "SHOW_" masks (bit
// n - 1 selects nodes of node type n) and the three filter answers, as
// enumerable 32-bit integer constants.
inline constexpr int node_filter_constant_count = 15;
extern const JSCFunctionListEntry node_filter_constants[node_filter_constant_count];

}  // namespace dvjs
