// The manipulation manager without a display: configurations it refuses,
// the status a viewport runs through while contacts are down, the content
// transform it computes from the contacts (centroid pans, rails, two-contact
// scale and rotation), and what abandoning and synchronising do. Pointer
// messages are synthesized; the manager reads only their words.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/dmanip/pl_dmanip.h"
#include "platform/touch/pl_touch.h"

namespace {

const HWND WINDOW = reinterpret_cast<HWND>(uintptr_t(0x5150));

// Records what the viewport tells, as lines: "status 3<-1", "content
// 1,0,0,1,30,0", "interaction 100". It may abandon the viewport from a
// callback.
struct handler : IDirectManipulationViewportEventHandler, IDirectManipulationInteractionEventHandler {
  HRESULT QueryInterface(REFIID riid, void** out) override {
    *out = nullptr;
    if (riid == IUnknown::iid || riid == IDirectManipulationViewportEventHandler::iid)
      *out = static_cast<IDirectManipulationViewportEventHandler*>(this);
    else if (riid == IDirectManipulationInteractionEventHandler::iid && interactions)
      *out = static_cast<IDirectManipulationInteractionEventHandler*>(this);
    else
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  HRESULT OnViewportStatusChanged(IDirectManipulationViewport* v, DIRECTMANIPULATION_STATUS now,
                                  DIRECTMANIPULATION_STATUS before) override {
    lines.push_back("status " + std::to_string(now) + "<-" + std::to_string(before));
    if (abandon_on_running && now == DIRECTMANIPULATION_RUNNING) v->Abandon();
    return S_OK;
  }
  HRESULT OnViewportUpdated(IDirectManipulationViewport*) override { return S_OK; }
  HRESULT OnContentUpdated(IDirectManipulationViewport*, IDirectManipulationContent* c) override {
    c->GetContentTransform(last, 6);
    std::string line = "content";
    for (int i = 0; i < 6; ++i) {
      char number[32];
      std::snprintf(number, sizeof number, "%g", std::round(last[i] * 100) / 100 + 0.0);
      line += (i ? "," : " ") + std::string(number);
    }
    lines.push_back(line);
    ++updates;
    return S_OK;
  }
  HRESULT OnInteraction(IDirectManipulationViewport*, DIRECTMANIPULATION_INTERACTION_TYPE t) override {
    lines.push_back("interaction " + std::to_string(t));
    return S_OK;
  }
  ULONG refs = 1;
  bool interactions = true;
  bool abandon_on_running = false;
  std::vector<std::string> lines;
  float last[6] = {1, 0, 0, 1, 0, 0};
  int updates = 0;
};

struct Manipulation : ::testing::Test {
  void SetUp() override {
    platform::register_direct_manipulation_class();
    ASSERT_EQ(CoCreateInstance(CLSID_DirectManipulationManager, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IDirectManipulationManager, reinterpret_cast<void**>(&manager)),
              S_OK);
    ASSERT_EQ(manager->Activate(WINDOW), S_OK);
  }
  void TearDown() override {
    if (viewport) {
      viewport->Abandon();
      viewport->Release();
    }
    manager->Release();
    EXPECT_EQ(events.refs, 1u) << "the viewport keeps its handlers until it is abandoned";
  }
  // A viewport of the configuration with the recording handler, enabled.
  void make(DWORD configuration) {
    ASSERT_EQ(
        manager->CreateViewport(nullptr, WINDOW, IID_IDirectManipulationViewport, reinterpret_cast<void**>(&viewport)),
        S_OK);
    DWORD cookie = 0;
    ASSERT_EQ(viewport->AddEventHandler(WINDOW, &events, &cookie), S_OK);
    ASSERT_EQ(viewport->ActivateConfiguration(configuration), S_OK);
    ASSERT_EQ(viewport->SetViewportOptions(0x14), S_OK);
    ASSERT_EQ(viewport->Enable(), S_OK);
    events.lines.clear();
  }
  void input(UINT message, UINT id, int x, int y, HWND to = WINDOW) {
    const WORD flags = message == WM_POINTERUP ? 0 : POINTER_MESSAGE_FLAG_INRANGE | POINTER_MESSAGE_FLAG_INCONTACT;
    MSG m{to, message, MAKEWPARAM(int(id), flags), MAKELPARAM(x, y), 0, {0, 0}};
    BOOL handled = TRUE;
    EXPECT_EQ(manager->ProcessInput(&m, &handled), S_OK);
    EXPECT_FALSE(handled) << "the manager never claims a message";
  }
  // A contact down at (x, y), handed to the viewport the way the engine
  // does: after its first update went through the manager.
  void touch(UINT id, int x, int y) {
    input(WM_POINTERDOWN, id, x, y);
    input(WM_POINTERUPDATE, id, x, y);
    ASSERT_EQ(viewport->SetContact(id), S_OK);
  }
  DIRECTMANIPULATION_STATUS status() {
    DIRECTMANIPULATION_STATUS s = DIRECTMANIPULATION_BUILDING;
    viewport->GetStatus(&s);
    return s;
  }
  float m(int i) const { return events.last[i]; }

  IDirectManipulationManager* manager = nullptr;
  IDirectManipulationViewport* viewport = nullptr;
  handler events;
};

TEST_F(Manipulation, ConfigurationsNeedAnInteractionAMoveAndTheRailsAxis) {
  ASSERT_EQ(
      manager->CreateViewport(nullptr, WINDOW, IID_IDirectManipulationViewport, reinterpret_cast<void**>(&viewport)),
      S_OK);
  struct row {
    DWORD configuration;
    HRESULT answer;
  } rows[] = {
      {0x307, S_OK},       {0x11, S_OK},        {0x7, S_OK},           {0x103, S_OK},         {0x306, E_INVALIDARG},
      {0x1, E_INVALIDARG}, {0x0, E_INVALIDARG}, {0x105, E_INVALIDARG}, {0x203, E_INVALIDARG}, {0x111, E_INVALIDARG},
  };
  for (const row& r : rows)
    EXPECT_EQ(viewport->ActivateConfiguration(r.configuration), r.answer) << std::hex << r.configuration;
  void* none = reinterpret_cast<void*>(1);
  EXPECT_EQ(manager->CreateViewport(nullptr, nullptr, IID_IDirectManipulationViewport, &none), E_INVALIDARG);
  EXPECT_EQ(none, nullptr);
}

// Building, enabled, running while a contact is down, ready once the last
// one lifted; the interaction's start and end come with it, and a second
// contact lifting first changes neither.
TEST_F(Manipulation, RunningWhileContactsAreDownThenReady) {
  ASSERT_EQ(
      manager->CreateViewport(nullptr, WINDOW, IID_IDirectManipulationViewport, reinterpret_cast<void**>(&viewport)),
      S_OK);
  DWORD cookie = 0;
  ASSERT_EQ(viewport->AddEventHandler(WINDOW, &events, &cookie), S_OK);
  EXPECT_EQ(status(), DIRECTMANIPULATION_BUILDING);
  input(WM_POINTERDOWN, 2, 10, 10);
  EXPECT_EQ(viewport->SetContact(2), E_UNEXPECTED) << "not enabled";
  ASSERT_EQ(viewport->ActivateConfiguration(0x307), S_OK);
  ASSERT_EQ(viewport->Enable(), S_OK);
  EXPECT_EQ(status(), DIRECTMANIPULATION_ENABLED);
  EXPECT_EQ(viewport->SetContact(9), E_INVALIDARG) << "a pointer the manager never saw";
  ASSERT_EQ(viewport->SetContact(2), S_OK);
  EXPECT_EQ(status(), DIRECTMANIPULATION_ENABLED) << "running begins with the contact's input";
  input(WM_POINTERUPDATE, 2, 10, 40);
  EXPECT_EQ(status(), DIRECTMANIPULATION_RUNNING);
  touch(3, 100, 40);
  input(WM_POINTERUP, 3, 100, 40);
  EXPECT_EQ(status(), DIRECTMANIPULATION_RUNNING);
  input(WM_POINTERUP, 2, 10, 40);
  EXPECT_EQ(status(), DIRECTMANIPULATION_READY);
  const std::vector<std::string> want = {"status 1<-0",          "status 3<-1", "interaction 0",
                                         "content 1,0,0,1,0,30", "status 5<-3", "interaction 100"};
  EXPECT_EQ(events.lines, want);
  // Another window's input does nothing here.
  touch(4, 0, 0);
  events.lines.clear();
  input(WM_POINTERUPDATE, 4, 50, 50, reinterpret_cast<HWND>(uintptr_t(0x77)));
  EXPECT_TRUE(events.lines.empty());
}

// One contact pans by its own move; two pan by their centroid's; the pan
// viewport never scales. Rails lock a pan that starts near an axis.
TEST_F(Manipulation, TheTransformFollowsTheContacts) {
  struct step {
    UINT id;
    int x, y;
  };
  struct row {
    const char* why;
    DWORD configuration;
    std::vector<step> down, moves;
    float m11, m12, dx, dy;
  } rows[] = {
      {"one contact, no rails", 0x7, {{2, 100, 100}}, {{2, 130, 110}}, 1, 0, 30, 10},
      {"x only", 0x3, {{2, 100, 100}}, {{2, 130, 110}}, 1, 0, 30, 0},
      {"two contacts: the centroid", 0x307, {{2, 100, 100}, {3, 200, 100}}, {{2, 100, 50}, {3, 200, 30}}, 1, 0, 0, -60},
      {"a rail locks x; y stays where it was", 0x307, {{2, 0, 0}}, {{2, 6, 1}, {2, 40, 8}, {2, 80, 30}}, 1, 0, 80, 1},
      {"a rail locks y", 0x307, {{2, 0, 0}}, {{2, 1, 20}, {2, 5, 60}}, 1, 0, 0, 60},
      {"a diagonal runs free", 0x307, {{2, 0, 0}}, {{2, 30, 30}, {2, 35, 60}}, 1, 0, 35, 60},
      {"spreading: scale 2 about the centroid",
       0x11,
       {{2, 100, 100}, {3, 200, 100}},
       {{2, 50, 100}, {3, 250, 100}},
       2,
       0,
       -150,
       -100},
      {"turning: a quarter turn", 0x11, {{2, 100, 100}, {3, 200, 100}}, {{2, 150, 50}, {3, 150, 150}}, 0, 1, 250, -50},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    events = handler{};
    make(r.configuration);
    for (const step& s : r.down) touch(s.id, s.x, s.y);
    for (const step& s : r.moves) input(WM_POINTERUPDATE, s.id, s.x, s.y);
    EXPECT_NEAR(m(0), r.m11, 1e-4);
    EXPECT_NEAR(m(1), r.m12, 1e-4);
    EXPECT_NEAR(m(2), -r.m12, 1e-4);
    EXPECT_NEAR(m(3), r.m11, 1e-4);
    EXPECT_NEAR(m(4), r.dx, 1e-3);
    EXPECT_NEAR(m(5), r.dy, 1e-3);
    for (const step& s : r.down) input(WM_POINTERUP, s.id, 0, 0);
    viewport->Abandon();
    viewport->Release();
    viewport = nullptr;
  }
}

// A contact that joins counts from where everything stands: the pan so far
// is kept, not replayed; a still update tells nothing.
TEST_F(Manipulation, JoiningAndSynchronisingCountFromWhereContactsStand) {
  make(0x7);
  touch(2, 100, 100);
  input(WM_POINTERUPDATE, 2, 120, 100);
  touch(3, 300, 100);
  input(WM_POINTERUPDATE, 2, 120, 140);
  input(WM_POINTERUPDATE, 3, 300, 140);
  EXPECT_NEAR(m(4), 20, 1e-4);
  EXPECT_NEAR(m(5), 40, 1e-4);
  const int updates = events.updates;
  input(WM_POINTERUPDATE, 3, 300, 140);
  EXPECT_EQ(events.updates, updates) << "no change, no update";
  IDirectManipulationContent* content = nullptr;
  ASSERT_EQ(viewport->GetPrimaryContent(IID_IDirectManipulationContent, reinterpret_cast<void**>(&content)), S_OK);
  const float identity[6] = {1, 0, 0, 1, 0, 0};
  EXPECT_EQ(content->SyncContentTransform(identity, 5), E_INVALIDARG);
  ASSERT_EQ(content->SyncContentTransform(identity, 6), S_OK);
  input(WM_POINTERUPDATE, 2, 120, 150);
  input(WM_POINTERUPDATE, 3, 300, 150);
  float now[6];
  ASSERT_EQ(content->GetContentTransform(now, 6), S_OK);
  EXPECT_NEAR(now[4], 0, 1e-4);
  EXPECT_NEAR(now[5], 10, 1e-4);
  content->Release();
}

// Abandoning lets the handlers go and ends the viewport's calls, also from
// inside its own callback; an interaction handler is asked for, not
// assumed.
TEST_F(Manipulation, AbandonedViewportsHearNothingMore) {
  events.abandon_on_running = true;
  events.interactions = false;
  make(0x307);
  touch(2, 0, 0);
  input(WM_POINTERUPDATE, 2, 0, 50);
  EXPECT_EQ(events.lines, std::vector<std::string>{"status 3<-1"});
  EXPECT_EQ(events.refs, 1u);
  EXPECT_EQ(viewport->SetContact(2), E_UNEXPECTED);
  EXPECT_EQ(viewport->Enable(), E_UNEXPECTED);
  EXPECT_EQ(viewport->Abandon(), E_UNEXPECTED);
  input(WM_POINTERUPDATE, 2, 0, 90);
  EXPECT_EQ(events.lines.size(), 1u);
  viewport->Release();
  viewport = nullptr;
}

}  // namespace
