#include "platform/kernel/pl_event.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>

namespace {

struct event_object {
  std::mutex lock;
  std::condition_variable changed;
  bool manual;
  bool signalled;
};

// The live events: a handle is one only while it is listed.
std::mutex& registry_lock() {
  static std::mutex m;
  return m;
}
std::set<event_object*>& registry() {
  static std::set<event_object*> s;
  return s;
}

event_object* find(HANDLE h) {
  std::lock_guard<std::mutex> g(registry_lock());
  auto* e = static_cast<event_object*>(h);
  return registry().count(e) ? e : nullptr;
}

}  // namespace

HANDLE CreateEventW(void*, BOOL manual_reset, BOOL initially_signalled, LPCWSTR) {
  auto* e = new event_object{{}, {}, manual_reset != FALSE, initially_signalled != FALSE};
  std::lock_guard<std::mutex> g(registry_lock());
  registry().insert(e);
  return e;
}

BOOL SetEvent(HANDLE h) {
  event_object* e = find(h);
  if (!e) return FALSE;
  {
    std::lock_guard<std::mutex> g(e->lock);
    e->signalled = true;
  }
  if (e->manual)
    e->changed.notify_all();
  else
    e->changed.notify_one();
  return TRUE;
}

BOOL ResetEvent(HANDLE h) {
  event_object* e = find(h);
  if (!e) return FALSE;
  std::lock_guard<std::mutex> g(e->lock);
  e->signalled = false;
  return TRUE;
}

DWORD WaitForSingleObjectEx(HANDLE h, DWORD milliseconds, BOOL) {
  event_object* e = find(h);
  if (!e) return WAIT_FAILED;
  std::unique_lock<std::mutex> g(e->lock);
  const auto ready = [e] { return e->signalled; };
  if (milliseconds == INFINITE)
    e->changed.wait(g, ready);
  else if (!e->changed.wait_for(g, std::chrono::milliseconds(milliseconds), ready))
    return WAIT_TIMEOUT;
  if (!e->manual) e->signalled = false;
  return WAIT_OBJECT_0;
}

BOOL CloseHandle(HANDLE h) {
  auto* e = static_cast<event_object*>(h);
  {
    std::lock_guard<std::mutex> g(registry_lock());
    if (!registry().erase(e)) return FALSE;
  }
  delete e;
  return TRUE;
}
