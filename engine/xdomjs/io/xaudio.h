// dvjs::xaudio and the script class "Audio": a sound a document's script
// loads with Audio.load(url) and plays with the object it receives.
//
// "load" takes the file route for a URL beginning exactly with "file:" in
// a trusted document (the file is mapped, not read; a file that does not
// open rejects with 404) and the request route otherwise (an audio request
// through the document's view; a failure rejects with the request's
// status, so an untrusted document's "file:" URL gets the loader's
// refusal). A relative URL resolves against the document's URL. Without a
// view "load" throws TypeError, as fetch does. Nothing is decoded before
// "play".
//
// "play" answers a promise that resolves with a new Audio object for the
// same sound when the sound ends or "stop" is called, and rejects with the
// playback object's result (-1 undecodable, -2 no device, -3 not started).
// A play while the sound still plays settles the promise before it, as a
// stop does, and starts the sound again once the loop turns: however often
// a script asks within one turn, the device opens once, and every promise
// settles. A document holds at most max_pending_plays sounds playing (each
// has a device and a thread of its own): a play of another sound past them
// rejects at once with too_many_plays (-4).
//
// References: one per script object; the playing reference, from a
// started "play" until the end task, "stop" or the closing of the document
// gives it up, exactly once; the completion's; and those of queued tasks.
//
// Threads: everything runs on the UI thread but on_end, which runs on the
// audio thread and only posts the end task through the view's poster taken
// when playing started; it touches no document and no script value, and no
// reference of the sound: the task finds the sound through its end cell,
// which the sound empties as it goes (UI thread). Were the audio thread to
// hold a reference, its release could be the last one, and the sound's
// destruction would stop the device from the device's own thread, which
// cannot wait for itself (the process ended on a burst of plays). The
// poster is set only while no device plays. A closing document stops its
// sounds (through the context's proxy ring) and drops their playing
// references and completions on the UI thread.
#pragma once

#include <functional>
#include <memory>

#include "engine/html/dom/html_document.h"
#include "engine/html/view/html_view_poster.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/tool/tl_audio.h"
#include "engine/tool/tl_mm_file.h"
#include "engine/tool/tl_value.h"
#include "engine/xdomjs/xcontext.h"

namespace dvjs {

// The sounds one document may keep playing at once.
inline constexpr int max_pending_plays = 32;
// The rejection of a play past them.
inline constexpr int too_many_plays = -4;

class xaudio : public tool::audio {
 public:
  explicit xaudio(xcontext& c);
  ~xaudio() override;

  // "load" (the static function of the class).
  static JSValue load(JSContext* ctx, JSValueConst url);
  // "play": the promise described above.
  JSValue play_by_script(JSContext* ctx);
  // "stop": stops, gives up the playing reference, resolves a pending play.
  bool stop_by_script(xcontext& c);

  bool stop() override;
  void on_end() override;

  // How many sounds of the document hold a playing reference.
  static int pending_plays_of(const html::document* d);

  tool::weak_handle<html::document> document;
  // The pending play's promise: resolved (completion) or rejected with a
  // result (failure); both empty while none is pending.
  std::function<void(xcontext*)> completion;
  std::function<void(JSContext*, int)> failure;
  tool::array<uint8_t> download;
  tool::mm_file file;
  tool::slice<uint8_t> bytes;

 private:
  // Gives up the playing reference when held (UI thread).
  void drop_playing();
  // Plays the bytes from their start: the playing reference taken, or the
  // pending play rejected with the result.
  void start_playing(JSContext* ctx);
  // The start again that plays within one turn asked for (UI thread).
  void restart_on_ui_thread();
  // The end task (UI thread).
  void ended_on_ui_thread();
  // The document's context closes: the sound stops and lets go.
  void document_closed();
  friend class audio_closer;

  // Where the end task finds the sound: set while it lives, emptied by its
  // destruction; read and written on the UI thread only, held by the
  // audio thread's posts as well.
  struct end_cell {
    xaudio* sound;
  };
  std::shared_ptr<end_cell> _end_cell;
  bool _playing_held = false;
  bool _restart_queued = false;
  // The document the playing reference is counted for.
  const html::document* _counted_in = nullptr;
  tool::handle<html::view_poster> _poster;
  tool::handle<tool::object_proxy> _closer;
};

// Registers "Audio" on the context's global object.
void register_audio_class(JSContext* ctx);

}  // namespace dvjs
