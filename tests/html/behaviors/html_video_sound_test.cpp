// The played video's sound: the playback graph plays a clip's sine on
// ALSA's file output (raw 16-bit stereo, set up through ALSA_CONFIG_PATH
// before the library first reads its configuration; the file named by an
// environment variable, so each run records into a file of its own). The
// recorded samples against the same clip played at full volume: -600
// hundredths of a decibel halves them (within 1%), balance 10000 silences
// the left and keeps the right, -10000 silences the right.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/dshow/pl_dshow.h"
#include "tests/support/image_tools.h"

namespace {

using namespace dravin_test;

class silent_renderer : public CBaseVideoRenderer {
 public:
  HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }
  HRESULT DoRenderSample(IMediaSample*) override { return S_OK; }
};

// The peak of each channel over the recording's middle (the ends fade in
// and out with the device's periods).
struct peaks {
  double left = 0, right = 0;
  size_t frames = 0;
};
peaks measure(const std::vector<uint8_t>& raw) {
  peaks p;
  const size_t n = raw.size() / 4;
  p.frames = n;
  for (size_t i = n / 4; i < n * 3 / 4; ++i) {
    const int16_t l = int16_t(raw[i * 4] | raw[i * 4 + 1] << 8), r = int16_t(raw[i * 4 + 2] | raw[i * 4 + 3] << 8);
    p.left = std::max(p.left, std::abs(double(l)));
    p.right = std::max(p.right, std::abs(double(r)));
  }
  return p;
}

class VideoSound : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // one folder for the whole run (the output library reads the
    // configuration once), removed at exit
    static scratch_dir keep;
    dir = &keep;
    const std::string config = dir->path("alsa.conf");
    write_file(config, text("</usr/share/alsa/alsa.conf>\n"
                            "pcm.!default { type file slave.pcm \"null\" format \"raw\" "
                            "file { @func getenv vars [ DRAVIN_TEST_PCM_FILE ] default \"/dev/null\" } }\n"));
    setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
  }
  static std::vector<uint8_t> text(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }
  // Plays the clip to its end with the volume and balance; the samples
  // the output wrote.
  std::vector<uint8_t> play(const std::string& clip, LONG volume, LONG balance, const std::string& name) {
    const std::string out = dir->path(name);
    setenv("DRAVIN_TEST_PCM_FILE", out.c_str(), 1);
    silent_renderer r;
    filter_graph g;
    g.AddFilter(&r, u"silent");
    g.SetSyncSource(false);
    const std::u16string path(clip.begin(), clip.end());
    EXPECT_EQ(g.RenderFile(path.c_str()), S_OK);
    EXPECT_EQ(g.put_Volume(volume), S_OK);
    EXPECT_EQ(g.put_Balance(balance), S_OK);
    EXPECT_EQ(g.Run(), S_OK);
    for (int i = 0; i < 1000 && !r.IsEndOfStream(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The queued second plays out.
    std::this_thread::sleep_for(std::chrono::milliseconds(1300));
    g.Stop();
    return read_file(out);
  }
  static scratch_dir* dir;
};
scratch_dir* VideoSound::dir = nullptr;

TEST_F(VideoSound, VolumeAndBalanceAreGainsOnTheSamples) {
  if (!have_tool("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  const std::string clip = dir->path("tone.webm");
  ASSERT_EQ(run("ffmpeg -v error -y -f lavfi -i color=gray:s=32x24:r=10:d=1 -f lavfi -i "
                "sine=frequency=440:duration=1:sample_rate=48000 -c:v libvpx -c:a libvorbis -ac 2 -shortest " +
                quote(clip)),
            0);
  const peaks full = measure(play(clip, 0, 0, "full.raw"));
  ASSERT_GT(full.frames, 24000u) << "the output recorded the sound";
  ASSERT_GT(full.left, 1000);  // the sine is at an eighth of full scale
  EXPECT_NEAR(full.left, full.right, full.left * 0.01);
  struct row {
    LONG volume, balance;
    double left, right;  // as a share of full volume
  } rows[] = {
      {-600, 0, 0.501, 0.501},
      {0, 10000, 0.0, 1.0},
      {0, -10000, 1.0, 0.0},
      {-10000, 0, 0.0, 0.0},
  };
  int n = 0;
  for (const row& r : rows) {
    const peaks p = measure(play(clip, r.volume, r.balance, "run" + std::to_string(++n) + ".raw"));
    EXPECT_NEAR(p.left / full.left, r.left, 0.01) << r.volume << " / " << r.balance;
    EXPECT_NEAR(p.right / full.right, r.right, 0.01) << r.volume << " / " << r.balance;
  }
}

TEST(VideoSoundGains, HundredthsOfADecibel) {
  struct row {
    long v;
    float gain;
  } rows[] = {{0, 1.0f}, {-600, 0.501187f}, {-2000, 0.1f}, {-10000, 0.0f}, {-20000, 0.0f}, {5, 1.0f}};
  for (const row& r : rows) EXPECT_NEAR(platform::dshow::volume_gain(r.v), r.gain, 1e-5) << r.v;
  float l = 0, r = 0;
  platform::dshow::balance_gains(600, l, r);
  EXPECT_NEAR(l, 0.501187f, 1e-5);
  EXPECT_EQ(r, 1.0f);
  platform::dshow::balance_gains(-10000, l, r);
  EXPECT_EQ(l, 1.0f);
  EXPECT_EQ(r, 0.0f);
}

}  // namespace
