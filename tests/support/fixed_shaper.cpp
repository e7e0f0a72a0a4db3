/*
 * Builds a text flow from plain character codes. The analyzer collects a paragraph, turns each of
 * its runs into a piece and hands the pieces to the shaper, which appends them to the flow's
 * parallel arrays. Break conditions are computed last, over the joined text, so they also hold
 * across piece borders.
 */
#include "tests/support/fixed_shaper.h"

#include "engine/html/dom/html_element.h"
#include "engine/html/layout/text/html_text_analysis.h"

namespace dravin_test {

using gool::tflow::line_breakpoint;

namespace {

bool is_white(char16_t c) { return c == u' ' || c == u'\t' || c == 0x3000 || c == 0x00A0 || c == u'\n'; }
bool is_breaking_white(char16_t c) { return c == u' ' || c == u'\t' || c == 0x3000; }
bool is_combining(char16_t c) { return c >= 0x0300 && c <= 0x036F; }

void strengthen_before(line_breakpoint& b, int c) {
  if (b.before() == gool::tflow::BREAK_MAY_NOT || c == gool::tflow::BREAK_MUST) b.set_before(c);
}

}  // namespace

void fixed_shaper::mark_breaks(tool::slice<char16_t> text, tool::array<line_breakpoint>& out) {
  const uint32_t n = text.length;
  out.size(int(n));
  // Every position gets its defaults before the second loop starts, because that loop writes ahead
  // into position i + 1 and a later reset would wipe the mirrored condition.
  for (uint32_t i = 0; i < n; ++i) {
    line_breakpoint& b = out[int(i)];
    b.bits = 0;
    b.set_before(gool::tflow::BREAK_MAY_NOT);
    b.set_after(gool::tflow::BREAK_MAY_NOT);
    const char16_t c = text[i];
    if (is_white(c)) b.bits |= 0x10;
    if (c == 0x00AD) b.bits |= 0x20;
  }
  for (uint32_t i = 0; i < n; ++i) {
    const char16_t c = text[i];
    const char16_t next = i + 1 < n ? text[i + 1] : 0xFFFF;
    line_breakpoint& b = out[int(i)];
    int after = gool::tflow::BREAK_MAY_NOT;
    // The line feed is tested before the end of text, so a final one still forces a break. In "a
    // b" the first space is followed by white space and stays at "may not"; only the second allows
    // a break.
    if (c == u'\n')
      after = gool::tflow::BREAK_MUST;
    else if (i + 1 == n)
      after = gool::tflow::BREAK_MAY_NOT;
    else if (is_breaking_white(c) && !is_white(next))
      after = gool::tflow::BREAK_CAN;
    else if (c == 0x00AD || (c == u'-' && next != u'-'))
      after = gool::tflow::BREAK_CAN;
    else if (c == 0 || (next == 0 && c != 0x00A0))
      after = gool::tflow::BREAK_CAN;
    b.set_after(after);
    if (c == 0 && i > 0 && text[i - 1] != 0x00A0) b.set_before(gool::tflow::BREAK_CAN);
    if (i + 1 < n) strengthen_before(out[int(i + 1)], after);
  }
}

void fixed_shaper::shape(gool::tflow::text_flow_data& flow, const std::vector<shaped_piece>& pieces) const {
  flow.text.clear();
  flow.runs.clear();
  flow.cluster_map.clear();
  flow.glyph_indices.clear();
  flow.advances.clear();
  flow.glyph_offsets.clear();
  for (const shaped_piece& p : pieces) {
    gool::tflow::text_run r;
    // Start and first glyph are taken before the piece is appended; the length and glyph count
    // below are the growth since then. The two can differ, as a ligature adds two code units but
    // one glyph.
    r.start = uint32_t(flow.text.size());
    r.first_glyph = uint32_t(flow.glyph_indices.size());
    r.node = p.node;
    r.node_offset = p.node_offset;
    r.source_delta = p.source_delta;
    r.set_level(p.level);
    if (p.object) {
      flow.text.push(char16_t(0));
      flow.cluster_map.push(0);
      flow.glyph_indices.push(0);
      flow.advances.push(p.advance);
    } else {
      // Cluster map values count from the run's own first glyph, so this restarts at 0 for each
      // piece.
      uint32_t glyph = 0;
      for (size_t i = 0; i < p.text.size(); ++i) {
        const char16_t c = p.text[i];
        flow.text.push(c);
        // A mark that opens a piece has no base in its run and is shaped as an ordinary character.
        // Elsewhere its zero advance leaves the cluster as wide as the base alone.
        if (i > 0 && is_combining(c)) {
          flow.cluster_map.push(flow.cluster_map.last());
          flow.glyph_indices.push(c);
          flow.advances.push(0);
          ++glyph;
          continue;
        }
        flow.cluster_map.push(glyph);
        flow.glyph_indices.push(c);
        flow.advances.push(p.advance);
        ++glyph;
        if (i + 1 < p.text.size())
          for (const std::u16string& lig : ligatures)
            if (lig.size() == 2 && lig[0] == c && lig[1] == p.text[i + 1]) {
              // Consumes the second unit without adding a glyph: with "fi" listed, "fix" maps to
              // 0, 0, 1 and has two glyphs, the first with the id of "f". Since i has moved, the
              // search must stop here, or later pairs would be compared at the wrong place.
              flow.text.push(p.text[++i]);
              flow.cluster_map.push(glyph - 1);
              break;
            }
      }
    }
    r.length = uint32_t(flow.text.size()) - r.start;
    r.glyph_count = uint32_t(flow.glyph_indices.size()) - r.first_glyph;
    flow.runs.push(r);
  }
  // The offsets are sized once all glyphs are in, keeping one entry for each glyph.
  flow.glyph_offsets.size(flow.glyph_indices.size());
  mark_breaks(flow.text, flow.breakpoints);
  flow.glyphs_shaped();
}

// Read each time a flow is analyzed, so a new value affects only flows analyzed afterwards.
float object_width = 30;

void analyze_fixed(html::view* v, html::element* e, html::tflow::text_flow& flow,
                   tool::slice<tool::handle<html::node>> content) {
  tool::handle<html::tflow::text_analysis> a = new html::tflow::text_analysis;
  tool::array<char16_t> paragraph;
  a->collect_paragraph(v, e, content, tool::make_slice(u"en"), paragraph);
  std::vector<shaped_piece> pieces;
  // Runs are followed through their next links from run 0, not in array order. The size test keeps
  // an empty analysis from indexing run 0.
  for (uint32_t i = 0; a->runs.size() && i != html::tflow::text_analysis::none_next; i = a->runs[int(i)].next) {
    const gool::tflow::text_run& r = a->runs[int(i)].run;
    // The level is not copied from the run, so it keeps the default of 0. An object's text stays
    // empty too, since the shaper writes its 0 position itself.
    shaped_piece p;
    p.node = r.node.ptr();
    p.node_offset = r.node_offset;
    p.source_delta = r.source_delta;
    p.object = r.is_object(paragraph);
    if (p.object)
      p.advance = object_width;
    else
      p.text.assign(paragraph.head() + r.start, r.length);
    pieces.push_back(p);
  }
  // Guarantees at least one run with one glyph, tied to the first content node if there is one.
  if (pieces.empty()) {
    shaped_piece p;
    p.text = u"\u2009";
    if (content.length) p.node = content[0].ptr();
    pieces.push_back(p);
  }
  fixed_shaper().shape(flow, pieces);
}

// Keeps the analyzer that was installed before and puts it back at the end, so nested scopes must
// end in reverse order.
fixed_analyzer_scope::fixed_analyzer_scope() : previous(html::tflow::set_text_flow_analyzer(analyze_fixed)) {}
fixed_analyzer_scope::~fixed_analyzer_scope() { html::tflow::set_text_flow_analyzer(previous); }

// Only the text is set; each piece keeps the default level, advance and null node.
std::vector<shaped_piece> plain_pieces(std::initializer_list<std::u16string> texts) {
  std::vector<shaped_piece> out;
  for (const std::u16string& t : texts) out.push_back(shaped_piece{t});
  return out;
}

}  // namespace dravin_test
