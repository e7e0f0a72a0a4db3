// Parties: whom the scripts of a context act for, and what of another
// party a script reaches.
//
// Every script context acts for a party (html_trust.h): the application's
// for a trusted document and for a context of no document at all, the
// document's origin for any other. A document that runs no scripts of its
// own (an editor's content) acts for its holder, and a document no script
// context was made for (one a script made) belongs to the party of the
// document holding it.
//
// The rule of the boundary: nothing made in one party's realm - an object,
// a function, a prototype, a Window or node object - is ever handed to a
// script of another party, since through any of them (its constructor's
// constructor, a method) the other realm's Function, module loader and
// elements would be the receiver's. What one party's scripts give another
// crosses as a copy of its data made in the receiver's realm (xcrossing.h).
// Scripts of one party reach only their party's nodes and windows; the
// application's scripts reach every party's too, each through objects of
// their own realm.
//
// Nodes: a node keeps one script object (html::node::script_object) and
// the party of the realm that made it (html::node::script_party). The
// context asking for a node's object gets, by reach_of_node:
//   - the node's own object, when that object is of its party, or when the
//     node has none yet and belongs to its party (or to no document);
//   - a visiting object of its own, when it is the application's and the
//     node belongs to another party or keeps another party's object, or
//     when the node belongs to its party but keeps another party's object
//     (an element the application made and put into the document). A
//     visiting object is of the node's class, made in the asking context's
//     realm, and stands for the node for that context alone: what its
//     scripts set on it is theirs, and events reach only the "on..."
//     properties and class of the node's own object;
//   - nothing (null), for a script of another party than the node's, which
//     does not reach it.
// Visiting objects are kept in the runtime's table by node and engine
// context, weakly: the object's finalizer forgets it, and a closing context
// forgets all of its own (forget_visiting_objects_of).
//
// Functions the engine calls for scripts (listeners, posted functions,
// timers of elements) are called in their own realm: their `this`, event
// and element arguments are objects of that realm (realm_of_function).
//
// Costs: a context's party is one virtual call; a node's party one
// document lookup (remembered by the parent links) and, for a document the
// application does not trust, a test of its script context; a visiting
// object one hash lookup. Everything runs on the runtime's thread.
#pragma once

#include <cstdint>

#include "engine/html/resources/html_trust.h"
#include "engine/jsengine/dvjs_engine.h"

namespace html {
class document;
class node;
}  // namespace html

namespace dvjs {

// The party of the scripts of an engine context: the application's for a
// bare context or one of no document, no_origin for a closed one.
html::origin_id party_of(JSContext* ctx);

// The party a new script context of the document acts for: the
// application's for no document or a trusted one; the holder's for a
// document that runs no scripts of its own and has one; else its origin.
html::origin_id party_of_new_context(html::document* d);

// The party a node belongs to: that of its document (through its owners
// for a node out of the tree, as the context's holder keeps them), else,
// for a document with no script context of its own, of the document
// holding that one; no_origin for a node of no document.
html::origin_id node_party(const html::node* n);

// Whether scripts of the party `who` reach what belongs to `what`: their
// own party's, and anything for the application.
inline bool party_reaches(html::origin_id who, html::origin_id what) {
  return who != html::no_origin && (who == what || who == html::application_party);
}

// What a context gets for a node (see the header).
enum class node_reach : uint8_t { none, own, visiting };
node_reach reach_of_node(JSContext* ctx, const html::node* n);

// Whether the script of the context may act on the node through an object
// it holds: the node belongs to its party or to no document, or the context
// is the application's. A node an untrusted script held before it was moved
// into another party's document is none of its own any more.
bool may_act_on_node(JSContext* ctx, const html::node* n);

// Refuses (om::type_error "operation disabled") a change by the context's
// script that takes the node out of its parent, or puts other nodes beside
// it or in its place, when that parent is one the script may not act on: a
// page's document shown in a frame of another party's document never
// leaves that frame, and nothing is put beside it there, by the page.
void refuse_unreached_parent(JSContext* ctx, const html::node* n);

// The node behind a script value that a member is to move (node_of):
// refused with "Node was deleted" when the script may not act on it, and by
// refuse_unreached_parent; null for a value that holds no node.
html::node* node_to_move(JSContext* ctx, JSValueConst v);

// The context's visiting object of the node (a new reference): the one it
// has, else a new object of the node's class made in its realm (holding
// one reference on the node), kept in the runtime's table when the context
// is a document's. The exception marker when it could not be made.
JSValue visiting_object(JSContext* ctx, html::node* n);

// The object, of a node class, goes: its entry (if any) leaves the table.
void forget_visiting_object(JSRuntime* rt, const html::node* n, JSValueConst obj);

// A context closes: its visiting objects leave the table (the objects
// themselves go with its realm).
void forget_visiting_objects_of(JSContext* ctx);

// The realm a function runs in (its own for a script function, a bound
// function's target's, a proxy's target's); `ctx` for any other value and
// for a revoked proxy.
JSContext* realm_of_function(JSContext* ctx, JSValueConst fn);

}  // namespace dvjs
