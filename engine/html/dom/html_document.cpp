#include "engine/html/dom/html_document.h"

#include "engine/html/css/html_selector_query.h"
#include "engine/html/dom/html_walkers.h"
#include "engine/html/style/html_used_style.h"

namespace html {

void document::init_members() {
  scripts_enabled = true;
  styles_enabled = true;
  script_bindings_enabled = true;
  media_vars = nullptr;
  media_generation = 0;
  is_copy = false;
  style_counter = 64;
  debug_mode = false;
}

document::document(const tool::string& u, tag_id t) : block_vertical(t) {
  init_members();
  url.parse(u.chars());
  trust_level = is_trusted_url(u.chars()) ? trust::trusted : trust::untrusted;
  // The document keeps one layout record for its whole life.
  ldata = new block::layout_data;
}

document::document(const document& src)
    : block_vertical(src.tag),
      url(src.url),
      view(src.view),
      images(src.images),
      image_maps(src.image_maps),
      entities(src.entities) {
  init_members();
  media_vars = src.media_vars;
  is_copy = true;
  style_counter = src.style_counter;
  script_host = src.script_host;
  trust_level = src.trust_level;
  ldata = new block::layout_data;
  attributes = src.attributes;
  for (int i = 0; i < src.children.size(); ++i) {
    tool::handle<node> c = src.children[i]->clone();
    c->attach(this, i);
    children.push(c);
  }
  flags.bits &= ~EF_CHILDREN_NUMBERED;
  // Of the source's state only the bits that do not depend on the view stay.
  state = src.state & ((ui_state(0x6000006) << 32) | 0x8181);
  drop_layout(nullptr);
}

// The image cache goes first; the members follow in the reverse of their
// order, then the element part.
document::~document() { images.clear(); }

tool::string document::to_string() const { return tagged_string("Document"); }

bool document::is_connected() const { return parent_element() ? node::is_connected() : true; }

html::view* document::get_view() const { return view.ptr(); }

// --- binding and identity ----------------------------------------------------------------------
void document::set_view(html::view* v) {
  if (parent_element()) TOOL_REPORT("parent == 0");  // only root documents are bound
  view = v;
  if (v) script_host = v->script_host();
  else script_context.release();
}

bool document::is_sandboxed() const {
  const element* p = parent_element();
  return p && p->attributes.exists(ATTR_SANDBOX);
}

bool document::has_large_body() const {
  for (const tool::handle<node>& c : children)
    if (c->is_element() && static_cast<element*>(c.ptr())->tag.val() == tag::T_BODY)
      return static_cast<element*>(c.ptr())->children.size() >= 65;
  return false;
}

bool document::is_view_root() const { return !parent_element() && view.ptr(); }

bool document::is_synthetic_root() const { return !parent_element() && is_synthetic(); }

// --- element operations ------------------------------------------------------------------------
tool::handle<node> document::clone() const { return new document(*this); }

tool::handle<node> svg_document::clone() const { return new svg_document(*this); }

bool document::get_accessible_name(html::view* v, tool::ustring& out) {
  // The first TITLE whose parent is HEAD, in document order, without
  // entering nested documents.
  if (element* title = find_first(v, this, tool::make_slice(u"head>title"), false, false)) {
    out = title->get_text();
    if (out.length()) return true;
  }
  return element::get_accessible_name(v, out);
}

void document::create_layout(html::view* v) {
  if (flags.bits & EF_CREATING_LAYOUT) return;
  flags.bits |= EF_CREATING_LAYOUT;
  block_vertical::setup(this);
  create_layout_content(v, used_style_of(v, this), flow_vertical, false);
  flags.bits &= ~EF_CREATING_LAYOUT;
  flags.bits |= EF_HAS_LAYOUT;
  ldata->valid = 1;
}

void document::drop_layout(html::view* v) {
  if (v && has_layout()) v->refresh_area(this, gool::geom::rect_t<int>());
  if (ldata && ldata.ptr() != null_layout_data()) ldata->reset();
  flags.bits &= ~EF_HAS_LAYOUT;
  reset_style();
}

void document::layout_in_view(html::view* v, gool::geom::size_t<int> size) {
  ensure_subtree_styles(v);
  ensure_layout(v);
  if (size.x <= 0 || size.y <= 0) return;
  set_border_box_pos(gool::geom::point_t<int>(0, 0));
  set_width(v, size.x);
  set_height(v, size.y);
}

void document::drop_cached_renderings() {
  for (int i = 0; i < images.size(); ++i) {
    const tool::handle<image_rec>& r = images.value(i);
    if (r && r->img) r->img->release_device_data();
  }
  styles.drop_cached_renderings();
}

void document::release_context(void* reason) {
  loaded = 0;
  for (int i = out_of_flow_roots.size() - 1; i >= 0; --i)
    if (element* e = out_of_flow_roots[i]) e->release_context(reason);
  out_of_flow_roots.clear();
  media_vars = nullptr;
  styles.clear();
  conduits.clear();
  evaluation_stack.clear();
  images.clear();
  image_maps.clear();
  cursors.clear();
  element::release_context(reason);
  script_context.release();
}

// --- media, debug and ids ------------------------------------------------------------------------
bool document::lookup_media_var(const tool::string& name, tool::value& out) {
  const tool::ustring key(name);
  if (media_vars && media_vars->get_media_vars().find(key, out)) return true;
  if (is_copy) return false;
  html::view* v = view;
  return v && v->get_media_vars().find(key, out);
}

int32_t document::media_generation_total() const {
  int32_t total = 0;
  for (const document* d = this; d;) {
    total += d->media_generation;
    const element* frame = d->parent_element();
    d = frame ? frame->get_document() : nullptr;
  }
  return total;
}

bool document::is_debug_mode() const {
  for (const document* d = this; d;) {
    if (d->debug_mode) return true;
    const element* frame = d->parent_element();
    if (!frame) {
      html::view* v = d->view;
      return v && v->is_debug_mode();
    }
    d = frame->get_document();
  }
  return false;
}

void document::register_id(element* e, const tool::ustring& id) { ids[id] = e; }

} // namespace html
