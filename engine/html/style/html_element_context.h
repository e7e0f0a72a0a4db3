// Evaluation contexts: what a style function (a colour function, a calc()
// expression, a filter, a transition) asks about where it is evaluated.
//
//   html::context           the interface: the document, the view (null
//                           when there is none) and the view's dispatcher
//                           of asynchronous work
//   html::document_context  a document and its view, borrowed
//   html::element_context   adds the element (held for the evaluation) and
//                           the style being computed, when the element's
//                           style computation is the caller (null for any
//                           other caller), and the property whose
//                           declaration is being assigned (-1 outside
//                           an assignment)
//
// Contexts live on the caller's stack for one evaluation; the document, the
// view and the style must outlive it.
#pragma once

#include "engine/gool/gool_types.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_value.h"

namespace tool::async {
class dispatch;
}

namespace html {

class document;
class element;
class node;
class view;
class style;
class script_context;

class context {
 public:
  virtual ~context() = default;
  virtual document* get_document() const = 0;
  virtual view* get_view() const = 0;
  // The dispatcher that runs completions on the view's thread (the view
  // holds it); null without a view.
  virtual tool::async::dispatch* get_dispatch() const;
};

class document_context : public context {
 public:
  document_context(view* v, document* d) : doc(d), v(v) {}
  // The node's document and that document's view.
  explicit document_context(const node* n);
  // The document and view of another context.
  explicit document_context(const context& c) : doc(c.get_document()), v(c.get_view()) {}

  document* get_document() const override { return doc; }
  view* get_view() const override { return v; }

  document* doc;
  view* v;
};

class element_context : public document_context {
 public:
  // The element's document; the view given.
  element_context(view* v, element* e, style* s);
  element_context(view* v, document* d, element* e, style* s);
  // The element's document and view.
  explicit element_context(element* e);
  // The document (and its view) the script context belongs to.
  element_context(script_context* sc, element* e);
  ~element_context() override;

  // Counts as asking about the element: a record computed without that
  // question depends on the matched rules alone (html_matched_style_cache.h).
  virtual element* get_element() const {
    element_asked = true;
    return el.ptr();
  }
  // The style being computed, or null.
  virtual style* get_style() const { return computing; }

  // The colour of a value: a colour-function call is evaluated in this
  // context first; the result becomes a colour (the undefined colour for
  // anything that is not one) and resolves to channels.
  gool::argb get_color(const tool::value& v);

  tool::handle<element> el;
  style* computing;
  // The property assign_style_property is resolving values for, or -1.
  int property = -1;
  mutable bool element_asked = false;
};

}  // namespace html
