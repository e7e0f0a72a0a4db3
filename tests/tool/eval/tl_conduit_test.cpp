#include "engine/tool/eval/tl_conduit.h"

#include <gtest/gtest.h>

namespace {

// A conduit made and dropped without compiling leaves nothing behind, and
// holds its scope for exactly its own life.
TEST(Conduit, FreshConduitAndItsScope) {
  tool::handle<tool::object> scope = new tool::object;
  {
    tool::handle<tool::eval::conduit> c = new tool::eval::conduit(scope);
    EXPECT_EQ(scope->_ref_cntr, 2);
    EXPECT_EQ(c->constants.size(), 0);
    EXPECT_EQ(c->code.size(), 0);
    EXPECT_FALSE(c->result);
    EXPECT_EQ(c->user_word, 0);
    EXPECT_EQ(c->user_mark, -1);
    EXPECT_FALSE(c->user_value.is_defined());
    EXPECT_TRUE(c->source_url.is_empty());
    EXPECT_EQ(c->parent.ptr(), scope.ptr());
    // No class has the all-ones identifier.
    EXPECT_EQ(c->object_type(), reinterpret_cast<tool::type_id_t>(~uintptr_t(0)));
    // Host operations keep their "not handled" answers.
    tool::value v;
    EXPECT_FALSE(c->get_variable(tool::make_slice(u"x"), v));
    c->constants.intern(tool::value(42));
    c->code.push(11);
  }
  EXPECT_EQ(scope->_ref_cntr, 1);
  tool::handle<tool::eval::conduit> orphan = new tool::eval::conduit;
  EXPECT_TRUE(orphan->parent.is_null());
}

}  // namespace
