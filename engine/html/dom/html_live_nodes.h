// html::live_nodes, html::live_documents: how many tree nodes (elements,
// texts, comments, documents and fragments) and how many documents the
// process holds right now. They let the engine and its tests see what a
// closed window or a dropped tree leaves behind: every node and document
// counts from its construction to its destruction, on any thread.
//
// Costs: one atomic increment and decrement per node's life, and one
// increment of a counter of the thread.
#pragma once

#include <cstdint>

namespace html {

int32_t live_nodes();
int32_t live_documents();
// The nodes made on the calling thread since it started, documents and
// fragments included: what a parse or an edit built, for the counts that
// tell a change which makes more nodes per operation.
uint64_t nodes_made_here();

namespace census {
// Called by the node and document constructors and destructors only.
void node_made();
void node_gone();
void document_made();
void document_gone();
}  // namespace census

}  // namespace html
