// html::behavior::atomic_action and its text classes: one undoable change
// of the document inside an undo action (html_undo_action.h), and the five
// changes of one text node's characters.
//
// An atomic action is made and applied once by its recording operation
// (html_edit_ops.h); afterwards it is only undone and redone, strictly in
// turn, through its undo action, and always in the document state in which
// it was made (every later record undone first, every earlier one redone
// first). `next` links to the record made before it in the same action, so
// a chain runs from the newest record to the oldest; the undo action
// releases a chain iteratively, so no length of chain costs stack.
//
// Typing and runs of Backspace or Delete grow the newest record of the top
// action instead of making new ones: insert_text::append and the removals'
// extend. Each answers false, changing nothing, when the press does not
// continue the run exactly.
//
// Positions are UTF-16 offsets into the text's characters. A space is a
// collapsible space (ops::is_collapsible_space); U+00A0 is the no-break
// space a removal may leave so that the spaces before it stay visible.
// Failed checks throw edit_failure (html_edit_check.h). UI thread only.
#pragma once

#include "engine/html/behaviors/editing/html_editing_ctx.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"

namespace html {

class text;
class view;

namespace behavior {

class action;

class atomic_action : public tool::resource {
 public:
  virtual void undo(view* v, editing_ctx& ctx) = 0;
  virtual void redo(view* v, editing_ctx& ctx) = 0;
  virtual bool is_insert_text() const { return false; }
  virtual bool is_remove_char_forward() const { return false; }
  virtual bool is_remove_char_backward() const { return false; }
  // The bytes the record keeps besides its fixed fields (characters and
  // node lists), for the accounting of the undo history's memory.
  virtual int payload_bytes() const { return 0; }

  tool::handle<atomic_action> next;
};

// Characters inserted into a text at `position`.
class insert_text : public atomic_action {
 public:
  void undo(view* v, editing_ctx& ctx) override;
  void redo(view* v, editing_ctx& ctx) override;
  bool is_insert_text() const override { return true; }
  int payload_bytes() const override { return chars.size() * int(sizeof(char16_t)); }
  // Folds typed characters continuing exactly at the end of the run;
  // `caret` (in and out) must be a valid text position and ends after the
  // last character. In collapsing white space the text's spaces are then
  // normalised, which records a replace_text after this record when it
  // changes anything (the run then grows no more).
  bool append(view* v, editing_ctx& ctx, action& act, bookmark& caret, tool::slice<char16_t> more);

  int position = 0;
  tool::handle<html::text> text;
  tool::array<char16_t> chars;
};

// A text's characters exchanged with another version of them, kept as
// the run where the two differ: `chars` is the other version of the run
// that now stands at [first, first + current_length).
class replace_text : public atomic_action {
 public:
  void undo(view* v, editing_ctx& ctx) override { exchange(v); }
  void redo(view* v, editing_ctx& ctx) override { exchange(v); }
  int payload_bytes() const override { return chars.size() * int(sizeof(char16_t)); }

  tool::handle<html::text> text;
  tool::array<char16_t> chars;
  int first = 0;
  int current_length = 0;

 private:
  void exchange(view* v);
};

// The characters [first, end) removed from a text.
class delete_text_range : public atomic_action {
 public:
  void undo(view* v, editing_ctx& ctx) override;
  void redo(view* v, editing_ctx& ctx) override;
  int payload_bytes() const override { return chars.size() * int(sizeof(char16_t)); }

  tool::handle<html::text> text;
  tool::array<char16_t> chars;
  int first = 0;
  int end = 0;
};

// A run removed by Backspace or Delete from `position` on, possibly with
// one no-break space put in its place.
class remove_chars : public atomic_action {
 public:
  void undo(view* v, editing_ctx& ctx) override;
  void redo(view* v, editing_ctx& ctx) override;
  int payload_bytes() const override { return chars.size() * int(sizeof(char16_t)); }
  // One more press may grow the run: the same text, one character, no
  // no-break space put in yet, and the character adjoining the run.
  virtual bool can_extend(const html::text* t, int first, int last) const = 0;
  virtual bool extend(view* v, editing_ctx& ctx, action& act, html::text* t, int first, int last, bookmark& caret) = 0;

  int position = 0;
  tool::handle<html::text> text;
  tool::array<char16_t> chars;
  bool nbsp_injection = false;

 protected:
  // The common refusals of extend.
  bool refuses(const html::text* t, int first, int last) const;
};

class remove_char_backward : public remove_chars {
 public:
  bool is_remove_char_backward() const override { return true; }
  bool can_extend(const html::text* t, int first, int last) const override;
  bool extend(view* v, editing_ctx& ctx, action& act, html::text* t, int first, int last, bookmark& caret) override;
};

class remove_char_forward : public remove_chars {
 public:
  bool is_remove_char_forward() const override { return true; }
  bool can_extend(const html::text* t, int first, int last) const override;
  bool extend(view* v, editing_ctx& ctx, action& act, html::text* t, int first, int last, bookmark& caret) override;
};

}  // namespace behavior
}  // namespace html
