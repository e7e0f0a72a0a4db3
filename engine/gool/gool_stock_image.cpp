/*
 * Draws small shapes from point tables and finds path icons by name. A stock name becomes an id,
 * which is the row in shapes, plus 100 for the hollow form; get keeps one image per id, and draw
 * takes id % 100 to choose the outline. Icons go a separate way: from_spec accepts a box with path
 * data or a bare name, and a bare name is looked up in a list parsed when first needed. The row
 * order of shapes is shared with arrow_points, mirror_name and the branches in draw, so they must
 * change together.
 */
#include "engine/gool/gool_stock_image.h"

#include <cstring>

#include "engine/gool/gool_application.h"
#include "engine/gool/gool_globals.h"
#include "engine/gool/gool_path_image.h"
#include "engine/gool/gool_resolution.h"
#include "engine/gool/gool_resources.h"
#include "engine/tool/tl_scanf.h"

namespace gool {

namespace {

// One row per shape: its two names and its base size in DIPs, to which dimension adds 1.
struct shape_row {
  const char* filled;
  const char* hollow;
  int w, h;
};
constexpr shape_row shapes[20] = {
    {"arrow-left", "arrow-left-hollow", 3, 6},
    {"arrow-right", "arrow-right-hollow", 3, 6},
    {"arrow-down", "arrow-down-hollow", 6, 3},
    {"arrow-up", "arrow-up-hollow", 6, 3},
    {"arrow-ne", "arrow-ne-hollow", 4, 4},
    {"arrow-se", "arrow-se-hollow", 4, 4},
    {"arrow-sw", "arrow-sw-hollow", 4, 4},
    {"arrow-nw", "arrow-nw-hollow", 4, 4},
    {"arrow-n", "arrow-n-hollow", 6, 3},
    {"arrow-s", "arrow-s-hollow", 6, 3},
    {"arrow-w", "arrow-w-hollow", 3, 6},
    {"arrow-e", "arrow-e-hollow", 3, 6},
    {"checkmark", "checkmark-hollow", 6, 6},
    {"cross-x", "cross-x-hollow", 6, 6},
    {"disk", "circle", 6, 6},
    {"block", "frame", 6, 6},
    {"chevron-right", "chevron-right-hollow", 5, 6},
    {"chevron-left", "chevron-left-hollow", 5, 6},
    {"chevron-up", "chevron-up-hollow", 6, 5},
    {"chevron-down", "chevron-down-hollow", 6, 5},
};

// The keypad corners of each arrow's triangle.
constexpr int arrow_points[12][3] = {
    {4, 9, 3}, {7, 6, 1}, {7, 9, 2}, {8, 3, 1}, {7, 9, 3}, {9, 3, 1},
    {7, 3, 1}, {7, 9, 1}, {8, 3, 1}, {7, 9, 2}, {4, 9, 3}, {7, 6, 1},
};

// An outline on a square grid: points are in units of u, and only the width of the target decides
// u, not its height.
struct grid_shape {
  int unit_divisor;  // u = max(1, (width - unit_less) / unit_divisor)
  int unit_less;
  int oy;  // the origin's offset below the top
  int count;
  int points[12][2];
};
// In a box 7 wide at (0, 0), u is (7 - 1) / 3 = 2 and the origin is (0, -1), so the point {1, 3}
// lands on (2, 5).
const grid_shape checkmark = {3, 1, -1, 7, {{0, 1}, {0, 2}, {1, 3}, {3, 1}, {3, 0}, {1, 2}, {0, 1}}};
const grid_shape cross = {
    6, 0, 0, 12, {{1, 0}, {3, 2}, {5, 0}, {6, 1}, {4, 3}, {6, 5}, {5, 6}, {3, 4}, {1, 6}, {0, 5}, {2, 3}, {0, 1}}};
const grid_shape chevron_right = {5, 0, 0, 6, {{1, 0}, {4, 3}, {1, 6}, {0, 5}, {2, 3}, {0, 1}}};
const grid_shape chevron_left = {5, 0, 0, 6, {{3, 0}, {0, 3}, {3, 6}, {4, 5}, {2, 3}, {4, 1}}};
const grid_shape chevron_up = {6, 0, 0, 6, {{0, 3}, {3, 0}, {6, 3}, {5, 4}, {3, 2}, {1, 4}}};
const grid_shape chevron_down = {6, 0, 0, 6, {{1, 0}, {3, 2}, {5, 0}, {6, 1}, {3, 4}, {0, 1}}};

// Pairs are flipped left to right, so north-east goes with north-west and not with south-west.
// Shapes without a partner here give null, and mirrored then keeps the image itself.
const char* mirror_name(int shape) {
  switch (shape) {
    case 0: return "arrow-right";
    case 1: return "arrow-left";
    case 4: return "arrow-nw";
    case 5: return "arrow-sw";
    case 6: return "arrow-se";
    case 7: return "arrow-ne";
    case 10: return "arrow-e";
    case 11: return "arrow-w";
    case 16: return "chevron-left";
    case 17: return "chevron-right";
    default: return nullptr;
  }
}

tool::handle<image>* stock_cache() {
  // Indexed directly by id, so it must reach past 119, the highest hollow id.
  static tool::handle<image> cache[200];
  return cache;
}

tool::mutex& stock_lock() {
  static tool::mutex m;
  return m;
}

}  // namespace

int stock_image::id_of(tool::slice<char> name) {
  // The shortest name is "disk" with 4 characters and the longest "chevron-right-hollow" with 20;
  // a new name outside that range needs these limits changed.
  if (name.length < 4 || name.length > 20) return -1;
  for (int i = 0; i < 20; ++i) {
    if (name == tool::make_slice(shapes[i].filled)) return i;
    if (name == tool::make_slice(shapes[i].hollow)) return 100 + i;
  }
  return -1;
}

image* stock_image::get(tool::slice<char> name) {
  const int id = id_of(name);
  if (id < 0) return nullptr;
  // Held from the test of the slot until it is filled, so two threads cannot each make an image
  // for the same id. The lock is taken here, so a caller must not hold it already.
  tool::mutex_guard g(&stock_lock());
  tool::handle<image>& slot = stock_cache()[id];
  if (!slot) {
    slot = new stock_image(id);
    slot->set_url(tool::string::format("stock:%s", tool::string(name).c_str()));
  }
  return slot;
}

// There is no bitmap form: get_bitmap answers the image itself, and draw paints the outline
// directly.
tool::handle<bitmap> stock_image::render_bitmap(graphics* gfx, sizei size, uint32_t flags) { return nullptr; }

void stock_image::draw_expanded(graphics* gfx, const expansion& ex, const recti& src, const recti& area) {
  TOOL_ASSERT(false);
}

sizei stock_image::dimension() const {
  const int shape = id % 100;
  // An id outside the table is reported and measured as 1 x 1 DIP. For "arrow-left" the size is 4
  // x 7 DIPs, which at 144 ppi gives 6 x 10 pixels, 10.5 being truncated.
  float w = 1, h = 1;
  if (TOOL_ASSERT(shape >= 0 && shape < 20)) {
    w = float(shapes[shape].w + 1);
    h = float(shapes[shape].h + 1);
  }
  return default_resolution_provider().size_to_pixels(geom::size_t<float>(w, h));
}

image* stock_image::mirrored() {
  const char* m = mirror_name(id % 100);
  return m ? get(tool::make_slice(m)) : this;
}

bool stock_image::draw(graphics* gfx, const rectf& dst, const recti& src, uint8_t opacity) {
  // The colours come from the current style, so without an element and a style nothing is painted,
  // and the answer is still true.
  if (!gfx->current_element || !gfx->current_style) return true;
  graphics::state_guard guard(gfx);
  const bool filled = id < 100;
  const float w = prepare_stroke_fill(gfx, *gfx->current_style, dst, filled, opacity, 1.0f);
  const int shape = id % 100;
  tool::handle<path> p = gfx->create_path();
  // Sized for the cross, the longest outline; a shape with more than 12 points needs this array
  // and grid_shape::points enlarged.
  pointf pts[12];
  int n = 0;
  rectf r = dst;
  // Insets r by half of w on each side, so that a stroke of width w centred on the edge stays
  // inside dst. The grid shapes skip this and use dst as it is.
  auto shrink = [&r, w] {
    r.p1.x += w / 2, r.p1.y += w / 2;
    r.p2.x -= w / 2, r.p2.y -= w / 2;
  };
  auto grid = [&](const grid_shape& g) {
    // The floor of 1 keeps the outline from collapsing or turning inside out in a very narrow box;
    // the shape may then reach beyond dst.
    const float u = std::fmax(1.0f, (r.p2.x - r.p1.x - float(g.unit_less)) / float(g.unit_divisor));
    const pointf o(r.p1.x, r.p1.y + float(g.oy));
    for (int i = 0; i < g.count; ++i) pts[i] = pointf(o.x + u * float(g.points[i][0]), o.y + u * float(g.points[i][1]));
    n = g.count;
  };
  if (shape >= 0 && shape <= 11) {
    shrink();
    for (int i = 0; i < 3; ++i) pts[i] = r.point_of(arrow_points[shape][i]);
    n = 3;
  } else if (shape == 12) {
    grid(checkmark);
  } else if (shape == 13) {
    grid(cross);
  } else if (shape == 14) {
    shrink();
    const pointf c((r.p1.x + r.p2.x) / 2, (r.p1.y + r.p2.y) / 2);
    // The disk and the block pass true for both flags even when hollow; for them, filled matters
    // only through prepare_stroke_fill.
    gfx->draw_ellipse(c, sizef((r.p2.x - r.p1.x) / 2, (r.p2.y - r.p1.y) / 2), true, true);
    return true;
  } else if (shape == 15) {
    shrink();
    gfx->draw_rect(r.p1, sizef(r.p2.x - r.p1.x, r.p2.y - r.p1.y), true, true);
    return true;
  } else if (shape == 16) {
    grid(chevron_right);
  } else if (shape == 17) {
    grid(chevron_left);
  } else if (shape == 18) {
    grid(chevron_up);
  } else if (shape == 19) {
    grid(chevron_down);
  } else {
    TOOL_ASSERT(false);
  }
  // n is still 0 when no branch matched, so an unknown shape draws nothing.
  if (n && p) {
    p->add_polygon(tool::slice<pointf>(pts, uint32_t(n)));
    gfx->draw_path(p, true, filled);
  }
  return true;
}

// --- icons ----------------------------------------------------------------------------------
namespace {

// The parsed form of one list line. A record's index is its name's number in icon_names less 1, as
// numbers start at 1 and 0 means none.
struct icon_record {
  recti box;
  tool::string data;
};

// Guards icon_names as well as the records, since loading fills both; load_icon_list relies on its
// caller holding it.
tool::mutex& icons_lock() {
  static tool::mutex m;
  return m;
}
tool::array<icon_record>& icon_records() {
  static tool::array<icon_record> records;
  return records;
}

// Reads "%d %d %d %d" from the box text; values not read stay 0. Returns
// how many were read.
int read_box(tool::slice<char> text, int (&v)[4]) {
  int n = 0;
  while (n < 4) {
    while (text.length && (text.start[0] == ' ' || text.start[0] == '\t')) text.pop_front();
    bool neg = false;
    // A sign is consumed even when no digit follows, which then ends the reading. "12 -3x 4" gives
    // 12 and -3, stops at the x and returns 2.
    if (text.length && (text.start[0] == '-' || text.start[0] == '+')) neg = text.pop_front() == '-';
    if (!text.length || text.start[0] < '0' || text.start[0] > '9') break;
    int64_t x = 0;
    while (text.length && text.start[0] >= '0' && text.start[0] <= '9') {
      x = x * 10 + (text.pop_front() - '0');
      // Clamped after each digit, so a digit string of any length cannot overflow x and the result
      // fits an int.
      if (x > 0x7FFFFFFF) x = 0x7FFFFFFF;
    }
    v[n++] = int(neg ? -x : x);
  }
  return n;
}

// Loads the list on first use; a list that cannot be read is asked for
// again on the next look-up.
void load_icon_list() {
  if (icon_names.items.size()) return;
  tool::slice<uint8_t> bytes;
  // Without an application the built-in archive is read directly. That takes the archive's lock
  // while icons_lock is held, so code holding the archive's lock must not look up an icon.
  if (application* a = app())
    bytes = a->resource(icon_list_resource);
  else
    bytes = builtin_resource(icon_list_resource);
  tool::slice<char> text(reinterpret_cast<const char*>(bytes.start), bytes.length);
  while (text.length) {
    tool::slice<char> line = text.chop('\n');
    // Drops the carriage return of a CRLF ending, which would otherwise become part of the path
    // data.
    if (line.length && line.start[line.length - 1] == '\r') --line.length;
    if (!line.length) continue;
    const tool::slice<char> name = line.chop(';');
    const tool::slice<char> box_text = line.chop(';');
    int v[4] = {0, 0, 0, 0};
    read_box(box_text, v);
    const tool::string key(name);
    const uint32_t number = icon_names.insert(key.c_str());
    if (!number) continue;
    icon_names.items[int(number - 1)].name = key;
    tool::array<icon_record>& records = icon_records();
    if (records.size() < int(number)) records.size(int(number));
    icon_record& r = records[int(number - 1)];
    // The text gives a width and height but the record stores corners: "1 2 10 20" becomes (1, 2)
    // to (11, 22). Numbers that could not be read count as 0 here, whereas from_spec refuses such
    // a box.
    r.box = recti(v[0], v[1], v[0] + v[2], v[1] + v[3]);
    // After two chops, line holds all that follows the second semicolon, so the data may itself
    // contain semicolons.
    r.data = tool::string(line);
    icon_names.items[int(number - 1)].value = int(number - 1);
  }
}

}  // namespace

image* boxed_path_image::from_spec(tool::slice<char> spec) {
  const tool::slice<char> whole = spec;
  const tool::slice<char> box_text = spec.chop(';');
  // Equal lengths mean that chop found no semicolon, so the whole text is an icon name.
  if (box_text.length == whole.length) return from_icon_list(whole);
  int v[4] = {0, 0, 0, 0};
  if (read_box(box_text, v) < 4) return nullptr;
  return new boxed_path_image(tool::string(spec), pointi(v[0], v[1]), sizei(v[2], v[3]));
}

image* boxed_path_image::from_icon_list(tool::slice<char> name) {
  const tool::string key(name);  // the tree reads up to the terminating zero
  tool::mutex_guard g(&icons_lock());
  load_icon_list();
  const uint32_t number = icon_names.find(key.c_str());
  // A number may only index the records when one exists for it; unknown names give null. Each
  // successful call makes a new image, unlike stock_image::get.
  if (!number || int(number) > icon_records().size()) return nullptr;
  const icon_record& r = icon_records()[int(number - 1)];
  return new boxed_path_image(r.data, r.box.p1, r.box.size());
}

}  // namespace gool
