// html::simple_selector: the form of a compiled selector made only of type,
// universal, id and class selectors joined by descendant and child
// combinators ("div.item > span", "#list .row", ".c3"), which queries
// match with a few direct tests in place of the general routine.
//
// compile() takes a rule (the rightmost style_def of a chain) and keeps its
// simple form, or answers false when the rule has anything else: attribute
// or pseudo-class tests, states, sibling combinators, a pseudo-element, a
// negation, a media condition, marks, an empty class name. matches() then
// answers exactly what style_def::matches answers for the same element and
// scope: tags compared by symbol ("*" refusing pseudo-elements), the id
// attribute equal to the id, every class a word of the class attribute,
// a child combinator reaching the selector parent (an open popup's owner)
// and a descendant one every such ancestor up to the scope, each of them
// tried in turn. Neither form leaves marks on the elements for these
// selectors, so the two are interchangeable.
#pragma once

#include <cstdint>

#include "engine/html/dom/html_class_words.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_string_t.h"

namespace html {

class element;
class node;
class style_def;

class simple_selector {
 public:
  // Keeps the rule's simple form; false (nothing kept) when it has none.
  bool compile(const style_def* rule);
  bool is_usable() const { return parts.size() != 0; }
  // The rule against the element within the scope (null: the document);
  // only for a compiled selector.
  bool matches(element* e, node* scope) const;
  // Appends every descendant of `root` (never root itself) that matches
  // within `scope`, in document order; the same as testing each with
  // matches, in one walk that calls nothing per element. Without
  // `into_documents` a nested document below the root is passed over with
  // everything in it.
  void find_all(element* root, node* scope, tool::array<element*>& out, bool into_documents) const;

 private:
  struct part {
    int tag;           // 0 none, -1 "*", else the tag symbol
    tool::ustring id;  // empty: none
    int first_class;   // the part's classes in `classes`
    int class_count;
    bool child;       // ">" between this part and the one to its right
    bool type_or_id;  // a tag or an id to test: `tag` or `id` set
  };
  // The rule's class name, held, and the form the words compare with,
  // over the held text.
  struct class_name {
    tool::ustring text;
    class_words::name name;
  };

  bool part_holds(const part& p, element* e) const;
  // `parent`: e's parent element when the caller knows it, else null.
  bool left_holds(int at, element* e, node* scope, element* parent) const;

  tool::array<part> parts;  // the rightmost compound first
  tool::array<class_name> classes;
};

}  // namespace html
