// The computed style record: its field rules, copying, comparison, hash,
// merging, inheritance, export and the small queries on it.
#include "engine/html/style/html_style_record.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "engine/html/base/html_names.h"
#include "engine/html/css/html_style_bag.h"
#include "engine/html/css/html_style_def.h"
#include "engine/html/style/html_style_getter.h"

namespace html {

gool::cursor* inherit_cursor() {
  static gool::cursor* const c = [] {
    gool::cursor* made = new gool::cursor();
    made->add_ref();
    return made;
  }();
  return c;
}

// --- field kinds ---------------------------------------------------------------------------------
namespace style_field {

bool is_set(const length_v& v) { return v.is_defined(); }
bool is_set(const gool::color_v& v) { return v.is_defined(); }
bool is_set(const tool::string& v) { return v.length() > 0; }
bool is_set(const tool::ustring& v) { return v.length() > 0; }
bool is_set(const tool::value& v) { return v.is_defined(); }
bool is_set(const image_ref& v) { return !v.is_empty(); }
bool is_set(const flow_v& v) { return v.code.is_defined() || v.params; }
bool is_set(const ease::ease_function& v) { return !v.is_null(); }
bool is_set(const int_pair& v) { return v.first.is_defined(); }
bool is_set(const image_transformation& v) { return !v.filter.is_null(); }

bool is_inherit(const tool::float_v& v) { return v._v == -__builtin_inff(); }
bool is_inherit(const length_v& v) { return v.is_keyword(LK_INHERIT); }
bool is_inherit(const gool::color_v& v) { return v.kind() == 1 && v.payload() == 1; }
bool is_inherit(const tool::string& v) { return v == "inherit"; }
bool is_inherit(const tool::ustring& v) { return v == u"inherit"; }
bool is_inherit(const tool::value& v) { return v.is_null() && v.units() == tool::value::null_inherit; }
bool is_inherit(const flow_v& v) { return v.code.is_inherit(); }
bool is_inherit(const int_pair& v) { return v.first.is_inherit(); }

void inherit(corner_radii& own, const corner_radii& parent) {
  for (int i = 0; i < 8; ++i) inherit(own[i], parent[i]);
}
void inherit_explicit(corner_radii& own, const corner_radii& parent) {
  for (int i = 0; i < 8; ++i) inherit_explicit(own[i], parent[i]);
}
bool holds_inherit(const corner_radii& v) {
  for (int i = 0; i < 8; ++i)
    if (is_inherit(v[i])) return true;
  return false;
}
void merge(corner_radii& target, const corner_radii& src) {
  for (int i = 0; i < 8; ++i) merge(target[i], src[i]);
}

// The members of an image layer, pairwise.
template <class A, class B, class F> void each_layer_pair(A& a, B& b, F&& f) {
  f(a.image, b.image);
  f(a.repeat, b.repeat);
  f(a.attachment, b.attachment);
  f(a.position, b.position);
  f(a.width, b.width);
  f(a.height, b.height);
  f(a.transformation, b.transformation);
  f(a.clip, b.clip);
  f(a.frame, b.frame);
}

void inherit(image_layer& own, const image_layer& parent) {
  each_layer_pair(own, parent, [](auto& o, const auto& p) { inherit(o, p); });
}
void inherit_explicit(image_layer& own, const image_layer& parent) {
  each_layer_pair(own, parent, [](auto& o, const auto& p) { inherit_explicit(o, p); });
}
bool holds_inherit(const image_layer& v) {
  bool found = false;
  each_layer_pair(v, v, [&](const auto& o, const auto&) { found = found || holds_inherit(o); });
  return found;
}
void merge(image_layer& target, const image_layer& src) {
  each_layer_pair(target, src, [](auto& t, const auto& s) { merge(t, s); });
}

namespace {

// --- comparison: equal fields compare alike and hash alike ---------------------------------------
template <class T, T D, T N, T S> bool same(const tool::t_value<T, D, N, S>& a, const tool::t_value<T, D, N, S>& b) {
  // Floats compare by their bits, so a record always equals itself.
  return std::memcmp(&a._v, &b._v, sizeof a._v) == 0;
}
template <class T, T D, T N, T S> uint32_t hash_of(const tool::t_value<T, D, N, S>& v) {
  uint32_t w;
  std::memcpy(&w, &v._v, sizeof w);
  return w;
}
bool same(const gool::color_v& a, const gool::color_v& b) { return a.word() == b.word(); }
uint32_t hash_of(const gool::color_v& v) { return tool::key_traits<uint64_t>::hash(v.word()); }
bool same(const tool::string& a, const tool::string& b) { return a == b; }
uint32_t hash_of(const tool::string& v) { return tool::hash_text(v.c_str(), uint32_t(v.length())); }
bool same(const tool::ustring& a, const tool::ustring& b) { return a == b; }
uint32_t hash_of(const tool::ustring& v) { return tool::hash_text(v.c_str(), uint32_t(v.length())); }
bool same(const tool::value& a, const tool::value& b) { return a == b; }
uint32_t hash_of(const tool::value& v) { return v.hash(); }
// Image references: the same records (the cache keeps one per URL).
bool same(const image_ref& a, const image_ref& b) { return a.rec.ptr() == b.rec.ptr() && a.base.ptr() == b.base.ptr(); }
uint32_t hash_of(const image_ref& v) {
  return tool::hash_combine(identity_hash(v.rec.ptr()), identity_hash(v.base.ptr()));
}
bool same(const int_pair& a, const int_pair& b) { return same(a.first, b.first) && same(a.second, b.second); }
uint32_t hash_of(const int_pair& v) { return tool::hash_combine(hash_of(v.first), hash_of(v.second)); }
template <class T> bool same(const tool::weak_handle<T>& a, const tool::weak_handle<T>& b) {
  return a.ptr() == b.ptr();
}
template <class T> uint32_t hash_of(const tool::weak_handle<T>& v) { return identity_hash(v.ptr()); }
// Handles: the same object, or both present and equal by the class's own
// comparison when it has one.
template <class T> bool same(const tool::handle<T>& a, const tool::handle<T>& b) { return a == b; }
template <class T> uint32_t hash_of(const tool::handle<T>& v) {
  if (!v) return 0;
  if constexpr (requires(const T& x) {
                  { x.hash() } -> std::convertible_to<uint32_t>;
                })
    return v->hash();
  else
    return identity_hash(v.ptr());
}
// Every other kind has its own == and hash.
template <class T> bool same(const T& a, const T& b) { return a == b; }
template <class T> uint32_t hash_of(const T& v) { return v.hash(); }
template <class T> bool same(const sides<T>& a, const sides<T>& b) {
  for (int i = 0; i < 4; ++i)
    if (!same(a[i], b[i])) return false;
  return true;
}
template <class T> uint32_t hash_of(const sides<T>& v) {
  uint32_t h = 4;
  for (int i = 0; i < 4; ++i) h = tool::hash_combine(h, hash_of(v[i]));
  return h;
}
bool same(const corner_radii& a, const corner_radii& b) {
  for (int i = 0; i < 8; ++i)
    if (!same(a[i], b[i])) return false;
  return true;
}
uint32_t hash_of(const corner_radii& v) {
  uint32_t h = 8;
  for (int i = 0; i < 8; ++i) h = tool::hash_combine(h, v[i].hash());
  return h;
}
bool same(const image_layer& a, const image_layer& b) {
  bool equal = true;
  each_layer_pair(a, b, [&equal](const auto& x, const auto& y) { equal = equal && same(x, y); });
  return equal;
}
uint32_t hash_of(const image_layer& v) {
  uint32_t h = 9;
  each_layer_pair(v, v, [&h](const auto& x, const auto&) { h = tool::hash_combine(h, hash_of(x)); });
  return h;
}

template <class Part> bool parts_equal(const Part& a, const Part& b) {
  bool equal = true;
  Part::each_pair(a, b, [&equal](const auto& x, const auto& y) { equal = equal && same(x, y); });
  return equal;
}
template <class Part> uint32_t part_hash(const Part& p, uint32_t seed) {
  uint32_t h = seed;
  p.each([&h](const auto& x) { h = tool::hash_combine(h, hash_of(x)); });
  return h;
}

}  // namespace
}  // namespace style_field

bool char_style::operator==(const char_style& o) const { return style_field::parts_equal(*this, o); }
bool para_style::operator==(const para_style& o) const { return style_field::parts_equal(*this, o); }
bool rect_style::operator==(const rect_style& o) const { return style_field::parts_equal(*this, o); }
uint32_t char_style::hash() const { return style_field::part_hash(*this, 0xC4A2u); }
uint32_t para_style::hash() const { return style_field::part_hash(*this, 0xBA2Au); }
uint32_t rect_style::hash() const { return style_field::part_hash(*this, 0x2EC7u); }

// --- named values ----------------------------------------------------------------------------------
namespace {

uint32_t hash_of_entries(tool::slice<named_value_map::entry> entries) {
  uint32_t h = uint32_t(entries.length) + 1;
  for (const named_value_map::entry& e : entries)
    h = tool::hash_combine(tool::hash_combine(h, uint32_t(e.name._v)), e.value.hash());
  return h ? h : 1;
}

}  // namespace

named_value_map::named_value_map(const named_value_map& o) : cached_hash(o.cached_hash) { entries.share(o.entries); }

named_value_map& named_value_map::operator=(const named_value_map& o) {
  if (&o == this) return *this;
  // Sharing, not copying: a copy into a shared block would write it.
  entries.share(o.entries);
  cached_hash = o.cached_hash;
  reversed = tool::array<entry>();
  reversed_hash = 0;
  return *this;
}

void named_value_map::will_change() {
  reversed = tool::array<entry>();
  reversed_hash = 0;
  cached_hash = 0;
  const tool::array<entry>::block* b = entries.get_block();
  if (b && b->ref_count > 1) {
    tool::array<entry> own{tool::slice<entry>(entries)};
    entries = std::move(own);
  }
}

bool named_value_map::find(gool::symbol name, tool::value& out) const {
  for (const entry& e : entries) {
    if (e.name == name) {
      out = e.value;
      return true;
    }
  }
  return false;
}

void named_value_map::set(gool::symbol name, const tool::value& v) {
  will_change();
  for (entry& e : entries) {
    if (e.name == name) {
      e.value = v;
      return;
    }
  }
  entries.push(entry{name, v});
}

void named_value_map::merge(const named_value_map& src) {
  if (&src == this) return;
  const int n = src.entries.size();
  if (entries.size() == 0) {
    // Every record takes its parent's variables into an empty map: the
    // source's names are unique, so the result is the source's entries
    // reversed, made once and shared by every map merged from it.
    if (!n) return;
    if (src.reversed.size() != n) {
      tool::array<entry> r;
      r.reserve(n);
      for (int i = n - 1; i >= 0; --i) r.push(src.entries[i]);
      src.reversed = std::move(r);
      src.reversed_hash = hash_of_entries(src.reversed);
    }
    reversed = tool::array<entry>();
    reversed_hash = 0;
    entries.share(src.reversed);
    cached_hash = src.reversed_hash;
    return;
  }
  for (int i = n - 1; i >= 0; --i) set(src.entries[i].name, src.entries[i].value);
  cached_hash = 0;
}

void named_value_map::clear() {
  will_change();
  entries.clear();
}

bool named_value_map::operator==(const named_value_map& o) const {
  if (cached_hash && o.cached_hash && cached_hash != o.cached_hash) return false;
  if (entries.size() != o.entries.size()) return false;
  if (entries.get_block() == o.entries.get_block()) return true;
  for (int i = 0; i < entries.size(); ++i)
    if (!(entries[i].name == o.entries[i].name) || !(entries[i].value == o.entries[i].value)) return false;
  return true;
}

uint32_t named_value_map::hash() const {
  if (!cached_hash) cached_hash = hash_of_entries(entries);
  return cached_hash;
}

// --- lifetime ----------------------------------------------------------------------------------
namespace {
// Records are made and dropped on every thread that styles documents.
std::atomic<int32_t> live_styles{0};
property_getter* the_getter = nullptr;
}  // namespace

// Records come zero-filled from the class allocator, so that fields the
// constructors do not touch (padding, unused words) compare and hash alike.
//
// The cascade makes a record for every element and drops it again when the
// pool already holds an equal one; records are large, and the general
// allocator is slow to hand the same size back over and over. Freed blocks
// of the record's size are kept on a short list per thread (linked through
// their first word; a block freed on another thread goes to that thread's
// list) and zeroed again when they are reused.
namespace {

// The list itself has no destructor: a thread's windows may end after the
// thread's other objects did (the thread's end ends them), and the records
// they drop then are freed at once once the list was let go.
struct kept_blocks {
  static constexpr int max = 64;
  void* first;
  int count;
  bool ended;
};
thread_local kept_blocks kept{nullptr, 0, false};

struct kept_blocks_end {
  ~kept_blocks_end() {
    kept.ended = true;
    while (kept.first) {
      void* p = kept.first;
      std::memcpy(&kept.first, p, sizeof(void*));
      std::free(p);
    }
    kept.count = 0;
  }
};

void* take_block(size_t size) {
  if (size == sizeof(style) && kept.first) {
    void* p = kept.first;
    std::memcpy(&kept.first, p, sizeof(void*));
    --kept.count;
    std::memset(p, 0, size);
    return p;
  }
  // Whole cache lines: the packed layout values take two of them.
  const size_t rounded = (size + alignof(style) - 1) / alignof(style) * alignof(style);
  void* p = std::aligned_alloc(alignof(style), rounded);
  if (p) std::memset(p, 0, rounded);
  return p;
}

void give_block(void* p) {
  if (!p) return;
  // The list's end is made when the thread first keeps a block.
  thread_local kept_blocks_end end;
  if (!kept.ended && kept.count < kept_blocks::max) {
    std::memcpy(p, &kept.first, sizeof(void*));
    kept.first = p;
    ++kept.count;
    return;
  }
  std::free(p);
}

}  // namespace

void* style::operator new(size_t size) {
  void* p = take_block(size);
  if (!p) std::abort();
  return p;
}
void style::operator delete(void* p) { give_block(p); }
void* style::operator new(size_t size, const std::nothrow_t&) noexcept { return take_block(size); }
void style::operator delete(void* p, const std::nothrow_t&) noexcept { give_block(p); }

style::style() : unshared(false), animated(false), cached_hash(0), pseudo_elements(0) { ++live_styles; }

style::style(const style& src)
    : style_prop_bag(),
      char_style(static_cast<const char_style&>(src)),
      para_style(static_cast<const para_style&>(src)),
      rect_style(static_cast<const rect_style&>(src)),
      unshared(false),
      animated(false),
      cached_hash(0),
      transition_effect(src.transition_effect),
      transitions(src.transitions),
      transforms(src.transforms),
      aspect(src.aspect),
      variables(src.variables),
      pseudo_elements(src.pseudo_elements) {
  variables.cached_hash = 0;
  ++live_styles;
}

style::~style() { --live_styles; }

int32_t style::live_count() { return live_styles; }

style* style::create_unshared(const style* src) {
  style* s = new style;
  if (src) s->assign(*src);
  s->unshared = true;
  return s;
}

void style::reassign_unshared(const style& src) {
  assign(src);
  font = nullptr;
  transition_effect = nullptr;
  secondary = nullptr;
  unshared = true;
  animated = false;
}

style* null_style_made = nullptr;

style* null_style() {
  // Made once and kept: elements hold it from their construction on, and
  // its count never falls to 0.
  static style* const shared = [] {
    style* s = new style;
    s->add_ref();
    null_style_made = s;
    return s;
  }();
  return shared;
}

// --- comparison and hash ---------------------------------------------------------------------------
bool style::operator==(const style& o) const {
  if (this == &o) return true;
  if (!(static_cast<const char_style&>(*this) == static_cast<const char_style&>(o)) ||
      !(static_cast<const para_style&>(*this) == static_cast<const para_style&>(o)) ||
      !(static_cast<const rect_style&>(*this) == static_cast<const rect_style&>(o)))
    return false;
  if (!(transition_effect == o.transition_effect)) return false;
  if (!(transforms == o.transforms)) return false;
  return pseudo_elements == o.pseudo_elements && aspect == o.aspect && named_values == o.named_values &&
         variables == o.variables;
}

bool style::inherited_parts_differ(const style* a, const style* b) {
  return !(static_cast<const char_style&>(*a) == static_cast<const char_style&>(*b)) ||
         !(static_cast<const para_style&>(*a) == static_cast<const para_style&>(*b)) ||
         !(a->variables == b->variables) || !(a->named_values == b->named_values);
}

namespace {

// A field that differs, where the first record decides whether it counts:
// a field the first record leaves unset is not compared.
template <class T> bool differs_when_set(const T& a, const T& b) {
  return style_field::is_set(a) && !style_field::same(a, b);
}

// A text field that differs, set in either record: a weight or spacing that
// a class or state adds where the element inherited it moves the glyphs
// too (compared only where the first record set it, such a change asked for
// a repaint and the text kept its old glyph positions and box).
template <class T> bool text_differs(const T& a, const T& b) {
  return (style_field::is_set(a) || style_field::is_set(b)) && !style_field::same(a, b);
}

// The members that select the element's layout: what the parent lays out
// around it changes. The position kind is left to the positioning test, so
// that a box that only starts or stops being positioned is re-positioned,
// not laid out with its parent.
bool structural_differs(const style& a, const style& b) {
  using style_field::same;
  const int va = a.visibility.is_defined() ? a.visibility._v : 0;
  const int vb = b.visibility.is_defined() ? b.visibility._v : 0;
  return differs_when_set(a.display, b.display) || va != vb || differs_when_set(a.overflow_x, b.overflow_x) ||
         differs_when_set(a.overflow_y, b.overflow_y) || !same(a.flow, b.flow) ||
         !same(a.flow_columns, b.flow_columns) || !same(a.flow_rows, b.flow_rows) ||
         !same(a.float_value, b.float_value) || !same(a.clear, b.clear) || !same(a.box_sizing, b.box_sizing) ||
         !same(a.border_collapse, b.border_collapse) || !same(a.border_spacing_x, b.border_spacing_x) ||
         !same(a.caption_side, b.caption_side) || !same(a.table_layout, b.table_layout) ||
         !same(a.empty_cells, b.empty_cells) || !same(a.border_spacing_y, b.border_spacing_y) ||
         !same(a.vertical_align, b.vertical_align) || !same(a.content, b.content) || !same(a.zoom, b.zoom) ||
         a.pseudo_elements != b.pseudo_elements || !same(a.white_space, b.white_space) ||
         !same(a.direction, b.direction) || !same(a.list_style_type, b.list_style_type) ||
         !same(a.list_style_position, b.list_style_position);
}

bool hides(const style& s) {
  const bool none = s.display.is_defined() && s.display._v == 0;
  const int vis = s.visibility.is_defined() ? s.visibility._v : 0;
  return none || vis == int(kw::visibility::collapse) || vis == int(kw::visibility::none);
}

// Where a positioned box stands and how it stacks.
bool positioning_differs(const style& a, const style& b) {
  using style_field::same;
  if (!same(a.position, b.position) || !same(a.z_index, b.z_index) || !(a.transforms == b.transforms)) return true;
  const bool positioned = a.position.is_defined() && a.position._v > 0;
  return positioned && (hides(a) != hides(b) || !same(a.left, b.left) || !same(a.top, b.top) ||
                        !same(a.right, b.right) || !same(a.bottom, b.bottom));
}

// A border's used width: none without a border style.
length_v used_border(const style& s, int side) {
  const bool styled = s.border_style[side].is_defined() && s.border_style[side]._v != 0;
  return styled ? s.border_width[side] : length_v();
}

// The text and the box's own sizes: the element is laid out again.
bool box_or_text_differs(const style& a, const style& b) {
  using style_field::same;
  if (text_differs(a.font_family, b.font_family) || text_differs(a.font_size, b.font_size) ||
      text_differs(a.font_style, b.font_style) || text_differs(a.font_weight, b.font_weight) ||
      text_differs(a.font_rendering_mode, b.font_rendering_mode) ||
      text_differs(a.font_variant_caps, b.font_variant_caps) ||
      text_differs(a.font_variant_ligatures, b.font_variant_ligatures) || text_differs(a.line_height, b.line_height) ||
      text_differs(a.letter_spacing, b.letter_spacing) || text_differs(a.word_wrap, b.word_wrap) ||
      text_differs(a.word_break, b.word_break) || text_differs(a.line_break, b.line_break) ||
      text_differs(a.text_transform, b.text_transform) || text_differs(a.tab_size, b.tab_size))
    return true;
  if (!same(a.text_indent, b.text_indent) || !same(a.text_align, b.text_align)) return true;
  for (int side = 0; side < 4; ++side)
    if (!same(used_border(a, side), used_border(b, side))) return true;
  return !same(a.margin, b.margin) || !same(a.padding, b.padding) || !same(a.width, b.width) ||
         !same(a.height, b.height) || !same(a.min_width, b.min_width) || !same(a.min_height, b.min_height) ||
         !same(a.max_width, b.max_width) || !same(a.max_height, b.max_height);
}

}  // namespace

int style::change_kind(const style* previous, const style* current) {
  if (previous == current) return 0;
  if (!previous || !current) return 5;
  if (structural_differs(*previous, *current)) return 5;
  if (positioning_differs(*previous, *current)) return 3;
  if (box_or_text_differs(*previous, *current)) return 4;
  return *previous == *current ? 0 : 2;
}

int style::initial_kind(const style* s) {
  static const tool::handle<style> empty(new style());
  if (!s) return 2;
  if (structural_differs(*s, *empty)) return 5;
  if (style_field::is_set(s->left) || style_field::is_set(s->top) || style_field::is_set(s->right) ||
      style_field::is_set(s->bottom))
    return 3;
  if (box_or_text_differs(*s, *empty)) return 4;
  return 2;
}

bool style::has_positive_pair(const style* s) {
  return s && ((s->overflow_x.is_defined() && s->overflow_x._v >= 1) ||
               (s->overflow_y.is_defined() && s->overflow_y._v >= 1));
}

bool style::has_animation() const {
  return animation_name.length() > 0 && animation_duration.is_defined() && animation_duration.val() != 0 &&
         (!animation_iteration_count.is_defined() || animation_iteration_count.val() != 0);
}

bool style::is_visible() const { return !is_collapsed() && (!visibility.is_defined() || visibility.val() == 0); }

uint32_t style::hash() const {
  if (cached_hash) return cached_hash;
  uint32_t h = 0x5747u;
  h = tool::hash_combine(h, char_style::hash());
  h = tool::hash_combine(h, para_style::hash());
  h = tool::hash_combine(h, rect_style::hash());
  if (transforms) h = tool::hash_combine(h, transforms->hash());
  if (transition_effect) h = tool::hash_combine(h, transition_effect->hash());
  h = tool::hash_combine(h, pseudo_elements);
  h = tool::hash_combine(h, aspect.hash());
  if (!variables.is_empty()) h = tool::hash_combine(h, variables.hash());
  cached_hash = h ? h : 1;
  return cached_hash;
}

// --- copying and merging -----------------------------------------------------------------------------
void style::assign(const style& src) {
  if (&src == this) return;
  forget_layout();
  static_cast<char_style&>(*this) = static_cast<const char_style&>(src);
  static_cast<para_style&>(*this) = static_cast<const para_style&>(src);
  static_cast<rect_style&>(*this) = static_cast<const rect_style&>(src);
  named_values = src.named_values;
  variables = src.variables;
  transitions = src.transitions;
  transforms = src.transforms;
  pseudo_elements = src.pseudo_elements;
  aspect = src.aspect;
  cached_hash = src.cached_hash;
}

void style::check_layout() const {
  if (!(layout_copy.flags & layout_values::BUILT)) {
    refresh_layout();
    return;
  }
  if (layout_copy.matches(*this)) return;
  TOOL_REPORT("layout values current");
  refresh_layout();
}

// --- the property-bag operations ---------------------------------------------------------------------
bool style::apply(element_context* ctx, style* target, void* arg, bool important) {
  if (important || !target) return false;
  target->merge(this, arg ? uint32_t(reinterpret_cast<uintptr_t>(arg)) : STYLE_ALL_PARTS);
  return false;
}

void style::apply_variables(style* target) {
  if (target && target != this) {
    target->variables.merge(variables);
    target->cached_hash = 0;
  }
}

void style::style_set_name(tool::string& out) {
  if (style_set.length()) out = style_set;
}

void style::style_set_base_name(tool::string& out) {
  if (style_set_base.length()) out = style_set_base;
}

void style::content_isolate(tool::int_v& out) {
  if (para_style::content_isolate.is_defined()) out = para_style::content_isolate.val() == 1 ? 1 : 0;
}

bool style::appearance(int& out) {
  if (para_style::appearance.is_undefined()) return false;
  out = para_style::appearance._v;
  return true;
}

void style::to_value(tool::value& out) {
  out = tool::value::make_map();
  property_getter* g = get_property_getter();
  for (int id = 0; id < css_prop_start_up_count; ++id) {
    const tool::value v = g->get_property(this, id);
    if (v.is_undefined()) continue;
    out.set_item(tool::value(tool::ustring(css_prop_name(id)), 0), v);
  }
}

property_getter* set_property_getter(property_getter* g) {
  property_getter* old = the_getter;
  the_getter = g;
  return old;
}

property_getter* get_property_getter() { return the_getter ? the_getter : &engine_property_getter(); }

// --- queries ---------------------------------------------------------------------------------------

int style::larger_overflow() const { return tool::max(overflow_x.val(), overflow_y.val()); }

int style::vertical_extent() const {
  // Only what is already in pixels counts: the sum is asked before
  // anything is resolved against a containing size.
  auto px = [](const length_v& l) { return l.unit == unit_type::px && l.num() >= 0 ? l.num() / 1000 : 0; };
  return px(border_width[1]) + px(border_width[3]) + px(padding[1]) + px(padding[3]) + px(margin[1]) + px(margin[3]);
}

namespace {
// An unset border style is the initial "none": the side has no border.
// "hidden" draws no border either; it only wins the collapsing of table
// borders (html_table_borders.h).
bool no_border_style(const tool::int_v& s) {
  return s._v == 0 || s._v == int(kw::border_style::hidden) || s._v == int(0x80000000u) || s._v == int(0x80000001u);
}

// The constant lengths the border queries answer with.
const length_v& no_length() {
  static const length_v l;
  return l;
}
const length_v& zero_px() {
  static const length_v l(0.0, unit_type::px);
  return l;
}
const length_v& medium_border() {
  static const length_v l = [] {
    length_v m;
    m.set_keyword(LK_MEDIUM);
    return m;
  }();
  return l;
}
}  // namespace

const length_v& style::outer_padding_ref(int side) const {
  if (!TOOL_ASSERT(side >= 0 && side <= 3)) return no_length();
  if (box_sizing_code(side == 0 || side == 2) >= 1) return zero_px();
  return padding[side];
}

const length_v& style::used_border_width_ref(int side) const {
  if (!TOOL_ASSERT(side >= 0 && side <= 3)) return no_length();
  if (no_border_style(border_style[side]) || box_sizing_code(side == 0 || side == 2) >= 2) return zero_px();
  if (border_width[side].is_defined()) return border_width[side];
  return medium_border();
}

const length_v& style::inner_border_width_ref(int side) const {
  if (!TOOL_ASSERT(side >= 0 && side <= 3)) return no_length();
  if (no_border_style(border_style[side]) || box_sizing_code(side == 0 || side == 2) < 2) return zero_px();
  if (border_width[side].is_defined()) return border_width[side];
  return medium_border();
}

bool style::find_custom_property(gool::symbol name, tool::value& out) const { return named_values.find(name, out); }

void style::load_images(view* v, document* d) {
  if (!list_style_image.is_empty()) list_style_image.load(v, d);
  if (!background.image.is_empty()) background.image.load(v, d);
  if (!foreground.image.is_empty()) foreground.image.load(v, d);
}

void fit_corner_radii(int width, int height, int r[8]) {
  // Each edge with its two radius components: top (top-left x, top-right
  // x), bottom (bottom-left x, bottom-right x), left (top-left y,
  // bottom-left y), right (top-right y, bottom-right y).
  const struct { int length, a, b; } edges[] = {{width, 0, 2}, {width, 6, 4}, {height, 1, 7}, {height, 3, 5}};
  double f = 1;
  for (const auto& e : edges) {
    const double sum = double(r[e.a]) + double(r[e.b]);
    if (sum > 0) f = tool::min(f, double(e.length) / sum);
  }
  if (f >= 1) return;
  for (int i = 0; i < 8; ++i) r[i] = int(double(r[i]) * f);
}

}  // namespace html
