// Visitor contexts and the selector context: what a walk over elements asks
// of each element it meets - whether to pass it over with its subtree
// (skip) and whether it is a result (accept) - and the walk itself.
//
//   html::selector_list         a selector text compiled once into its
//                               comma-separated rules (with their simple
//                               forms, html_selector_simple.h)
//   html::element_visitor_context  the two questions
//   html::selector_context      answers them with a selector list matched
//                               within a scope: nested documents skipped
//                               unless asked for, invisible elements not
//                               accepted (but entered) when asked
//   html::each_matching_element the walk: the accepted elements below a
//                               root in document order
//
// A selector text may start with "<" characters: each one moves the scope
// of the matching one level up, to the parent (the walk still covers the
// subtree of the root the caller gives). Once the scope has no parent the
// rest of the "<" are dropped and the scope stays null: matching then
// reaches no further than the element's own document. A text that compiles
// to nothing is reported on the debug output ("bad selector %S\n",
// subsystem 0, severity 1) and matches nothing.
//
// Contexts live on the caller's stack for one query; the walk holds its
// root and the element it is at, so nothing the walk hands out dies under
// the caller, but the tree must not change below the element last handed
// out between two calls.
#pragma once

#include <cstdint>

#include "engine/html/css/html_selector_simple.h"
#include "engine/html/dom/html_walkers.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_slice.h"

namespace html {

class element;
class node;
class view;
class style_bag;
class style_def;

// A selector text compiled into its rules, one per comma-separated
// selector; a text that does not compile gives an empty list. Each rule
// with a simple form is matched through it.
class selector_list {
 public:
  selector_list();
  explicit selector_list(tool::slice<char16_t> text, style_bag* bag = nullptr);
  ~selector_list();
  // Appends the rules of the text (with the bag for its names, or none).
  void compile(tool::slice<char16_t> text, style_bag* bag);
  bool is_empty() const { return rules.size() == 0; }
  // The element against the rules, combinators searching up to `scope`
  // (null: the element's document).
  bool matches(element* e, node* scope) const;

  tool::array<tool::handle<style_def>> rules;
  // The simple forms of the rules, one per rule (unusable for a rule
  // without one).
  tool::array<simple_selector> simple;
};

class element_visitor_context {
 public:
  virtual ~element_visitor_context() = default;
  // The element is a result.
  virtual bool accept(view* v, element* e) = 0;
  // The node and everything below it are passed over.
  virtual bool skip(view* v, node* n) { return false; }
};

class selector_context : public element_visitor_context {
 public:
  // The scope starts at `scope` and moves up one parent per leading "<".
  selector_context(element* scope, tool::slice<char16_t> selector, bool visible_only, bool into_documents);
  ~selector_context() override;

  // Not when visible_only is set and the element is not visible for the
  // view (html::element::is_visible_in); else any rule matching within the
  // scope.
  bool accept(view* v, element* e) override;
  // A document, unless into_documents is set.
  bool skip(view* v, node* n) override;
  bool is_empty() const { return selectors.is_empty(); }

  // The first accepted element below the root (the root itself never is)
  // in document order, or null. Without a root the walk starts at the
  // view's document, which is a candidate (and is skipped, with what it
  // holds, unless into_documents is set).
  element* first_match(view* v, element* root);
  // Appends every accepted element below the root, in document order.
  void all_matches(view* v, element* root, tool::array<element*>& out);

  selector_list selectors;
  tool::handle<node> scope;
  bool into_documents;
  bool visible_only;
};

// The accepted elements below a root, one per call: true with the next one
// in `out`, false at the end (and the walk starts again). The root is
// never a candidate; without a root the walk covers the view's document,
// the document itself first. With skip_matched_children the descendants of
// an element handed out are passed over.
class each_matching_element : public generator_state {
 public:
  each_matching_element(view* v, element* root, element_visitor_context* visitor, bool skip_matched_children);
  bool operator()(element*& out);

  view* pview;
  tool::handle<element> root;
  tool::handle<element> current;
  element_visitor_context* visitor;
  bool skip_matched_children;
  // The elements the walks looked at, counted on the thread: what the
  // queries cost.
  static inline thread_local uint64_t elements_looked_at = 0;
};

}  // namespace html
