// Shapes and objects: sharing, growth, private copies, compaction,
// prototypes and the class data of objects.
#include <string>
#include <vector>

#include "tests/jsengine/js_test_support.h"

#include "engine/jsengine/compiler/js_bytecode.h"
#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_call.h"
#include "engine/jsengine/core/js_class_ids.h"
#include "engine/jsengine/core/js_ctor_stores.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/core/js_shape.h"
#include "engine/jsengine/core/js_size_class.h"
#include "engine/jsengine/dvjs_engine.h"

namespace {

using jstest::js_fixture;
using jstest::take_error;

class Shapes : public js_fixture {
 protected:
  JSObject* obj(JSValueConst v) { return JS_VALUE_GET_OBJ(v); }
  // Runs a row's script, which leaves an object in "o" and its check in
  // "ok" (which must be true): the object, or undefined when the script threw.
  JSValue run_row(const char* src) {
    JSValue res = JS_Eval(ctx, src, strlen(src), "<t>", JS_EVAL_TYPE_GLOBAL);
    if (JS_IsException(res)) {
      ADD_FAILURE() << src << ": " << take_error(ctx);
      return JS_UNDEFINED;
    }
    JS_FreeValue(ctx, res);
    JSValue ok = JS_GetPropertyStr(ctx, ctx->global_obj, "ok");
    EXPECT_TRUE(JS_IsBool(ok) && JS_VALUE_GET_BOOL(ok)) << src;
    JS_FreeValue(ctx, ok);
    return JS_GetPropertyStr(ctx, ctx->global_obj, "o");
  }
  void add(JSValueConst o, JSAtom atom, int value, int flags = JS_PROP_C_W_E) {
    ASSERT_EQ(JS_DefinePropertyValue(ctx, o, atom, JS_NewInt32(ctx, value), flags), 1);
  }
  JSAtom atom(const std::string& name) { return JS_NewAtom(ctx, name.c_str()); }
  // Runs a test's set-up script; false (the error reported) when it threw.
  bool run_setup(const char* src) {
    JSValue res = JS_Eval(ctx, src, strlen(src), "<t>", JS_EVAL_TYPE_GLOBAL);
    if (JS_IsException(res)) {
      ADD_FAILURE() << take_error(ctx);
      return false;
    }
    JS_FreeValue(ctx, res);
    return true;
  }
  // A second context of the runtime, whose constructor named ctor this
  // one's scripts reach as "Other" + ctor; null when it cannot be made.
  JSContext* other_realm(const char* ctor) {
    JSContext* other = JS_NewContext(rt);
    if (!other) return nullptr;
    JSValue other_global = JS_GetGlobalObject(other);
    JS_SetPropertyStr(ctx, ctx->global_obj, ("Other" + std::string(ctor)).c_str(),
                      JS_GetPropertyStr(other, other_global, ctor));
    JS_FreeValue(other, other_global);
    return other;
  }
  int bucket_count(JSValueConst o) { return static_cast<int>(obj(o)->shape->prop_hash_mask) + 1; }
  // The deletion step of the property core: the entry's atom is cleared
  // and the slot released.
  void delete_own(JSValueConst o, JSAtom a) {
    JSObject* p = obj(o);
    JSShapeProperty* prs = find_own_property1(p, a);
    ASSERT_NE(prs, nullptr);
    ASSERT_EQ(js_shape_prepare_update(ctx, p, &prs), 0);
    int i = static_cast<int>(prs - get_shape_prop(p->shape));
    free_property(rt, &p->prop[i], prs->flags);
    p->prop[i].value = JS_UNDEFINED;
    JS_FreeAtom(ctx, prs->atom);
    prs->atom = JS_ATOM_NULL;
    prs->flags = 0;
    p->shape->deleted_prop_count++;
  }
};

TEST_F(Shapes, ObjectsBuiltAlikeShareOneShape) {
  JSValue proto = JS_NewObject(ctx);
  JSValue a = JS_NewObjectProto(ctx, proto);
  JSValue b = JS_NewObjectProto(ctx, proto);
  JSValue c = JS_NewObjectProto(ctx, proto);
  EXPECT_EQ(obj(a)->shape, obj(b)->shape);  // one empty shape per prototype
  add(a, JS_ATOM_value, 1);
  add(a, JS_ATOM_name, 2);
  add(b, JS_ATOM_value, 3);
  add(b, JS_ATOM_name, 4);
  add(c, JS_ATOM_name, 5);
  add(c, JS_ATOM_value, 6);
  EXPECT_EQ(obj(a)->shape, obj(b)->shape);
  EXPECT_TRUE(obj(a)->shape->is_hashed);
  EXPECT_NE(obj(a)->shape, obj(c)->shape);  // another order, another shape
  JSValue d = JS_NewObjectProto(ctx, proto);
  add(d, JS_ATOM_value, 7, JS_PROP_WRITABLE);  // other flags, another shape
  add(d, JS_ATOM_name, 8);
  EXPECT_NE(obj(a)->shape, obj(d)->shape);

  // changing a flag of one object gives it a private copy
  JSShape* shared = obj(a)->shape;
  JSShapeProperty* prs = find_own_property1(obj(b), JS_ATOM_value);
  ASSERT_EQ(js_update_property_flags(ctx, obj(b), &prs, JS_PROP_ENUMERABLE), 0);
  EXPECT_NE(obj(b)->shape, shared);
  EXPECT_FALSE(obj(b)->shape->is_hashed);
  EXPECT_EQ(obj(a)->shape, shared);
  EXPECT_EQ(jstest::own_flags(a, JS_ATOM_value), JS_PROP_C_W_E);
  EXPECT_EQ(jstest::own_flags(b, JS_ATOM_value), JS_PROP_ENUMERABLE);
  EXPECT_EQ(jstest::own_value(b, JS_ATOM_value), JS_NewInt32(ctx, 3));
  // the sole owner of a hashed shape takes it out of the table instead
  JSShape* own = obj(c)->shape;
  EXPECT_EQ(own->header.ref_count, 1);
  prs = find_own_property1(obj(c), JS_ATOM_name);
  ASSERT_EQ(js_update_property_flags(ctx, obj(c), &prs, JS_PROP_CONFIGURABLE), 0);
  EXPECT_EQ(obj(c)->shape, own);
  EXPECT_FALSE(own->is_hashed);
  for (JSValue v : {proto, a, b, c, d}) JS_FreeValue(ctx, v);
}

// A shared shape that gains an entry makes the next shape beside it and is
// held by it, so objects built alike later meet the same shapes (same
// identities) instead of making their own; shapes past the bound and
// private shapes change in place and hold no parent.
TEST_F(Shapes, AddedEntriesKeepTheShapesOnTheWay) {
  JSValue proto = JS_NewObject(ctx);
  JSValue a = JS_NewObjectProto(ctx, proto);
  add(a, JS_ATOM_value, 1);
  add(a, JS_ATOM_name, 2);
  JSShape* full = obj(a)->shape;
  ASSERT_NE(full->parent, nullptr);
  JSShape* half = full->parent;
  // the parent is the full shape without its last entry
  EXPECT_EQ(half->prop_count + 1, full->prop_count);
  EXPECT_EQ(get_shape_prop(half)[0].atom, static_cast<JSAtom>(JS_ATOM_value));
  EXPECT_TRUE(half->is_hashed);
  uint32_t half_id = half->id, full_id = full->id;
  // a later object built the same way passes through the kept shapes
  JSValue b = JS_NewObjectProto(ctx, proto);
  add(b, JS_ATOM_value, 3);
  EXPECT_EQ(obj(b)->shape, half);
  EXPECT_EQ(obj(b)->shape->id, half_id);
  add(b, JS_ATOM_name, 4);
  EXPECT_EQ(obj(b)->shape, full);
  EXPECT_EQ(full->id, full_id);
  EXPECT_EQ(jstest::own_value(b, JS_ATOM_name), JS_NewInt32(ctx, 4));
  // the sole owner that changes a flag takes its shape out of the table and
  // lets the parent go
  JSValue c = JS_NewObjectProto(ctx, proto);
  add(c, JS_ATOM_name, 5);
  JSShapeProperty* prs = find_own_property1(obj(c), JS_ATOM_name);
  ASSERT_NE(obj(c)->shape->parent, nullptr);
  ASSERT_EQ(js_update_property_flags(ctx, obj(c), &prs, JS_PROP_ENUMERABLE), 0);
  EXPECT_FALSE(obj(c)->shape->is_hashed);
  EXPECT_EQ(obj(c)->shape->parent, nullptr);
  // past the bound an object used as a table grows its own shape in place
  JSValue t = JS_NewObjectProto(ctx, proto);
  JSAtom last = JS_ATOM_NULL;
  for (int i = 0; i < JS_SHAPE_PARENT_MAX_PROPS + 8; i++) {
    JS_FreeAtom(ctx, last);
    last = atom("k" + std::to_string(i));
    add(t, last, i);
  }
  JSShape* big = obj(t)->shape;
  EXPECT_EQ(big->prop_count, JS_SHAPE_PARENT_MAX_PROPS + 8);
  EXPECT_EQ(big->parent, nullptr);
  EXPECT_EQ(jstest::own_value(t, last), JS_NewInt32(ctx, JS_SHAPE_PARENT_MAX_PROPS + 7));
  JS_FreeAtom(ctx, last);
  // a collection keeps what the chains hold and frees them with their objects
  JS_RunGC(rt);
  EXPECT_EQ(obj(b)->shape, full);
  EXPECT_EQ(full->parent, half);
  for (JSValue v : {proto, a, b, c, t}) JS_FreeValue(ctx, v);
}

// A shared shape names the newest shape made from it while that one still
// holds it, so that the next object adding the same entry takes that shape
// without a search; the link follows the newest, and goes when its shape is
// freed or lets its parent go (a stale link would be read after the free).
TEST_F(Shapes, TheNewestShapeMadeFromAShapeIsTakenAgain) {
  JSValue proto = JS_NewObject(ctx);
  JSValue a = JS_NewObjectProto(ctx, proto);
  add(a, JS_ATOM_value, 1);
  JSShape* one = obj(a)->shape;
  add(a, JS_ATOM_name, 2);
  JSShape* two = obj(a)->shape;
  EXPECT_EQ(one->last_child, two);
  JSValue b = JS_NewObjectProto(ctx, proto);
  add(b, JS_ATOM_value, 3);
  add(b, JS_ATOM_name, 4);
  EXPECT_EQ(obj(b)->shape, two);
  // another entry after the first makes the newest child; the older one is
  // found in the table and named again
  JSValue c = JS_NewObjectProto(ctx, proto);
  add(c, JS_ATOM_value, 5);
  add(c, JS_ATOM_length, 6);
  EXPECT_EQ(one->last_child, obj(c)->shape);
  JSValue d = JS_NewObjectProto(ctx, proto);
  add(d, JS_ATOM_value, 7);
  add(d, JS_ATOM_name, 8, JS_PROP_WRITABLE);  // other flags: another shape
  EXPECT_NE(obj(d)->shape, two);
  JSValue e = JS_NewObjectProto(ctx, proto);
  add(e, JS_ATOM_value, 10);
  add(e, JS_ATOM_name, 11);
  EXPECT_EQ(obj(e)->shape, two);
  EXPECT_EQ(one->last_child, two);
  // the last holders of the child go: the runtime keeps it for the next
  // object built alike, and once it lets go, the link goes too
  for (JSValue v : {a, b, e}) JS_FreeValue(ctx, v);
  EXPECT_EQ(one->last_child, two);
  js_shape_release_kept(rt);
  EXPECT_EQ(one->last_child, nullptr);
  JSValue f = JS_NewObjectProto(ctx, proto);
  add(f, JS_ATOM_value, 12);
  add(f, JS_ATOM_name, 13);
  EXPECT_EQ(obj(f)->shape->parent, one);
  EXPECT_EQ(one->last_child, obj(f)->shape);
  EXPECT_EQ(jstest::own_value(f, JS_ATOM_name), JS_NewInt32(ctx, 13));
  // the sole owner that changes a flag lets its parent go, and the link
  JSShapeProperty* prs = find_own_property1(obj(f), JS_ATOM_name);
  ASSERT_EQ(js_update_property_flags(ctx, obj(f), &prs, JS_PROP_ENUMERABLE), 0);
  EXPECT_EQ(obj(f)->shape->parent, nullptr);
  EXPECT_EQ(one->last_child, nullptr);
  JSValue g = JS_NewObjectProto(ctx, proto);
  add(g, JS_ATOM_value, 14);
  add(g, JS_ATOM_name, 15);
  EXPECT_NE(obj(g)->shape, obj(f)->shape);
  EXPECT_EQ(jstest::own_flags(g, JS_ATOM_name), JS_PROP_C_W_E);
  for (JSValue v : {proto, c, d, f, g}) JS_FreeValue(ctx, v);
}

// A shared shape names its two newest children, so objects of two kinds
// built from it in turn both take their next shape without a search. Each
// row adds one entry to a new object from the same shape and names the
// children expected after it (by the entry they add; "-" for none); a
// negative entry drops the objects that hold that child first.
TEST_F(Shapes, TheTwoNewestShapesMadeFromAShapeAreNamed) {
  JSValue proto = JS_NewObject(ctx);
  const JSAtom keys[] = {JS_ATOM_value, JS_ATOM_name, JS_ATOM_length};
  const char* names = "vnl";
  struct row {
    int key;            // index in keys, or -(index + 1) to drop its objects
    const char* named;  // last_child then prior_child
  };
  const row rows[] = {
      {0, "v-"},  {1, "nv"},  {0, "vn"},  // two kinds in turn: both named, newest first
      {1, "nv"},  {2, "ln"},  {0, "vl"},  // a third pushes the oldest out; it is found again
      {-3, "v-"}, {-1, "--"},             // the holders of a child go, and so does its name
      {1, "n-"},  {1, "n-"},  {0, "vn"},
  };
  JSValue first = JS_NewObjectProto(ctx, proto);
  JSShape* root = obj(first)->shape;
  std::vector<std::pair<int, JSValue>> made;
  auto name_of = [&](const JSShape* c) -> char {
    if (!c) return '-';
    JSAtom a = get_shape_prop(const_cast<JSShape*>(c))[c->prop_count - 1].atom;
    for (int k = 0; k < 3; k++)
      if (a == keys[k]) return names[k];
    return '?';
  };
  for (const row& r : rows) {
    if (r.key < 0) {
      int k = -r.key - 1;
      for (auto& m : made) {
        if (m.first == k && !JS_IsUndefined(m.second)) {
          JS_FreeValue(ctx, m.second);
          m.second = JS_UNDEFINED;
        }
      }
      js_shape_release_kept(rt);
    } else {
      JSValue o = JS_NewObjectProto(ctx, proto);
      add(o, keys[r.key], r.key);
      EXPECT_EQ(obj(o)->shape->parent, root);
      // the same key always leads to the same shape
      for (auto& m : made) {
        if (m.first == r.key && !JS_IsUndefined(m.second)) {
          EXPECT_EQ(obj(m.second)->shape, obj(o)->shape);
        }
      }
      made.emplace_back(r.key, o);
    }
    std::string named{name_of(root->last_child), name_of(root->prior_child)};
    EXPECT_EQ(named, r.named) << "after row " << (&r - rows);
  }
  for (auto& m : made) JS_FreeValue(ctx, m.second);
  js_shape_release_kept(rt);
  EXPECT_EQ(root->last_child, nullptr);
  EXPECT_EQ(root->prior_child, nullptr);
  JS_FreeValue(ctx, first);
  JS_FreeValue(ctx, proto);
}

// Objects of one kind made one after another, each gone before the next,
// take the shapes of the one before: the runtime keeps a small shape whose
// last object went (with the shapes on its way), a few at a time, until a
// collection. Each row makes an object with `make`, drops it, runs
// `between`, makes another and tells whether it has the first one's shape
// (an identity is never handed out twice, so an equal one is that shape).
TEST_F(Shapes, ObjectsOfAKindMadeOneAfterAnotherTakeTheLastOnesShape) {
  const std::string kinds =
      "function T(v) { this.tokenId = 1; this.value = v; this.escaped = false; }"
      "function B(k) { this.kind = k; } function D(v) { B.call(this, 2); this.v = v; }"
      "function others(n) { for (var i = 0; i < n; i++) { var o = {}; o['k' + i] = i; o.x = 1; } }"
      "function filled(n) { var o = {}; for (var i = 0; i < n; i++) o[i] = i; return o; }";
  const std::string kept = std::to_string(JS_SHAPE_KEPT);
  struct row {
    std::string make;
    std::string between;
    bool same;
  };
  const row rows[] = {
      {"new T(1)", "", true},
      {"(function () { var o = {}; o.a = 1; o.b = 2; return o; })()", "", true},
      {"({ p: 1, q: 2, r: 3 })", "", true},
      {"new D(1)", "new T(2); others(1)", true},
      // kept shapes are few: one pushed out by as many other kinds goes
      {"new T(1)", "others(" + kept + ")", false},
      {"new T(1)", "others(" + std::to_string(JS_SHAPE_KEPT - 1) + ")", true},
      // a collection lets go of them all
      {"new T(1)", "gc()", false},
      // a long chain is not kept (its ancestors within the bound may be)
      {"filled(" + std::to_string(JS_SHAPE_KEPT_MAX_PROPS) + ")", "", true},
      {"filled(" + std::to_string(JS_SHAPE_KEPT_MAX_PROPS + 1) + ")", "", false},
  };
  define_gc();
  auto eval = [&](const std::string& src) {
    JSValue v = JS_Eval(ctx, src.c_str(), src.size(), "<t>", JS_EVAL_TYPE_GLOBAL);
    EXPECT_FALSE(JS_IsException(v)) << src << ": " << take_error(ctx);
    return v;
  };
  JS_FreeValue(ctx, eval(kinds));
  for (const row& r : rows) {
    JS_RunGC(rt);  // rows start with nothing kept
    JSValue first = eval(r.make);
    ASSERT_TRUE(JS_IsObject(first));
    uint32_t id = obj(first)->shape->id;
    JS_FreeValue(ctx, first);
    if (!r.between.empty()) JS_FreeValue(ctx, eval(r.between));
    JSValue second = eval(r.make);
    ASSERT_TRUE(JS_IsObject(second));
    EXPECT_EQ(obj(second)->shape->id == id, r.same) << r.make << " / " << r.between;
    JS_FreeValue(ctx, second);
  }
}

// A shape whose prototype nothing but the shapes on its way holds is not
// kept: no later object can be made with that prototype, which goes at
// once with its object's shapes. Held elsewhere, the prototype keeps the
// shapes worth keeping until the runtime lets go of them.
TEST_F(Shapes, AShapeWhosePrototypeOnlyShapesHoldIsNotKept) {
  for (bool held : {false, true}) {
    JS_RunGC(rt);
    size_t blocks = rt->malloc_state.malloc_count;
    JSValue proto = JS_NewObject(ctx);
    JSValue o = JS_NewObjectProto(ctx, proto);
    add(o, JS_ATOM_value, 1);
    add(o, JS_ATOM_name, 2);
    if (!held) JS_FreeValue(ctx, proto);
    size_t with_proto = held ? rt->malloc_state.malloc_count : 0;
    JS_FreeValue(ctx, o);
    if (!held) {
      EXPECT_EQ(rt->malloc_state.malloc_count, blocks);
      continue;
    }
    // the object went; its shapes stay (the empty one, then two)
    EXPECT_EQ(rt->malloc_state.malloc_count, with_proto - 1);
    js_shape_release_kept(rt);
    JS_FreeValue(ctx, proto);
    EXPECT_EQ(rt->malloc_state.malloc_count, blocks);
  }
}

TEST_F(Shapes, CapacityGrowsByHalfAndTheKeyTableDoubles) {
  JSValue proto = JS_NewObject(ctx);
  JSValue o = JS_NewObjectProto(ctx, proto);
  struct step {
    int props, prop_size, buckets;
  };
  std::vector<step> seen;
  for (int i = 0; i < 10; i++) {
    add(o, atom("k" + std::to_string(i)), i);
    JS_FreeAtom(ctx, get_shape_prop(obj(o)->shape)[i].atom);
    seen.push_back({i + 1, obj(o)->shape->prop_size, bucket_count(o)});
  }
  const step expected[] = {{1, 2, 4}, {2, 2, 4},  {3, 3, 4},  {4, 4, 4},  {5, 6, 8},
                           {6, 6, 8}, {7, 9, 16}, {8, 9, 16}, {9, 9, 16}, {10, 13, 16}};
  for (int i = 0; i < 10; i++) {
    EXPECT_EQ(seen[i].prop_size, expected[i].prop_size) << "after " << i + 1;
    EXPECT_EQ(seen[i].buckets, expected[i].buckets) << "after " << i + 1;
  }
  // a second object built the same way moves along the same shapes
  JSValue o2 = JS_NewObjectProto(ctx, proto);
  for (int i = 0; i < 10; i++) {
    JSAtom a = atom("k" + std::to_string(i));
    add(o2, a, i);
    JS_FreeAtom(ctx, a);
  }
  EXPECT_EQ(obj(o2)->shape, obj(o)->shape);
  for (int i = 0; i < 10; i++) {
    JSAtom a = atom("k" + std::to_string(i));
    EXPECT_EQ(jstest::own_value(o2, a), JS_NewInt32(ctx, i));
    JS_FreeAtom(ctx, a);
  }
  JS_FreeValue(ctx, o);
  JS_FreeValue(ctx, o2);
  JS_FreeValue(ctx, proto);
}

TEST_F(Shapes, CompactionDropsDeletedEntries) {
  JSValue o = JS_NewObject(ctx);
  std::vector<JSAtom> atoms;
  for (int i = 0; i < 16; i++) {
    atoms.push_back(atom("p" + std::to_string(i)));
    add(o, atoms.back(), i * 10);
  }
  EXPECT_EQ(obj(o)->shape->prop_size, 19);
  EXPECT_EQ(bucket_count(o), 32);
  for (int i = 0; i < 16; i += 2) delete_own(o, atoms[i]);
  ASSERT_EQ(compact_properties(ctx, obj(o)), 0);
  JSShape* sh = obj(o)->shape;
  EXPECT_EQ(sh->prop_count, 8);
  EXPECT_EQ(sh->prop_size, 8);
  EXPECT_EQ(sh->deleted_prop_count, 0);
  EXPECT_EQ(bucket_count(o), 8);
  for (int j = 0; j < 8; j++) {
    // the live entries keep their order, and their slots moved with them
    EXPECT_EQ(get_shape_prop(sh)[j].atom, atoms[2 * j + 1]);
    EXPECT_EQ(jstest::own_value(o, atoms[2 * j + 1]), JS_NewInt32(ctx, (2 * j + 1) * 10));
  }
  EXPECT_EQ(find_own_property1(obj(o), atoms[0]), nullptr);
  // adding after compaction grows again
  JSAtom extra = atom("extra");
  add(o, extra, 99);
  EXPECT_EQ(jstest::own_value(o, extra), JS_NewInt32(ctx, 99));
  JS_FreeAtom(ctx, extra);
  for (JSAtom a : atoms) JS_FreeAtom(ctx, a);
  JS_FreeValue(ctx, o);
}

TEST_F(Shapes, CompactionKeepsAtLeastTwoSlots) {
  JSValue o = JS_NewObject(ctx);
  add(o, JS_ATOM_value, 1);
  add(o, JS_ATOM_name, 2);
  add(o, JS_ATOM_length, 3);
  delete_own(o, JS_ATOM_value);
  delete_own(o, JS_ATOM_name);
  ASSERT_EQ(compact_properties(ctx, obj(o)), 0);
  EXPECT_EQ(obj(o)->shape->prop_size, 2);
  EXPECT_EQ(obj(o)->shape->prop_count, 1);
  EXPECT_EQ(jstest::own_value(o, JS_ATOM_length), JS_NewInt32(ctx, 3));
  JS_FreeValue(ctx, o);
}

TEST_F(Shapes, TheShapeTableGrowsWhenHalfFull) {
  int bits = rt->shape_hash_bits;
  std::vector<JSValue> objs;
  // new shapes until the table passes its half, however full it stands
  for (int i = 0; i < 64 || (rt->shape_hash_bits == bits && i < 4 * rt->shape_hash_size); i++) {
    JSValue proto = JS_NewObject(ctx);
    objs.push_back(JS_NewObjectProto(ctx, proto));  // one new shape per prototype
    JS_FreeValue(ctx, proto);
  }
  EXPECT_GT(rt->shape_hash_bits, bits);
  EXPECT_LE(2 * rt->shape_hash_count, rt->shape_hash_size);
  for (JSValue v : objs) {
    JSObject* proto = obj(v)->shape->proto;
    EXPECT_EQ(find_hashed_shape_proto(rt, proto), obj(v)->shape);
    JS_FreeValue(ctx, v);
  }
}

TEST_F(Shapes, SettingPrototypes) {
  JSValue a = JS_NewObject(ctx);
  JSValue b = JS_NewObjectProto(ctx, a);
  JSValue c = JS_NewObjectProto(ctx, b);
  EXPECT_EQ(JS_SetPrototype(ctx, a, c), -1);
  EXPECT_EQ(take_error(ctx), "TypeError: circular prototype chain");
  EXPECT_EQ(JS_SetPrototypeInternal(ctx, a, c, false), 0);
  EXPECT_FALSE(jstest::exception_pending(ctx));
  EXPECT_EQ(JS_SetPrototype(ctx, c, a), 1);  // same object: the shape is no longer shared
  EXPECT_EQ(obj(c)->shape->proto, obj(a));
  EXPECT_FALSE(obj(c)->shape->is_hashed);
  EXPECT_EQ(JS_SetPrototype(ctx, c, a), 1);
  EXPECT_EQ(JS_SetPrototype(ctx, c, JS_NULL), 1);
  EXPECT_EQ(obj(c)->shape->proto, nullptr);
  obj(b)->extensible = 0;
  EXPECT_EQ(JS_SetPrototype(ctx, b, JS_NULL), -1);
  EXPECT_EQ(take_error(ctx), "TypeError: object is not extensible");
  EXPECT_EQ(JS_SetPrototypeInternal(ctx, b, JS_NULL, false), 0);
  EXPECT_EQ(JS_SetPrototype(ctx, b, a), 1);                    // unchanged
  EXPECT_EQ(JS_SetPrototype(ctx, JS_NewInt32(ctx, 1), a), 1);  // a primitive: nothing to do
  EXPECT_EQ(JS_SetPrototype(ctx, JS_UNDEFINED, a), -1);
  EXPECT_EQ(take_error(ctx), "TypeError: not an object");
  EXPECT_EQ(JS_SetPrototype(ctx, a, JS_NewInt32(ctx, 1)), -1);
  EXPECT_EQ(take_error(ctx), "TypeError: not an object");
  EXPECT_EQ(JS_SetPrototypeInternal(ctx, JS_NewInt32(ctx, 1), a, false), -1);
  EXPECT_EQ(take_error(ctx), "TypeError: not an object");
  for (JSValue v : {a, b, c}) JS_FreeValue(ctx, v);
}

TEST_F(Shapes, OpaquesAndClassIds) {
  JSValue map = JS_NewObjectClass(ctx, JS_CLASS_MAP);
  int payload;
  EXPECT_EQ(JS_GetClassID(map, nullptr), static_cast<JSClassID>(JS_CLASS_MAP));
  void* out = &payload;
  EXPECT_EQ(JS_GetClassID(JS_NewInt32(ctx, 1), &out), 0u);
  EXPECT_EQ(out, nullptr);
  JSValue set = JS_NewObjectClass(ctx, JS_CLASS_SET);
  EXPECT_EQ(JS_GetOpaque2(ctx, set, JS_CLASS_MAP), nullptr);
  EXPECT_EQ(take_error(ctx), "TypeError: Map object expected");
  EXPECT_EQ(JS_GetOpaque2(ctx, JS_NewInt32(ctx, 3), JS_CLASS_WEAKMAP), nullptr);
  EXPECT_EQ(take_error(ctx), "TypeError: WeakMap object expected");
  JS_SetOpaque(JS_NewInt32(ctx, 1), &payload);  // ignored for non-objects
  JS_FreeValue(ctx, map);
  JS_FreeValue(ctx, set);
}

TEST_F(Shapes, ObjectDataOfWrapperClasses) {
  JSValue plain = JS_NewObject(ctx);
  JSValue str = JS_NewString(ctx, "given away");
  EXPECT_EQ(JS_SetObjectData(ctx, plain, str), -1);  // the value is released
  EXPECT_EQ(take_error(ctx), "TypeError: invalid object type");
  EXPECT_EQ(JS_SetObjectData(ctx, JS_EXCEPTION, JS_NewString(ctx, "released too")), -1);
  EXPECT_FALSE(jstest::exception_pending(ctx));
  JSValue num = JS_NewObjectClass(ctx, JS_CLASS_NUMBER);
  EXPECT_EQ(obj(num)->u.object_data, JS_UNDEFINED);
  EXPECT_EQ(JS_SetObjectData(ctx, num, JS_NewString(ctx, "replaced")), 0);
  EXPECT_EQ(JS_SetObjectData(ctx, num, JS_NewInt32(ctx, 5)), 0);
  EXPECT_EQ(obj(num)->u.object_data, JS_NewInt32(ctx, 5));
  JS_FreeValue(ctx, num);
  JS_FreeValue(ctx, plain);

  JSValue date = JS_NewDate(ctx, 1000.0);
  EXPECT_EQ(obj(date)->u.object_data, JS_NewInt32(ctx, 1000));
  double t = 0;
  EXPECT_TRUE(JS_IsDate(ctx, date, &t));
  EXPECT_EQ(t, 1000.0);
  JSValue frac = JS_NewDate(ctx, 1.5e12);
  EXPECT_EQ(JS_ThisTimeValue(ctx, &t, frac), 0);
  EXPECT_EQ(t, 1.5e12);
  JSValue neg_zero = JS_NewDate(ctx, -0.0);
  EXPECT_EQ(JS_VALUE_GET_TAG(obj(neg_zero)->u.object_data), JS_TAG_FLOAT64);
  EXPECT_FALSE(JS_IsDate(ctx, plain = JS_NewObject(ctx), nullptr));
  EXPECT_EQ(JS_ThisTimeValue(ctx, &t, plain), -1);
  EXPECT_EQ(take_error(ctx), "TypeError: not a Date object");
  for (JSValue v : {date, frac, neg_zero, plain}) JS_FreeValue(ctx, v);
}

TEST_F(Shapes, ArraysAndFunctions) {
  JSValue arr = JS_NewArray(ctx);
  JSObject* p = obj(arr);
  EXPECT_EQ(p->class_id, JS_CLASS_ARRAY);
  EXPECT_TRUE(p->fast_array && p->is_exotic);
  EXPECT_EQ(p->shape, ctx->array_shape);
  EXPECT_EQ(p->prop[0].value, JS_NewInt32(ctx, 0));
  EXPECT_EQ(JS_IsArray(ctx, arr), 1);
  EXPECT_EQ(JS_IsArray(ctx, JS_NewInt32(ctx, 1)), 0);
  // an array of another prototype gets its own length property
  JSValue odd = JS_NewObjectProtoClass(ctx, JS_NULL, JS_CLASS_ARRAY);
  EXPECT_EQ(jstest::own_value(odd, JS_ATOM_length), JS_NewInt32(ctx, 0));
  EXPECT_EQ(jstest::own_flags(odd, JS_ATOM_length), JS_PROP_WRITABLE | JS_PROP_LENGTH);
  JSValue plain = JS_NewObject(ctx);
  EXPECT_EQ(JS_IsArray(ctx, plain), 0);
  EXPECT_EQ(JS_IsExtensible(ctx, plain), 1);
  EXPECT_EQ(JS_IsExtensible(ctx, JS_NewInt32(ctx, 1)), 0);

  JSValue f = JS_NewCFunction2(
      ctx, [](JSContext*, JSValueConst, int, JSValueConst*) { return JS_UNDEFINED; }, "ctor", 2,
      JS_CFUNC_constructor_or_func, 0);
  EXPECT_TRUE(JS_IsFunction(ctx, f));
  EXPECT_TRUE(obj(f)->is_constructor);
  EXPECT_EQ(jstest::own_value(f, JS_ATOM_length), JS_NewInt32(ctx, 2));
  EXPECT_EQ(jstest::utf8(ctx, jstest::own_value(f, JS_ATOM_name)), "ctor");
  EXPECT_FALSE(JS_IsFunction(ctx, plain));
  JSValue data[2] = {JS_NewString(ctx, "slot"), JS_NewInt32(ctx, 1)};
  JSValue fd = JS_NewCFunctionData(
      ctx, [](JSContext*, JSValueConst, int, JSValueConst*, int, JSValue*) { return JS_UNDEFINED; }, 1, 7, 2, data);
  JS_FreeValue(ctx, data[0]);
  auto* rec = obj(fd)->u.c_function_data_record;
  EXPECT_EQ(rec->data_len, 2);
  EXPECT_EQ(rec->magic, 7);
  EXPECT_EQ(jstest::utf8(ctx, rec->data[0]), "slot");
  EXPECT_EQ(jstest::utf8(ctx, jstest::own_value(fd, JS_ATOM_name)), "");
  EXPECT_FALSE(obj(fd)->is_constructor);
  // a class with a call handler answers as a function
  JSClassID callable_id = 0;
  JS_NewClassID(&callable_id);
  JSClassDef def = {"Callable", nullptr, nullptr,
                    [](JSContext*, JSValueConst, JSValueConst, int, JSValueConst*, int) { return JS_UNDEFINED; },
                    nullptr};
  ASSERT_EQ(JS_NewClass(rt, callable_id, &def), 0);
  JSValue callable = JS_NewObjectClass(ctx, callable_id);
  EXPECT_TRUE(JS_IsFunction(ctx, callable));
  for (JSValue v : {arr, odd, plain, f, fd, callable}) JS_FreeValue(ctx, v);
}

// Arrays made by the Array constructor, and by the built-ins that make
// theirs through it, take the array shape of the realm whose
// Array.prototype they get (another realm's constructor too), and no
// array of another prototype takes one; whatever their shape, they
// hold what they should, and later additions leave the shared shape alone.
TEST_F(Shapes, ArraysOfTheRealmsPrototypeTakeItsArrayShape) {
  JSContext* other = other_realm("Array");
  ASSERT_NE(other, nullptr);
  const char* setup =
      "class Sub extends Array {} function F() {} F.prototype = Array.prototype; function G() {}"
      "var src = [1, 2, 3, 4];";
  JS_FreeValue(ctx, JS_Eval(ctx, setup, strlen(setup), "<t>", JS_EVAL_TYPE_GLOBAL));
  enum realm_shape { this_realm, other_realm, own };
  const struct {
    const char* src;
    realm_shape shape;
    const char* content;  // the elements joined, then the length
  } rows[] = {
      {"new Array()", this_realm, " 0"},
      {"new Array(3)", this_realm, ",, 3"},
      {"Array(1, 'b')", this_realm, "1,b 2"},
      {"src.map(x => x * 2)", this_realm, "2,4,6,8 4"},
      {"src.filter(x => x & 1)", this_realm, "1,3 2"},
      {"src.slice(1, 3)", this_realm, "2,3 2"},
      {"src.concat([5])", this_realm, "1,2,3,4,5 5"},
      {"[9, 8, 7].splice(1, 1)", this_realm, "8 1"},
      {"Reflect.construct(Array, [2], F)", this_realm, ", 2"},
      {"new OtherArray(1, 2)", other_realm, "1,2 2"},
      {"Reflect.construct(OtherArray, [], Array)", this_realm, " 0"},
      {"new Sub(1, 2)", own, "1,2 2"},
      {"Sub.from(src).map(x => -x)", own, "-1,-2,-3,-4 4"},
      {"Reflect.construct(Array, [1], G)", own, " 1"},
      {"Reflect.construct(Array, [], Object)", own, " 0"},
  };
  for (const auto& r : rows) {
    JSValue a = JS_Eval(ctx, r.src, strlen(r.src), "<t>", JS_EVAL_TYPE_GLOBAL);
    ASSERT_EQ(JS_VALUE_GET_TAG(a), JS_TAG_OBJECT) << r.src << ": " << take_error(ctx);
    const JSShape* expected = r.shape == this_realm ? ctx->array_shape : other->array_shape;
    EXPECT_EQ(obj(a)->class_id, JS_CLASS_ARRAY) << r.src;
    EXPECT_EQ(obj(a)->shape == expected, r.shape != own) << r.src;
    EXPECT_EQ(obj(a)->shape == ctx->array_shape || obj(a)->shape == other->array_shape, r.shape != own) << r.src;
    JS_SetPropertyStr(ctx, ctx->global_obj, "made", a);
    const char* check = "Array.prototype.join.call(made) + ' ' + made.length";
    JSValue text = JS_Eval(ctx, check, strlen(check), "<t>", JS_EVAL_TYPE_GLOBAL);
    EXPECT_EQ(jstest::utf8(ctx, text), r.content) << r.src;
    JS_FreeValue(ctx, text);
    // the array grows and gains a named property: the shared shape stays
    // as it was
    const char* grow =
        "Array.prototype.push.call(made, 'p'); made.tag = 1; made.length = 1; made.length + ' ' + made.tag";
    text = JS_Eval(ctx, grow, strlen(grow), "<t>", JS_EVAL_TYPE_GLOBAL);
    EXPECT_EQ(jstest::utf8(ctx, text), "1 1") << r.src;
    JS_FreeValue(ctx, text);
  }
  for (const JSShape* sh : {ctx->array_shape, other->array_shape}) {
    EXPECT_EQ(sh->prop_count, 1);
    EXPECT_EQ(get_shape_prop(const_cast<JSShape*>(sh))[0].atom, static_cast<JSAtom>(JS_ATOM_length));
  }
  JS_FreeContext(other);
}

// Empty objects of the realm's Object.prototype, however made (a literal,
// the Object constructor, the built-ins and the embedder's JS_NewObject),
// take the empty shape the realm holds, which is the table's, and additions
// leave it empty; an object of another prototype never takes it, and once
// the embedder gives plain objects another prototype, new ones follow it.
TEST_F(Shapes, EmptyObjectsOfTheRealmsPrototypeTakeItsObjectShape) {
  JSContext* other = other_realm("Object");
  ASSERT_NE(other, nullptr);
  ASSERT_NE(ctx->object_shape, nullptr);
  EXPECT_EQ(ctx->object_shape, find_hashed_shape_proto(rt, obj(ctx->class_proto[JS_CLASS_OBJECT])));
  enum realm_shape { this_realm, other_realm, own };
  const struct {
    const char* src;
    realm_shape shape;
  } rows[] = {
      {"({})", this_realm},
      {"new Object()", this_realm},
      {"Object()", this_realm},
      {"Object.create(Object.prototype)", this_realm},
      {"JSON.parse('{}')", this_realm},
      {"Object.assign({}, {})", this_realm},
      {"new OtherObject()", other_realm},
      {"Object.create(null)", own},
      {"Object.create({})", own},
  };
  for (const auto& r : rows) {
    JSValue o = JS_Eval(ctx, r.src, strlen(r.src), "<t>", JS_EVAL_TYPE_GLOBAL);
    ASSERT_EQ(JS_VALUE_GET_TAG(o), JS_TAG_OBJECT) << r.src << ": " << take_error(ctx);
    const JSShape* expected = r.shape == this_realm ? ctx->object_shape : other->object_shape;
    EXPECT_EQ(obj(o)->shape == expected, r.shape != own) << r.src;
    add(o, JS_ATOM_length, 1);
    EXPECT_NE(obj(o)->shape, ctx->object_shape) << r.src;
    JS_FreeValue(ctx, o);
  }
  for (const JSShape* sh : {ctx->object_shape, other->object_shape}) EXPECT_EQ(sh->prop_count, 0);
  // plain objects of another prototype: the realm's shape no longer fits
  JSValue proto = JS_NewObject(ctx);
  JSValue object_proto = JS_DupValue(ctx, ctx->class_proto[JS_CLASS_OBJECT]);
  JS_SetClassProto(ctx, JS_CLASS_OBJECT, JS_DupValue(ctx, proto));
  for (JSValue o : {JS_NewObject(ctx), JS_Eval(ctx, "({})", 4, "<t>", JS_EVAL_TYPE_GLOBAL)}) {
    ASSERT_EQ(JS_VALUE_GET_TAG(o), JS_TAG_OBJECT) << take_error(ctx);
    EXPECT_EQ(obj(o)->shape->proto, obj(proto));
    JS_FreeValue(ctx, o);
  }
  JS_SetClassProto(ctx, JS_CLASS_OBJECT, object_proto);
  JSValue o = JS_NewObject(ctx);
  EXPECT_EQ(obj(o)->shape, ctx->object_shape);
  JS_FreeValue(ctx, o);
  JS_FreeValue(ctx, proto);
  JS_FreeContext(other);
}

// An object literal's field takes the shape the last literals of its kind
// took only when that shape adds the field's key as a plain writable,
// enumerable, configurable entry to the shape the object has: each row builds
// its literals in a loop after other objects left their shapes behind, and
// checks the keys, their order, values and attributes of the result.
TEST_F(Shapes, LiteralFieldsTakeARememberedShapeOnlyWhenItAddsThem) {
  const char* check =
      "function attrs(o) { return Object.keys(Object.getOwnPropertyDescriptors(o)).map(function (k) {"
      "  var d = Object.getOwnPropertyDescriptor(o, k);"
      "  return k + ('value' in d ? '=' + d.value : '~') + (d.writable ? 'w' : '') + (d.enumerable ? 'e' : '') +"
      "    (d.configurable ? 'c' : ''); }).join(' '); }";
  ASSERT_TRUE(run_setup(check));
  const struct {
    const char* why;
    const char* src;  // leaves the literal in o and its attributes in a
    const char* expected;
  } rows[] = {
      {"two kinds from one shape in turn",
       "var r = []; for (var i = 0; i < 4; i++) { r.push({p: i, q: i}); r.push({p: i, s: i}); }"
       "o = r[7]; a = attrs(r[6]) + ' / ' + attrs(o);",
       "p=3wec q=3wec / p=3wec s=3wec"},
      {"the same key added read-only before",
       "var t = {}; Object.defineProperty(t, 'ro', {value: 1, enumerable: true, configurable: true});"
       "for (var i = 0; i < 3; i++) { o = {ro: i}; o.ro = 7; } a = attrs(o);",
       "ro=7wec"},
      {"the same key added as an accessor before",
       "var t = {}; Object.defineProperty(t, 'ac', {get: function () { return 9; }, enumerable: true,"
       "  configurable: true}); for (var i = 0; i < 3; i++) o = {ac: i}; a = attrs(o);",
       "ac=2wec"},
      {"a duplicate key", "for (var i = 0; i < 3; i++) o = {d1: 1, d2: 2, d1: i}; a = attrs(o);", "d1=2wec d2=2wec"},
      {"a key a spread gave",
       "var src = {sp: 1}; for (var i = 0; i < 3; i++) o = {...src, sp: i, sq: 5}; a = attrs(o);", "sp=2wec sq=5wec"},
      {"a key a computed field gave",
       "var k = 'cp'; for (var i = 0; i < 3; i++) o = {cp: 1, [k]: i, cq: 4}; a = attrs(o);", "cp=2wec cq=4wec"},
      {"a getter between fields",
       "for (var i = 0; i < 3; i++) o = {g1: i, get g2() { return 1; }, g3: i}; a = attrs(o);",
       "g1=2wec g2~ec g3=2wec"},
      {"a setter of the key on Object.prototype",
       "var hit = 0; Object.defineProperty(Object.prototype, 'ps', {set: function (v) { hit++; },"
       "  configurable: true}); for (var i = 0; i < 3; i++) o = {ps: i}; delete Object.prototype.ps;"
       "a = attrs(o) + ' ' + hit;",
       "ps=2wec 0"},
      {"__proto__ in the literal",
       "var P = {pp: 'inherited'}; for (var i = 0; i < 3; i++) { o = {pp: i}; o = {__proto__: P, pq: i}; }"
       "a = attrs(o) + ' ' + o.pp + ' ' + (Object.getPrototypeOf(o) === P);",
       "pq=2wec inherited true"},
      {"a class field on an object that is not extensible",
       "for (var i = 0; i < 3; i++) o = {cf: i}; class B { constructor() { return Object.preventExtensions({}); } }"
       "class C extends B { cf = 1; } try { new C(); a = 'made'; } catch (e) { a = e.constructor.name; }",
       "TypeError"},
  };
  for (const auto& r : rows) {
    JSValue v = JS_Eval(ctx, r.src, strlen(r.src), "<t>", JS_EVAL_TYPE_GLOBAL);
    ASSERT_FALSE(JS_IsException(v)) << r.why << ": " << take_error(ctx);
    JS_FreeValue(ctx, v);
    JSValue a = JS_GetPropertyStr(ctx, ctx->global_obj, "a");
    EXPECT_EQ(jstest::utf8(ctx, a), r.expected) << r.why;
    JS_FreeValue(ctx, a);
  }
}

// A literal whose fields outgrow the object's own block takes the
// remembered shapes of the ones before it and grows its slots on the way:
// out of memory there, it fails with "out of memory" and the object is gone;
// each limit a few bytes above the last fails later, up to the one where the
// whole literal is made, with every field in place.
TEST_F(Shapes, RunningOutOfMemoryInALiteralsRememberedShapesFailsCleanly) {
  const char* src =
      "function mk(i) { return {f0: i, f1: 1, f2: 2, f3: 3, f4: 4, f5: 5, f6: 6, f7: 7, f8: 8, f9: 9}; }"
      "mk(0); mk(1);";
  ASSERT_TRUE(run_setup(src));
  JSValue arg = JS_NewInt32(ctx, 42);
  int failed = 0;
  JSValue o = jstest::call_with_growing_limit(ctx, "mk", 1, &arg, &failed);
  ASSERT_FALSE(JS_IsException(o));
  JS_SetPropertyStr(ctx, ctx->global_obj, "o", o);
  EXPECT_GT(failed, 0);
  const char* keys = "Object.keys(o).map(function (k) { return k + '=' + o[k]; }).join(' ')";
  JSValue text = JS_Eval(ctx, keys, strlen(keys), "<t>", JS_EVAL_TYPE_GLOBAL);
  EXPECT_EQ(jstest::utf8(ctx, text), "f0=42 f1=1 f2=2 f3=3 f4=4 f5=5 f6=6 f7=7 f8=8 f9=9");
  JS_FreeValue(ctx, text);
}

// An object nothing could tell from a new one of its class, and each thing
// that makes it observable.
TEST_F(Shapes, UnobservedInstances) {
  const struct {
    const char* why;
    const char* setup;  // run with `o` bound to a new plain object
    int unobserved;
    int solely_held;
  } rows[] = {
      {"a new object", "", 1, 1},
      {"an own property", "o.x = 1", 0, 1},
      {"a property added and deleted again", "o.x = 1; delete o.x", 0, 1},
      {"a symbol-keyed property", "o[Symbol()] = 1", 0, 1},
      {"another prototype", "Object.setPrototypeOf(o, {})", 0, 1},
      {"no longer extensible", "Object.preventExtensions(o)", 0, 1},
      {"a weak map key", "globalThis.wm = new WeakMap(); wm.set(o, 1)", 0, 0},
      {"a weak set member", "globalThis.ws = new WeakSet(); ws.add(o)", 0, 0},
      {"held by a script value as well", "globalThis.kept = o", 0, 0},
      {"held by itself", "o.self = o", 0, 0},
  };
  for (const auto& r : rows) {
    JSValue o = JS_NewObject(ctx);
    JSValue global = JS_GetGlobalObject(ctx);
    JS_SetPropertyStr(ctx, global, "o", JS_DupValue(ctx, o));
    const std::string code = std::string(r.setup) + "; delete globalThis.o;";
    JS_FreeValue(ctx, JS_Eval(ctx, code.c_str(), code.size(), "<t>", JS_EVAL_TYPE_GLOBAL));
    EXPECT_EQ(JS_IsUnobservedInstance(ctx, o), r.unobserved) << r.why;
    EXPECT_EQ(JS_IsSolelyHeld(ctx, o), r.solely_held) << r.why;
    for (const char* name : {"wm", "ws", "kept"}) {
      JSAtom a = JS_NewAtom(ctx, name);
      JS_DeleteProperty(ctx, global, a, 0);
      JS_FreeAtom(ctx, a);
    }
    JS_FreeValue(ctx, global);
    JS_FreeValue(ctx, o);
  }
  EXPECT_EQ(JS_IsUnobservedInstance(ctx, JS_NewInt32(ctx, 1)), 0);
  EXPECT_EQ(JS_IsSolelyHeld(ctx, JS_NewInt32(ctx, 1)), 0);
}

// An object's first slots share its block; slots that grow past that room
// move to a block of their own with their values, slots that shrink stay.
TEST_F(Shapes, SlotsStayInTheObjectUntilTheyOutgrowIt) {
  JSValue proto = JS_NewObject(ctx);
  std::vector<JSAtom> atoms;
  for (int i = 0; i < 30; i++) atoms.push_back(atom("s" + std::to_string(i)));
  auto values_are_kept = [&](JSValueConst o, int n) {
    for (int i = 0; i < n; i++) {
      JSShapeProperty* prs = find_own_property1(obj(o), atoms[i]);
      if (!prs || jstest::own_value(o, atoms[i]) != JS_NewInt32(ctx, i * 3)) return false;
    }
    return true;
  };
  // (properties added, slots in the object's block) for an object from an
  // empty shape: two slots of room, then a block of their own
  JSValue o = JS_NewObjectProto(ctx, proto);
  EXPECT_TRUE(js_object_slots_inline(obj(o)));
  const bool inline_after[] = {true, true, false, false, false};
  for (int i = 0; i < 5; i++) {
    add(o, atoms[i], i * 3);
    EXPECT_EQ(js_object_slots_inline(obj(o)), inline_after[i]) << "after " << i + 1;
    EXPECT_TRUE(values_are_kept(o, i + 1)) << "after " << i + 1;
  }
  // Objects made from the shapes of 6 and of 30 entries: room for the
  // first, the most an object holds in its block is JS_OBJECT_INLINE_SLOTS.
  static_assert(JS_OBJECT_INLINE_SLOTS < 30, "the second shape's slots do not fit an object's block");
  for (int n : {6, 30}) {
    JSValue model = JS_NewObjectProto(ctx, proto);
    for (int i = 0; i < n; i++) add(model, atoms[i], i * 3);
    JSShape* sh = obj(model)->shape;
    JSValue made = JS_NewObjectFromShape(ctx, js_dup_shape(sh), JS_CLASS_OBJECT);
    ASSERT_FALSE(JS_IsException(made));
    EXPECT_EQ(js_object_slots_inline(obj(made)), sh->prop_size <= JS_OBJECT_INLINE_SLOTS) << n;
    for (int i = 0; i < sh->prop_count; i++) obj(made)->prop[i].value = JS_NewInt32(ctx, i * 3);
    EXPECT_TRUE(values_are_kept(made, n)) << n;
    if (n == 6) {
      // compaction shrinks the shape; the slots stay in the block
      for (int i = 0; i < 4; i++) delete_own(made, atoms[i]);
      ASSERT_EQ(compact_properties(ctx, obj(made)), 0);
      EXPECT_TRUE(js_object_slots_inline(obj(made)));
      EXPECT_EQ(jstest::own_value(made, atoms[5]), JS_NewInt32(ctx, 15));
      // ... growing back within the block's room keeps them there, and
      // growing past it moves them out, values kept
      for (int i = 0; i < 4; i++) add(made, atoms[i], i * 3);
      EXPECT_TRUE(js_object_slots_inline(obj(made)));
      EXPECT_TRUE(values_are_kept(made, 6));
      add(made, atoms[6], 18);
      EXPECT_FALSE(js_object_slots_inline(obj(made)));
      EXPECT_TRUE(values_are_kept(made, 7));
    }
    JS_FreeValue(ctx, made);
    JS_FreeValue(ctx, model);
  }
  // no memory for the slots' own block: the add fails and the object keeps
  // its slots where they were, with their values
  JSValue full = JS_NewObjectProto(ctx, proto);
  add(full, atoms[10], 1);
  add(full, atoms[11], 2);
  JS_SetMemoryLimit(rt, rt->malloc_state.malloc_size);
  JSAtom more = atom("more");
  EXPECT_LT(JS_DefinePropertyValue(ctx, full, more, JS_NewInt32(ctx, 3), JS_PROP_C_W_E), 0);
  JS_SetMemoryLimit(rt, SIZE_MAX);
  JS_FreeValue(ctx, JS_GetException(ctx));
  EXPECT_TRUE(js_object_slots_inline(obj(full)));
  EXPECT_EQ(jstest::own_value(full, atoms[10]), JS_NewInt32(ctx, 1));
  EXPECT_EQ(jstest::own_value(full, atoms[11]), JS_NewInt32(ctx, 2));
  EXPECT_EQ(find_own_property1(obj(full), more), nullptr);
  JS_FreeAtom(ctx, more);
  for (JSAtom a : atoms) JS_FreeAtom(ctx, a);
  JS_FreeValue(ctx, full);
  JS_FreeValue(ctx, o);
  JS_FreeValue(ctx, proto);
}

// A plain object's slots lie over the class union it has no use for, in a
// block that holds no more than those slots need; objects of other classes
// keep theirs after the record. A plain object keeps no opaque pointer:
// setting one leaves its properties as they were. Each row makes "o" and
// leaves "ok"; its check is run again after the opaque is set.
TEST_F(Shapes, APlainObjectsSlotsLieOverItsClassData) {
  struct row {
    const char* make;
    const char* check;
    bool plain;
  };
  const row rows[] = {
      {"var o = {a: 1, b: 2}; var ok = o.a === 1 && o.b === 2;", "o.a === 1 && o.b === 2", true},
      {"function P(a, b) { this.car = a; this.cdr = b; } var o = new P(1, 2); o = new P(3, 4);"
       " var ok = o.car === 3 && o.cdr === 4;",
       "o.car === 3 && o.cdr === 4", true},
      {"function Q(a) { this.x = a; if (a) this.y = a + 1; } var o = new Q(5); var ok = o.x === 5 && o.y === 6;",
       "o.x === 5 && o.y === 6", true},
      {"var o = Object.create(null); o.k = 7; var ok = o.k === 7;", "o.k === 7", true},
      {"var o = {a: 1}; o.b = 2; var ok = o.a === 1 && o.b === 2;", "o.a === 1 && o.b === 2", true},
      {"var o = [1, 2]; var ok = o.length === 2 && o[1] === 2;", nullptr, false},
      {"var o = function (a, b) {}; var ok = o.length === 2;", nullptr, false},
      {"function f() { return arguments; } f(1, 2); var o = f(1, 2); var ok = o[1] === 2;", nullptr, false},
  };
  int payload = 0;
  for (const row& r : rows) {
    JSValue o = run_row(r.make);
    ASSERT_TRUE(JS_IsObject(o)) << r.make;
    JSObject* p = obj(o);
    EXPECT_EQ(p->prop, r.plain ? js_plain_object_slots(p) : js_object_inline_slots(p)) << r.make;
    if (r.plain) {
      EXPECT_TRUE(js_is_chunk_block(p)) << r.make;
      if (js_is_chunk_block(p))
        EXPECT_EQ(js_chunk_of(p)->block_size,
                  js_block_class_size(js_block_class(js_plain_object_bytes(p->inline_room))))
            << r.make;
      JS_SetOpaque(o, &payload);
      void* out = &payload;
      EXPECT_EQ(JS_GetClassID(o, &out), static_cast<JSClassID>(JS_CLASS_OBJECT)) << r.make;
      EXPECT_EQ(out, nullptr) << r.make;
      EXPECT_EQ(JS_GetOpaque(o, JS_CLASS_OBJECT), nullptr) << r.make;
      JSValue ok = JS_Eval(ctx, r.check, strlen(r.check), "<t>", JS_EVAL_TYPE_GLOBAL);
      EXPECT_TRUE(JS_IsBool(ok) && JS_VALUE_GET_BOOL(ok)) << r.make;
      JS_FreeValue(ctx, ok);
    }
    JS_FreeValue(ctx, o);
  }
}

// A plain object a constructor makes gets the room the last object made
// with the same prototype grew to (as far as the block holds); literals and
// Object.create do not. Each row runs its script, then looks at the object
// in "o" and at the check the script leaves in "ok".
TEST_F(Shapes, ConstructedObjectsStartWithTheRoomTheLastOneGrewTo) {
  struct row {
    const char* src;
    int room;  // of o's own block, 0 when its slots moved out
  };
  const row rows[] = {
      // the first object of a constructor: nothing to go by
      {"function P3() { this.a = 1; this.b = 2; this.c = 3; } var o = new P3(), ok = o.a + o.b + o.c == 6;", 0},
      {"var o = new P3(), ok = o.a + o.b + o.c == 6 && Object.keys(o).join() == 'a,b,c';", 3},
      // within the block's room: all the last one grew to
      {"function P12() { for (var i = 0; i < 12; i++) this['k' + i] = i; } new P12();"
       "var o = new P12(), ok = o.k0 + o.k7 + o.k8 + o.k11 == 26;",
       13},
      // past it: the most it holds, then a block of their own
      {"function P30() { for (var i = 0; i < 30; i++) this['k' + i] = i; } new P30();"
       "var o = new P30(), ok = o.k0 + o.k7 + o.k8 + o.k29 == 44;",
       0},
      {"var o = new P30(), ok = Object.keys(o).length == 30 && o.k29 == 29;", 0},
      // an instance that adds less than the last one did keeps its room
      {"function V(n) { for (var i = 0; i < n; i++) this['v' + i] = i; } new V(5);"
       "var o = new V(1), ok = Object.keys(o).join() == 'v0';",
       6},
      // a literal and Object.create after objects of the same prototype grew
      {"var big = {}; for (var i = 0; i < 6; i++) big['b' + i] = i; var o = {}, ok = true;", 2},
      {"var o = Object.create(P3.prototype), ok = Object.keys(o).length == 0;", 2},
      // a constructor that only stores, after an instance grew past the constructor's shape
      {"function P2() { this.a = 1; this.b = 2; } var w = [new P2(), new P2()]; var x = new P2(); x.c = 3; x.d = 4;"
       " x.e = 5; var o = new P2(), ok = Object.keys(o).join() == 'a,b';",
       6},
      {"var o = new P2(), ok = o.a + o.b == 3 && Object.keys(o).length == 2;", 6},
      // its remembered way taken while an instance that grew past it lives, and after it went
      {"function P4(a) { this.a = a; this.b = a; } var x = new P4(1); x.c = 3; var w = [new P4(2), new P4(3)];"
       " var o = new P4(4), ok = Object.keys(o).join() == 'a,b';",
       3},
      {"x = null; var o = new P4(5), ok = o.a + o.b == 10;", 3},
      {"var o = new P4(6), ok = o.a + o.b == 12;", 3},
      // the same way remembered with no instance grown past it, then one grows
      {"function P5(a) { this.a = a; this.b = a; } var w = [new P5(1), new P5(2), new P5(3)]; var o = new P5(4);"
       " var x = new P5(0); x.c = 1; x.d = 2; var ok = true;",
       2},
      {"var o = new P5(6), ok = Object.keys(o).join() == 'a,b' && o.a + o.b == 12;", 4},
      // a class instance grows within its room, values kept
      {"class K { constructor(x) { this.x = x; this.y = x + 1; this.z = x + 2; this.w = x + 3; } } new K(0);"
       "var o = new K(10), ok = o.x + o.y + o.z + o.w == 46;",
       4},
  };
  for (const row& r : rows) {
    JSValue o = run_row(r.src);
    ASSERT_TRUE(JS_IsObject(o)) << r.src;
    EXPECT_EQ(js_object_slots_inline(obj(o)) ? obj(o)->inline_room : 0, r.room) << r.src;
    JS_FreeValue(ctx, o);
  }
}

// A constructor whose last object grew past an object's own block makes
// the next one with its slots in one block of their own, with room for all
// that the last one held, so that its additions move nothing; a prediction
// that fails (the constructor adds other keys, or more) only costs the
// moves it would have cost anyway. A collection during the construction
// sees the slots filled so far. Each row runs its script (gc() collects),
// then looks at the object in "o" and at the check the script leaves in
// "ok".
TEST_F(Shapes, AConstructorsObjectTakesTheSlotsItsLastOneGrewToInOneBlock) {
  struct row {
    const char* src;
    int room;  // slots "o" was made with in a block of their own, 0 when it was not
  };
  const row rows[] = {
      {"function Big() { for (var i = 0; i < 30; i++) this['k' + i] = i; } var first = new Big();"
       "var o = new Big(), ok = Object.keys(o).length == 30 && o.k0 + o.k8 + o.k29 == 37;",
       30},
      // the keys depend on the argument: the last object's room, whatever keys follow
      {"function S(big) { if (big) for (var i = 0; i < 20; i++) this['a' + i] = i;"
       " else { this.b0 = 0; this.b1 = 1; this.b2 = 2; } } new S(true);"
       "var o = new S(false), ok = Object.keys(o).join() == 'b0,b1,b2' && o.b2 === 2;",
       20},
      // ... and then the newest keys are the small object's: the big one grows as before
      {"var o = new S(true), ok = Object.keys(o).length == 20 && o.a19 === 19 && o.a0 === 0;", 0},
      // more keys than a prediction covers: the rest grow the block
      {"function H(n) { for (var i = 0; i < n; i++) this['h' + i] = i; } var h1 = new H(30);"
       "var o = new H(100), ok = Object.keys(o).length == 100 && o.h99 === 99 && o.h31 === 31 && o.h0 === 0;",
       32},
      // a collection in the middle of each construction, with cycles through the object
      {"function G() { for (var i = 0; i < 6; i++) this['g' + i] = { up: this, i: i }; gc();"
       " for (var i = 6; i < 30; i++) this['g' + i] = { up: this, i: i }; gc(); } var g1 = new G();"
       "var o = new G(), ok = Object.keys(o).length == 30 && o.g29.up === o && o.g29.i + o.g5.i == 34;",
       30},
      // a class's fields
      {"class F { a = 1; b = 2; c = 3; d = 4; e = 5; f = 6; g = 7; h = 8; i = 9; j = 10; k = 11; l = 12; m = 13;"
       " n = 14; o = 15; p = 16; q = 17; r = 18; s = 19; t = 20; u = 21; v = 22; w = 23; x = 24; y = 25; z = 26; }"
       " var f1 = new F(); var o = new F(), ok = o.a + o.z == 27 && Object.keys(o).length == 26;",
       26},
      // keys deleted during the construction: the slots shrink with the entries, in their block
      {"function D(del) { for (var i = 0; i < 30; i++) this['d' + i] = i;"
       " if (del) for (var i = 0; i < 26; i++) delete this['d' + i];"
       " this.last = 'x'; } var d1 = new D(false);"
       "var o = new D(true), ok = Object.keys(o).join() == 'd26,d27,d28,d29,last' && o.d29 === 29;",
       5},
  };
  define_gc();
  for (const row& r : rows) {
    JSValue o = run_row(r.src);
    ASSERT_TRUE(JS_IsObject(o)) << r.src;
    JSObject* p = obj(o);
    // made so, the object's own block has no room for slots
    bool presized = !js_object_slots_inline(p) && p->inline_room == 0;
    EXPECT_EQ(presized, r.room != 0) << r.src;
    if (presized)
      EXPECT_GE(js_malloc_usable_size_rt(rt, p->prop), sizeof(JSProperty) * static_cast<size_t>(r.room)) << r.src;
    JS_FreeValue(ctx, o);
  }
}

// `new` remembers where the function's "prototype" was and the empty shape
// it gave; each row changes what that memory relies on between two
// constructions and checks the second against a fresh lookup.
TEST_F(Shapes, ConstructionsFollowThePrototypeTheyFind) {
  const char* const rows[] = {
      // the prototype replaced
      "function F() { this.v = 1; } var a = new F(); F.prototype = { m: 2 }; var b = new F();"
      "var ok = Object.getPrototypeOf(a) !== Object.getPrototypeOf(b) && Object.getPrototypeOf(b) === F.prototype"
      " && b.m === 2 && a.m === undefined && b.v === 1;",
      // closures of one code, each with its own prototype, in turn
      "function mk() { return function G() {}; } var G1 = mk(), G2 = mk();"
      "G1.prototype.k = 1; G2.prototype.k = 2; var x = [new G1(), new G2(), new G1(), new G2()];"
      "var ok = x.map(function (o) { return o.k; }).join() == '1,2,1,2' && Object.getPrototypeOf(x[2]) === "
      "G1.prototype;",
      // closures of one code in turn, each with a shape of its own: one with
      // "prototype" where the first has it, one whose entries were compacted
      // so that another key stands there
      "function mk() { return function G() {}; } var G1 = mk(), G2 = mk(), G3 = mk(); G3.extra = 1;"
      "for (var i = 0; i < 8; i++) G2['a' + i] = i; delete G2.name; delete G2.length;"
      "for (var i = 0; i < 8; i++) delete G2['a' + i]; G2.b0 = { k: 'b0' }; G2.b1 = { k: 'b1' };"
      "G1.prototype.k = 1; G2.prototype.k = 2; G3.prototype.k = 3; var x = [];"
      "for (var i = 0; i < 3; i++) x.push(new G1(), new G2(), new G3());"
      "var ok = x.map(function (o) { return o.k; }).join() == '1,2,3,1,2,3,1,2,3' && "
      "Object.getPrototypeOf(x[7]) === G2.prototype && Object.getPrototypeOf(x[8]) === G3.prototype;",
      // the slot remembered from one closure holds another key, an object, in the next one's shape
      "function mk() { return function G() {}; } var G0 = mk(), G4 = mk();"
      "Object.defineProperty(G0, 'length', { get() { return 0; } }); G0.prototype.k = 0;"
      "for (var i = 0; i < 8; i++) G4['a' + i] = { k: 'a' + i }; delete G4.name; delete G4.length;"
      "for (var i = 0; i < 6; i++) delete G4['a' + i]; G4.prototype.k = 4;"
      "var x = [new G0(), new G4(), new G0(), new G4()];"
      "var ok = x.map(function (o) { return o.k; }).join() == '0,4,0,4' && Object.getPrototypeOf(x[1]) === "
      "G4.prototype;",
      // a prototype that is no object: the realm's Object.prototype
      "function H() {} new H(); H.prototype = 5; var h = new H(); H.prototype = null; var h2 = new H();"
      "var ok = Object.getPrototypeOf(h) === Object.prototype && Object.getPrototypeOf(h2) === Object.prototype;",
      // the function's own entries changed around its prototype
      "function J() {} new J(); delete J.name; J.extra = 1; var j = new J(); Object.defineProperty(J, 'prototype',"
      " { writable: false }); var j2 = new J();"
      "var ok = Object.getPrototypeOf(j) === J.prototype && Object.getPrototypeOf(j2) === J.prototype;",
      // an instance that changes its own prototype leaves the next alone
      "function K() {} var k1 = new K(); Object.setPrototypeOf(k1, null); k1.z = 1; var k2 = new K();"
      "var ok = Object.getPrototypeOf(k1) === null && Object.getPrototypeOf(k2) === K.prototype && !('z' in k2);",
      // the construction's result: the object made, unless the call gives an
      // object or throws
      "function R(k) { this.k = k; if (k == 1) return { other: 1 }; if (k == 2) return 5; if (k == 3) throw 'x'; }"
      "var a = new R(0), b = new R(1), c = new R(2), t; try { new R(3); } catch (e) { t = e; }"
      "var ok = a.k === 0 && b.other === 1 && !('k' in b) && c.k === 2 && c instanceof R && t === 'x';",
      // another new.target gives its own prototype
      "function A() {} function B() {} new A(); var r = Reflect.construct(A, [], B); var r2 = new A();"
      "var ok = Object.getPrototypeOf(r) === B.prototype && Object.getPrototypeOf(r2) === A.prototype;",
  };
  for (const char* src : rows) {
    JSValue res = JS_Eval(ctx, src, strlen(src), "<t>", JS_EVAL_TYPE_GLOBAL);
    ASSERT_FALSE(JS_IsException(res)) << src << ": " << take_error(ctx);
    JS_FreeValue(ctx, res);
    JSValue ok = JS_GetPropertyStr(ctx, ctx->global_obj, "ok");
    EXPECT_TRUE(JS_IsBool(ok) && JS_VALUE_GET_BOOL(ok)) << src;
    JS_FreeValue(ctx, ok);
  }
}

// Closures of one code, each with its own prototype, keep apart the shape
// their constructions start from; a class constructor, which has a home
// object, leaves it to its code.
TEST_F(Shapes, EachFunctionHoldsTheShapeOfItsConstructions) {
  const char* src =
      "function mk() { return function G() {}; } var G1 = mk(), G2 = mk();"
      "var a = new G1(), b = new G2(), c = new G1(); G2.prototype = { q: 1 }; var d = new G2(), e = new G1();"
      "var K = class {}, k1 = new K(), k2 = new K();";
  JSValue res = JS_Eval(ctx, src, strlen(src), "<t>", JS_EVAL_TYPE_GLOBAL);
  ASSERT_FALSE(JS_IsException(res)) << take_error(ctx);
  JS_FreeValue(ctx, res);
  auto global = [&](const char* name) {
    JSValue v = JS_GetPropertyStr(ctx, ctx->global_obj, name);
    JS_FreeValue(ctx, v);  // the global keeps it
    return obj(v);
  };
  auto prototype_of = [&](const char* name) {
    JSValue f = JS_GetPropertyStr(ctx, ctx->global_obj, name);
    JSValue proto = JS_GetPropertyStr(ctx, f, "prototype");
    JS_FreeValue(ctx, proto);
    JS_FreeValue(ctx, f);
    return obj(proto);
  };
  JSShape* g1 = js_func_held_shape(global("G1"));
  JSShape* g2 = js_func_held_shape(global("G2"));
  ASSERT_TRUE(g1 && g2);
  EXPECT_EQ(g1->proto, prototype_of("G1"));
  EXPECT_EQ(g2->proto, prototype_of("G2"));  // refreshed after the prototype changed
  EXPECT_EQ(global("a")->shape, g1);
  EXPECT_EQ(global("e")->shape, g1);
  EXPECT_EQ(global("d")->shape, g2);
  EXPECT_NE(global("b")->shape, g2);
  EXPECT_EQ(global("G1")->u.func.function_bytecode->ctor_shape, nullptr);
  JSObject* k = global("K");
  EXPECT_EQ(js_func_held_shape(k), nullptr);
  EXPECT_EQ(js_func_home_object(k), prototype_of("K"));
  ASSERT_NE(k->u.func.function_bytecode->ctor_shape, nullptr);
  EXPECT_EQ(k->u.func.function_bytecode->ctor_shape, global("k2")->shape);
}

// A constructor holds the empty shape of its instances, which holds their
// prototype, which names the constructor: the collector frees that ring
// (the function's mark of its shape), and a function freed by its count
// alone gives its shape back.
TEST_F(Shapes, AConstructorAndItsRememberedShapeAreCollected) {
  const char* const rows[] = {
      // a code of its own per constructor
      "(function () { for (var i = 0; i < 50; i++) { var C = new Function('this.a = 1'); new C(); new C(); } })();",
      // closures of one code, a prototype each
      "(function () { function mk() { return function () { this.a = 1; }; }"
      " for (var i = 0; i < 50; i++) { var C = mk(); new C(); new C(); } })();",
      // no ring: a prototype that does not name its constructor
      "(function () { function mk() { return function () { this.a = 1; }; }"
      " for (var i = 0; i < 50; i++) { var C = mk(); C.prototype = { b: i }; new C(); } })();",
      // a class constructor's shape, held by its code
      "(function () { for (var i = 0; i < 50; i++) { var C = class { constructor() { this.a = 1; } }; new C(); } })();",
      // one constructor: the shape its object went from, kept by the
      // runtime, is let go by the collection
      "(function () { var C = function () { this.a = 1; this.b = 2; }; new C(); })();",
  };
  for (const char* src : rows) {
    auto run = [&] {
      JSValue res = JS_Eval(ctx, src, strlen(src), "<t>", JS_EVAL_TYPE_GLOBAL);
      ASSERT_FALSE(JS_IsException(res)) << src << ": " << take_error(ctx);
      JS_FreeValue(ctx, res);
      JS_RunGC(rt);
    };
    run();
    size_t blocks = rt->malloc_state.malloc_count;
    run();
    EXPECT_EQ(rt->malloc_state.malloc_count, blocks) << src;
  }
}

// A constructor whose body only stores parameters and plain constants into
// fields of this is told apart once; any other body runs as code.
TEST_F(Shapes, ConstructorsThatOnlyStoreAreToldApart) {
  // as many stores as an object's own block has slots for, and one more
  auto storing = [](int n) {
    std::string params, stores;
    for (int i = 0; i < n; i++) {
      std::string name = "p" + std::to_string(i);
      params += (i ? ", " : "") + name;
      stores += " this." + name + " = " + name + ";";
    }
    return "function C(" + params + ") {" + stores + " }";
  };
  const std::string as_many = storing(JS_OBJECT_INLINE_SLOTS), too_many = storing(JS_OBJECT_INLINE_SLOTS + 1);
  struct row {
    const char* src;  // defines C
    int stores;       // -1: not such a body
  };
  const row rows[] = {
      {"function C(a, b) { this.car = a; this.cdr = b; }", 2},
      {"function C(a) { this.n = null; this.u = void 0; this.t = true; this.f = false;"
       " this.m = -1; this.s = 7; this.b = 100; this.a = a; }",
       8},
      // a class constructor first looks for its class's field initialiser
      {"var C = class { constructor(a) { this.a = a; } };", -1},
      {as_many.c_str(), JS_OBJECT_INLINE_SLOTS},
      {too_many.c_str(), -1},
      {"function C() {}", -1},
      {"function C(a) { this.a = a + 1; }", -1},
      {"function C(a) { this.a = a; f(); } function f() {}", -1},
      {"var g = 1; function C(a) { this.a = g; }", -1},
      {"function C(a) { this.a = 1000; }", -1},  // a constant of the 16-bit push
      {"function C(a) { this.a = 'x'; }", -1},
      {"function C(a) { this.a = arguments[0]; }", -1},
      {"function C(a) { this.f = function () { return a; }; }", -1},
      {"function C(a = 1) { this.a = a; }", -1},
      {"function C(a) { this[0] = a; }", -1},
      {"function C(a) { this.a = a; return { z: 1 }; }", -1},
      {"var C = class { x = 1; constructor(a) { this.a = a; } };", -1},
  };
  for (const row& r : rows) {
    // the first construction makes the function's "prototype"
    std::string src = std::string("(function () {") + r.src + " new C(1); new C(2); return C; })()";
    JSValue c = JS_Eval(ctx, src.c_str(), src.size(), "<t>", JS_EVAL_TYPE_GLOBAL);
    ASSERT_TRUE(JS_IsObject(c)) << r.src << ": " << take_error(ctx);
    uint32_t stores = obj(c)->u.func.function_bytecode->ctor_stores;
    EXPECT_EQ(stores == JS_CTOR_STORES_NONE ? -1 : static_cast<int>(js_ctor_stores_count(stores)), r.stores) << r.src;
    JS_FreeValue(ctx, c);
  }
}

// Such a constructor's object is made with its last shape and its slots at
// once while each store's remembered addition holds. Each row constructs
// (the first construction runs the body and fills the entries), then
// changes what an addition relies on and constructs again; the expected
// texts are the peer's.
TEST_F(Shapes, ConstructorsThatOnlyStoreGiveTheBodysObject) {
  struct row {
    const char* src;  // sets out
    const char* out;
  };
  const row rows[] = {
      // parameters passed, missing and past the declared ones
      {"function P(a, b) { this.car = a; this.cdr = b; } var o1 = new P(1, 'x'), o2 = new P(2), o3 = new P(3, null, 9);"
       " out = d(o1) + d(o2) + d(o3) + (Object.getPrototypeOf(o3) === P.prototype) + (o3 instanceof P);",
       "{car:1wec cdr:xwec}{car:2wec cdr:undefinedwec}{car:3wec cdr:nullwec}truetrue"},
      {"function K(a) { this.n = null; this.u = undefined; this.t = true; this.f = false; this.m = -1; this.s = 7;"
       " this.b = 100; this.a = a; } var w = new K(0); var o = new K({ z: 1 }); out = d(o) + Object.keys(o).join();",
       "{n:nullwec u:undefinedwec t:truewec f:falsewec m:-1wec s:7wec b:100wec a:[object Object]wec}n,u,t,f,m,s,b,a"},
      // a setter, a read-only property and a proxy appear on the way
      {"function P(a) { this.v = a; } var w = [new P(1), new P(2)]; Object.defineProperty(P.prototype, 'v',"
       " { set: function (x) { log.push('set' + x); }, configurable: true }); var o = new P(3); out = d(o) + "
       "log.join();",
       "{}set3"},
      {"function P(a) { this.w = a; } var w = [new P(1), new P(2)]; Object.defineProperty(Object.prototype, 'w',"
       " { value: 0, writable: false, configurable: true }); var o = new P(3); out = d(o) + o.w;"
       " delete Object.prototype.w; out += d(new P(4));",
       "{}0{w:4wec}"},
      {"function P(a) { 'use strict'; this.w = a; } var w = [new P(1), new P(2)]; "
       "Object.defineProperty(Object.prototype, 'w',"
       " { value: 0, writable: false, configurable: true }); try { new P(3); out = 'no'; }"
       " catch (e) { out = e.constructor.name; } delete Object.prototype.w; out += d(new P(5));",
       "TypeError{w:5wec}"},
      {"function P(a) { this.g = a; } var w = [new P(1), new P(2)]; Object.defineProperty(Object.prototype, 'g',"
       " { set: function (x) { log.push('g' + x); }, configurable: true }); var o = new P(3);"
       " delete Object.prototype.g; out = d(o) + d(new P(4)) + log.join();",
       "{}{g:4wec}g3"},
      {"function P(a) { this.k = a; } var w = [new P(1), new P(2)]; Object.setPrototypeOf(P.prototype,"
       " new Proxy({}, { set: function (t, k, v, r) { log.push(k + v); return true; } })); var o = new P(3);"
       " out = d(o) + log.join();",
       "{}k3"},
      // another prototype, closures of one code with a prototype each
      {"function P(a) { this.k = a; } var w = [new P(1), new P(2)]; P.prototype = { q: 1 }; var o = new P(3);"
       " out = d(o) + o.q + (Object.getPrototypeOf(o) === P.prototype);",
       "{k:3wec}1true"},
      {"function mk() { return function (a, b) { this.a = a; this.b = b; }; } var A = mk(), B = mk();"
       " A.prototype.s = 'A'; B.prototype.s = 'B'; var r = []; for (var i = 0; i < 4; i++) {"
       " var x = new A(i, 1), y = new B(i, 2); r.push(x.s + x.a + x.b + y.s + y.a + y.b + d(y)); } out = r.join();",
       "A01B02{a:0wec b:2wec},A11B12{a:1wec b:2wec},A21B22{a:2wec b:2wec},A31B32{a:3wec b:2wec}"},
      // a class constructor, a key stored twice, later additions
      {"class C { constructor(a, b) { this.a = a; this.b = b; } } var w = new C(1, 2); var o = new C(3, 4);"
       " out = d(o) + (o instanceof C); try { C(); } catch (e) { out += e.constructor.name; }",
       "{a:3wec b:4wec}trueTypeError"},
      {"function P(a, b) { this.a = a; this.a = b; } var w = new P(1, 2); out = d(new P(3, 4));", "{a:4wec}"},
      {"function P(a) { this.a = a; } new P(1); var o = new P(2); o.b = 3; o.c = 4; out = d(o) + d(new P(5));",
       "{a:2wec b:3wec c:4wec}{a:5wec}"},
      // another new.target, a frozen prototype, objects stored in fields
      {"function P(a) { this.a = a; } function Q() {} var w = [new P(1), new P(2)]; var o = Reflect.construct(P, [3], "
       "Q);"
       " out = d(o) + (Object.getPrototypeOf(o) === Q.prototype) + d(Reflect.construct(P, [4]));",
       "{a:3wec}true{a:4wec}"},
      {"function P(a) { this.a = a; } var w = [new P(1), new P(2)]; Object.freeze(P.prototype); var o = new P(3);"
       " Object.preventExtensions(o); out = d(o) + d(new P(4));",
       "{a:3wec !x}{a:4wec}"},
      {"function P(a, b) { this.a = a; this.b = b; } var x = new P(1, 2); var y = new P(x, x); x = null;"
       " out = d(y.a) + (y.a === y.b);",
       "{a:1wec b:2wec}true"},
      // after the last construction's way was remembered: a shape on it gets a newer child, a prototype
      // further up gets a setter, the prototype is replaced by one whose objects were built the same way
      {"function P(a, b) { this.a = a; this.b = b; } var w = [new P(1, 2), new P(3, 4), new P(5, 6)];"
       " var x = Object.create(P.prototype); x.a = 0; x.c = 9; var o = new P(7, 8); out = d(o) + d(new P(9, 10))"
       " + d(x);",
       "{a:7wec b:8wec}{a:9wec b:10wec}{a:0wec c:9wec}"},
      {"function B() {} function P(a) { this.a = a; } P.prototype = Object.create(B.prototype);"
       " var w = [new P(1), new P(2), new P(3)]; Object.defineProperty(B.prototype, 'a', { set: function (v) {"
       " log.push('a' + v); }, configurable: true }); var o = new P(4); out = d(o) + log.join() + d(new P(5));",
       "{}a4{}"},
      {"function P(a) { this.a = a; } var p1 = P.prototype, w = [new P(1), new P(2), new P(3)];"
       " var p2 = P.prototype = Object.create(p1); var v = [new P(4), new P(5)]; Object.defineProperty(p2, 'a',"
       " { set: function (x) { log.push('s' + x); }, configurable: true }); var o = new P(6); P.prototype = p1;"
       " out = d(o) + d(new P(7)) + log.join() + (Object.getPrototypeOf(w[2]) === p1);",
       "{}{a:7wec}s6true"},
  };
  const char* prelude =
      "function d(o) { return '{' + Object.getOwnPropertyNames(o).map(function (k) {"
      " var p = Object.getOwnPropertyDescriptor(o, k); return k + ':' + String(p.value) + (p.writable ? 'w' : '')"
      " + (p.enumerable ? 'e' : '') + (p.configurable ? 'c' : ''); }).join(' ') + (Object.isExtensible(o) ? '}' : ' "
      "!x}'); }";
  for (const row& r : rows) {
    std::string src = std::string("(function () { var out, log = []; ") + prelude + r.src + " return out; })()";
    JSValue out = JS_Eval(ctx, src.c_str(), src.size(), "<t>", JS_EVAL_TYPE_GLOBAL);
    ASSERT_TRUE(JS_IsString(out)) << r.src << ": " << take_error(ctx);
    const char* text = JS_ToCString(ctx, out);
    EXPECT_STREQ(text, r.out) << r.src;
    JS_FreeCString(ctx, text);
    JS_FreeValue(ctx, out);
  }
}

// A constructor that only stores remembers the identity of the shape its
// last construction ended at, which a later one checks instead of each
// store's entry; when the identities wrap around it is forgotten with the
// entries, since an identity handed out again could name another shape.
TEST_F(Shapes, AConstructorsRememberedWayIsForgottenWhenIdentitiesWrap) {
  const char* src = "function P(a, b) { this.a = a; this.b = b; } new P(1, 2); new P(3, 4); P";
  JSValue c = JS_Eval(ctx, src, strlen(src), "<t>", JS_EVAL_TYPE_GLOBAL);
  ASSERT_TRUE(JS_IsObject(c)) << take_error(ctx);
  JSFunctionBytecode* b = obj(c)->u.func.function_bytecode;
  ASSERT_EQ(js_ctor_stores_count(b->ctor_stores), 2u);
  const JSCtorMemo* memo = js_ctor_memo(b, 2);
  JSValue o = JS_CallConstructor(ctx, c, 0, nullptr);
  ASSERT_TRUE(JS_IsObject(o));
  EXPECT_EQ(memo->last_id, obj(o)->shape->id);
  JS_FreeValue(ctx, o);
  rt->shape_id_last = JS_SHAPE_ID_LIMIT - 1;
  JSValue w = JS_NewObject(ctx);
  JS_SetPropertyStr(ctx, w, "wrapsTheIdentities", JS_NewInt32(ctx, 1));
  JS_FreeValue(ctx, w);
  ASSERT_LT(rt->shape_id_last, 1000000u);
  EXPECT_EQ(memo->last_id, 0u);
  // the next constructions find their way again and remember it
  const char* again = "var o = new P(5, 6), q = new P(7, 8); Object.keys(q).join() + q.a + q.b + o.a";
  JSValue r = JS_Eval(ctx, again, strlen(again), "<t>", JS_EVAL_TYPE_GLOBAL);
  const char* text = JS_ToCString(ctx, r);
  EXPECT_STREQ(text, "a,b785");
  JS_FreeCString(ctx, text);
  JS_FreeValue(ctx, r);
  JSValue q = JS_GetPropertyStr(ctx, ctx->global_obj, "q");
  EXPECT_EQ(memo->last_id, obj(q)->shape->id);
  JS_FreeValue(ctx, q);
  JS_FreeValue(ctx, c);
}

TEST_F(Shapes, NoMemoryForANewObjectLeavesNothingBehind) {
  JSValue proto = JS_NewObject(ctx);
  JS_SetMemoryLimit(rt, rt->malloc_state.malloc_size);
  EXPECT_TRUE(JS_IsException(JS_NewObjectProto(ctx, proto)));
  EXPECT_TRUE(JS_IsException(JS_NewArray(ctx)));
  JS_SetMemoryLimit(rt, SIZE_MAX);
  JS_FreeValue(ctx, JS_GetException(ctx));
  JS_FreeValue(ctx, proto);
}

}  // namespace
