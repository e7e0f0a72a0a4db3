// The SDK's object-model assets, the event procedure's group table and the
// main window's self-ownership (freed exactly once, whichever of the end
// of the window and the detach of its handler comes first; ASan catches a
// second free or a leak).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/dvapp_window.h"
#include "tests/support/host_table.h"

namespace {

// A handler that records what reaches it.
class recording_handler : public dravin::event_handler {
 public:
  // The log is borrowed, and even the destructor writes to it, so the vector must outlive the
  // handler. The tests declare the vector before they make the handler.
  explicit recording_handler(std::vector<std::string>* log) : log(log) {}
  ~recording_handler() override { log->push_back("deleted"); }
  void element_attached(DV_HELEMENT) override { log->push_back("attached"); }
  void element_detached(DV_HELEMENT he) override {
    log->push_back("detached");
    // The base call drops the handler's own reference and may delete this object, so "detached" is
    // logged before it and nothing may touch a member after it.
    dravin::event_handler::element_detached(he);
  }
  // True becomes the event procedure's answer 1 in the timer rows; on_size returns nothing and its
  // row expects 0.
  bool on_timer(DV_HELEMENT) override {
    log->push_back("timer");
    return true;
  }
  bool on_timer_with_id(DV_HELEMENT, uint32_t id) override {
    log->push_back("timer " + std::to_string(id));
    return true;
  }
  void on_size(DV_HELEMENT) override { log->push_back("size"); }
  std::vector<std::string>* log;
};

TEST(DvappSdk, AssetCountsAndInterface) {
  std::vector<std::string> log;
  // No delete matches this new: the handler frees itself when its count reaches 0, which here
  // happens inside the detach call at the end.
  auto* h = new recording_handler(&log);
  vom_asset_t* flat = h;
  EXPECT_EQ(h->ref_count(), 1) << "a handler owns itself from the start";
  EXPECT_EQ(dravin::om::add_ref(flat), 2) << "the table's add_ref answers the new count";
  EXPECT_EQ(flat->isa->asset_release(flat), 1);
  void* out = nullptr;
  // The rows share one handler, so count_after builds up from row to row. The count enters at 1,
  // the second row raises it to 2, and the two refused names must leave it at 2. A moved or added
  // row changes the counts after it.
  struct row {
    const char* name;
    bool with_out;
    bool answer;
    int count_after;
    const char* why;
  } rows[] = {
      {VOM_ASSET_INTERFACE, false, true, 1, "the identifier without an out pointer adds nothing"},
      {VOM_ASSET_INTERFACE, true, true, 2, "handed out: one reference more"},
      {"ORG.DRAVIN.OM.ASSET", true, false, 2, "another case is another name"},
      {VOM_ASSET_INTERFACE "x", true, false, 2, "a trailing character is another name"},
  };
  for (const row& r : rows) {
    // Cleared for each row, because the second row leaves a pointer here and the refused rows must
    // prove that nothing was written.
    out = nullptr;
    EXPECT_EQ(flat->isa->asset_get_interface(flat, r.name, r.with_out ? &out : nullptr), r.answer) << r.why;
    EXPECT_EQ(h->ref_count(), r.count_after) << r.why;
    if (r.answer && r.with_out) {
      EXPECT_EQ(out, static_cast<void*>(flat)) << r.why;
    }
    if (!r.answer) {
      EXPECT_EQ(out, nullptr) << r.why;
    }
  }
  EXPECT_EQ(flat->isa->asset_get_passport(flat), nullptr) << "a class without script interface";
  // Gives back the reference the second row handed out, taking the count from 2 to 1. The empty
  // log then shows that the handler is still alive.
  dravin::om::release(flat);
  EXPECT_TRUE(log.empty());
  // The detach takes the handler's own reference: it goes during the call.
  uint32_t detach = 0;
  // Command 0 is the detach. The count falls from 1 to 0 during the call, so h and flat dangle
  // afterwards and only the log may be read.
  EXPECT_EQ(dravin::event_handler_raw::event_procedure(static_cast<dravin::event_handler_raw*>(h), 0,
                                                       DV_HANDLE_INITIALIZATION, &detach),
            1u);
  EXPECT_EQ(log, (std::vector<std::string>{"detached", "deleted"}));
}

TEST(DvappSdk, EventProcedureGroupTable) {
  std::vector<std::string> log;
  auto* h = new recording_handler(&log);
  // The procedure takes its tag as an untyped pointer, so the conversion to the raw base has to
  // come first. A void pointer made straight from h would skip any adjustment between the two
  // classes.
  void* tag = static_cast<dravin::event_handler_raw*>(h);
  uint32_t command = 0, timer_id = 0, subscription = 0xFFFFFFFFu;
  dv_som_params som{};
  dv_mouse_params mouse{};
  // Several rows point at the same record, so each row's before function refills it just ahead of
  // the call. The lambdas capture by reference and write to the very variables that the record
  // column points to.
  struct row {
    uint32_t group;
    void* record;
    std::function<void()> before;
    uint32_t answer;
    const char* logged;  // what the handler saw, or "" for nothing
    const char* why;
  } rows[] = {
      {DV_HANDLE_INITIALIZATION, &command, [&] { command = 1; }, 1, "attached", "command 1 attaches"},
      {DV_HANDLE_INITIALIZATION, &command, [&] { command = 7; }, 1, "", "other commands: nothing, still 1"},
      {uint32_t(DV_SUBSCRIPTIONS_REQUEST), &subscription, [&] { subscription = 0x5; }, 1, "",
       "the query answers every group"},
      {DV_HANDLE_TIMER, &timer_id, [&] { timer_id = 0; }, 1, "timer", "id 0 is the plain timer"},
      {DV_HANDLE_TIMER, &timer_id, [&] { timer_id = 5; }, 1, "timer 5", "other ids go with their id"},
      {DV_HANDLE_SIZE, nullptr, [] {}, 0, "size", "size has no record and answers 0"},
      {DV_HANDLE_MOUSE, &mouse, [] {}, 0, "", "events are not handled"},
      {DV_HANDLE_SOM, &som,
       [&] {
         // The result starts as the record's own address, a marker that is not null. Finding null
         // afterwards proves that the procedure wrote the missing passport and did not just leave
         // the field alone.
         som = dv_som_params{DV_SOM_GET_PASSPORT, &som};
       },
       1, "", "command 0: the passport (none here)"},
      {DV_HANDLE_SOM, &som,
       [&] {
         // Here the result starts as null, so the handler's address can only come from the call.
         som = dv_som_params{DV_SOM_GET_ASSET, nullptr};
       },
       1, "", "command 1: the asset"},
      {DV_HANDLE_SOM, &som,
       [&] {
         // The same marker used the other way round: it must still be there after an unknown
         // command.
         som = dv_som_params{2, &som};
       },
       0, "", "other commands: untouched"},
      {3, nullptr, [] {}, 0, "", "not a group"},
      {0x10000, nullptr, [] {}, 0, "", "not a group"},
      {0x8001, nullptr, [] {}, 0, "", "not a group"},
  };
  for (const row& r : rows) {
    // Emptied for each row, so that the front entry compared below belongs to this row's call.
    log.clear();
    r.before();
    EXPECT_EQ(dravin::event_handler_raw::event_procedure(tag, 0, r.group, r.record), r.answer) << r.why;
    EXPECT_EQ(log.empty() ? std::string() : log.front(), std::string(r.logged)) << r.why;
    // The request row fills the subscription with 0x5 first, so the full mask must have been
    // written by the call.
    if (r.group == uint32_t(DV_SUBSCRIPTIONS_REQUEST)) {
      EXPECT_EQ(subscription, uint32_t(DV_HANDLE_ALL)) << r.why;
    }
    if (r.group == DV_HANDLE_SOM && som.command == DV_SOM_GET_PASSPORT) {
      EXPECT_EQ(som.result, nullptr) << r.why;
    }
    if (r.group == DV_HANDLE_SOM && som.command == DV_SOM_GET_ASSET) {
      EXPECT_EQ(som.result, static_cast<vom_asset_t*>(h)) << r.why;
    }
    if (r.group == DV_HANDLE_SOM && som.command == 2) {
      EXPECT_EQ(som.result, &som) << r.why;
    }
  }
  EXPECT_EQ(dravin::event_handler_raw::event_procedure(nullptr, 0, DV_HANDLE_TIMER, &timer_id), 0u)
      << "a null tag answers 0";
  // The detach drops the last reference and deletes the handler; without it the test would leak
  // it. The tag must not be used after this.
  command = 0;
  dravin::event_handler_raw::event_procedure(tag, 0, DV_HANDLE_INITIALIZATION, &command);
}

// The main window ties itself once, and ends with the last of its two
// references, in either order.
TEST(DvappSdk, WindowEndsOnceInEitherOrder) {
  // The recording table is shared by all tests of the program, so each pass clears it before it
  // counts calls.
  dravin_test::host_table_state& rec = dravin_test::host_table();
  for (bool detach_first : {false, true}) {
    rec.clear();
    auto* w = new dravin::dvapp(false);
    EXPECT_EQ(w->ref_count(), 2) << "its own and the engine window's";
    w->load_url(u"this://app/none.htm");
    w->show(false);
    w->load_url(u"this://app/none.htm");
    EXPECT_EQ(rec.texts("callback").size(), 1u) << "the callback is installed once";
    EXPECT_EQ(rec.texts("attach").size(), 1u) << "the handler is attached once";
    EXPECT_EQ(rec.calls.back().what, "load");
    // show(false) sends command 1 with state 1
    bool saw_show = false;
    // Each recorded command overwrites the flag, so the last command decides: it must be the one
    // that show(false) sent.
    for (const dravin_test::host_call& c : rec.calls)
      if (c.what == "command") saw_show = c.a == DV_WINDOW_SET_STATE && c.b == DV_WINDOW_STATE_SHOWN;
    EXPECT_TRUE(saw_show);
    // A script still holding the asset keeps the object, with a null handle.
    w->asset_add_ref();
    // The extra reference makes the count 3 here. Ending the window drops its own and the engine
    // window's, which leaves 1, so w can still be read below.
    dravin_test::end_host_window(w, detach_first);
    EXPECT_EQ(w->native_handle(), nullptr);
    EXPECT_EQ(w->ref_count(), 1);
    w->asset_release();  // the last reference frees it; ASan sees any second free
  }
  // A window whose creation failed, or that was never tied, gives its
  // references back through release_untied.
  rec.clear();
  rec.create_fails = true;
  auto* failed = new dravin::dvapp(true);
  EXPECT_EQ(failed->ref_count(), 1) << "no engine window, no reference for it";
  // Only one reference exists here, against two for the window made next, and release_untied has
  // to cope with both counts.
  failed->release_untied();
  rec.clear();
  auto* untied = new dravin::dvapp(true);
  untied->release_untied();
  // Only the recording is read here, since the window has already given up its references.
  EXPECT_EQ(rec.calls.back().what, "command") << "its engine window is destroyed first";
}

}  // namespace
