#include "engine/html/dom/html_class_words.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/html/dom/html_element.h"
#include "tests/support/dom_fixture.h"

namespace {

// The plain test the split stands in for: the value scanned afresh.
bool plain_contains(const html::element* e, tool::slice<char16_t> name) {
  if (!name.length) return false;
  const tool::ustring classes = e->attributes.get(html::ATTR_CLASS);
  tool::slice<char16_t> rest = classes.chars();
  while (rest.length) {
    while (rest.length && tool::is_space(rest[0])) rest.advance();
    uint32_t n = 0;
    while (n < rest.length && !tool::is_space(rest.start[n])) ++n;
    if (tool::slice<char16_t>(rest.start, n) == name) return true;
    rest = tool::slice<char16_t>(rest.start + n, rest.length - n);
  }
  return false;
}

// Every name of the table against the element after each change of its
// attribute, by the split and by the plain scan; the changes go through
// every path that changes a value: set, remove, a write to the stored pair
// (the split's value block is shared, so the write copies it) and a value
// equal in text but held in another block.
TEST(ClassWords, AnswersAsThePlainScanAcrossChanges) {
  dravin_test::dom_fixture f;
  html::element* e = f.el("e");
  // "item\u8022a" and "item\u2323\u9bf2" share their hash, length and
  // first four characters: only the characters after those tell them apart.
  const char16_t* names[] = {u"a",
                             u"b",
                             u"ab",
                             u"c3",
                             u"item",
                             u"A",
                             u"",
                             u"c",
                             u"x y",
                             u"items",
                             u"itemx",
                             u"item\u8022a",
                             u"item\u2323\u9bf2",
                             u"\u00e9t\u00e9",
                             u"\u00e9t"};
  auto same_answers = [&](const char* why) {
    for (const char16_t* n : names) {
      const tool::slice<char16_t> name = tool::make_slice(n);
      EXPECT_EQ(html::class_list_contains(e, name), plain_contains(e, name))
          << why << ": " << std::string(tool::string(tool::ustring(name)).c_str());
    }
  };
  const struct {
    const char* why;
    void (*change)(html::element*);
  } steps[] = {
      {"no attribute", [](html::element*) {}},
      {"two words", [](html::element* x) { x->attributes.set(html::ATTR_CLASS, tool::ustring(u"a b")); }},
      {"space around and between",
       [](html::element* x) { x->attributes.set(html::ATTR_CLASS, tool::ustring(u"  item\tc3 \n ab ")); }},
      {"case differs", [](html::element* x) { x->attributes.set(html::ATTR_CLASS, tool::ustring(u"A")); }},
      {"words longer than four characters",
       [](html::element* x) {
         x->attributes.set(html::ATTR_CLASS, tool::ustring(u"items item\u8022a \u00e9t\u00e9"));
       }},
      {"the other of the two of one hash",
       [](html::element* x) { x->attributes.set(html::ATTR_CLASS, tool::ustring(u"item\u2323\u9bf2 ite")); }},
      {"removed", [](html::element* x) { x->attributes.remove(html::ATTR_CLASS); }},
      {"empty value", [](html::element* x) { x->attributes.set(html::ATTR_CLASS, tool::ustring()); }},
      {"set again", [](html::element* x) { x->attributes.set(html::ATTR_CLASS, tool::ustring(u"c")); }},
      {"the stored value written in place",
       [](html::element* x) {
         const int at = x->attributes.find(html::ATTR_CLASS);
         x->attributes.items[at].value += tool::make_slice(u" b");
       }},
      {"equal text in another block",
       [](html::element* x) {
         const int at = x->attributes.find(html::ATTR_CLASS);
         x->attributes.items[at].value = tool::ustring(tool::string("c b"));
       }},
      {"all pairs cleared", [](html::element* x) { x->attributes.clear(); }},
  };
  for (const auto& s : steps) {
    s.change(e);
    same_answers(s.why);
    same_answers(s.why);  // the second time from the kept split
  }
}

}  // namespace
