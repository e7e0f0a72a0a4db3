// html::behavior::plaintext_ctl: the "plaintext" behavior, an editor of
// lines of plain text built on the rich-text editor (html_ctl_richtext.h)
// with a fixed document shape and no formatting.
//
// Line model, kept by every operation: the element's children are `text`
// elements, one per line, each holding one text node with the line's
// characters (UTF-16, no terminator). A line made by loading or inserting
// text holds at most max_line_units; a longer run continues on the next
// line. The caret repair (ensure_content) may add a `text` element with no
// text node; readers that need the text node skip or refuse such a line.
// Text offsets count UTF-16 units of all lines joined by CR LF.
//
// Typing, breaks, pastes and drops are undoable steps of the inherited
// history; loading text (load_text) empties the history but keeps the saved
// mark, so a load reads as unmodified unless a save was marked. The script
// line edits (html_plaintext_script.cpp) change the DOM directly and empty
// the history too, since its records would name lines that moved.
//
// Files (save_lines): UTF-8 without a byte-order mark, CR LF between lines,
// none after the last; written to a temporary file beside the target and
// renamed over it only when every byte was written, so a failed save keeps
// the old file. Saves need a document trusted with file access.
//
// Costs: loading is linear in the text; line lookups by number walk the
// element children. UI thread only.
#pragma once

#include <cstdint>

#include "engine/html/behaviors/editors/html_ctl_richtext.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_ustring.h"
#include "engine/tool/tl_value.h"

namespace html::behavior {

inline constexpr uint32_t max_line_units = 24000;

// The result of a save: written, or which step failed.
enum class save_outcome : int { SAVED = 0, NOT_ALLOWED = 1, CANNOT_OPEN = 2, WRITE_FAILED = 3 };

// Writes the bytes to the path through a temporary file renamed over it.
save_outcome write_file_replacing(const tool::ustring& path, tool::slice<uint8_t> bytes);

class plaintext_ctl : public richtext_ctl {
 public:
  const dravin::om::passport* asset_get_passport() override;
  tool::string get_behavior_name() const override;
  int get_ctl_type() const override { return CTL_PLAINTEXT; }
  bool attach(view& v, element* e) override;
  bool call_method(view& v, element* e, const char* name, const tool::value* argv, int argc,
                   tool::value& result) override;
  bool on_data_arrived(view& v, element* e, request* rq) override;
  bool set_value(view& v, element* e, const tool::value& val) override;
  bool get_value(view& v, element* e, tool::value& out) override;
  bool is_empty(element* e, bool& empty) override;
  element* get_content_root(element* e) override;
  bool copy(view& v) override;
  bool is_rich() const override { return false; }
  bool is_plain() const override { return true; }
  bool step_forward(view& v, bookmark& p) override { return step_once(v, p, true); }
  bool step_backward(view& v, bookmark& p) override { return step_once(v, p, false); }
  bool ensure_content(view& v, bookmark& p) override;
  bool insert_clipboard_data(view& v, clipboard::data* d, const bookmark& at) override;
  bool paste(view& v) override;
  bool can_paste(view& v) override;
  bool insert_text_at_caret(view& v, tool::slice<char16_t> text, const bookmark& at) override;
  bool insert_break(view& v, const bookmark& anchor_at, const bookmark& caret_at) override;
  bool is_spell_checking(view& v) const override;

  // The text as lines appended to the element (the caller removes the old
  // ones when it replaces them); the optional offsets place anchor and
  // caret, else the caret goes to the first position. Empties the history.
  bool load_text(view& v, element* e, tool::slice<char16_t> text, tool::int_v anchor_offset = tool::int_v(),
                 tool::int_v caret_offset = tool::int_v());
  // The steps of a typed or pasted text and of a line break, inside the
  // given action; false (nothing changed) for positions outside the lines.
  bool insert_text(view& v, action& act, bookmark start, bookmark end, tool::slice<char16_t> text);
  bool insert_line_break(view& v, action& act, bookmark start, bookmark end);

  // --- loading and saving ---------------------------------------------------------------------
  // Starts loading a URL (resolved by the document URL resolver with
  // `as_document`, else by the URL combiner); the latest load only counts.
  bool start_load(view* v, const tool::ustring& url, bool as_document);
  // The lines' bytes as a file holds them.
  tool::array<uint8_t> file_bytes() const;
  save_outcome save_to(const tool::ustring& url, bool as_document);

  // --- the script interface (html_plaintext_script.cpp) ---------------------------------------
  view* current_view() const;
  int line_count() const;
  element* line_at(int n) const;
  // A line element, holding a text node of the characters unless
  // `with_text` is false.
  static tool::handle<element> make_line(tool::slice<char16_t> chars, bool with_text = true);
  // The line's text node; null for a line of another shape.
  static html::text* text_of_line(element* line);
  bool select_all_lines();
  bool select_range(int start_line, int start_pos, int end_line, int end_pos);
  bool insert_lines(int index, const tool::value& val);
  bool remove_lines(int index, int count);
  tool::ustring content() const;
  void set_content(const tool::value& val);
  tool::value selection_end_of(const bookmark& b) const;
  tool::ustring selection_text();
  // [text, anchor offset, caret offset] as getContent answers it.
  tool::value content_with_selection() const;
  // Removes every line outside the history (no view).
  void remove_lines_silently();
  // The script edits leave records of moved lines behind: they go.
  void forget_history(view* v);
  // Where the script's walk over the lines stands.
  int line_walk = 0;

 private:
  bool step_once(view& v, bookmark& p, bool forward);
  bool is_content_empty(element* e) const;
  element* line_of(const bookmark& p) const;
};

void init_plaintext_behavior();

}  // namespace html::behavior
