#include "engine/html/dom/html_document.h"

#include "engine/html/dom/html_document_pagination.h"

#include "engine/gool/gool_application.h"
#include "engine/html/css/html_selector_query.h"
#include "engine/html/dom/html_live_nodes.h"
#include "engine/html/dom/html_walkers.h"
#include "engine/html/layout/html_layout_pass.h"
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
  census::document_made();
  init_members();
  url.parse(u.chars());
  trust_level = is_trusted_url(u.chars()) ? trust::trusted : trust::untrusted;
  origin = html::content_origin(u.chars(), no_origin);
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
  census::document_made();
  init_members();
  media_vars = src.media_vars;
  is_copy = true;
  style_counter = src.style_counter;
  script_host = src.script_host;
  trust_level = src.trust_level;
  origin = src.origin;
  // the copy shows the original's faces; their removal stays the original's
  font_scope = src.font_scope;
  font_face_families = src.font_face_families;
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
document::~document() {
  // A decode still in flight drops its result when it comes back.
  for (const tool::handle<image_decode>& d : image_decodes) d->cancel();
  images.clear();
  release_font_faces();
  census::document_gone();
}

tool::string document::to_string() const { return tagged_string("Document"); }

bool document::is_connected() const { return parent_element() ? node::is_connected() : true; }

html::view* document::get_view() const { return view.ptr(); }

int document::tree_edit_watchers = 0;
int document::tree_edit_pauses = 0;

void document::note_tree_edit(const node* e) {
  if (!tree_edit_watchers || tree_edit_pauses || !e) return;
  if (document* d = e->get_document()) ++d->tree_edits;
}

// --- binding and identity ----------------------------------------------------------------------
void document::set_view(html::view* v) {
  if (parent_element()) TOOL_REPORT("parent == 0");  // only root documents are bound
  view = v;
  if (v)
    script_host = v->script_host();
  else
    script_context.release();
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
  layout_document_scope scope(v, this, false);
  flags.bits |= EF_CREATING_LAYOUT;
  block_vertical::setup(this);
  block_data().children.clear();
  ++block_data().children_epoch;
  html::layout_data* l = ldata.ptr();
  l->reset_intrinsics();
  if (held_in_slices) {
    // Read and styled in slices: the part read so far is neither laid out
    // nor drawn; the load lays the whole out when it is done.
    flags.bits &= ~EF_CREATING_LAYOUT;
    flags.bits |= EF_HAS_LAYOUT;
    l->valid = 1;
    return;
  }

  tool::array<tool::handle<node>> content;
  collect_layout_content(v, content);
  node_list rest(content.head(), content.size());
  // The document is a vertical block: its block layout takes every element
  // child as a block of its own, so runs are its texts, comments and
  // collapsed elements.
  node_list run = take_inline_run(v, rest, true);
  if (!rest.length) {
    // Content that is one run only: one TEXT element even when there is
    // nothing to show, over no nodes then.
    l->add_child(v, this, make_wrapper(is_ignorable_run(v, run) ? node_list() : run));
  } else {
    while (rest.length || run.length) {
      if (!run.length) {
        l->add_child(v, this, static_cast<element*>(rest[0].ptr()));
        rest.start += 1;
        rest.length -= 1;
      } else if (!is_ignorable_run(v, run)) {
        l->add_child(v, this, make_wrapper(run));
      }
      run = take_inline_run(v, rest, true);
    }
  }
  flags.bits &= ~EF_CREATING_LAYOUT;
  flags.bits |= EF_HAS_LAYOUT;
  l->valid = 1;
}

void document::collect_layout_children(tool::array<tool::handle<element>>& out) const {
  block_vertical::collect_layout_children(out);
  // Roots moved to another document, or gone, are forgotten here: the list
  // is the document's own bookkeeping, not part of its tree.
  auto& roots = const_cast<document*>(this)->out_of_flow_roots;
  for (int i = roots.size() - 1; i >= 0; --i) {
    element* e = roots[i];
    if (e && e->get_document() == this)
      out.push(e);
    else
      roots.remove(i);
  }
}

void document::add_out_of_flow_root(element* e) {
  if (!e) return;
  for (const tool::handle<element>& r : out_of_flow_roots)
    if (r.ptr() == e) return;
  out_of_flow_roots.push(e);
  if (!e->parent_element()) {
    e->attach(this, index_outside);
    e->set_owner(this);
  } else {
    e->set_index(index_outside);
  }
}

void document::show_out_of_flow_root(html::view* v, element* e) {
  dismiss_popups(v);
  add_out_of_flow_root(e);
}

int document::paginate(html::view* v, int page_height, tool::array<gool::geom::range_t<int>>& ranges) {
  document_pagination cut;
  cut.start(v, this, page_height);
  cut.finish(v);
  ranges.swap(cut.ranges);
  return ranges.size();
}

void document::drop_layout(html::view* v) {
  if (v && has_layout()) v->refresh_area(this, gool::geom::rect_t<int>());
  if (ldata && ldata.ptr() != null_layout_data()) {
    note_layout_stale();
    ldata->reset();
  }
  flags.bits &= ~EF_HAS_LAYOUT;
  reset_style();
}

void document::layout_in_view(html::view* v, gool::geom::size_t<int> size) {
  // A document held by its load in slices is styled by that load.
  if (!held_in_slices) ensure_subtree_styles(v);
  ensure_layout(v);
  if (size.x <= 0 || size.y <= 0) return;
  layout_document_scope scope(v, this, true);
  // The width pass and the height pass measure the same boxes.
  const layout_generation_scope generation(v);
  set_border_box_pos(gool::geom::point_t<int>(0, 0));
  set_width(v, size.x);
  set_height(v, size.y);
}

layout_document_scope::layout_document_scope(html::view* v, document* d, bool sized) : v_(v), sized_(sized) {
  if (!v_) return;
  layout_ = v_->laying_out_document;
  v_->laying_out_document = d;
  if (!sized_) return;
  sized_doc_ = v_->sizing_document;
  v_->sizing_document = d;
}

layout_document_scope::~layout_document_scope() {
  if (!v_) return;
  v_->laying_out_document = layout_;
  if (sized_) v_->sizing_document = sized_doc_;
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
  census_place = nullptr;
  release_font_faces();
}

void document::release_font_faces() {
  gool::application* app = font_app.ptr();
  font_app = nullptr;
  if (!app) return;
  for (const tool::ustring& family : font_face_families) {
    tool::ustring scoped(font_scope);
    scoped += family.chars();
    app->remove_memory_font_family(scoped);
  }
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

}  // namespace html
