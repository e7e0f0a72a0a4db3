// Wrapping loose inline content: every run of inline content that sits
// directly in a block container (an element whose tag may hold any
// content: DIV, BODY, LI, TD ...) among block children goes into a new TEXT
// element of its own, so that an editor finds every piece of text inside a
// block. The rich-text editor runs it when it attaches and when it loads a
// document.
//
// A run is a maximal sequence of consecutive children that are texts,
// comments, or elements of the inline and inline-block tag types (SPAN, B,
// A, IMG, INPUT ...); any other element ends it. A run of white space and
// comments only stays where it is. The wrapper is marked as made by the
// engine (EF_IS_SYNTHETIC); the run's nodes move into it without
// notifications, as the tree is being prepared rather than edited.
//
// Nested block containers are worked on at every depth, with an explicit
// list of the elements still to do, so a tree of any depth is fine. The
// answer tells only whether the element's own child list changed (through
// the chain of single element children below it, each standing for its
// parent); an element with one child that is no element is left alone.
#pragma once

namespace html {

class element;

bool wrap_text_runs(element* e);

}  // namespace html
