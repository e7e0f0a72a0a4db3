// The undo round trip over random editing: seeded sequences of typing,
// Backspace and Delete runs, range deletions, span toggles, pastes, table rows, breaks, block, list
// and indentation steps, table rows and columns inserted and deleted, cells merged and split over small documents
// (spans, lists, a table with a spanning cell, collapsing and preformatted
// white space). After every step undo then redo gives back the markup byte
// for byte; undoing everything gives the original markup, redoing
// everything the edited one; a refused step changes no byte. A failure
// names its seed and the shortest prefix of its steps that fails.
#include <random>
#include <sstream>

#include <algorithm>

#include "engine/html/behaviors/editing/html_block_format.h"
#include "engine/html/behaviors/editing/html_breaks.h"
#include "engine/html/behaviors/editing/html_indent.h"
#include "engine/html/behaviors/editing/html_insert_row.h"
#include "engine/html/behaviors/editing/html_list_format.h"
#include "engine/html/behaviors/editing/html_paste_html.h"
#include "engine/html/behaviors/editing/html_remove_range.h"
#include "engine/html/behaviors/editing/html_span_format.h"
#include "engine/html/behaviors/editing/html_table_edit.h"
#include "tests/html/behaviors/editing_fixture.h"
#include "tests/support/report_recorder.h"

namespace {

using namespace html;
using namespace html::behavior;

const char* const fixtures[] = {
    "<div id=r><p>one <b>two</b> three</p><p>four <i>five</i> six</p></div>",
    "<div id=r><ul><li>alpha</li><li>beta <u>gamma</u></li></ul><p>after it</p></div>",
    "<div id=r><table><tbody><tr><td rowspan=2>a1</td><td>b1</td></tr><tr><td>b2 c</td></tr></tbody></table>"
    "<p>tail</p></div>",
    "<div id=r><pre>line one\nline  two</pre><p>x  y <b>z</b></p></div>",
};

class UndoRoundTrip : public dravin_test::editing_fixture {
 public:
  const tag_id bold = tag_id(tag::T_B);
  std::vector<text*> texts() {
    std::vector<text*> out;
    std::vector<node*> pending{ctx.root()};
    while (!pending.empty()) {
      node* n = pending.back();
      pending.pop_back();
      if (n->is_text()) out.push_back(static_cast<text*>(n));
      if (!n->is_element()) continue;
      element* e = static_cast<element*>(n);
      for (int i = e->children.size() - 1; i >= 0; --i) pending.push_back(e->children[i]);
    }
    return out;
  }
  bookmark random_position(std::mt19937& rng) {
    std::vector<text*> all = texts();
    if (all.empty()) return bookmark();
    text* t = all[rng() % all.size()];
    return bookmark(t, int(rng() % (t->length() + 1)), false);
  }

  // One random step; a description goes to `log`. Answers an empty string
  // or what failed.
  std::string random_step(std::mt19937& rng, std::ostringstream& log) {
    dravin_test::report_recorder reports;
    std::string failure = unchecked_step(rng, log);
    if (failure.empty() && reports.size()) failure = "check failed: " + reports.reports()[0].expr;
    return failure;
  }
  std::string unchecked_step(std::mt19937& rng, std::ostringstream& log) {
    const std::string before = content();
    const int kind = int(rng() % 10);
    const int undo_before = stack.undo_count();
    if (kind == 0) {
      ctx.set_selection(v, random_position(rng), bookmark());
      static const char16_t* keys[] = {u"a", u"b", u" ", u"\u00e9"};
      const int n = 1 + int(rng() % 3);
      log << "type" << n << "@" << ctx.caret().linear_pos() << " ";
      for (int i = 0; i < n && ctx.caret().valid(); ++i) type(keys[rng() % 4]);
    } else if (kind == 1 || kind == 2) {
      ctx.set_selection(v, random_position(rng), bookmark());
      const int n = 1 + int(rng() % 3);
      log << (kind == 1 ? "backspace" : "delete") << n << "@" << ctx.caret().linear_pos() << " ";
      for (int i = 0; i < n; ++i) erase(kind == 2);
    } else if (kind == 6) {
      // A paste of inline content or of blocks at a caret.
      ctx.set_selection(v, random_position(rng), bookmark());
      if (!ctx.caret().valid()) return "";
      static const char* pastes[] = {"<b>pasted</b>", "<p>one</p><p>two</p>", "x<i>y</i>"};
      const std::string markup = pastes[rng() % 3];
      log << "paste " << markup << " ";
      step(u"insert html", [&](action& act) {
        bookmark at;
        return insert_html(
            v, stack, act,
            tool::slice<unsigned char>(reinterpret_cast<const unsigned char*>(markup.data()), uint32_t(markup.size())),
            at, nullptr);
      });
    } else if (kind == 5) {
      // A span toggled over a range inside one content boundary.
      const bookmark a = random_position(rng), b = random_position(rng);
      if (!a.valid() || !b.valid() || ctx.boundary_at(v, a) != ctx.boundary_at(v, b)) return "";
      ctx.set_selection(v, b, a);
      const bool on = rng() % 2;
      log << (on ? "bold " : "unbold ");
      const tool::array<tag_id> tags(tool::slice<tag_id>(&bold, 1));
      step(on ? u"apply span" : u"remove spans", [&](action& act) {
        return on ? apply_span(v, stack, pending, act, bold, span_attributes())
                  : remove_spans(v, stack, pending, act, tags, span_attributes());
      });
      pending.clear();
    } else if (kind == 9) {
      // A table row or column inserted or deleted at a caret in a cell.
      ctx.set_selection(v, random_position(rng), bookmark());
      lay_out();
      cell_rect rect;
      if (!caret_cell_rect(ctx.caret(), rect)) return "";
      const int which = int(rng() % 8);
      static const char* const names[] = {"row-before",  "row-after",      "column-before", "column-after",
                                          "delete-rows", "delete-columns", "merge",         "split"};
      log << names[which] << " ";
      // A merge takes the caret's cell and the one to its right.
      if (which == 6) ++rect.col_last;
      const bool done = which < 2    ? insert_table_row(v, stack, rect, which == 1)
                        : which < 4  ? insert_table_column(v, stack, rect, which == 3)
                        : which == 4 ? delete_table_rows(v, stack, rect)
                        : which == 5 ? delete_table_columns(v, stack, rect)
                        : which == 6 ? merge_table_cells(v, stack, rect)
                                     : split_table_cells(v, stack, rect);
      if (!done && (content() != before || stack.undo_count() != undo_before))
        return "a refused table step changed the document";
    } else if (kind == 8) {
      // A break at a caret or over a range.
      const bookmark a = random_position(rng), b = rng() % 2 ? a : random_position(rng);
      if (!a.valid() || !b.valid() || ctx.boundary_at(v, a) != ctx.boundary_at(v, b)) return "";
      ctx.set_selection(v, b, a);
      lay_out();
      const int which = int(rng() % 3);
      log << (which == 0 ? "break " : which == 1 ? "block-break " : "soft-break ");
      const bool done = which == 0   ? insert_break(v, stack, a, b)
                        : which == 1 ? split_paragraph(v, stack, a, b)
                                     : insert_soft_break(v, stack, a, b);
      if (!done && (content() != before || stack.undo_count() != undo_before))
        return "a refused break changed the document";
    } else if (kind == 7) {
      // A block, list or indentation step over a range; refusals change
      // nothing.
      const bookmark a = random_position(rng), b = random_position(rng);
      if (!a.valid() || !b.valid()) return "";
      ctx.set_selection(v, b, a);
      lay_out();
      const int which = int(rng() % 7);
      static const char* const names[] = {"ul", "ol", "indent", "unindent", "morph", "quote", "unquote"};
      log << names[which] << " ";
      const tag_id quote = tag_id(tag::T_BLOCKQUOTE);
      bool done = false;
      switch (which) {
        case 0:
        case 1: {
          const tag_id list = tag_id(which == 0 ? tag::T_UL : tag::T_OL);
          done = range_in_list(v, ctx, a, b, list) ? remove_list(v, stack, a, b, list)
                                                   : apply_list(v, stack, a, b, list, attribute_bag());
          break;
        }
        case 2: done = indent_range(v, stack, a, b); break;
        case 3: done = unindent_range(v, stack, a, b); break;
        case 4: done = morph_blocks_step(v, stack, tag_id(tag::T_H1)); break;
        case 5: done = apply_block(v, stack, a, b, quote); break;
        default: done = reset_block(v, stack, a, b, quote); break;
      }
      if (!done && (content() != before || stack.undo_count() != undo_before))
        return "a refused block step changed the document";
    } else if (kind == 4) {
      // A row where the caret stands on one (tables only).
      std::vector<element*> rows;
      for (text* t : texts())
        for (element* e = t->parent_element(); e && e != ctx.root(); e = e->parent_element())
          if (e->tag.val() == tag::T_TR && std::find(rows.begin(), rows.end(), e) == rows.end()) rows.push_back(e);
      if (rows.empty()) return "";
      element* tr = rows[rng() % rows.size()];
      const bool at_end = rng() % 2;
      log << "row" << (at_end ? "-after " : "-before ");
      lay_out();
      insert_row(v, stack, at_end ? bookmark(tr, tr->children.size() - 1, true) : bookmark(tr, 0, false));
    } else {
      const bookmark a = random_position(rng), b = random_position(rng);
      log << "range ";
      if (!a.valid() || !b.valid()) return "";
      const bool refused = ctx.boundary_at(v, a) != ctx.boundary_at(v, b);
      step(u"delete range", [&](action& act) {
        if (refused) return false;
        const bookmark caret = remove_range(v, ctx, act, a, b, false);
        ctx.set_selection(v, caret, bookmark());
        return caret.valid();
      });
      if (refused && (content() != before || stack.undo_count() != undo_before))
        return "a refused step changed the document";
    }
    const std::string after = content();
    if (stack.undo_count() == 0) return after == before ? "" : "a change without a step";
    stack.undo(v);
    stack.redo(v);
    if (content() != after) return "undo then redo gave\n" + content() + "\ninstead of\n" + after;
    log << "-> " << after << "\n";
    return "";
  }

  // Runs `steps` steps of a seed; answers what failed, or empty.
  std::string run(unsigned seed, int steps, std::ostringstream& log) {
    std::mt19937 rng(seed);
    load(fixtures[seed % (sizeof(fixtures) / sizeof(fixtures[0]))]);
    stack.clear();
    const std::string original = content();
    for (int i = 0; i < steps; ++i) {
      const std::string failure = random_step(rng, log);
      if (!failure.empty()) return failure;
    }
    const std::string edited = content();
    while (stack.undo(v)) {
    }
    if (content() != original) return "undo of everything gave\n" + content() + "\ninstead of\n" + original;
    while (stack.redo(v)) {
    }
    if (content() != edited) return "redo of everything gave\n" + content() + "\ninstead of\n" + edited;
    return "";
  }
};

TEST_F(UndoRoundTrip, RandomEditingUndoesAndRedoesExactly) {
  constexpr int steps = 24;
  for (unsigned seed = 1; seed <= 240; ++seed) {
    std::ostringstream log;
    if (run(seed, steps, log).empty()) continue;
    // The shortest prefix that still fails.
    for (int n = 1; n <= steps; ++n) {
      std::ostringstream prefix;
      const std::string failure = run(seed, n, prefix);
      if (failure.empty()) continue;
      ADD_FAILURE() << "seed " << seed << " (" << fixtures[seed % (sizeof(fixtures) / sizeof(fixtures[0]))] << ")"
                    << ", first " << n << " steps: " << prefix.str() << "\n"
                    << failure;
      break;
    }
  }
}

}  // namespace
