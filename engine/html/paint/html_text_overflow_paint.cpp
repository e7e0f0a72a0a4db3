// The marks of text that does not fit its box (text-overflow ellipsis and
// path-ellipsis): the pieces that fit are drawn, the piece reaching the
// limit is cut at a glyph boundary and followed by an ellipsis - three
// dots drawn from the view's ellipsis picture in left-to-right blocks, a
// laid-out "…" in right-to-left ones. Path-ellipsis keeps the last path
// component whole at the right edge and puts the ellipsis into the part
// before it.
//
// The limit keeps 0.85 em of the box for the mark. Pieces are copied
// before they are cut or moved; the flow is never changed.
#include "engine/gool/gool_font.h"
#include "engine/gool/gool_graphics.h"
#include "engine/gool/gool_path_image.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/layout/text/html_text_block.h"
#include "engine/html/layout/text/html_text_flow.h"
#include "engine/html/paint/html_glyph_run_buffer.h"
#include "engine/html/paint/html_text_draw.h"
#include "engine/html/style/html_style_record.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_basic.h"

namespace html {

namespace tflow {

float cut_run(gool::tflow::glyph_run& run, const text_flow& flow, float width, bool keep_first) {
  const tool::array<float>& a = flow.layout_advances.size() ? flow.layout_advances : flow.advances;
  float kept = 0;
  for (uint32_t i = 0; i < run.glyph_count; ++i) {
    const uint32_t g = run.first_glyph + i;
    const float adv = g < uint32_t(a.size()) ? a[int(g)] : 0.0f;
    if (kept + adv > width && !(keep_first && i == 0)) {
      run.glyph_count = i;
      break;
    }
    kept += adv;
  }
  return run.is_rtl() ? run.x - kept : run.x + kept;
}

float runs_width(const text_flow& flow, tool::slice<gool::tflow::glyph_run> runs) {
  float w = 0;
  for (uint32_t i = 0; i < runs.length; ++i) w += run_width(flow, runs.start[i]);
  return w;
}

}  // namespace tflow

namespace {

// The paint style the ellipsis picture is drawn with: filled in the text's
// colour, not stroked.
class dots_style : public gool::paint_style {
 public:
  explicit dots_style(gool::argb c) : colour(c) {}
  gool::color_v stroke_color() const override { return gool::color_v(); }
  gool::color_v text_color() const override { return gool::color_v(colour); }
  tool::float_v stroke_width() const override { return tool::float_v(0.0f); }
  gool::line_cap stroke_line_cap() const override { return gool::line_cap(); }
  gool::line_join stroke_line_join() const override { return gool::line_join(); }
  tool::slice<float> stroke_dash_array() const override { return tool::slice<float>(); }
  gool::color_v fill_color() const override { return gool::color_v(colour); }
  gool::brush* fill_brush() const override { return nullptr; }
  gool::argb colour;
};

}  // namespace

float text_draw_ctx::ellipsis_reserve() const {
  const gool::font* f = v->get_font(block_style.ptr());
  return (f ? f->size : 0.0f) * 0.85f;
}

void text_draw_ctx::draw_dots(float ex) {
  gool::path_image* img = v->get_ellipsis_image();
  gool::path* p = img ? img->get_path(gfx->app(), gool::sizei(), gool::pointi()) : nullptr;
  if (!p) return;
  const gool::rectf b = p->bounds();
  const float bw = b.p2.x - b.p1.x, bh = b.p2.y - b.p1.y;
  if (!(bw > 0)) return;
  const float w = ellipsis_reserve() * 3.0f / 4.0f;
  const float h = bh * w / bw;
  const dots_style s(text_argb);
  const tool::auto_state<const gool::paint_style*> drawn_with(gfx->current_style, &s);
  const gool::recti source(int(b.p1.x), int(b.p1.y), int(b.p2.x + 0.999f), int(b.p2.y + 0.999f));
  img->draw(gfx, gool::rectf(ex + 2, baseline_y - h, ex + 2 + w, baseline_y), source, 255);
}

void text_draw_ctx::draw_ellipsis(tool::slice<glyph_run> runs, int width) {
  const float limit = float(width) - ellipsis_reserve();
  float avail = limit;
  int cut = -1;
  uint32_t whole = runs.length;
  for (int i = int(runs.length) - 1; i >= 0; --i) {
    const gool::geom::range_t<float> ext = tflow::run_extent(*flow, runs.start[i]);
    if (limit > ext.end) {
      avail = limit - ext.end;
      break;
    }
    cut = i;
    whole = uint32_t(i);
  }
  for (uint32_t i = 0; i < whole; ++i) draw_run(runs.start[i]);
  if (cut < 0) return;
  draw_cut_run_with_dots(runs.start[cut], avail, whole == 0);
}

void text_draw_ctx::draw_ellipsis_in_lines(tool::slice<glyph_run> runs, int width) {
  const float limit = float(width) - ellipsis_reserve();
  float avail = limit;
  int cut = -1;
  uint32_t whole = 0;
  for (int i = int(runs.length) - 1; i >= 0; --i) {
    const glyph_run& r = runs.start[i];
    if (visible_lines.is_defined() && int64_t(r.line) >= int64_t(visible_lines.val())) continue;
    whole = uint32_t(i);
    cut = i;
    const gool::geom::range_t<float> ext = tflow::run_extent(*flow, r);
    if (limit > ext.end) {
      avail = limit - ext.start;
      break;
    }
  }
  for (uint32_t i = 0; i < whole; ++i) draw_run(runs.start[i]);
  if (cut < 0) return;
  draw_cut_run_with_dots(runs.start[cut], avail, whole == 0);
}

void text_draw_ctx::draw_cut_run_with_dots(const glyph_run& run, float avail, bool keep_first) {
  glyph_run c = run;
  const float ex = tflow::cut_run(c, *flow, avail, keep_first) + float(origin.x) + float(x_shift);
  draw_run(c);
  draw_dots(ex);
}

void text_draw_ctx::draw_ellipsis_rtl(tool::slice<glyph_run> runs, int width) {
  const float reserve = ellipsis_reserve();
  float avail = float(width) - reserve;
  int cut = -1;
  uint32_t first_whole = runs.length;
  for (int i = int(runs.length) - 1; i >= 0; --i) {
    const gool::geom::range_t<float> ext = tflow::run_extent(*flow, runs.start[i]);
    const float left = ext.start + float(x_shift), right = ext.end + float(x_shift);
    if (reserve > left) {
      avail = right - reserve;
      cut = i;
      break;
    }
    first_whole = uint32_t(i);
  }
  for (uint32_t i = first_whole; i < runs.length; ++i) draw_run(runs.start[i]);
  if (cut < 0) return;
  glyph_run c = runs.start[cut];
  const bool keep_first = first_whole == runs.length;
  float ex;
  if (!c.is_rtl()) {
    // A left-to-right piece keeps its right end in place.
    const float w0 = tflow::run_width(*flow, c);
    tflow::cut_run(c, *flow, avail, keep_first);
    c.x += w0 - tflow::run_width(*flow, c);
    ex = c.x + float(origin.x) - reserve + float(x_shift);
  } else {
    ex = tflow::cut_run(c, *flow, avail, keep_first) + float(origin.x) + float(x_shift);
  }
  draw_run(c);

  tool::handle<element> mark;
  create_list_marker(mark, v, tool::ustring(u"\u2026"), element_);
  if (!mark) return;
  mark->set_width(v, mark->max_content_width(v));
  mark->set_height(v, mark->max_content_height(v));
  if (c.is_rtl() && mark->ldata) ex -= float(mark->ldata->dim.x);
  int top = 0, height = 0, b = 0;
  mark->first_line_metrics(v, top, height, b);
  if (mark->is_text_block())
    static_cast<text_block*>(mark.ptr())->draw_text(v, gfx, gool::pointi(int(ex), int(baseline_y - float(b))));
}

bool text_draw_ctx::draw_path_ellipsis() {
  const gool::font* font = v->get_font(block_style.ptr());
  if (!font) return false;
  const uint16_t slash = font->glyph_index('/'), backslash = font->glyph_index('\\');
  const int n = flow->glyph_runs.size();
  for (int i = n - 1; i >= 0; --i) {
    const glyph_run& r = flow->glyph_runs[i];
    int k = -1, k2 = -1;
    for (uint32_t j = 0; j < r.glyph_count; ++j) {
      const uint32_t g = r.first_glyph + j;
      if (g >= uint32_t(flow->glyph_indices.size())) break;
      const uint16_t id = flow->glyph_indices[int(g)];
      if (slash && id == slash) k = int(j);
      if (backslash && id == backslash) k2 = int(j);
    }
    if (k < 0) k = k2;
    if (k < 0) continue;

    glyph_run_buffer head(i + 1), tail(n - i);
    for (int j = 0; j <= i; ++j) head[j] = flow->glyph_runs[j];
    head[i].glyph_count = uint32_t(k);
    for (int j = i; j < n; ++j) tail[j - i] = flow->glyph_runs[j];
    tail[0].first_glyph += uint32_t(k);
    tail[0].glyph_count = r.glyph_count - uint32_t(k);

    const int tw = int(tflow::runs_width(*flow, tail.runs) + 0.5f);
    draw_ellipsis(head.runs, box_width - tw);
    float pos = float(box_width - tw);
    for (int j = 0; j < tail.size(); ++j) {
      glyph_run& t = tail[j];
      t.x = pos;
      pos += tflow::run_width(*flow, t);
      draw_run(t);
    }
    return true;
  }
  return false;
}

}  // namespace html
