// The memory a long MP3 plays in: a 10-minute sound (128 kbit/s, made with
// sox and lame) held once by the caller, played by tool::audio on ALSA's
// null output for 10 seconds, and decoded whole through the platform's
// decoder in device-period pieces (what the device does over the full
// length, without the real-time pace).
//
// Prints the encoded size and the heap's peak growth over the start, for
// the playback and for the whole decode; the goal for both: at most the
// encoded bytes twice plus 2 MB, flat over the sound's length.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "engine/tool/tl_audio.h"

namespace {

size_t heap_in_use() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// Samples the heap every millisecond while `work` runs; the peak growth.
template <class Work> size_t peak_growth(Work work) {
  const size_t base = heap_in_use();
  std::atomic<bool> done{false};
  std::atomic<size_t> peak{base};
  std::thread sampler([&] {
    while (!done.load()) {
      const size_t now = heap_in_use();
      if (now > peak.load()) peak.store(now);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  work();
  done.store(true);
  sampler.join();
  const size_t end = heap_in_use();
  const size_t top = peak.load() > end ? peak.load() : end;
  return top > base ? top - base : 0;
}

std::string make_sound() {
  const char* t = std::getenv("TMPDIR");
  const std::string dir = std::string(t ? t : "/tmp");
  const std::string mp3 = dir + "/bm_audio_10min.mp3";
  const std::string conf = dir + "/bm_audio_null.conf";
  std::ofstream(conf) << "</usr/share/alsa/alsa.conf>\npcm.!default { type null }\n";
  setenv("ALSA_CONFIG_PATH", conf.c_str(), 1);
  const std::string cmd =
      "sox -n -r 44100 -c 2 -b 16 -t wav - synth 600 sine 440 sine 660 vol 0.5 2>/dev/null | "
      "lame --quiet -b 128 - " +
      mp3;
  if (std::system(cmd.c_str()) != 0) return std::string();
  return mp3;
}

void bm_audio_memory(benchmark::State& state) {
  const std::string path = make_sound();
  if (path.empty()) {
    state.SkipWithError("sox or lame could not make the sound");
    return;
  }
  std::ifstream in(path, std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (auto _ : state) {
    size_t playing = 0, decoding = 0;
    tool::array<uint8_t> bytes;  // the caller's copy: the first of the two
    playing = peak_growth([&] {
      bytes.push(tool::slice<uint8_t>(reinterpret_cast<const uint8_t*>(file.data()), uint32_t(file.size())));
      tool::handle<tool::audio> a(new tool::audio());
      tool::array<uint8_t> copy;
      copy.push(bytes);
      if (a->play(std::move(copy)) != tool::audio::started) state.SkipWithError("the sound did not start");
      std::this_thread::sleep_for(std::chrono::seconds(10));
      a->stop();
    });
    decoding = peak_growth([&] {
      ma_decoder d;
      if (ma_decoder_init_memory(bytes.head(), size_t(bytes.size()), nullptr, &d) != MA_SUCCESS) return;
      std::vector<int16_t> period(1024 * 2);
      ma_uint64 read = 0;
      while (ma_decoder_read_pcm_frames(&d, period.data(), 1024, &read) == MA_SUCCESS) {
      }
      ma_decoder_uninit(&d);
    });
    const double mb = 1024.0 * 1024.0;
    const double encoded = double(file.size());
    state.counters["encoded_MB"] = encoded / mb;
    state.counters["playing_peak_MB"] = double(playing) / mb;
    state.counters["decoding_peak_MB"] = double(decoding) / mb;
    state.counters["budget_MB"] = (2 * encoded + 2 * mb) / mb;
    std::printf(
        "encoded %.2f MB; peak growth playing %.2f MB (with the caller's copy), decoding %.2f MB; "
        "budget %.2f MB\n",
        encoded / mb, double(playing) / mb, double(decoding) / mb, (2 * encoded + 2 * mb) / mb);
  }
}

BENCHMARK(bm_audio_memory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
