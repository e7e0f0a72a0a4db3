// The reactor: virtual nodes and the Reactor object, the element builder,
// morphing through `patch`, components and their lifecycle, and reactor
// elements declared in markup.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/html/css/html_selector_query.h"
#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_ui_state.h"
#include "engine/html/events/html_events.h"
#include "engine/tool/tl_ustring.h"
#include "engine/xdomjs/element/xelement.h"
#include "engine/xdomjs/events/xsignal.h"
#include "engine/xdomjs/reactor/xreactor.h"
#include "engine/xdomjs/xdoc_context.h"
#include "tests/support/script_page.h"

namespace {

using dravin_test::script_page;

// The window binding's part for component hosts: an update event reaching
// its target re-renders it, an error event is offered to componentDidCatch
// as it bubbles.
class reactor_view : public dravin_test::test_view {
 public:
  bool element_on_behavior_event(html::element* e, html::event_behavior& evt) override {
    html::document* d = e->get_document();
    auto* c = d ? dynamic_cast<dvjs::context*>(d->script_context.get()) : nullptr;
    if (c && !evt.is_sinking()) {
      if (evt.event_code() == html::EVENT_COMPONENT_UPDATE && evt.target == e)
        return dvjs::update_component(*c, e, evt.reason);
      if (evt.event_code() == html::EVENT_COMPONENT_ERROR &&
          dvjs::deliver_component_error(*c, e, evt.data, evt.get_source()))
        return true;
    }
    return dravin_test::test_view::element_on_behavior_event(e, evt);
  }
};

struct reactor_page : script_page {
  explicit reactor_page(const std::string& markup = "<html><body><div id=\"r\"></div></body></html>")
      : script_page(new reactor_view(), markup) {
    eval("var log = [];");
  }
  // Delivers the posted events and runs the posted tasks until none is left.
  void drain() {
    for (int round = 0; round < 10 && (v->posted.size() || v->tasks.size()); ++round) {
      std::vector<tool::handle<html::event>> events;
      events.swap(v->posted);
      for (const tool::handle<html::event>& e : events) v->send_event(static_cast<html::event_behavior&>(*e));
      v->run_tasks();
    }
  }
};

// --- virtual nodes ---------------------------------------------------------------------------------

TEST(Reactor, VirtualNodeTest) {
  const dravin_test::page_case cases[] = {
      {"Reactor.isNode(<div/>)", "true"},                // JSX output
      {"Reactor.isNode(['div', null, null])", "false"},  // a look-alike: no marker
      {"typeof JSX", "function"},
      {"JSX.name + JSX.length + (<p/> instanceof Array)", "JSX3true"},
      {"Reactor.isNode(JSX('div', undefined, null))", "false"},  // attributes undefined
      {"Reactor.isNode(JSX('div', null, 'kids'))", "false"},     // kids a string
      {"[JSX(1, null, null), JSX(()=>1, null, []), JSX({}, {}, null)].map(Reactor.isNode).join()",
       "true,true,true"},                                       // any tag
      {"var n = <b/>; n.push(4); Reactor.isNode(n)", "false"},  // a fourth element
      {"Reactor.isNode()", "false"},
      {"Reactor.tagOf()", "throw: TypeError: not VNode"},
      {"Reactor.tagOf(5)", "throw: TypeError: not VNode"},
      {"Reactor.kidsOf('x')", "throw: TypeError: not VNode"},
      {"Reactor.cloneOf({})", "throw: TypeError: not VNode"},
      {"Reactor.tagOf(<em/>)", "em"},
      {"typeof Reactor.kidsOf(JSX('p', null, null))", "undefined"},
      {"Reactor.propsOf(<p a='1'/>).a", "1"},
  };
  dravin_test::run_page_cases("<html><body></body></html>", "", cases);
}

TEST(Reactor, CloneAndClasses) {
  const dravin_test::page_case cases[] = {
      // the key stays the original's, the rest is overridden or added;
      // the original's attributes are not touched
      {"var n = <li key='a' t='1'/>, m = Reactor.cloneOf(n, {key: 'b', t: '2', u: 3});"
       "[Reactor.propsOf(m).key, Reactor.propsOf(m).t, Reactor.propsOf(m).u, Reactor.propsOf(n).t,"
       " Reactor.isNode(m)].join()",
       "a,2,3,1,true"},
      // null attributes share the object; a non-array kids argument is ignored
      {"var n = <li a='1'>x</li>, m = Reactor.cloneOf(n, null, 'y');"
       "[Reactor.propsOf(m) === Reactor.propsOf(n), Reactor.kidsOf(m)[0]].join()",
       "true,x"},
      // a node without attributes gets the given ones
      {"Reactor.propsOf(Reactor.cloneOf(JSX('i', null, null), {a: 1})).a", "1"},
      {"Reactor.classes('a', {b: true, c: 0}, 'd')", "a b d"},
      {"Reactor.classes(['x', 0, 'y'])", "0 2"},  // an array gives its truthy indexes
      {"Reactor.classes(1, null, true) + '|' + Reactor.classes()", "|"},
      {"Object.getOwnPropertyNames(Reactor).join()",
       "isNode,tagOf,kidsOf,propsOf,cloneOf,classes,signal,computed,effect"},
  };
  dravin_test::run_page_cases("<html><body></body></html>", "", cases);
}

// How one attribute lands on the element the builder makes.
TEST(Reactor, ApplyProperty) {
  const dravin_test::page_case cases[] = {
      {"var f = () => 1; var e = Element.create(<div onClick={f}/>); e.outerHTML", "<div></div>"},
      {"Element.create(<input value={[1]}/>).outerHTML", "<input/>"},            // an array: state only
      {"Element.create(<input value={5}/>).outerHTML", "<input value=\"5\"/>"},  // both
      {"Element.create(<div state-current={true}/>).outerHTML", "<div></div>"},
      {"Element.create(<div style={{color: 'red'}}/>).outerHTML", "<div></div>"},
      {"Element.create(<div style={null}/>).outerHTML", "<div></div>"},
      {"Element.create(<div style={7}/>).outerHTML", "<div style=\"7\"></div>"},
      {"Element.create(<div title={true} alt={undefined}/>).outerHTML", "<div title=\"true\"></div>"},
      {"Element.create(<input checked='no'/>).outerHTML", "<input checked=\"no\"/>"},
      {"Element.create(<div title={() => 'Hello'}/>).outerHTML", "<div title=\"Hello\"></div>"},
      {"Element.create(<div title={() => () => 1}/>).outerHTML", "<div></div>"},
      {"Element.create(<div styleset={null}/>)",
       "throw: TypeError: JSX:invalid property value of type null for attribute styleset of div element\n"},
      {"Element.create(<div title={{}}/>)",
       "throw: TypeError: JSX:invalid property value of type Object for attribute title of div element\n"},
      // kids: a string, false, null, a nested array with a number, a fragment
      {"Element.create(<p>{['s', false, null, [3], <><b/></>]}</p>).innerHTML", "s3<b></b>"},
      // "var" sees the element before it is anywhere
      // "var" gets the element before its attributes are set
      {"var seen; var e = Element.create(<p id='v' var={(x) => seen = x.id}/>); [seen, e.id].join()", ",v"},
  };
  for (const auto& pc : cases) {
    script_page p;
    EXPECT_EQ(p.eval(pc.src), pc.expected) << pc.src;
    // the view's record of values holds script values past the context
    p.v->value_sets.clear();
  }
}

// A set made by CSS.set and given as "styleset" styles the element's
// content, and only its.
TEST(Reactor, AScriptStyleSetStylesTheElementsContent) {
  script_page p;
  const char* const colour = "getComputedStyle(document.$('%s p')).getPropertyValue('color')";
  auto of = [&](const char* where) {
    char code[256];
    snprintf(code, sizeof code, colour, where);
    return p.eval(code);
  };
  EXPECT_EQ(p.eval("const set = CSS.set`p { color: rgb(255, 0, 0); }`;"
                   "document.body.append(<div id='a' styleset={set}><p>x</p></div>);"
                   "document.body.append(<div id='b'><p>y</p></div>); 1"),
            "1");
  EXPECT_EQ(of("#a"), "rgb(255,0,0)");
  EXPECT_NE(of("#b"), "rgb(255,0,0)") << "a sibling without the set";
  p.v->value_sets.clear();
}

TEST(Reactor, HandlersAndStates) {
  script_page p("<html><body><div id=\"r\"></div></body></html>");
  p.bind("r=#r");
  p.v->script_handlers = true;
  EXPECT_EQ(p.eval("var hits = 0; var e = Element.create(<button onClick={() => hits++}>b</button>);"
                   "r.append(e); e.click(); hits"),
            "1");
  html::element* b = p.find("button");
  ASSERT_TRUE(b);
  ASSERT_TRUE(b->handlers);
  EXPECT_EQ(b->handlers->subscriptions.size(), 1);
  // "checked" from text: "no" is false, "" is true
  p.eval("r.append(<input id='c1' checked='no'/>); r.append(<input id='c2' checked=''/>);");
  ASSERT_TRUE(p.find("#c1") && p.find("#c2"));
  EXPECT_FALSE(p.find("#c1")->has_state(html::STATE_CHECKED));
  EXPECT_TRUE(p.find("#c2")->has_state(html::STATE_CHECKED));
}

TEST(Reactor, AppendKidItems) {
  script_page p;
  dvjs::xcontext& c = *p.c;
  struct row {
    const char* kid;
    bool counted;
    int items;
  } rows[] = {{"[]", false, 0}, {"'s'", false, 1}, {"[1, null, [2, <a/>]]", true, 3}, {"<>{'x'}<b/></>", true, 2}};
  for (const row& r : rows) {
    JSValue v = JS_Eval(p.ctx(), r.kid, strlen(r.kid), "<t>", JS_EVAL_TYPE_GLOBAL);
    dvjs::hvalue kid(v);
    tool::array<dvjs::hvalue> list;
    EXPECT_EQ(dvjs::append_kid_items(c, kid, list), r.counted) << r.kid;
    EXPECT_EQ(list.size(), r.items) << r.kid;
  }
}

// --- morphing ---------------------------------------------------------------------------------------

// The element children of the root, each as its key (or tag).
std::vector<tool::handle<html::node>> kids_of(html::element* e) {
  std::vector<tool::handle<html::node>> out;
  for (const tool::handle<html::node>& n : e->children) out.push_back(n);
  return out;
}

std::string name_of(html::node* n) {
  if (!n->is_element()) return std::string("'") + tool::to_utf8(n->get_text().chars()).c_str() + "'";
  auto* e = static_cast<html::element*>(n);
  for (int sym : {int(html::ATTR_KEY), int(html::ATTR_ID), int(html::ATTR_NAME), int(html::ATTR_VALUE)}) {
    const int i = e->attributes.find(html::symbol_v(sym));
    if (i >= 0) return tool::to_utf8(e->attributes.items[i].value.chars()).c_str();
  }
  return html::tag::symbol_name(e->tag).c_str();
}

// "kept:...;made:...;gone:...;edits:N" of the root's children across a
// patch; N counts the insertions and moves the view heard of (each one
// note of children added to the root).
std::string change_log(const std::vector<tool::handle<html::node>>& before, html::element* root,
                       const dravin_test::test_view& v) {
  int edits = 0;
  for (const auto& n : v.notes) edits += n.e == root && (n.kind & html::CHANGE_CHILDREN_ADDED) ? 1 : 0;
  std::string kept, made, gone;
  for (const tool::handle<html::node>& n : root->children) {
    bool old = false;
    for (const auto& b : before) old = old || b.ptr() == n.ptr();
    (old ? kept : made) += name_of(n) + ",";
  }
  for (const auto& b : before) {
    bool still = false;
    for (const tool::handle<html::node>& n : root->children) still = still || b.ptr() == n.ptr();
    if (!still) gone += name_of(b) + ",";
  }
  return "kept:" + kept + ";made:" + made + ";gone:" + gone + ";edits:" + std::to_string(edits);
}

TEST(Reactor, MorphTable) {
  struct row {
    const char* children;  // of <div id="r">
    const char* patch;     // evaluated with r bound
    const char* outer;
    const char* log;
    const char* why;
  } rows[] = {
      {"<li key=a>a</li><li key=b>b</li><li key=c>c</li>",
       "r.patch(<div id='r'><li key='c'>c</li><li key='a'>a</li><li key='b'>b</li></div>)",
       "<div id=\"r\"><li key=\"c\">c</li><li key=\"a\">a</li><li key=\"b\">b</li></div>",
       "kept:c,a,b,;made:;gone:;edits:1", "a keyed reorder moves c; nothing made or removed"},
      {"<li key=a>a</li><li key=c>c</li>",
       "r.patch(<div id='r'><li key='a'>a</li><li key='b'>b</li><li key='c'>c</li></div>)",
       "<div id=\"r\"><li key=\"a\">a</li><li key=\"b\">b</li><li key=\"c\">c</li></div>",
       "kept:a,c,;made:b,;gone:;edits:1", "a middle insert makes one"},
      {"<li key=a>a</li><li key=x>x</li>", "r.patch(<div id='r'><li key='a'>a</li><li key='n'>n</li></div>)",
       "<div id=\"r\"><li key=\"a\">a</li><li key=\"n\">n</li></div>", "kept:a,;made:n,;gone:x,;edits:1",
       "a vanished key is replaced by the new item at its place"},
      {"<li key=a>a</li><li key=x>x</li>", "r.patch(<div id='r'><li key='a'>a</li></div>)",
       "<div id=\"r\"><li key=\"a\">a</li></div>", "kept:a,;made:;gone:x,;edits:0",
       "a vanished key at the end is removed"},
      {"x", "r.patch(<div id='r'>y</div>)", "<div id=\"r\">y</div>", "kept:'y',;made:;gone:;edits:0",
       "a text node is kept and its characters set"},
      {"<input type=text>", "r.patch(<div id='r'><input type='checkbox'/></div>)",
       "<div id=\"r\"><input type=\"checkbox\"/></div>", "kept:;made:input,;gone:input,;edits:1", "INPUT types differ"},
      {"<input/>", "r.patch(<div id='r'><input type='checkbox'/></div>)",
       "<div id=\"r\"><input type=\"checkbox\"/></div>", "kept:input,;made:;gone:;edits:0",
       "an INPUT without type matches"},
      {"<button value=1>b</button>", "r.patch(<div id='r'><button value='2'>b</button></div>)",
       "<div id=\"r\"><button value=\"2\">b</button></div>", "kept:;made:2,;gone:1,;edits:1", "BUTTON values are keys"},
      {"<option value=1>b</option>", "r.patch(<div id='r'><option value='2'>b</option></div>)",
       "<div id=\"r\"><option value=\"2\">b</option></div>", "kept:;made:2,;gone:1,;edits:1", "OPTION values are keys"},
      {"<div value=1>b</div>", "r.patch(<div id='r'><div value='2'>b</div></div>)",
       "<div id=\"r\"><div value=\"2\">b</div></div>", "kept:2,;made:;gone:;edits:0", "a DIV's value is no key"},
      {"<p>1</p>", "r.patch(<div id='q' class='z'><p>2</p></div>, true)", "<div id=\"r\"><p>2</p></div>",
       "kept:p,;made:;gone:;edits:0", "children only: the root's attributes stay"},
      {"<p>1</p><p>2</p>", "r.patch([<b key='1'/>, <b key='2'/>])",
       "<div id=\"r\"><b key=\"1\"></b><b key=\"2\"></b></div>", "kept:;made:1,2,;gone:p,p,;edits:2",
       "an array replaces the children"},
      {"<p>1</p>", "String(r.patch(5) === r)", "<div id=\"r\"><p>1</p></div>", "kept:p,;made:;gone:;edits:0",
       "a value of no node leaves the element alone"},
      {"<p>1</p>", "r.patch(5, true)", "<div id=\"r\"></div>", "kept:;made:;gone:p,;edits:0",
       "children only with no kids removes them"},
      {"<li key=a>a</li><li key=b>b</li><li key=c>c</li>",
       "class Bad { render() { throw new Error('bad') } }"
       "r.patch(<div id='r'><li key='a'>a</li><Bad/><li key='b'>b</li><li key='c'>c</li></div>)",
       "<div id=\"r\"><li key=\"a\">a</li><li key=\"b\">b</li><li key=\"c\">c</li></div>",
       "kept:a,b,c,;made:;gone:;edits:0", "a failing component makes no node: its siblings are kept"},
      {"<li key=b>b</li>",
       "class Flaky { render() { if (globalThis.fail) throw new Error('x'); return <li>f</li>; } }"
       "r.patch(<div id='r'><Flaky/><li key='b'>b</li></div>); globalThis.fail = true;"
       "r.patch(<div id='r'><Flaky/><li key='b'>b</li></div>)",
       "<div id=\"r\"><li>f</li><li key=\"b\">b</li></div>", "kept:b,;made:li,;gone:;edits:1",
       "a component that fails on its next render keeps its element as it was"},
      {"<li key=a>a</li><li key=b>b</li><li key=c>c</li><li key=d>d</li>",
       "r.patch(<div id='r'><li key='b'>b</li><li key='c'>c</li><li key='d'>d</li><li key='a'>a</li></div>)",
       "<div id=\"r\"><li key=\"b\">b</li><li key=\"c\">c</li><li key=\"d\">d</li><li key=\"a\">a</li></div>",
       "kept:b,c,d,a,;made:;gone:;edits:1", "a row moved to the end is one move, not one per row after it"},
      {"<li key=a>a</li><li key=b>b</li><li key=c>c</li><li key=d>d</li>",
       "r.patch(<div id='r'><li key='a'>a</li><li key='c'>c</li><li key='d'>d</li></div>)",
       "<div id=\"r\"><li key=\"a\">a</li><li key=\"c\">c</li><li key=\"d\">d</li></div>",
       "kept:a,c,d,;made:;gone:b,;edits:0", "a row removed from the middle moves nothing"},
      {"<p id=p1>1</p><p id=p2>2</p>",
       "r.patch(<div id='r'><p id='p1' title={() => { r.append(r.firstElementChild); return 't'; }}>1</p>"
       "<p id='p2'>2</p></div>)",
       "<div id=\"r\"><p id=\"p2\">2</p><p id=\"p1\" title=\"t\">1</p></div>", "kept:p2,p1,;made:;gone:;edits:1",
       "a script the morph runs moves the child it works on: that level stops, nothing is lost"},
      {"<li key=a>a</li>", "var k = [1]; k.push(k); r.patch(<div id='r'>{k}</div>)",
       "<div id=\"r\"><li key=\"a\">a</li></div>", "kept:a,;made:;gone:;edits:0",
       "a self-holding kids array fails and the tree is kept"},
  };
  for (const row& r : rows) {
    reactor_page p(std::string("<html><body><div id=\"r\">") + r.children + "</div></body></html>");
    p.bind("r=#r");
    html::element* root = p.find("#r");
    const auto before = kids_of(root);
    p.v->notes.clear();
    p.eval(r.patch);
    EXPECT_EQ(p.outer("#r"), r.outer) << r.why;
    EXPECT_EQ(change_log(before, root, *p.v), r.log) << r.why;
  }
}

// Scripts the morph runs keep their objects: a kept element's object and
// a component's instance are the same objects after a patch.
TEST(Reactor, MorphKeepsObjectsAndInstances) {
  reactor_page p;
  p.bind("r=#r");
  EXPECT_EQ(p.eval("class Item { render(props) { return <li>{props.t}</li>; } }"
                   "r.patch(<div id='r'><li key='x'>x</li><Item key='i' t='1'/></div>);"
                   "var x = r.firstElementChild, item = r.lastElementChild;"
                   "r.patch(<div id='r'><Item key='i' t='2'/><li key='x'>x</li></div>);"
                   "[r.lastElementChild === x, r.firstElementChild === item, item instanceof Item,"
                   " r.innerHTML].join()"),
            "true,true,true,<li key=\"i\">2</li><li key=\"x\">x</li>");
  // two classes of one definition match the element, which stays; its
  // instance is renewed (an instance of C1 is none of C2)
  p.eval(
      "function mk() { return class C { render() { return <li>c</li> } } }"
      "var C1 = mk(), C2 = mk(); r.patch(<div id='r'><C1/></div>); var inst1 = r.firstElementChild;");
  const tool::handle<html::node> host(p.find("#r")->children[0]);
  EXPECT_EQ(p.eval("r.patch(<div id='r'><C2/></div>);"
                   "[r.firstElementChild === inst1, r.firstElementChild instanceof C2].join()"),
            "false,true");
  ASSERT_EQ(p.find("#r")->children.size(), 1);
  EXPECT_EQ(p.find("#r")->children[0].ptr(), host.ptr());
  // another definition does not match: a new element takes the place
  p.eval("class D { render() { return <li>d</li> } } r.patch(<div id='r'><D/></div>);");
  EXPECT_NE(p.find("#r")->children[0].ptr(), host.ptr());
}

class refusing_text : public html::morph_options {
 public:
  bool can_set_text(html::node*, tool::slice<char16_t>) override { return false; }
};

TEST(Reactor, TextHookAndContentMode) {
  reactor_page p("<html><body><div id=\"r\">x</div><div id=\"m\"><b>1</b></div></body></html>");
  dvjs::xcontext& c = *p.c;
  JSValue v = JS_Eval(p.ctx(), "<div id='r'>y</div>", 19, "<t>", JS_EVAL_TYPE_GLOBAL);
  dvjs::hvalue node(v);
  refusing_text refuse;
  dvjs::morph_element(c, p.find("#r"), node, refuse);
  EXPECT_EQ(p.outer("#r"), "<div id=\"r\">x</div>");
  html::morph_options plain;
  dvjs::morph_element(c, p.find("#r"), node, plain);
  EXPECT_EQ(p.outer("#r"), "<div id=\"r\">y</div>");
  // content mode 1: the children are never morphed
  html::element* m = p.find("#m");
  m->flags.layout_bits |= 1u << html::LF_CONTENT_MODE_SHIFT;
  p.bind("m=#m");
  p.eval("m.patch(<div id='m' title='t'><i/></div>)");
  EXPECT_EQ(p.outer("#m"), "<div id=\"m\" title=\"t\"><b>1</b></div>");
}

// A behavior on the element decides what below it is morphed: one that
// names no content root keeps its content (a text input's own text node,
// which its typing edits), one that names the element gets its children
// morphed, and an element without a behavior is morphed as always.
class content_root_ctl : public html::ctl {
 public:
  explicit content_root_ctl(bool own) : own(own) {}
  html::element* get_content_root(html::element* e) override { return own ? e : nullptr; }
  bool own;
};

TEST(Reactor, ABehaviorDecidesWhatBelowItIsMorphed) {
  reactor_page p(
      "<html><body><div id=\"r\"><div id=\"keeps\">typed</div><div id=\"holds\"><b>1</b></div>"
      "<div id=\"plain\"><b>2</b></div></div></body></html>");
  struct row {
    const char* id;
    bool has_behavior, own_content;
    const char* after;
  } rows[] = {
      {"keeps", true, false, "<div id=\"keeps\" title=\"t\">typed</div>"},
      {"holds", true, true, "<div id=\"holds\" title=\"t\"><i></i></div>"},
      {"plain", false, false, "<div id=\"plain\" title=\"t\"><i></i></div>"},
  };
  std::vector<tool::handle<html::ctl>> held;
  for (const row& r : rows) {
    html::element* e = p.find((std::string("#") + r.id).c_str());
    ASSERT_TRUE(e) << r.id;
    e->used_style(p.v);  // resolved once, so that patching keeps what is given here
    if (r.has_behavior) {
      held.push_back(new content_root_ctl(r.own_content));
      e->behaviors = held.back();
    }
  }
  p.bind("r=#r");
  p.eval(
      "r.patch(<div id='r'><div id='keeps' title='t'/><div id='holds' title='t'><i/></div>"
      "<div id='plain' title='t'><i/></div></div>)");
  for (const row& r : rows) EXPECT_EQ(p.outer((std::string("#") + r.id).c_str()), r.after) << r.id;
  for (const row& r : rows) p.find((std::string("#") + r.id).c_str())->behaviors = nullptr;
}

TEST(Reactor, KidLists) {
  reactor_page p;
  dvjs::xcontext& c = *p.c;
  const char* src = "[null, false, undefined, 0, true, 'a', ['b'], [['c']], <></>, <>{'d'}</>]";
  dvjs::hvalue kids(JS_Eval(p.ctx(), src, strlen(src), "<t>", JS_EVAL_TYPE_GLOBAL));
  std::string joined;
  for (const dvjs::hvalue& k : dvjs::flatten_kids(c, kids, nullptr))
    joined += std::string(dvjs::from_js<tool::string>(p.ctx(), k).c_str()) + "|";
  EXPECT_EQ(joined, "0|true|a|b|c|d|");
  // a component returning itself is bounded
  EXPECT_EQ(
      p.eval("function Self() { return <Self/>; } try { Element.create(<div><Self/></div>) } catch (e) { e.message }"),
      "JSX: component renders itself without end");
}

// A morph's removals restyle the children left on both sides of them:
// every child is resolved before the patch, so a style the morph fails to
// drop shows as the child's old place.
TEST(Reactor, MorphRemovalsRestyleThePlacesLeft) {
  struct row {
    const char* patch;
    const char* expected;  // key:height of each child left
    const char* why;
  } rows[] = {
      {"<li key='a'/><li key='b'/>", "a:3 b:2", "the trailing child gone, the one before it is the last"},
      {"<li key='b'/><li key='c'/>", "b:3 c:2", "the first gone, the followers count from a new start"},
      {"<li key='a'/><li key='c'/>", "a:3 c:2", "a middle child gone"},
  };
  for (const row& r : rows) {
    reactor_page p(
        "<html><head><style>li { height: 1px } li:last-child { height: 2px } li:first-child:not(:last-child) "
        "{ height: 3px }</style></head><body><div id=\"r\"><li key=a></li><li key=b></li><li key=c></li></div>"
        "</body></html>");
    p.bind("r=#r");
    html::element* list = p.find("#r");
    auto heights = [&] {
      std::string out;
      for (int i = 0; i < list->children.size(); ++i) {
        if (!list->children[i]->is_element()) continue;
        html::element* e = static_cast<html::element*>(list->children[i].ptr());
        const html::length_v& h = e->ensure_style()->height;
        int px = 0;
        for (int n = 1; n < 4; ++n)
          if (h == html::length_v(n, html::unit_type::px)) px = n;
        if (!out.empty()) out += " ";
        out += std::string(tool::string(e->attributes.get(html::ATTR_KEY)).c_str()) + ":" + std::to_string(px);
      }
      return out;
    };
    // the original order resolves a:3 b:1 c:2
    ASSERT_EQ(heights(), "a:3 b:1 c:2");
    p.eval(std::string("r.patch(<div id='r'>") + r.patch + "</div>)");
    EXPECT_EQ(heights(), r.expected) << r.why;
  }
}

// The element tree read as a morph's source, for morphs of element trees.
TEST(Reactor, DomMorphSource) {
  reactor_page p(
      "<html><body><div id=\"s\" class=\"c\">t<button value=\"1\" name=\"n\">b</button><i name=\"m\"></i></div>"
      "<div id=\"t\" title=\"x\" class=\"c\"></div></body></html>");
  dvjs::xcontext& c = *p.c;
  using src = html::dom_morph_source;
  html::element* s = p.find("#s");
  html::node* text = src::child_at(c, s, 0);
  html::node* button = src::child_at(c, s, 1);
  ASSERT_TRUE(text && button);
  EXPECT_EQ(src::child_at(c, s, 3), nullptr);  // past the end
  EXPECT_EQ(src::child_at(c, text, 0), nullptr);
  EXPECT_EQ(src::child_count(c, s), 3);
  EXPECT_EQ(src::child_count(c, text), 0);
  EXPECT_EQ(src::node_type(c, s) * 10 + src::node_type(c, text), 13);
  EXPECT_EQ(src::tag(c, button)._v, html::tag::T_BUTTON);
  EXPECT_EQ(src::tag(c, text)._v, 0u);
  EXPECT_EQ(tool::to_utf8(src::text(c, text).chars()), tool::string("t"));
  // a BUTTON's value is its key before its name; an I's name is
  tool::ustring key;
  EXPECT_TRUE(src::key(c, button, key));
  EXPECT_EQ(tool::to_utf8(key.chars()), tool::string("1"));
  EXPECT_TRUE(src::key(c, src::child_at(c, s, 2), key));
  EXPECT_EQ(tool::to_utf8(key.chars()), tool::string("m"));
  EXPECT_FALSE(src::key(c, text, key));
  EXPECT_EQ(src::identity(button), button);
  EXPECT_EQ(src::new_node(c, button).ptr(), button);
  // attributes: the target takes the source's list, its id kept on request
  html::element* t = p.find("#t");
  EXPECT_TRUE(src::copy_attributes(c, s, t, true));
  EXPECT_EQ(p.outer("#t"), "<div id=\"t\" class=\"c\"></div>");
  EXPECT_TRUE(src::copy_attributes(c, s, t, false));
  EXPECT_FALSE(p.find("#t"));
  EXPECT_FALSE(src::copy_attributes(c, s, t, false));    // the lists are equal now
  EXPECT_TRUE(src::copy_attributes(c, text, t, false));  // a text has no attributes
  EXPECT_EQ(t->attributes.size(), 0);
  EXPECT_FALSE(src::copy_states(c, s, t));
  // a removed child leaves its source and stays whole
  const tool::handle<html::node> kept(button);
  src::remove_child(c, s, 1);
  EXPECT_EQ(src::child_count(c, s), 2);
  EXPECT_NE(src::child_at(c, s, 1), kept.ptr());
  EXPECT_EQ(static_cast<html::element*>(kept.ptr())->children.size(), 1);
}

// --- components ----------------------------------------------------------------------------------------

TEST(Reactor, ComponentLifecycle) {
  reactor_page p;
  p.bind("r=#r");
  p.eval(R"(
    var count = signal(0);
    class A extends Element {
      constructor(props, kids) { super(); log.push('ctor ' + props.n); }
      this(props) { log.push('this ' + props.n); }
      render(props, kids) { log.push('render ' + count.value); return <section class='b'>{kids}{count.value}</section>; }
      componentDidMount() { log.push('mounted'); }
      componentWillUnmount() { log.push('unmount A'); }
      componentDidUpdate() { log.push('updated'); }
    }
    class B extends Element { render() { log.push('render B'); return <p>b</p>; }
      componentDidMount() { log.push('mounted'); } }
    function signal(v) { return Reactor.signal(v); }
  )");
  EXPECT_EQ(p.eval("r.patch(<div id='r'><A n='1' class='a' id='x'>k</A></div>); log.join('|')"),
            "ctor 1|this 1|render 0");
  EXPECT_EQ(p.outer("#r"), "<div id=\"r\"><section class=\"b a\" id=\"x\">k0</section></div>");
  // a host the reactor made gets no mount notification
  p.drain();
  EXPECT_EQ(p.eval("log.join('|')"), "ctor 1|this 1|render 0");
  // the same class again keeps the instance and renders again
  EXPECT_EQ(
      p.eval("log = []; var inst = r.firstElementChild;"
             "r.patch(<div id='r'><A n='2' id='x'>k</A></div>); [log.join('|'), r.firstElementChild === inst].join()"),
      "this 2|render 0,true");
  // a signal change re-renders with the stored props and kids
  EXPECT_EQ(p.eval("log = []; count.value = 5; log.join('|')"), "");
  p.drain();
  EXPECT_EQ(p.eval("log.join('|')"), "render 5|updated");
  // componentUpdate: equal props post nothing, a change posts one update
  p.v->posted.clear();
  EXPECT_EQ(p.eval("inst.n = 1; inst.componentUpdate({n: 1}) === inst"), "true");
  EXPECT_EQ(p.v->posted.size(), 0u);
  p.eval("inst.componentUpdate({n: 2}); inst.componentUpdate({n: 3});");
  EXPECT_EQ(p.v->posted.size(), 1u);  // the second replaced the first
  p.eval("inst.componentUpdate(5)");
  EXPECT_EQ(p.v->posted.size(), 1u);
  EXPECT_EQ(p.eval("inst.n"), "3");
  p.v->posted.clear();
  // another class at the same element: unmount, then a deferred mount
  EXPECT_EQ(p.eval("log = []; var el = r.firstElementChild; el.patch(<B/>); log.join('|')"), "unmount A|render B");
  p.drain();
  EXPECT_EQ(p.eval("log.join('|')"), "unmount A|render B|mounted");
  // the host keeps the id its call site gave it, though <B/> has none
  EXPECT_EQ(p.outer("#r"), "<div id=\"r\"><p id=\"x\">b</p></div>");
}

TEST(Reactor, RenderErrors) {
  const dravin_test::page_case cases[] = {
      {"class F { render() { return <></>; } } Element.create(<F/>)",
       "throw: TypeError: render() must not return fragment"},
      {"class S { render() { return 's'; } } Element.create(<S/>)", "throw: TypeError: render() must return vnode"},
      {"function Frag() { return <><b/><i/></>; } Element.create(<p><Frag/></p>).innerHTML", "<b></b><i></i>"},
      {"function T() { return 'text'; } Element.create(<p><T/></p>).innerHTML", "text"},
      {"class N { render() { return <p/>; } } var e = Element.create(<N/>); typeof e[Symbol.for('x')]", "undefined"},
  };
  dravin_test::run_page_cases("<html><body></body></html>", "", cases);
}

TEST(Reactor, PatchErrorsReachComponentDidCatch) {
  reactor_page p("<html><body><div id=\"host\"><div id=\"r\"></div></div></body></html>");
  p.bind("r=#r host=#host");
  // a class whose render fails is reported where it is resolved and makes
  // no node; the patch goes on
  p.eval("class Bad { render() { throw new Error('boom'); } }");
  p.v->debug_lines->lines.clear();
  EXPECT_EQ(p.eval("r.patch(<div id='r'><Bad/><i/></div>) === r"), "true");
  EXPECT_NE(p.lines().find("boom"), std::string::npos);
  EXPECT_EQ(p.outer("#r"), "<div id=\"r\"><i></i></div>");
  // an exception that leaves the patch, uncaught: null and one report
  p.eval("function Throws() { throw new Error('deep'); }");
  p.v->debug_lines->lines.clear();
  EXPECT_EQ(p.eval("String(r.patch(<div id='r'><p><Throws/></p></div>))"), "null");
  EXPECT_EQ(p.v->debug_lines->lines.size(), 1u);
  EXPECT_NE(p.lines().find("deep"), std::string::npos);
  // caught by an ancestor's componentDidCatch: null and no report
  p.eval(
      "class Guard extends Element { render() { return <div id='host'><div id='r'/></div> }"
      "  componentDidCatch(err, src) { log.push('caught ' + err.message + ' ' + (src === r)); return true; } }"
      "host.patch(<Guard/>);");
  EXPECT_EQ(p.eval("host instanceof Guard"), "false");  // the old object was cut off
  p.v->debug_lines->lines.clear();
  EXPECT_EQ(p.eval("String(r.patch(<div id='r'><p><Throws/></p></div>))"), "null");
  EXPECT_EQ(p.eval("log.join()"), "caught deep true");
  EXPECT_EQ(p.lines(), "");
}

// --- reactor elements ----------------------------------------------------------------------------------

TEST(Reactor, ReactorElements) {
  reactor_page p(
      "<html><body><reactor id=\"m\" type=\"Clock\" interval=\"1000\" step=\"{2 * 3}\" label='a\"&lt;b'"
      " src=\"clock.js\"></reactor>"
      "<reactor id=\"c\"><b>bold</b></reactor><reactor id=\"gone\" src=\"none.js\"></reactor></body></html>");
  p.v->resources["file:///app/clock.js"] =
      "globalThis.Clock = function Clock(props) {"
      "  return <time>{[props.interval, typeof props.interval, props.step, props.label].join()}</time>; };"
      "export const ok = 1;";
  html::behavior::init_reactor();
  // loading: the behavior posts 241 and mounts when it comes back
  html::element* m = p.find("#m");
  ASSERT_TRUE(m);
  p.v->posted.clear();
  ASSERT_TRUE(m->attach_behavior(p.v, tool::make_slice("reactor")));
  ASSERT_TRUE(m->attach_behavior(p.v, tool::make_slice("reactor")));
  EXPECT_EQ(p.v->posted.size(), 1u);  // attached twice, queued once
  EXPECT_TRUE(p.find("#m"));
  p.drain();
  // the generated text passed interval as text, the braced step as a
  // script expression, the label escaped for markup (JSX attribute strings
  // take no entities, so the component sees the entities), and the id on
  EXPECT_FALSE(p.find("reactor#m")) << p.lines();
  EXPECT_NE(p.outer("body").find("<time id=\"m\">1000,string,6,a&amp;quot;&amp;lt;b</time>"), std::string::npos)
      << p.outer("body");
  // ready: mounted inside attach; no type: its content replaces it
  p.d->set_state(html::STATE_READY);
  ASSERT_TRUE(p.find("#c")->attach_behavior(p.v, tool::make_slice("reactor")));
  EXPECT_FALSE(p.find("#c"));
  EXPECT_NE(p.outer("body").find("<b>bold</b>"), std::string::npos);
  // a module that cannot be had: reported, the element kept
  p.v->debug_lines->lines.clear();
  ASSERT_TRUE(p.find("#gone")->attach_behavior(p.v, tool::make_slice("reactor")));
  EXPECT_TRUE(p.find("#gone"));
  EXPECT_NE(p.lines().find("reactor: module 'file:///app/none.js' not found"), std::string::npos) << p.lines();
  // the behavior takes 241 only
  html::element* gone = p.find("#gone");
  html::event_behavior other(gone, gone, 240, 0);
  EXPECT_FALSE(p.v->send_event(other));
  html::event_behavior mount(gone, gone, html::EVENT_REACTOR_MOUNT, 0);
  EXPECT_TRUE(p.v->send_event(mount));
}

// An element removed before its deferred mount (it still knows its
// document) is reported as destroyed, with or without a module, and
// nothing takes its place.
TEST(Reactor, ReactorElementRemovedBeforeMount) {
  reactor_page p("<html><body><div><reactor id=\"x\"><i>i</i></reactor></div></body></html>");
  html::behavior::init_reactor();
  tool::handle<html::element> x(p.find("#x"));
  ASSERT_TRUE(x->attach_behavior(p.v, tool::make_slice("reactor")));
  x->detach(false, p.v);
  ASSERT_TRUE(x->get_document());
  EXPECT_FALSE(dvjs::load_reactor_element(p.v, x));
  EXPECT_NE(p.lines().find("reactor: element destroyed"), std::string::npos) << p.lines();
  EXPECT_EQ(p.outer("div"), "<div></div>");
}

// A list that renders 300 new rows on every update (new keys, so the morph
// replaces every row: component rows, and rows the page looked at), updated
// 10 times: the rows of each rendering go as the update ends, and neither
// the nodes the context binds nor the script objects pile up.
TEST(Reactor, ReRenderingNewRowsKeepsMemoryFlat) {
  reactor_page p;
  p.bind("r=#r");
  p.eval(R"(
    var turn = Reactor.signal(0);
    class Row extends Element {
      render(props) { return <li key={props.k}>{props.k}</li>; }
    }
    class List extends Element {
      render() {
        const rows = [];
        for (let i = 0; i < 300; ++i) {
          const k = turn.value + '-' + i;
          rows.push(i % 2 ? <Row key={k} k={k}/> : <li key={k}><b>{i}</b></li>);
        }
        return <ul>{rows}</ul>;
      }
    }
    r.patch(<div id='r'><List/></div>);
  )");
  html::element* list = p.find("ul");
  ASSERT_TRUE(list);
  auto objects = [&] {
    JSMemoryUsage u;
    JS_ComputeMemoryUsage(JS_GetRuntime(p.ctx()), &u);
    return u.obj_count;
  };
  auto run_script = [&](const std::string& code) {
    return p.c->run_text(tool::slice<char>(code.data(), uint32_t(code.size())), tool::make_slice("<test>"), 1, false);
  };
  int64_t objects_after_first = 0;
  int bound_after_first = 0;
  for (int turn = 1; turn <= 10; ++turn) {
    std::vector<tool::weak_handle<html::element>> rows;
    for (const tool::handle<html::node>& n : list->children)
      if (n->is_element()) rows.emplace_back(static_cast<html::element*>(n.ptr()));
    ASSERT_EQ(rows.size(), 300u) << "turn " << turn;
    // the page looks at every row, then the update comes, each a script
    // the host runs (a timer's, say)
    ASSERT_TRUE(
        run_script("for (var e = document.querySelector('ul').firstElementChild; e; "
                   "e = e.nextElementSibling) e.id;"))
        << p.lines();
    ASSERT_TRUE(run_script("turn.value = " + std::to_string(turn) + ";")) << p.lines();
    p.drain();
    ASSERT_EQ(p.find("ul"), list) << "turn " << turn;
    ASSERT_EQ(p.eval("document.querySelector('ul').firstElementChild.innerHTML"), "<b>0</b>") << "turn " << turn;
    int alive = 0;
    for (const tool::weak_handle<html::element>& w : rows) alive += w.ptr() != nullptr;
    EXPECT_EQ(alive, 0) << "turn " << turn;
    if (turn == 1) {
      objects_after_first = objects();
      bound_after_first = int(p.c->bound_nodes.size());
    }
  }
  EXPECT_LE(int(p.c->bound_nodes.size()), bound_after_first);
  EXPECT_LE(objects(), objects_after_first);
}

}  // namespace
