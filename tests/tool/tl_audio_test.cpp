// tool::audio over the platform's audio area. Sounds are made by the test
// with sox, flac and lame; the expected samples come from sox's own decode
// (WAV, FLAC) and from mpg123 (MP3). The output is ALSA's file plugin over
// the null device, set up through ALSA_CONFIG_PATH, so the samples that
// reached the device can be read back; each output configuration runs in a
// process of its own (audio_probe), since the library reads its
// configuration once. The playback tests run in this process over the null
// device.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/tool/tl_audio.h"
#include "tests/support/files.h"
#include "tests/support/programs.h"

namespace {

using namespace std::chrono_literals;

std::string scratch() {
  static const std::string dir = dravin_test::temp_dir("audio");
  return dir;
}

std::string config_including(const std::string& default_pcm) {
  return "</usr/share/alsa/alsa.conf>\npcm.!default " + default_pcm + "\n";
}

// Runs the shell command; fails the test when it does not succeed.
void make(const std::string& command) {
  std::string out;
  ASSERT_EQ(dravin_test::program_output(command + " 2>&1", out), 0) << command << "\n" << out;
}

std::string file(const std::string& name) { return scratch() + "/" + name; }

// The sounds of the tests, made once.
void make_sounds() {
  static bool made = false;
  if (made) return;
  made = true;
  const std::string d = scratch();
  make("cd " + d + " && sox -n -r 8000 -c 1 -b 8 -e unsigned-integer u8.wav synth 0.3 sine 440 vol 0.7");
  make("cd " + d + " && sox -n -r 22050 -c 2 -b 16 -e signed-integer s16.wav synth 0.3 sine 300 sine 500 vol 0.7");
  make("cd " + d + " && sox -n -r 16000 -c 1 -b 32 -e floating-point f32.wav synth 0.3 sine 700 vol 0.5");
  make("cd " + d + " && sox -n -r 16000 -c 1 -b 16 -e signed-integer for_flac.wav synth 0.3 sine 350 vol 0.6");
  make("cd " + d + " && flac -s -f -o s16.flac for_flac.wav");
  make("cd " + d + " && sox -n -r 44100 -c 2 -b 16 -e signed-integer for_mp3.wav synth 0.4 sine 440 sine 660 vol 0.5");
  make("cd " + d + " && lame --quiet -b 128 for_mp3.wav s16.mp3");
  make("cd " + d + " && sox for_flac.wav vorbis.ogg");
  make("cd " + d + " && ffmpeg -v error -y -i for_flac.wav -c:a libopus opus.ogg");
  make("cd " + d + " && head -c 20 s16.wav > truncated.wav && head -c 30 s16.flac > truncated.flac");
  make("cd " + d + " && head -c 5000 /dev/zero | tr '\\0' 'x' > garbage.bin");
  make("cd " + d + " && sox u8.wav -t raw u8.raw && sox s16.wav -t raw s16.raw && sox f32.wav -t raw f32.raw");
  make("cd " + d + " && sox s16.flac -t raw flac.raw && mpg123 -q -s s16.mp3 > mp3.raw");
}

struct probe_answer {
  int result = 99;
  bool has_progress = false;
  double progress = 0;
};

// Plays the file in a process of its own whose default output is
// `default_pcm`.
probe_answer probe(const std::string& sound, const std::string& default_pcm, const std::string& volume) {
  const std::string config = file("alsa-" + std::to_string(std::hash<std::string>()(default_pcm)) + ".conf");
  EXPECT_TRUE(dravin_test::write_text_file(config, config_including(default_pcm)));
  std::vector<std::string> args = {"/usr/bin/env", "ALSA_CONFIG_PATH=" + config, AUDIO_PROBE_PATH, sound};
  if (!volume.empty()) args.push_back(volume);
  const dravin_test::program_run run = dravin_test::run_program(args);
  EXPECT_EQ(run.status, 0) << run.err;
  probe_answer a;
  std::sscanf(run.out.c_str(), "result %d", &a.result);
  const size_t at = run.out.find("progress ");
  if (at != std::string::npos) a.has_progress = std::sscanf(run.out.c_str() + at, "progress %lf", &a.progress) == 1;
  return a;
}

std::string recording_pcm(const std::string& out) {
  return "{ type file slave.pcm \"null\" file \"" + out + "\" format \"raw\" }";
}

TEST(AudioOutput, DecodedSamplesReachTheDevice) {
  make_sounds();
  struct row {
    const char* sound;
    const char* reference;  // the decoder's expected samples; null: none to compare
    int result;
  };
  // OGG's lossy codecs decode to floats that only their own decoder gives
  // to the bit: those rows are held to the length of 0.3 s of mono floats
  // at the source's 16 kHz.
  const row rows[] = {
      {"u8.wav", "u8.raw", 0},      {"s16.wav", "s16.raw", 0},      {"f32.wav", "f32.raw", 0},
      {"s16.flac", "flac.raw", 0},  {"s16.mp3", "mp3.raw", 0},      {"vorbis.ogg", nullptr, 0},
      {"opus.ogg", nullptr, 0},     {"truncated.wav", nullptr, -1}, {"truncated.flac", nullptr, -1},
      {"garbage.bin", nullptr, -1},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.sound);
    const std::string out = file(std::string(r.sound) + ".out");
    std::remove(out.c_str());
    const probe_answer a = probe(file(r.sound), recording_pcm(out), "");
    ASSERT_EQ(a.result, r.result);
    if (!r.reference && r.result == 0) {
      EXPECT_GE(dravin_test::read_text_file(out).size(), size_t(16000 * 4 * 3 / 10 * 95 / 100));
      continue;
    }
    if (!r.reference) {
      EXPECT_TRUE(dravin_test::read_text_file(out).empty());
      continue;
    }
    EXPECT_TRUE(a.has_progress);
    EXPECT_GE(a.progress, 1.0);
    const std::string expected = dravin_test::read_text_file(file(r.reference));
    const std::string played = dravin_test::read_text_file(out);
    ASSERT_FALSE(expected.empty());
    ASSERT_GE(played.size(), expected.size());
    // What follows the sound is the silence of an ended, still open device.
    EXPECT_TRUE(std::memcmp(played.data(), expected.data(), expected.size()) == 0);
  }
}

TEST(AudioOutput, AMissingCardDoesNotOpen) {
  make_sounds();
  EXPECT_EQ(probe(file("s16.wav"), "{ type hw card 29 }", "").result, -2);
}

TEST(AudioOutput, VolumeScalesTheSamples) {
  make_sounds();
  const std::string out = file("half.out");
  std::remove(out.c_str());
  ASSERT_EQ(probe(file("s16.wav"), recording_pcm(out), "0.5").result, 0);
  const std::string expected = dravin_test::read_text_file(file("s16.raw"));
  const std::string played = dravin_test::read_text_file(out);
  ASSERT_GE(played.size(), expected.size());
  const int16_t* e = reinterpret_cast<const int16_t*>(expected.data());
  const int16_t* p = reinterpret_cast<const int16_t*>(played.data());
  int worst = 0, loud = 0;
  for (size_t i = 0; i < expected.size() / 2; ++i) {
    worst = std::max(worst, std::abs(2 * int(p[i]) - int(e[i])));
    loud = std::max(loud, std::abs(int(e[i])));
  }
  EXPECT_GT(loud, 10000);  // the sound is loud enough for halving to show
  EXPECT_LE(worst, 2);     // each sample is half its value, +-1
}

// --- playback states, in this process over the null device -----------------------------------------

class counting_audio : public tool::audio {
 public:
  ~counting_audio() override { stop(); }
  void on_end() override { ++ends; }
  void on_progress() override { ++periods; }
  std::atomic<int> ends{0};
  std::atomic<int> periods{0};
};

tool::array<uint8_t> bytes_of(const std::string& name) {
  const std::string b = dravin_test::read_text_file(file(name));
  tool::array<uint8_t> a;
  a.push(tool::slice<uint8_t>(reinterpret_cast<const uint8_t*>(b.data()), uint32_t(b.size())));
  return a;
}

bool wait_for(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

class AudioPlayback : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    make_sounds();
    // Before the output library first reads its configuration.
    const std::string config = file("null.conf");
    dravin_test::write_text_file(config, config_including("{ type null }"));
    setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
  }
};

TEST_F(AudioPlayback, ProgressAndTheEnd) {
  tool::handle<counting_audio> a(new counting_audio());
  float p = -1;
  EXPECT_FALSE(a->get_progress(p));
  EXPECT_TRUE(a->stop());  // stopping a stopped object changes nothing
  EXPECT_FALSE(a->pause());
  EXPECT_FALSE(a->resume());
  EXPECT_EQ(a->state(), tool::audio::play_state::stopped);

  ASSERT_EQ(a->play(bytes_of("s16.wav")), tool::audio::started);
  EXPECT_EQ(a->frames_total(), 6615u);  // 0.3 s at 22050 frames a second
  ASSERT_TRUE(wait_for([&] { return a->ended(); }));
  EXPECT_TRUE(a->get_progress(p));
  EXPECT_GE(p, 1.0f);
  EXPECT_GT(a->periods.load(), 0);
  // The object stays playing, silent, with its device open.
  EXPECT_EQ(a->state(), tool::audio::play_state::playing);
  std::this_thread::sleep_for(150ms);
  EXPECT_EQ(a->ends.load(), 1);
  EXPECT_TRUE(a->stop());
  EXPECT_EQ(a->ends.load(), 1);
  float kept = -1;
  EXPECT_TRUE(a->get_progress(kept));
  EXPECT_EQ(kept, p);

  // A replay starts over.
  ASSERT_EQ(a->play(bytes_of("s16.wav")), tool::audio::started);
  EXPECT_FALSE(a->ended());
  EXPECT_LT(a->frames_played(), a->frames_total());
  ASSERT_TRUE(wait_for([&] { return a->ended(); }));
  EXPECT_EQ(a->ends.load(), 2);
}

TEST_F(AudioPlayback, PausedFramesStay) {
  tool::handle<counting_audio> a(new counting_audio());
  ASSERT_EQ(a->play(bytes_of("s16.mp3")), tool::audio::started);
  ASSERT_TRUE(wait_for([&] { return a->frames_played() > 0; }));
  EXPECT_TRUE(a->pause());
  EXPECT_FALSE(a->pause());
  std::this_thread::sleep_for(60ms);  // a period already under way ends
  const uint64_t held = a->frames_played();
  std::this_thread::sleep_for(150ms);
  EXPECT_EQ(a->frames_played(), held);
  EXPECT_FALSE(a->ended());
  EXPECT_TRUE(a->resume());
  EXPECT_FALSE(a->resume());
  ASSERT_TRUE(wait_for([&] { return a->ended(); }));
  EXPECT_GE(a->frames_played(), a->frames_total());
  EXPECT_EQ(a->ends.load(), 1);
}

TEST_F(AudioPlayback, Volume) {
  tool::handle<counting_audio> a(new counting_audio());
  float v = -7;
  EXPECT_FALSE(a->get_volume(v));
  EXPECT_EQ(v, -7);
  ASSERT_EQ(a->play(bytes_of("f32.wav")), tool::audio::started);
  EXPECT_TRUE(a->get_volume(v));
  EXPECT_EQ(v, 1.0f);             // the device's own default
  EXPECT_TRUE(a->set_volume(2));  // no upper bound
  EXPECT_TRUE(a->get_volume(v));
  EXPECT_EQ(v, 2.0f);
  EXPECT_FALSE(a->set_volume(-0.5f));  // refused, the gain stays
  EXPECT_TRUE(a->get_volume(v));
  EXPECT_EQ(v, 2.0f);
  // A gain set while stopped is in force at the next start.
  EXPECT_TRUE(a->stop());
  EXPECT_TRUE(a->set_volume(0.25f));
  ASSERT_EQ(a->play(bytes_of("f32.wav")), tool::audio::started);
  EXPECT_TRUE(a->get_volume(v));
  EXPECT_EQ(v, 0.25f);
}

TEST_F(AudioPlayback, PlayingAgainWhilePlayingStartsOver) {
  tool::handle<counting_audio> a(new counting_audio());
  ASSERT_EQ(a->play(bytes_of("s16.flac")), tool::audio::started);
  ASSERT_TRUE(wait_for([&] { return a->frames_played() > 0; }));
  EXPECT_TRUE(a->pause());
  ASSERT_EQ(a->play(bytes_of("s16.flac")), tool::audio::started);
  EXPECT_EQ(a->state(), tool::audio::play_state::playing);
  ASSERT_TRUE(wait_for([&] { return a->ended(); }));
  // A refused sound leaves the object stopped.
  EXPECT_EQ(a->play(bytes_of("garbage.bin")), tool::audio::undecodable);
  EXPECT_EQ(a->state(), tool::audio::play_state::stopped);
  EXPECT_EQ(a->play(tool::array<uint8_t>()), tool::audio::undecodable);
}

}  // namespace
