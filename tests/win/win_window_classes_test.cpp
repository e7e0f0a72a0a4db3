// Script classes and aspects named by styles ("prototype", "aspect"): the
// mount and unmount log while restyling swaps the class and adds, repeats
// and removes aspects, names resolved as global paths or module exports
// (never run as code), the method scan behind the element hooks, and the
// life-cycle methods of an element's own object.
// Runs in the no-display process of the window tests.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/html/dom/html_document.h"
#include "engine/xdomjs/xdoc_context.h"
#include "tests/support/script_window.h"

namespace {

using dravin_test::eval_in;

const char* const page = R"page(<html><head><style>
  .one { prototype: One; }
  .two { prototype: Two; }
  .off { prototype: none; }
  .deep { prototype: App.Widgets.Three; }
  .code { prototype: "log.push('ran')"; }
  .gone { prototype: Nowhere; }
  .exported { prototype: Four url(classes_test_module.js); }
  .wrong { prototype: notAClass url(classes_test_module.js); }
  .mark-a { aspect: Mark(tag: a); }
  .mark-ab { aspect: Mark(tag: a) Mark(tag: b); }
  .sticky { aspect: Sticky; }
  .sized { prototype: Sized; }
  .valued { prototype: Valued; }
</style>
<script>
  globalThis.log = [];
  const logger = (name) => class extends Element {
    componentDidMount(bound) { log.push('mount ' + name + ' ' + bound) }
    componentWillUnmount() { log.push('unmount ' + name) }
  };
  globalThis.One = logger('One');
  globalThis.Two = logger('Two');
  globalThis.App = {Widgets: {Three: logger('Three')}};
  globalThis.Mark = function (p) { log.push('mark ' + p.tag + ' ' + (this === document.$('#a'))) };
  Mark.detached = (p) => log.push('detach ' + p.tag);
  globalThis.Sticky = () => log.push('sticky');
  globalThis.Sized = class extends Element { onSizeChange() {} };
  globalThis.Valued = class Valued extends Element {
    get value() { if (this.fail) throw new Error('no value'); return this.kept }
    set value(v) { log.push('set ' + JSON.stringify(v)); this.kept = v }
  };
</script></head><body><div#a></div><div#b>text of b</div></body></html>)page";

class WindowClasses : public dravin_test::script_host_test {
 protected:
  void SetUp() override {
    module = ::testing::TempDir() + "/classes_test_module.js";
    FILE* f = fopen(module.c_str(), "wb");
    ASSERT_TRUE(f);
    fputs(
        "export class Four extends Element { componentDidMount(b) { log.push('mount Four ' + b) } }\n"
        "export const notAClass = 5;\n",
        f);
    fclose(f);
    // the module sits beside the page
    open_host("<html><body></body></html>");
    const std::string url = "file://" + ::testing::TempDir() + "/host.htm";
    dravin_test::load_markup(host, url.c_str(), page);
  }
  void TearDown() override {
    remove(module.c_str());
    dravin_test::script_host_test::TearDown();
  }
  // Gives #a the class attribute, has its style resolved, and answers the
  // log since.
  std::string restyle(const char* classes) {
    eval_in(host, std::string("log.length = 0; document.$('#a').className = '") + classes + "'; 0");
    // what the next layout does first: the element's style is resolved
    host->flush_updates();
    host->doc()->find_by_id(tool::ustring(u"a"))->ensure_style_for(host, nullptr);
    return eval_in(host, "log.join(', ')");
  }
  std::string module;
};

TEST_F(WindowClasses, MountLogWhileStylesChange) {
  const struct {
    const char* classes;
    const char* log;
    const char* why;
  } steps[] = {
      {"one", "mount One true", "a global class is bound and mounted"},
      {"one", "", "restyling with the same class does not construct again"},
      {"two", "unmount One, mount Two true", "another class unmounts the old one first"},
      {"off", "unmount Two", "none unbinds and binds nothing"},
      {"deep", "mount Three true", "a dotted path of global properties"},
      {"off", "unmount Three", ""},
      {"code", "", "a name that is no path is never run as code"},
      {"gone", "", "an unknown name binds nothing"},
      {"exported", "mount Four true", "a module's export when no global has the name"},
      {"off", "", "a class without componentWillUnmount unmounts quietly"},
      {"mark-a", "mark a true", "an aspect is called with the element as this and its parameters"},
      {"mark-a", "", "the same aspect with the same parameters is applied once"},
      {"mark-ab", "mark b true, detach a",
       "the same name with other parameters replaces the earlier one, which is detached"},
      {"mark-a", "mark a true, detach b", "an aspect no longer named is detached"},
      {"", "detach a", ""},
      {"sticky", "sticky", "an aspect without detached"},
      {"", "", "stays applied"},
      {"sticky", "", "and is not applied again"},
  };
  for (const auto& s : steps) EXPECT_EQ(restyle(s.classes), s.log) << s.classes << ": " << s.why;
  EXPECT_EQ(eval_in(host, "document.$('#a') instanceof Element"), "true");
}

// Leaving the document unmounts a component once; coming back mounts it
// again with false.
TEST_F(WindowClasses, RemovalUnmountsAndReturnRemounts) {
  EXPECT_EQ(restyle("one"), "mount One true");
  EXPECT_EQ(eval_in(host,
                    "log.length = 0; globalThis.a = document.$('#a'); document.$('body').removeChild(a);"
                    " log.join()"),
            "unmount One");
  eval_in(host, "log.length = 0; document.$('body').appendChild(a); 0");
  host->flush_updates();
  host->doc()->find_by_id(tool::ustring(u"a"))->ensure_style_for(host, nullptr);
  EXPECT_EQ(eval_in(host, "log.join()"), "mount One false");
}

// The life-cycle methods of an element's own object: leaving the document
// drops the element's window-level subscriptions and calls
// componentWillUnmount once, what it throws is reported and the element
// still goes; coming back calls componentDidMount with false and the object
// as `this`; a componentDidMount that is no function fails as a call and
// is reported, where a missing one is no error.
TEST_F(WindowClasses, LifeCycleMethodsOfAnElementsObject) {
  eval_in(host,
          "globalThis.a = document.$('#a'); globalThis.body = document.$('body');"
          "console.reportException = (e) => { log.push('reported ' + e.name); return '' };"
          "a.componentDidMount = function (flag) { log.push('mount ' + flag + ' ' + (this === a)) };"
          "a.componentWillUnmount = function () { log.push('unmount'); throw new Error('boom') };"
          "a.onGlobalEvent('ping', () => 0); body.onGlobalEvent('ping', () => 0); 0");
  html::element* a = host->doc()->find_by_id(tool::ustring(u"a"));
  ASSERT_NE(a, nullptr);
  ASSERT_TRUE(host->global_handlers);
  ASSERT_EQ(host->global_handlers->subscriptions.size(), 2);
  EXPECT_EQ(eval_in(host, "log.length = 0; body.removeChild(a); log.join(', ')"), "unmount, reported Error");
  EXPECT_FALSE(a->is_connected()) << "the throw stopped nothing";
  ASSERT_EQ(host->global_handlers->subscriptions.size(), 1) << "the element's window subscription went with it";
  EXPECT_NE(host->global_handlers->subscriptions[0]->owner.ptr(), a);
  eval_in(host, "log.length = 0; body.appendChild(a); 0");
  host->flush_updates();
  a->ensure_style_for(host, nullptr);
  EXPECT_EQ(eval_in(host, "log.join(', ')"), "mount false true");
  auto* c = dynamic_cast<dvjs::context*>(host->doc()->script_context.get());
  ASSERT_NE(c, nullptr);
  html::element* body = a->parent_element();
  eval_in(host, "log.length = 0; 0");
  host->mount_element(*c, body, true);  // no method: nothing
  EXPECT_EQ(eval_in(host, "body.componentDidMount = 5; log.join(', ')"), "");
  host->mount_element(*c, body, true);
  EXPECT_EQ(eval_in(host, "log.join(', ')"), "reported TypeError");
}

TEST_F(WindowClasses, FailuresAreReported) {
  restyle("wrong");
  EXPECT_EQ(eval_in(host, "Object.getPrototypeOf(document.$('#a')) === Element.prototype"), "true")
      << "an export that is no class binds nothing";
  restyle("exported");
  EXPECT_EQ(eval_in(host, "document.$('#a').constructor.name"), "Four");
}

TEST_F(WindowClasses, MethodScanSetsTheHooks) {
  html::element* a = host->doc()->find_by_id(tool::ustring(u"a"));
  ASSERT_NE(a, nullptr);
  EXPECT_FALSE(a->flags.bits & html::EF_WANTS_SIZE_CHANGE);
  restyle("sized");
  EXPECT_TRUE(a->flags.bits & html::EF_WANTS_SIZE_CHANGE) << "onSizeChange asks for size events";
  EXPECT_TRUE(host->has_size_subscribers(a));
  restyle("off");
  EXPECT_FALSE(a->flags.bits & html::EF_WANTS_SIZE_CHANGE) << "the next scan turns them off";
}

// The view's element value of an element with a script object is that
// object's "value": a class decides what it is, the plain Element answers
// through its behaviors or its text. Without a script object the
// behaviors alone answer.
TEST_F(WindowClasses, ElementValuesGoThroughTheScriptObject) {
  html::element* a = host->doc()->find_by_id(tool::ustring(u"a"));
  html::element* b = host->doc()->find_by_id(tool::ustring(u"b"));
  ASSERT_TRUE(a && b);
  tool::value out;
  EXPECT_FALSE(host->get_element_value(b, out, 0)) << "no script object: a div has no behavior value";
  restyle("valued");
  ASSERT_EQ(eval_in(host, "document.$('#a').constructor.name"), "Valued");
  eval_in(host, "log.length = 0; 0");
  EXPECT_TRUE(host->set_element_value(a, tool::value(7), 0));
  EXPECT_EQ(eval_in(host, "log.join(', ')"), "set 7") << "the class's setter takes the value";
  ASSERT_TRUE(host->get_element_value(a, out, 0));
  EXPECT_EQ(out.get_int(0), 7) << "and its getter gives it back";
  eval_in(host, "document.$('#a').kept = undefined; 0");
  EXPECT_FALSE(host->get_element_value(a, out, 0)) << "an undefined value is no value";
  eval_in(host,
          "console.reportException = (e) => { log.push('reported ' + e.message); return '' };"
          "log.length = 0; document.$('#a').fail = true; 0");
  EXPECT_FALSE(host->get_element_value(a, out, 0));
  EXPECT_EQ(eval_in(host, "log.join(', ')"), "reported no value") << "a throwing getter is reported";
  eval_in(host, "document.$('#b').title = 'touched'; 0");
  ASSERT_TRUE(host->get_element_value(b, out, 0)) << "a plain Element object answers its text";
  EXPECT_EQ(out.to_string(), tool::ustring(u"text of b"));
}

}  // namespace

// An element no script has touched yet gets its first object while its
// style is resolved; when that style binds a class, the class's instance
// is the element's one object from the start.
TEST_F(WindowClasses, TheFirstObjectOfAnElementWhoseStyleBindsAClassIsTheInstance) {
  eval_in(host, "log.length = 0; document.$('body').insertAdjacentHTML('beforeend', '<div id=z class=one></div>'); 0");
  EXPECT_EQ(eval_in(host,
                    "const z = document.$('#z'); [z instanceof One, z === document.$('#z'),"
                    " log.join(', ')].join(' ')"),
            "true true mount One true");
  html::element* z = host->doc()->find_by_id(tool::ustring(u"z"));
  ASSERT_NE(z, nullptr);
  host->flush_updates();
  z->ensure_style_for(host, nullptr);
  EXPECT_EQ(eval_in(host, "log.join(', ')"), "mount One true") << "bound and mounted once";
}
