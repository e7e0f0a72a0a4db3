#include "engine/html/dom/html_document.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/html/css/html_style_prop_list.h"
#include "engine/html/dom/html_element_edits.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/style/html_length.h"
#include "engine/html/style/html_style_startup.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/report_recorder.h"
#include "tests/support/test_view.h"

namespace {

using html::document;
using html::element;

tool::handle<document> make_doc(const char* url = "http://example.org/dir/page.htm") {
  html::names_and_styles_init(true);
  return new document(tool::string(url), html::tag::T_HTML);
}

// A script context that records that the document let go of it.
struct fake_context : html::script_context {
  bool script_object_of(html::node*, html::script_value&) override { return false; }
  void release_from_document() override { ++released; }
  int released = 0;
};

// An image that counts how often it dropped its renderings.
struct counting_image : gool::image {
  void release_device_data() override { ++drops; }
  int drops = 0;
};

TEST(Document, Defaults) {
  tool::handle<document> d = make_doc();
  EXPECT_EQ(d->node_type(), 9);
  EXPECT_TRUE(d->is_document());
  EXPECT_EQ(std::string(d->node_name().c_str()), "html");
  EXPECT_TRUE(d->scripts_enabled && d->styles_enabled && d->script_bindings_enabled);
  EXPECT_EQ(d->style_counter, 64);
  EXPECT_FALSE(d->loaded.is_defined());
  EXPECT_EQ(d->loaded.val(), 0u);  // undefined reads as 0
  EXPECT_FALSE(d->pending_requests.is_defined());
  EXPECT_FALSE(d->pending_style_requests.is_defined());
  EXPECT_FALSE(d->debug_mode || d->is_copy);
  EXPECT_EQ(d->media_generation, 0);
  EXPECT_TRUE(d->url.hostname == "example.org");
  // Without a base URL of its own the document URL serves.
  EXPECT_TRUE(d->base_url.src.is_empty());
  EXPECT_EQ(&d->get_base_url(), &d->url);
  d->set_base_url(tool::url(tool::make_slice("http://cdn.example.org/")));
  EXPECT_TRUE(d->get_base_url().hostname == "cdn.example.org");
  // It keeps a layout record of its own from the start.
  EXPECT_NE(d->ldata.ptr(), element::null_layout_data());
  EXPECT_TRUE(d->is_connected());
  EXPECT_EQ(d->get_document(), d.ptr());
  EXPECT_FALSE(d->is_view_root());
  EXPECT_FALSE(d->is_synthetic_root());
  EXPECT_EQ(std::string(d->to_string().c_str()), "Document(html)");
  tool::handle<html::svg_document> svg = new html::svg_document(tool::string("file:///x.svg"));
  EXPECT_EQ(svg->tag.val(), html::tag::T_SVG);
}

// Binding: the view's shared script object; unbinding lets go of the
// script context.
TEST(Document, SetView) {
  tool::handle<document> d = make_doc();
  tool::handle<dravin_test::test_view> v = new dravin_test::test_view;
  d->set_view(v);
  EXPECT_EQ(d->get_view(), v.ptr());
  EXPECT_EQ(d->script_host.ptr(), v->host.ptr());
  EXPECT_TRUE(d->is_view_root());
  tool::handle<fake_context> ctx = new fake_context;
  d->script_context.set(ctx);
  d->set_view(nullptr);
  EXPECT_EQ(ctx->released, 1);
  EXPECT_TRUE(d->script_context.is_empty());
  EXPECT_FALSE(d->is_view_root());
}

// A clone shares image records, image maps and entities, keeps the style
// counter, copies the tree, and starts every other cache afresh.
TEST(Document, CloneSharesImagesAndStartsFresh) {
  dravin_test::dom_fixture f;
  tool::handle<document> d = make_doc();
  tool::handle<dravin_test::test_view> v = new dravin_test::test_view;
  d->set_view(v);
  tool::handle<html::image_rec> rec = new html::image_rec;
  d->images[tool::string("a.png")] = rec;
  d->entities[tool::string("me")] = tool::ustring(u"Dravin");
  d->cursors[tool::string("c.cur")] = new gool::cursor;
  d->ids[tool::ustring(u"x")] = f.el("x");
  d->style_counter = 70;
  d->state = ~html::ui_state(0);
  d->attributes.set(html::ATTR_LANG, tool::ustring(u"en"));
  d->out_of_flow_roots.push(f.el("popup"));
  d->script_context.set(new fake_context);
  element* body = f.el("body", html::tag::T_BODY);
  d->append_child(body, nullptr);
  body->append_child(f.tx("t", u"hi"), nullptr);
  tool::handle<html::node> copy_node = d->clone();
  document* c = static_cast<document*>(copy_node.ptr());
  EXPECT_TRUE(c->is_copy);
  EXPECT_EQ(c->get_view(), v.ptr());
  tool::handle<html::image_rec> shared;
  ASSERT_TRUE(c->images.find(tool::string("a.png"), shared));
  EXPECT_EQ(shared.ptr(), rec.ptr());  // a record loaded through one is loaded for both
  tool::ustring me;
  EXPECT_TRUE(c->entities.find(tool::string("me"), me));
  EXPECT_EQ(c->style_counter, 70);
  EXPECT_EQ(c->cursors.size(), 0);
  EXPECT_EQ(c->ids.size(), 0);
  EXPECT_EQ(c->out_of_flow_roots.size(), 0);
  EXPECT_TRUE(c->script_context.is_empty());
  EXPECT_FALSE(c->loaded.is_defined());
  EXPECT_TRUE(c->base_url.src.is_empty());
  EXPECT_EQ(c->state, (html::ui_state(0x6000006) << 32) | 0x8181);
  EXPECT_TRUE(c->attributes.get(html::ATTR_LANG) == u"en");
  EXPECT_TRUE(d->is_equal_node(c));
  ASSERT_EQ(c->children.size(), 1);
  EXPECT_NE(c->children[0].ptr(), static_cast<html::node*>(body));
  EXPECT_EQ(c->children[0]->parent_element(), c);
  EXPECT_EQ(dravin_test::check_tree(c), "");
  // A copy never asks the view for media variables.
  v->media[tool::ustring(u"width")] = tool::value(800);
  tool::value w;
  EXPECT_TRUE(d->lookup_media_var(tool::string("width"), w));
  EXPECT_FALSE(c->lookup_media_var(tool::string("width"), w));
}

// Release: loaded reads 0, the caches are empty and the script context is
// gone, but the tree, the URL and the style counter stay.
TEST(Document, ReleaseContextEmptiesCachesAndKeepsTheTree) {
  dravin_test::dom_fixture f;
  tool::handle<document> d = make_doc();
  d->loaded = 1;
  d->images[tool::string("a.png")] = new html::image_rec;
  d->image_maps[tool::ustring(u"icons")] = new html::image_map;
  d->cursors[tool::string("c.cur")] = new gool::cursor;
  d->conduits.intern(new tool::eval::conduit);
  d->styles.sheets.push(html::style_bag::sheet{tool::string("a.css"), nullptr});
  d->evaluation_stack.push(tool::pair<element*, const void*>(d, nullptr));
  element* popup = f.el("popup");
  popup->script_object.set(html::script_value::undefined_word);
  d->out_of_flow_roots.push(popup);
  tool::handle<fake_context> ctx = new fake_context;
  d->script_context.set(ctx);
  d->entities[tool::string("e")] = tool::ustring(u"v");
  d->append_child(f.el("body", html::tag::T_BODY), nullptr);
  d->style_counter = 66;
  d->release_context(nullptr);
  EXPECT_EQ(d->loaded.val(), 0u);
  EXPECT_TRUE(d->loaded.is_defined());
  EXPECT_EQ(d->images.size(), 0);
  EXPECT_EQ(d->image_maps.size(), 0);
  EXPECT_EQ(d->cursors.size(), 0);
  EXPECT_EQ(d->conduits.size(), 0);
  EXPECT_EQ(d->styles.sheets.size(), 0);
  EXPECT_EQ(d->evaluation_stack.size(), 0);
  EXPECT_EQ(d->out_of_flow_roots.size(), 0);
  EXPECT_TRUE(popup->script_object.is_void());  // the popup let go of its context too
  EXPECT_EQ(ctx->released, 1);
  EXPECT_TRUE(d->script_context.is_empty());
  EXPECT_TRUE(d->flags.bits & html::EF_CONTEXT_RELEASED);
  EXPECT_EQ(f.kids(d), "body");
  EXPECT_EQ(d->style_counter, 66);
  EXPECT_TRUE(d->url.hostname == "example.org");
  EXPECT_EQ(d->entities.size(), 1);
}

// Documents in frames: the media counters add up over the frames above, and
// debug mode comes from the first document that has it, else the view.
TEST(Document, NestedFramesAddUpMediaAndDebug) {
  dravin_test::dom_fixture f;
  tool::handle<dravin_test::test_view> v = new dravin_test::test_view;
  tool::handle<document> top = make_doc();
  top->set_view(v);
  tool::handle<document> mid = make_doc("file:///mid.htm");
  tool::handle<document> low = make_doc("file:///low.htm");
  element* frame1 = f.el("frame1", html::tag::T_FRAME);
  element* frame2 = f.el("frame2", html::tag::T_FRAME);
  top->append_child(frame1, nullptr);
  frame1->append_child(mid, nullptr);
  mid->append_child(frame2, nullptr);
  frame2->append_child(low, nullptr);
  top->media_generation = 1;
  mid->media_generation = 10;
  low->media_generation = 100;
  EXPECT_EQ(low->media_generation_total(), 111);
  EXPECT_EQ(mid->media_generation_total(), 11);
  top->media_changed();
  EXPECT_EQ(low->media_generation_total(), 112);
  EXPECT_EQ(top->media_generation_total(), 2);
  EXPECT_FALSE(low->is_debug_mode());
  v->debug = true;
  EXPECT_TRUE(low->is_debug_mode());  // from the view, through the frames
  v->debug = false;
  mid->debug_mode = true;
  EXPECT_TRUE(low->is_debug_mode());
  EXPECT_FALSE(top->is_debug_mode());
  EXPECT_FALSE(low->is_view_root());
  EXPECT_TRUE(low->is_connected());
  {
    dravin_test::report_recorder rec;  // only root documents are bound; the binding still happens
    low->set_view(v);
    EXPECT_TRUE(rec.only("parent == 0"));
    EXPECT_EQ(low->get_view(), v.ptr());
  }
  // A copy of a frame element copies its document as a document.
  tool::handle<html::node> frame_copy = frame2->clone();
  html::node* inner = static_cast<element*>(frame_copy.ptr())->children[0];
  EXPECT_TRUE(inner->is_document());
  EXPECT_TRUE(static_cast<document*>(inner)->is_copy);
  frame2->attributes.set(html::ATTR_SANDBOX, tool::ustring());
  EXPECT_TRUE(low->is_sandboxed());
  EXPECT_FALSE(mid->is_sandboxed());
}

// Media variables: the document's own provider first, then the view's.
TEST(Document, MediaVariables) {
  tool::handle<document> d = make_doc();
  tool::handle<dravin_test::test_view> v = new dravin_test::test_view;
  struct provider : html::media_var_provider {
    html::media_var_table vars;
    html::media_var_table& get_media_vars() override { return vars; }
  } own;
  own.vars[tool::ustring(u"dark")] = tool::value(true);
  v->media[tool::ustring(u"dark")] = tool::value(false);
  v->media[tool::ustring(u"width")] = tool::value(640);
  tool::value out(-1);
  EXPECT_FALSE(d->lookup_media_var(tool::string("width"), out));  // no view yet
  EXPECT_EQ(out, tool::value(-1));
  d->set_view(v);
  d->media_vars = &own;
  EXPECT_TRUE(d->lookup_media_var(tool::string("dark"), out));
  EXPECT_EQ(out, tool::value(true));
  EXPECT_TRUE(d->lookup_media_var(tool::string("width"), out));
  EXPECT_EQ(out, tool::value(640));
  EXPECT_FALSE(d->lookup_media_var(tool::string("height"), out));
}

// The title rule: the text of the first TITLE inside HEAD; an empty one, or
// one outside HEAD, gives no name.
TEST(Document, AccessibleNameFromTheTitle) {
  dravin_test::dom_fixture f;
  const struct {
    const char* why;
    bool in_head;
    const char16_t* text;
    bool named;
  } rows[] = {
      {"a title inside head names the document", true, u"Inbox", true},
      {"an empty title counts as none", true, u"", false},
      {"a title outside head is not used", false, u"Stray", false},
  };
  for (const auto& r : rows) {
    tool::handle<document> d = make_doc();
    element* head = f.el("head", html::tag::T_HEAD);
    element* body = f.el("body", html::tag::T_BODY);
    element* title = f.el("title", html::tag::T_TITLE);
    d->append_child(head, nullptr);
    d->append_child(body, nullptr);
    (r.in_head ? head : body)->append_child(title, nullptr);
    title->append_child(f.tx("tt", r.text), nullptr);
    tool::ustring name;
    EXPECT_EQ(d->get_accessible_name(nullptr, name), r.named) << r.why;
    if (r.named) {
      EXPECT_TRUE(name == r.text) << r.why;
    }
  }
}

TEST(Document, IdsBodySizeAndCachedRenderings) {
  dravin_test::dom_fixture f;
  tool::handle<document> d = make_doc();
  element *a = f.el("a"), *b = f.el("b");
  d->register_id(a, tool::ustring(u"main"));
  d->register_id(b, tool::ustring(u"main"));  // the id moves to the element set last
  tool::weak_handle<element> owner;
  ASSERT_TRUE(d->ids.find(tool::ustring(u"main"), owner));
  EXPECT_EQ(owner.ptr(), b);
  // A BODY with 65 or more child nodes is large.
  element* body = f.el("body", html::tag::T_BODY);
  d->append_child(body, nullptr);
  for (int i = 0; i < 64; ++i) body->append_child(new html::text(tool::make_slice(u"x")), nullptr);
  EXPECT_FALSE(d->has_large_body());
  body->append_child(new html::text(tool::make_slice(u"x")), nullptr);
  EXPECT_TRUE(d->has_large_body());
  // Dropping cached renderings reaches every image held and every sheet.
  tool::handle<counting_image> img = new counting_image;
  tool::handle<html::image_rec> rec = new html::image_rec;
  rec->img = img.ptr();
  d->images[tool::string("i.png")] = rec;
  d->images[tool::string("pending.png")] = new html::image_rec;  // no image yet
  d->styles.sheets.push(html::style_bag::sheet{tool::string("a.css"), new tool::resource});
  d->drop_cached_renderings();
  EXPECT_EQ(img->drops, 1);
  EXPECT_TRUE(d->styles.sheets[0].cached.is_null());
  // The document keeps its layout record and resets it.
  html::layout_data* own = d->ldata;
  tool::handle<dravin_test::test_view> v = new dravin_test::test_view;
  d->flags.bits |= html::EF_HAS_LAYOUT;
  d->drop_layout(v);
  EXPECT_EQ(d->ldata.ptr(), own);
  EXPECT_FALSE(d->has_layout());
  ASSERT_EQ(v->repaints.size(), 1u);
  EXPECT_EQ(v->repaints[0], d.ptr());
}

// Every edit that can change a document's layout counts in its tree_edits
// while a watcher is registered, once; an edit that changes nothing, an edit
// with no watcher and one made inside a tree_edit_pause do not.
TEST(Document, CountsTheEditsThatCanChangeItsLayoutWhileWatched) {
  struct row {
    const char* name;
    void (*edit)(element* p, html::text* t);
    uint64_t counted;
  };
  static const auto store_width = [](html::style_prop_map* map, void*) {
    return map->set(html::CSS_WIDTH, html::length_v(10.0, html::unit_type::px).to_value(), false);
  };
  const row rows[] = {
      {"a text node's characters", [](element*, html::text* t) { t->set_text(tool::make_slice(u"other"), nullptr); },
       1},
      {"the same characters", [](element*, html::text* t) { t->set_text(tool::make_slice(u"text"), nullptr); }, 0},
      {"an attribute set",
       [](element* p, html::text*) { html::set_attr(p, html::ATTR_CLASS, tool::ustring(u"tall"), nullptr); }, 1},
      {"an attribute set to its value",
       [](element* p, html::text*) { html::set_attr(p, html::ATTR_TITLE, tool::ustring(u"t"), nullptr); }, 0},
      {"an attribute removed", [](element* p, html::text*) { html::remove_attr(p, html::ATTR_TITLE, nullptr); }, 1},
      {"an attribute it lacks removed",
       [](element* p, html::text*) { html::remove_attr(p, html::ATTR_CLASS, nullptr); }, 0},
      {"an inline style", [](element* p, html::text*) { p->modify_inline_style(nullptr, store_width, nullptr, false); },
       1},
      {"an element's text put in without a view",
       [](element* p, html::text*) { p->set_text(tool::make_slice(u"new"), nullptr); }, 1},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    for (int mode = 0; mode < 3; ++mode) {  // watched, unwatched, watched but paused
      SCOPED_TRACE(mode);
      dravin_test::dom_fixture f;
      tool::handle<document> d = make_doc();
      element* body = f.el("body", html::tag::T_BODY);
      d->append_child(body, nullptr);
      element* p = f.el("p", html::tag::T_P);
      p->attributes.set(html::ATTR_TITLE, tool::ustring(u"t"));
      body->append_child(p, nullptr);
      html::text* t = f.tx("t", u"text");
      p->append_child(t, nullptr);
      if (mode != 1) ++document::tree_edit_watchers;
      const uint64_t before = d->tree_edits;
      {
        std::optional<html::tree_edit_pause> pause;
        if (mode == 2) pause.emplace();
        r.edit(p, t);
      }
      if (mode != 1) --document::tree_edit_watchers;
      EXPECT_EQ(d->tree_edits - before, mode == 0 ? r.counted : 0);
    }
  }
}

}  // namespace
