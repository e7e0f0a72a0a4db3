// A member call of an element put off until later: it keeps the element,
// hands over the creator's pointer and its own copy of the text.
#include "engine/html/dom/html_element_call.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/dom_fixture.h"

namespace {

class noting_element : public html::element {
 public:
  noting_element() : html::element(html::tag_id(html::tag::T_DIV)) {}
  void note(void* word, const char* text) {
    ++*static_cast<int*>(word);
    heard += text;
  }
  std::string heard;
};

TEST(ElementCall, RunsLaterOnTheHeldElement) {
  dravin_test::dom_fixture dom;
  int calls = 0;
  tool::handle<tool::functor> f;
  tool::handle<noting_element> keep;
  {
    tool::handle<noting_element> e = new noting_element;
    keep = e;
    char buffer[8] = "later";
    f = html::bind_element_call(e.ptr(), &noting_element::note, &calls, buffer);
    buffer[0] = 'X';  // the call copied the text
  }
  noting_element* e = keep.ptr();
  keep = nullptr;  // only the functor holds the element now
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(f->call());
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(e->heard, "later");
  f = nullptr;  // and with it goes the element (the sanitizer sees a leak otherwise)
}

TEST(ElementCall, NothingToCall) {
  int calls = 0;
  EXPECT_FALSE(html::bind_element_call<noting_element>(nullptr, &noting_element::note, &calls, "x"));
  dravin_test::dom_fixture dom;
  tool::handle<noting_element> e = new noting_element;
  EXPECT_FALSE(html::bind_element_call<noting_element>(e.ptr(), nullptr, &calls, "x"));
  tool::handle<tool::functor> f = html::bind_element_call(e.ptr(), &noting_element::note, &calls, nullptr);
  f->call();
  EXPECT_EQ(e->heard, "");
}

}  // namespace
