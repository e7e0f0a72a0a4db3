#include "engine/tool/tl_handle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <new>
#include <thread>
#include <vector>

#include "tests/support/report_recorder.h"

namespace {

struct counters {
  int before_finalize = 0;
  int finalized = 0;
  int destroyed = 0;
};

// An instrumented resource that can also be weakly referenced.
class probe : public tool::resource, public tool::weakable {
 public:
  explicit probe(counters* c, int v = 0) : c_(c), value(v) {}
  ~probe() override { ++c_->destroyed; }
  void before_finalize() override { ++c_->before_finalize; }
  void finalize() override {
    counters* c = c_;
    ++c->finalized;
    EXPECT_EQ(c->before_finalize, c->finalized - 1);
    tool::resource::finalize();  // before_finalize, then the deletion
    EXPECT_EQ(c->before_finalize, c->finalized);
  }
  bool operator==(const probe& o) const { return value == o.value; }

  counters* c_;
  int value;
};

int count_of(const tool::resource* r) { return r->_ref_cntr; }

TEST(Handle, LifecycleTable) {
  struct step {
    const char* name;
    std::function<void(probe*)> run;  // works on a fresh probe that no handle holds
    int count_after;                  // the probe's count at the end (when alive)
    int finalized;                    // how often it was finalized
  };
  const step steps[] = {
      {"handle, copy, both destroyed",
       [](probe* p) {
         EXPECT_EQ(count_of(p), 0);
         tool::handle<probe> a(p);
         EXPECT_EQ(count_of(p), 1);
         tool::handle<probe> b = a;
         EXPECT_EQ(count_of(p), 2);
       },
       0, 1},
      {"set with the held pointer changes nothing",
       [](probe* p) {
         // A release before the add would finalize the object here.
         tool::handle<probe> h(p);
         h.set(p);
         h = p;
         EXPECT_EQ(count_of(p), 1);
         EXPECT_EQ(h.ptr(), p);
       },
       0, 1},
      {"move keeps the count, self move changes nothing",
       [](probe* p) {
         tool::handle<probe> a(p);
         tool::handle<probe> b(std::move(a));
         EXPECT_TRUE(a.is_null());
         EXPECT_EQ(count_of(p), 1);
         tool::handle<probe>& self = b;
         b = std::move(self);
         EXPECT_EQ(b.ptr(), p);
         EXPECT_EQ(count_of(p), 1);
         tool::handle<probe> c;
         c = std::move(b);
         EXPECT_EQ(count_of(p), 1);
         EXPECT_TRUE(b.is_null());
       },
       0, 1},
      {"null assigned to a full handle releases, to an empty one does nothing",
       [](probe* p) {
         tool::handle<probe> a(p);
         a = nullptr;
         EXPECT_TRUE(a.is_null());
         a = nullptr;
         EXPECT_FALSE(bool(a));
       },
       0, 1},
      {"reassignment releases the old object",
       [](probe* p) {
         counters other;
         tool::handle<probe> a(new probe(&other));
         tool::handle<probe> b(p);
         a = b;
         EXPECT_EQ(other.finalized, 1);
         EXPECT_EQ(other.destroyed, 1);
         EXPECT_EQ(count_of(p), 2);
       },
       0, 1},
      {"a weak handle converted to a strong one adds exactly one",
       [](probe* p) {
         tool::handle<probe> a(p);
         tool::weak_handle<probe> w(p);
         EXPECT_EQ(count_of(p), 1);
         tool::handle<probe> s(w);
         EXPECT_EQ(count_of(p), 2);
         tool::handle<probe> t;
         t = w;
         EXPECT_EQ(count_of(p), 3);
       },
       0, 1},
      {"an object no handle takes is never finalized",
       [](probe* p) {
         tool::weak_handle<probe> w(p);
         EXPECT_EQ(w.ptr(), p);
       },
       0, 0},
  };
  for (const step& s : steps) {
    SCOPED_TRACE(s.name);
    counters c;
    probe* p = new probe(&c);
    s.run(p);
    EXPECT_EQ(c.finalized, s.finalized);
    EXPECT_EQ(c.destroyed, s.finalized);
    if (c.destroyed == 0) {
      EXPECT_EQ(count_of(p), s.count_after);
      delete p;
    }
  }
}

TEST(Handle, ReleaseBelowZeroAndDeletionWithReferencesReport) {
  counters c;
  probe* p = new probe(&c);
  {
    dravin_test::report_recorder rec;
    EXPECT_EQ(p->release(), -1);
    EXPECT_TRUE(rec.only("_ref_cntr > 0"));
    EXPECT_EQ(rec.reports()[0].file, "engine/tool/tl_handle");
    EXPECT_EQ(count_of(p), -1);
    EXPECT_EQ(c.finalized, 0);
  }
  p->_ref_cntr = 2;
  {
    dravin_test::report_recorder rec;
    delete p;
    EXPECT_TRUE(rec.only("_ref_cntr == 0"));
  }
  EXPECT_EQ(c.destroyed, 1);
}

TEST(Handle, CopiesAndAssignmentsDoNotTakeTheSourcesCount) {
  counters c1, c2;
  tool::handle<probe> a(new probe(&c1, 1));
  tool::handle<probe> b(a);
  probe copy(*a);
  EXPECT_EQ(count_of(&copy), 0);
  tool::handle<probe> d(new probe(&c2, 2));
  *d = *a;  // a value assignment between two held objects
  EXPECT_EQ(count_of(d.ptr()), 1);
  EXPECT_EQ(count_of(a.ptr()), 2);
  EXPECT_EQ(d->value, 1);
}

TEST(Handle, EqualityUsesTheObjectsOwnEquality) {
  counters c;
  tool::handle<probe> a(new probe(&c, 5)), b(new probe(&c, 5)), d(new probe(&c, 6));
  tool::handle<probe> empty, empty2;
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a == d);
  EXPECT_TRUE(a != d);
  EXPECT_TRUE(empty == empty2);
  EXPECT_TRUE(empty == nullptr);
  EXPECT_FALSE(a == empty);
  EXPECT_FALSE(empty == a.ptr());
  EXPECT_TRUE(a == b.ptr());

  // Without an equality of its own a class compares by identity.
  tool::handle<tool::resource> r1(new tool::resource), r2(new tool::resource);
  EXPECT_FALSE(r1 == r2);
  EXPECT_TRUE(r1 == r1.ptr());
}

// A family rooted in resource_x, with a chain and a sibling.
class shape : public tool::resource_x<shape> {};
class polygon : public shape {
  TOOL_CLASS_ID("polygon", shape)
};
class square : public polygon {
  TOOL_CLASS_ID("square", polygon)
};
class circle : public shape {
  TOOL_CLASS_ID("circle", shape)
};

TEST(ClassIdentity, NamesInterfacesAndFamilies) {
  tool::handle<tool::resource> plain(new tool::resource);
  EXPECT_EQ(plain->class_name(), tool::make_slice("[native resource]"));
  EXPECT_EQ(plain->class_name().length, 17u);
  EXPECT_TRUE(plain->is_class_name(tool::make_slice("[native resource]")));
  EXPECT_FALSE(plain->is_class_name(tool::make_slice("[native x-object]")));
  void* out = nullptr;
  EXPECT_TRUE(plain->get_interface(tool::make_slice("[native resource]"), &out));
  EXPECT_EQ(out, plain.ptr());
  EXPECT_TRUE(plain->get_interface(tool::make_slice("[native resource]"), nullptr));
  out = &out;
  EXPECT_FALSE(plain->get_interface(tool::make_slice("other"), &out));
  EXPECT_EQ(out, &out);
  EXPECT_TRUE(plain->is_of_type(nullptr));
  EXPECT_FALSE(plain->is_of_type(shape::class_id()));
  EXPECT_EQ(plain->type_id(), nullptr);

  tool::handle<shape> s(new shape);
  EXPECT_EQ(s->class_name(), tool::make_slice("[native x-object]"));
  EXPECT_EQ(s->class_name().length, 17u);
  EXPECT_TRUE(s->is_of_type(shape::class_id()));
  EXPECT_FALSE(s->is_of_type(nullptr));
  EXPECT_EQ(s->type_id(), shape::class_id());

  tool::handle<square> q(new square);
  EXPECT_EQ(q->class_name(), tool::make_slice("square"));
  EXPECT_EQ(q->type_id(), square::class_id());
  EXPECT_TRUE(tool::is_of_class<square>(q.ptr()));
  EXPECT_TRUE(tool::is_of_class<polygon>(q.ptr()));
  EXPECT_TRUE(tool::is_of_class<shape>(q.ptr()));
  EXPECT_FALSE(tool::is_of_class<circle>(q.ptr()));
  EXPECT_FALSE(q->is_of_type(nullptr));
  EXPECT_FALSE(tool::is_of_class<square>(static_cast<tool::resource*>(nullptr)));

  tool::handle<circle> ci(new circle);
  EXPECT_FALSE(tool::is_of_class<polygon>(ci.ptr()));
  EXPECT_TRUE(tool::is_of_class<shape>(ci.ptr()));
  EXPECT_NE(circle::class_id(), polygon::class_id());
  EXPECT_NE(shape::class_id(), static_cast<tool::type_id_t>(nullptr));
  void* iface = nullptr;
  EXPECT_TRUE(ci->get_interface(tool::make_slice("circle"), &iface));
  EXPECT_EQ(iface, static_cast<tool::resource*>(ci.ptr()));
}

// Behaviors and views derive from resource through a virtual base.
class behavior : public virtual tool::resource {
 public:
  explicit behavior(counters* c) : c_(c) {}
  ~behavior() override { ++c_->destroyed; }
  void finalize() override {
    ++c_->finalized;
    tool::resource::finalize();
  }
  counters* c_;
};
class extra {
 public:
  virtual ~extra() = default;
  int pad[3] = {1, 2, 3};
};
class button : public extra, public behavior {
 public:
  explicit button(counters* c) : behavior(c) {}
};

TEST(Handle, VirtualResourceBaseCountsOnTheSameCounter) {
  counters c;
  button* b = new button(&c);
  tool::resource* as_resource = b;
  EXPECT_NE(static_cast<void*>(as_resource), static_cast<void*>(b));
  {
    tool::handle<button> hb(b);
    tool::handle<behavior> hv(b);
    tool::handle<tool::resource> hr(as_resource);
    EXPECT_EQ(count_of(as_resource), 3);
    EXPECT_EQ(hb.ptr(), b);  // handles keep the pointer of their own type
    hb = nullptr;
    EXPECT_EQ(count_of(as_resource), 2);
  }
  EXPECT_EQ(c.finalized, 1);
  EXPECT_EQ(c.destroyed, 1);
}

TEST(WeakHandle, AnswersNullOnceTheObjectDied) {
  counters c;
  probe* p = new probe(&c);
  tool::weak_handle<probe> none(nullptr);
  EXPECT_TRUE(none.is_null());
  EXPECT_EQ(none.ptr(), nullptr);

  tool::handle<probe> strong(p);
  EXPECT_TRUE(p->_p_ptr.is_null());  // no proxy before the first weak reference
  tool::weak_handle<probe> w1(p);
  tool::weak_handle<probe> w2 = w1;
  tool::weak_handle<probe> w3;
  w3 = strong;
  tool::weak::proxy* proxy = p->_p_ptr.ptr();
  ASSERT_NE(proxy, nullptr);
  EXPECT_EQ(int(proxy->_ref_cntr), 4);  // the object's and three weak handles'
  EXPECT_EQ(count_of(p), 1);            // weak handles never count on the object
  EXPECT_EQ(w1.ptr(), p);
  EXPECT_EQ(w1->value, 0);

  // Keep the proxy observable beyond the object's death.
  tool::handle<tool::weak::proxy> watch(proxy);
  strong = nullptr;
  EXPECT_EQ(c.destroyed, 1);
  EXPECT_TRUE(w1.is_null());
  EXPECT_EQ(w2.ptr(), nullptr);
  EXPECT_EQ(static_cast<probe*>(w3), nullptr);
  tool::handle<probe> revived(w1);
  EXPECT_TRUE(revived.is_null());
  EXPECT_EQ(proxy->ptr(), nullptr);
  EXPECT_EQ(int(proxy->_ref_cntr), 4);  // three weak handles and the watcher

  w1 = tool::weak_handle<probe>();
  w2 = nullptr;
  w3 = static_cast<probe*>(nullptr);
  EXPECT_EQ(int(proxy->_ref_cntr), 1);
  // The watcher is the last holder: it frees the proxy without a report.
}

// An object whose last reference went is finalizing: a weak handle read
// then (by its own finalizer, or by another thread) gives no reference, so
// nothing revives it and it is finalized once.
class dying_probe : public probe {
 public:
  using probe::probe;
  void before_finalize() override {
    probe::before_finalize();
    tool::handle<dying_probe> revived(self);
    revived_in_finalize = !revived.is_null();
  }
  tool::weak_handle<dying_probe> self;
  bool revived_in_finalize = true;
  static inline bool last_revived = true;
  ~dying_probe() override { last_revived = revived_in_finalize; }
};

TEST(WeakHandle, TakesNoReferenceFromAnObjectBeingFinalized) {
  counters c;
  {
    tool::handle<dying_probe> strong(new dying_probe(&c));
    strong->self = strong.ptr();
  }
  EXPECT_EQ(c.finalized, 1);
  EXPECT_EQ(c.destroyed, 1);
  EXPECT_FALSE(dying_probe::last_revived);

  // Another thread takes references while the owner lets its last one go:
  // every reference it got was taken from a live object.
  for (int round = 0; round < 200; ++round) {
    counters rc;
    tool::handle<probe> strong(new probe(&rc));
    const tool::weak_handle<probe> weak(strong.ptr());
    std::atomic<bool> go{false};
    int taken = 0;
    std::thread reader([&] {
      while (!go.load()) {
      }
      for (int i = 0; i < 1000; ++i) {
        tool::handle<probe> h(weak);
        if (!h) break;
        ++taken;
      }
    });
    go.store(true);
    strong = nullptr;
    reader.join();
    EXPECT_EQ(rc.destroyed, 1);
    EXPECT_EQ(rc.finalized, 1);
  }
}

TEST(WeakHandle, ProxyGoesWithTheObjectWhenNoWeakHandleIsLeft) {
  counters c;
  {
    tool::handle<probe> strong(new probe(&c));
    { tool::weak_handle<probe> w(strong.ptr()); }
    EXPECT_EQ(int(strong->_p_ptr->_ref_cntr), 1);
  }
  EXPECT_EQ(c.destroyed, 1);  // and the proxy with it (the leak checker sees the rest)
}

TEST(WeakHandle, AssigningAnotherObjectMovesToItsProxy) {
  counters c;
  tool::handle<probe> a(new probe(&c, 1)), b(new probe(&c, 2));
  tool::weak_handle<probe> w(a.ptr());
  tool::weak::proxy* pa = a->_p_ptr.ptr();
  EXPECT_EQ(int(pa->_ref_cntr), 2);
  w = b.ptr();
  EXPECT_EQ(int(pa->_ref_cntr), 1);
  EXPECT_EQ(int(b->_p_ptr->_ref_cntr), 2);
  EXPECT_EQ(w->value, 2);
}

TEST(WeakHandle, ACopiedObjectHasItsOwnIdentity) {
  counters c;
  tool::handle<probe> a(new probe(&c, 1));
  tool::weak_handle<probe> wa(a.ptr());
  {
    probe copy(*a);
    EXPECT_TRUE(copy._p_ptr.is_null());
    tool::weak_handle<probe> wc(&copy);
    EXPECT_EQ(wc.ptr(), &copy);
    *a = copy;  // assignment keeps each object's own proxy
    EXPECT_EQ(wa.ptr(), a.ptr());
  }
  EXPECT_EQ(wa.ptr(), a.ptr());  // the copy's death left the original's weak handles alone
}

TEST(WeakHandle, BrokenBackPointerIsReported) {
  counters c;
  tool::handle<probe> a(new probe(&c, 1)), b(new probe(&c, 2));
  tool::weak_handle<probe> wb(b.ptr());
  a->_p_ptr = b->_p_ptr;  // a proxy that points elsewhere
  {
    dravin_test::report_recorder rec;
    tool::weak_handle<probe> wa(a.ptr());
    EXPECT_TRUE(rec.only("o->_p_ptr->ptr() == o"));
    EXPECT_EQ(wa.ptr(), b.ptr());  // it takes that proxy anyway
  }
  a->_p_ptr = nullptr;
}

// In-place re-classing: a class of the same size built over a live object
// with the tagged constructors keeps its count and weak proxy.
class layout_a : public tool::resource, public tool::weakable {
 public:
  layout_a() = default;
  explicit layout_a(tool::reclass_t t) : tool::resource(t), tool::weakable(t) {}
  virtual int kind() const { return 1; }
};
class layout_b : public layout_a {
 public:
  explicit layout_b(tool::reclass_t t) : layout_a(t) {}
  int kind() const override { return 2; }
};
static_assert(sizeof(layout_a) == sizeof(layout_b));

TEST(Handle, ReclassingKeepsCountAndWeakReferences) {
  tool::handle<layout_a> h(new layout_a);
  tool::handle<layout_a> h2 = h;
  tool::weak_handle<layout_a> w(h.ptr());
  layout_a* obj = h.ptr();
  layout_a* re = ::new (static_cast<void*>(obj)) layout_b(tool::reclass);
  EXPECT_EQ(re, obj);
  EXPECT_EQ(h->kind(), 2);
  EXPECT_EQ(count_of(obj), 2);
  EXPECT_EQ(w.ptr(), obj);
}

TEST(Handle, CountsHoldAcrossThreads) {
  counters c;
  tool::handle<probe> root(new probe(&c));
  tool::weak_handle<probe> first(root.ptr());  // the proxy is made on one thread
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&root] {
      for (int i = 0; i < 20000; ++i) {
        tool::handle<probe> copy(root);
        tool::weak_handle<probe> w(copy.ptr());
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(count_of(root.ptr()), 1);
  EXPECT_EQ(int(root->_p_ptr->_ref_cntr), 2);
  EXPECT_EQ(c.finalized, 0);
}

TEST(AtomicCounter, OperationsReturnTheNewValue) {
  tool::atomic_counter n(5);
  EXPECT_EQ(++n, 6);
  EXPECT_EQ(--n, 5);
  n = 1;
  EXPECT_EQ(int(n), 1);
  int32_t raw = 10;
  EXPECT_EQ(tool::atomic_increment(&raw), 11);
  EXPECT_EQ(tool::atomic_decrement(&raw), 10);
  EXPECT_EQ(tool::atomic_exchange(&raw, 3), 10);
  EXPECT_EQ(raw, 3);
}

}  // namespace
