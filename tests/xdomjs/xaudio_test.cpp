// The script class "Audio" in a document's context over the test view,
// playing through the platform's audio area on ALSA's null output (the
// process's output configuration, set before the library first reads it).
// Sounds are made with sox; the request route is served by a loopback
// python3 http.server.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "engine/http/http_connection.h"
#include "engine/tool/tl_async_io.h"
#include "engine/xdomjs/io/xaudio.h"
#include "tests/support/files.h"
#include "tests/support/peer_process.h"
#include "tests/support/programs.h"
#include "tests/support/script_page.h"

namespace dravin_test {
namespace {

std::string sounds() {
  static const std::string dir = [] {
    const std::string d = temp_dir("audio-script");
    std::string out;
    program_output("cd " + d + " && sox -n -r 8000 -c 1 -b 16 short.wav synth 0.2 sine 440 vol 0.5 2>&1", out);
    program_output("cd " + d + " && sox -n -r 8000 -c 1 -b 16 long.wav synth 30 sine 440 vol 0.5 2>&1", out);
    write_text_file(d + "/garbage.wav", std::string(3000, 'x'));
    write_text_file(d + "/null.conf", "</usr/share/alsa/alsa.conf>\npcm.!default { type null }\n");
    // Before the output library first reads its configuration.
    setenv("ALSA_CONFIG_PATH", (d + "/null.conf").c_str(), 1);
    return d;
  }();
  return dir;
}

int server_port() {
  static child peer;
  static const int port = start_file_server(peer, sounds());
  return port;
}

// The audio thread posts to the view from its own thread: the test view's
// task list is guarded here.
class audio_view : public test_view {
 public:
  void post_functor(std::function<void()> task) override {
    std::lock_guard<std::mutex> g(lock);
    test_view::post_functor(std::move(task));
  }
  using test_view::post_functor;
  int run_guarded() {
    int n = 0;
    for (;;) {
      std::vector<std::function<void()>> batch;
      {
        std::lock_guard<std::mutex> g(lock);
        batch.swap(tasks);
      }
      if (batch.empty()) return n;
      for (std::function<void()>& t : batch) t();
      n += int(batch.size());
    }
  }
  std::mutex lock;
};

audio_view* internal_client_view() {
  sounds();
  return new audio_view();
}

struct audio_page {
  explicit audio_page(const std::string& url = "file:///app/index.htm", audio_view* own = nullptr)
      : view(own ? own : internal_client_view()), page(view, "<html><body></body></html>", url) {
    page.eval("globalThis.dir = 'file://" + sounds() +
              "/'; globalThis.base = 'http://127.0.0.1:" + std::to_string(server_port()) + "/';");
  }

  // Runs `body` as an async function; its result's text or "reject: " and
  // the reason, once settled (the view's tasks, the script jobs and the
  // dispatcher are driven meanwhile), or "timeout".
  std::string run(const std::string& body, int limit_ms = 10000) {
    page.eval("globalThis.__r = undefined; (async () => {" + body +
              "})().then(r => { __r = String(r); }, e => { __r = 'reject: ' + String(e); });");
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    for (;;) {
      pump();
      const std::string r = page.eval("__r === undefined ? '\\u0001' : __r");
      if (r != "\x01") return r;
      if (std::chrono::steady_clock::now() > until) return "timeout";
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  void pump() {
    view->run_guarded();
    JSContext* c = nullptr;
    while (JS_ExecutePendingJob(JS_GetRuntime(page.ctx()), &c) > 0) {
    }
    tool::async::dispatch::current()->drain();
  }

  audio_view* view;
  script_page page;
};

TEST(AudioScript, TheClass) {
  audio_page p;
  const page_case cases[] = {
      {"String(new Audio())", "undefined"},
      {"Audio()", "throw: TypeError: must be called with new"},
      {"Object.prototype.toString.call(Object.create(Audio.prototype))", "[object Audio]"},
      {"[Audio.length, Audio.load.length, Audio.prototype.play.length, Audio.prototype.stop.length].join()", "2,1,1,0"},
      {"Audio.prototype.stop.call({})", "throw: TypeError: Audio was deleted"},
  };
  for (const page_case& c : cases) EXPECT_EQ(p.page.eval(c.src), c.expected) << c.src;
}

TEST(AudioScript, LoadAndPlay) {
  ASSERT_GT(server_port(), 0);
  audio_page p;
  const struct {
    const char* body;
    const char* expected;
  } cases[] = {
      {"try { await Audio.load(dir + 'missing.wav'); return 'loaded'; } catch (e) { return typeof e + ' ' + e; }",
       "number 404"},
      {"try { await Audio.load(base + 'missing.wav'); return 'loaded'; } catch (e) { return e; }", "404"},
      // loaded, stopped: nothing is decoded yet; the volume is the one a
      // play would apply (full)
      {"const a = await Audio.load(base + 'short.wav');"
       "return [a instanceof Audio, a.volume, a.progress, a.pause(), a.stop()].join();",
       "true,1,,false,true"},
      {"const a = await Audio.load(dir + 'short.wav'); const p = a.play();"
       "const during = typeof a.progress; const b = await p;"
       "return [during, b instanceof Audio, b !== a, a.progress >= 1, b.progress >= 1, a.volume].join();",
       "number,true,true,true,true,1"},
      {"const a = await Audio.load(dir + 'garbage.wav'); try { await a.play(); } catch (e) { return e; }", "-1"},
      // a volume set while stopped is in force at the next start and reads
      // back as set, stopped again too; stop resolves the pending play
      {"const a = await Audio.load(base + 'long.wav'); a.volume = 0.5; const p = a.play();"
       "const v = a.volume; const s = a.stop(); const b = await p; return [v, s, b instanceof Audio, a.volume].join();",
       "0.5,true,true,0.5"},
      {"const a = await Audio.load(dir + 'short.wav'); try { a.progress = Symbol(); } catch (e) { return e; }",
       "TypeError: number expected"},
      {"const a = await Audio.load(dir + 'short.wav'); a.progress = 3; try { a.volume = Symbol(); } catch (e) { return "
       "e + a.progress; }",
       "TypeError: number expectedundefined"},
      // a second play after stop starts over
      {"const a = await Audio.load(dir + 'short.wav'); await a.play(); a.stop(); const p = a.progress;"
       "await a.play(); return [p >= 1, a.progress >= 1].join();",
       "true,true"},
  };
  for (const auto& c : cases) EXPECT_EQ(p.run(c.body), c.expected) << c.body;
}

// Plays while the sound plays settle the plays before them, as a stop
// does, and the sound starts again once for them all; a document keeps at
// most max_pending_plays sounds playing, a play of one more rejects at once
// with too_many_plays until one of them stops.
TEST(AudioScript, EveryPlaySettlesAndPlaysAreBounded) {
  audio_page p;
  EXPECT_EQ(p.run("const a = await Audio.load(dir + 'long.wav'); const ps = [];"
                  "for (let i = 0; i < 1000; ++i) ps.push(a.play());"
                  "const early = await Promise.all(ps.slice(0, -1)); const s = a.stop(); const last = await ps[999];"
                  "return [early.length, early.every(b => b instanceof Audio), s, last instanceof Audio].join();"),
            "999,true,true,true");
  const std::string bound = std::to_string(dvjs::max_pending_plays);
  EXPECT_EQ(p.run("const all = []; for (let i = 0; i <= " + bound +
                  "; ++i) all.push(await Audio.load(dir + 'long.wav'));"
                  "const plays = all.map(a => a.play().then(() => 'ended', e => String(e)));"
                  "const refused = await plays[" +
                  bound +
                  "];"
                  "all[0].stop(); const again = all[" +
                  bound +
                  "].play();"
                  "for (const a of all) a.stop();"
                  "const ended = (await Promise.all(plays)).filter(r => r === 'ended').length;"
                  "return [refused, ended, (await again) instanceof Audio].join();"),
            std::to_string(dvjs::too_many_plays) + "," + bound + ",true");
}

TEST(AudioScript, TheRouteOfAUrl) {
  audio_page p;
  // Only "file:" exactly is mapped here; "FILE:" is a request, which the
  // loader answers as it answers any URL it cannot read (status 2, no such
  // file), and an untrusted document's "file:" URL gets the loader's
  // refusal (13) without the file being read.
  const std::string upper = "FILE://" + sounds() + "/short.wav";
  EXPECT_EQ(p.run("try { await Audio.load('" + upper + "'); return 'loaded'; } catch (e) { return e; }"), "2");
  EXPECT_EQ(p.run("return (await Audio.load(dir + 'short.wav')) instanceof Audio;"), "true");
  audio_page untrusted("http://example.test/page.htm");
  EXPECT_EQ(untrusted.run("try { await Audio.load(dir + 'short.wav'); return 'loaded'; } catch (e) { return e; }"),
            "13");
}

// A view whose posts made on another thread (a sound's end, from its
// audio thread) hold that thread once queued, until the test lets it go
// or half a second has passed.
class holding_view : public audio_view {
 public:
  void post_functor(std::function<void()> task) override {
    audio_view::post_functor(std::move(task));
    if (std::this_thread::get_id() == ui) return;
    std::unique_lock<std::mutex> g(hold);
    posted = true;
    changed.notify_all();
    changed.wait_for(g, std::chrono::milliseconds(500), [&] { return released; });
    left = true;
  }
  using audio_view::post_functor;
  void let_go() {
    std::lock_guard<std::mutex> g(hold);
    released = true;
    changed.notify_all();
  }
  bool wait_posted() {
    std::unique_lock<std::mutex> g(hold);
    return changed.wait_for(g, std::chrono::seconds(10), [&] { return posted; });
  }
  const std::thread::id ui = std::this_thread::get_id();
  std::mutex hold;
  std::condition_variable changed;
  bool posted = false, released = false;
  std::atomic<bool> left{false};
};

// A sound's end reaches its page with no reference of the sound held on
// the audio thread: a page that lets go of the sound once its end has come
// ends it at once, its device and audio thread with it. (The audio thread
// held one until after its post; when the page was quicker, that thread's
// release was the last, and the sound's destruction there stopped the
// device from the device's own thread, which cannot wait for itself:
// std::system_error, and the process ended under a burst of plays.)
TEST(AudioScript, TheLastReleaseOfASoundIsThePages) {
  sounds();
  holding_view* v = new holding_view();
  audio_page p("file:///app/index.htm", v);
  EXPECT_EQ(p.run("globalThis.s = await Audio.load(dir + 'short.wav'); s.play(); return 'playing';"), "playing");
  ASSERT_TRUE(v->wait_posted()) << "the sound never ended";
  // its end, then the page lets go, while the audio thread is still posting
  p.view->run_guarded();
  p.page.eval("s = null; 0");
  JS_RunGC(JS_GetRuntime(p.page.ctx()));
  p.pump();
  EXPECT_TRUE(v->left) << "the sound outlived its page's last reference";
  v->let_go();
}

TEST(AudioScript, AClosingDocumentStopsItsSounds) {
  std::string played;
  {
    audio_page p;
    EXPECT_EQ(p.run("globalThis.a = await Audio.load(dir + 'long.wav'); a.play(); return a.progress >= 0;"), "true");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    played = p.page.eval("String(a.progress > 0)");
  }
  // The page went while its sound played: the device, the object and the
  // pending play went with it (the leak check at exit holds this).
  EXPECT_EQ(played, "true");
}

}  // namespace
}  // namespace dravin_test
