#include "engine/html/layout/html_svg_decoder.h"

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/gool/gool_image_reader.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/layout/html_svg_image.h"
#include "engine/html/resources/html_image_rec.h"
#include "engine/html/view/html_view.h"
#include "engine/html/view/html_view_poster.h"

namespace html {

namespace {

// What the worker reads: its own copy of the data and the URL, the poster
// of the requesting view and the decode to hand back (whose fields it never
// touches).
struct job {
  std::vector<uint8_t> data;
  std::string url;
  tool::handle<view_poster> poster;
  tool::handle<image_decode> decode;
};

// The worker and its queue. Made once and never destroyed: the thread may
// still wait on it while the process exits.
class worker {
 public:
  static worker& get() {
    static worker* const w = new worker;
    return *w;
  }

  void push(job&& j) {
    std::lock_guard<std::mutex> g(_lock);
    if (!_started) {
      std::thread([this] { run(); }).detach();
      _started = true;
    }
    _queue.push_back(std::move(j));
    _more.notify_one();
  }

  void wait_idle() {
    std::unique_lock<std::mutex> g(_lock);
    _idle.wait(g, [this] { return _queue.empty() && !_busy; });
  }

 private:
  void run() {
    for (;;) {
      job j;
      {
        std::unique_lock<std::mutex> g(_lock);
        _more.wait(g, [this] { return !_queue.empty(); });
        j = std::move(_queue.front());
        _queue.pop_front();
        _busy = true;
      }
      decode(j);
      {
        std::lock_guard<std::mutex> g(_lock);
        _busy = false;
        if (_queue.empty()) _idle.notify_all();
      }
    }
  }

  // Reads the document and posts it to the view's thread; a view that is
  // gone refuses the post and what was made is dropped here.
  static void decode(job& j) {
    tool::handle<svg_document> d;
    const tool::string url(j.url.c_str());
    read_svg_markup(tool::slice<uint8_t>(j.data.data(), uint32_t(j.data.size())), url, d);
    tool::handle<image_decode> decode = std::move(j.decode);
    j.poster->post([decode, d] { deliver(decode, d); });
  }

  // The view's thread: the document, bound to the view, becomes the
  // record's image; a cancelled decode drops it.
  static void deliver(const tool::handle<image_decode>& decode, const tool::handle<svg_document>& d) {
    document* doc = decode->doc;
    const tool::handle<image_rec> rec = decode->rec;
    if (doc) {
      const int at = doc->image_decodes.get_index(decode.ptr());
      if (at >= 0) doc->image_decodes.remove(at);
    }
    decode->cancel();
    if (!doc || !rec) return;
    view* v = doc->get_view();
    tool::handle<gool::image> img;
    if (d && v) {
      bind_svg_document(v, d);
      img = new svg_image(d);
      img->url = rec->url;
      img->format = gool::IMAGE_SVG;
    }
    doc->image_decoded(v, rec, img);
  }

  std::mutex _lock;
  std::condition_variable _more, _idle;
  std::deque<job> _queue;
  bool _started = false;
  bool _busy = false;
};

// The signatures of the raster formats the reader chain tries before SVG.
bool raster_signature(tool::slice<uint8_t> data) {
  static const struct {
    const char* bytes;
    uint32_t length;
  } signatures[] = {{"BGRA", 4},     {"GIF8", 4}, {"\x89PNG", 4},  {"RIFF", 4},
                    {"\xFF\xD8", 2}, {"BM", 2},   {"\0\0\1\0", 4}, {"\0\0\2\0", 4}};
  for (const auto& s : signatures)
    if (data.length >= s.length && std::memcmp(data.start, s.bytes, s.length) == 0) return true;
  return false;
}

bool take_off_thread(document* d, view* v, image_rec* rec, tool::slice<uint8_t> data) {
  if (!d || !v || !rec || raster_signature(data) || !gool::svg_reader::recognizes(data, rec->url)) return false;
  tool::handle<image_decode> decode = new image_decode;
  decode->doc = d;
  decode->rec = rec;
  d->image_decodes.push(decode);
  job j;
  j.data.assign(data.start, data.start + data.length);
  j.url = rec->url.c_str();
  j.poster = v->poster();
  j.decode = decode;
  worker::get().push(std::move(j));
  return true;
}

}  // namespace

void install_svg_image_decoder() { set_image_decoder_hook(&take_off_thread); }

void wait_for_svg_decodes() { worker::get().wait_idle(); }

}  // namespace html
