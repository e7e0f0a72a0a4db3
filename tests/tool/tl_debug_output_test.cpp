// Debug output front ends, the byte searches and the in-memory sound player.
#include "engine/tool/tl_debug_output.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/tool/tl_sound.h"
#include "engine/tool/tl_ustring.h"
#include "platform/sound/pl_sound.h"

namespace {

// Keeps the arguments of the latest call; an earlier call's values are overwritten, so calls is
// what tells a test that more than one arrived.
struct recorded {
  void* param = nullptr;
  uint32_t subsystem = 0, severity = 0;
  std::u16string text;
  int calls = 0;
};

// The registered param is the recorded object itself, so a guard that installs this callback has
// to pass a recorded*, or the cast is wrong.
void recorder(void* param, uint32_t subsystem, uint32_t severity, const char16_t* text, uint32_t length) {
  recorded* r = static_cast<recorded*>(param);
  r->param = param;
  r->subsystem = subsystem;
  r->severity = severity;
  // Copies by length and not up to a terminator, so a test sees exactly which units the front end
  // handed over.
  r->text.assign(text, length);
  ++r->calls;
}

// Installs a callback for one test and puts the previous one back.
class output_guard {
 public:
  // The old pair has to be read before the new one is set, since setting replaces both the
  // function and its param. Guards restore in the destructor, so they nest like scopes.
  output_guard(void* param, tool::debug_output_func cb) {
    previous_ = tool::get_debug_output(&param_);
    tool::set_debug_output(param, cb);
  }
  ~output_guard() { tool::set_debug_output(param_, previous_); }

 private:
  void* param_ = nullptr;
  tool::debug_output_func previous_;
};

TEST(debug_output, callback_receives_everything_and_null_silences) {
  recorded r;
  {
    output_guard g(&r, &recorder);
    // The length is 4 for a five-letter text, so the recorder must get "hell": the length counts,
    // not the terminator.
    tool::debug_output(3, 2, u"hello", 4);
    EXPECT_EQ(r.calls, 1);
    EXPECT_EQ(r.param, &r);
    EXPECT_EQ(r.subsystem, 3u);
    EXPECT_EQ(r.severity, 2u);
    EXPECT_EQ(r.text, u"hell");

    // The format string is UTF-8 and the callback takes UTF-16, so the two bytes C3 A9 have to
    // arrive as the single unit 00E9.
    tool::debug_output_printf(1, 0, "%s=%d \xC3\xA9", "x", 42);
    EXPECT_EQ(r.calls, 2);
    EXPECT_EQ(r.subsystem, 1u);
    EXPECT_EQ(r.text, u"x=42 \u00e9");

    void* p = nullptr;
    EXPECT_EQ(tool::get_debug_output(&p), &recorder);
    EXPECT_EQ(p, &r);
  }
  // The inner scope has ended, so the guard has put the default sink back. This also relies on no
  // earlier test leaving another callback installed.
  EXPECT_EQ(tool::get_debug_output(), &tool::default_debug_output);
  {
    // A null callback must drop the text rather than fall back to the default sink, hence the
    // check that stderr stays empty.
    output_guard g(nullptr, nullptr);
    ::testing::internal::CaptureStderr();
    tool::debug_output(0, 0, u"silent", 6);
    tool::debug_output_printf(0, 0, "silent");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  }
}

// The default sink takes exactly `length` units: the text need not be
// terminated, and nothing after it is read (an exact-size heap block shows
// a read past its end).
TEST(debug_output, default_sink_reads_only_the_given_length) {
  std::unique_ptr<char16_t[]> exact(new char16_t[3]{u'a', u'b', u'c'});
  ::testing::internal::CaptureStderr();
  tool::default_debug_output(nullptr, 0, 0, exact.get(), 3);
  tool::default_debug_output(nullptr, 0, 0, u"longer text", 6);
  // Three units, the bar left out, become five UTF-8 bytes: two for each accented letter and one
  // for the t.
  tool::default_debug_output(nullptr, 0, 0, u"\u00e9t\u00e9|", 3);
  // A null text writes nothing even with a length of 5.
  tool::default_debug_output(nullptr, 0, 0, nullptr, 5);
  // The sink adds no line breaks or prefixes, so the outputs of the four calls stand directly next
  // to each other.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "abclonger\xC3\xA9t\xC3\xA9");

  ::testing::internal::CaptureStderr();
  // Twenty units, newline included, sent through the front end this time, which shows that the
  // default sink is the one installed.
  tool::debug_output(0, 0, u"through the default\n", 20);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "through the default\n");
}

// Traces reach the callback as the engine's information, cut at 2047 bytes.
TEST(debug_output, debug_printf_hands_traces_to_the_callback) {
  recorded r;
  output_guard g(&r, &recorder);
  // Longer than the trace limit, so the 5000 letters come out as 2047 in a single call, not split
  // over several.
  const std::string big(5000, 'x');
  tool::debug_printf("%s", big.c_str());
  EXPECT_EQ(r.calls, 1);
  EXPECT_EQ(r.subsystem, tool::DEBUG_ENGINE);
  EXPECT_EQ(r.severity, uint32_t(tool::DEBUG_INFO));
  EXPECT_EQ(r.text, std::u16string(2047, u'x'));

  // %S takes a UTF-16 argument, and its accented letter has to survive the way through the UTF-8
  // formatting and back.
  tool::debug_printf("ERROR: mm file open <%S> failed %x\n", u"/a/\u00e9.htm", 2u);
  EXPECT_EQ(r.text, u"ERROR: mm file open </a/\u00e9.htm> failed 2\n");
}

// The default sink writes traces only once they are shown; the engine's
// warnings and errors, and every other subsystem's lines, always.
TEST(debug_output, default_sink_shows_traces_only_when_asked) {
  // Whether traces are shown is state shared by the whole process, so the test first makes sure
  // that it starts switched off.
  ASSERT_FALSE(tool::traces_shown());
  ::testing::internal::CaptureStderr();
  tool::debug_printf("trace %d\n", 1);
  // Only the pair of engine subsystem and information severity is held back: the calls below vary
  // one or the other, and all four lines get through.
  tool::debug_output(tool::DEBUG_ENGINE, tool::DEBUG_WARNING, u"warning\n", 8);
  tool::debug_output(tool::DEBUG_ENGINE, tool::DEBUG_ERROR, u"error\n", 6);
  tool::debug_output(0, tool::DEBUG_INFO, u"document\n", 9);
  tool::debug_output(3, tool::DEBUG_INFO, u"script\n", 7);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "warning\nerror\ndocument\nscript\n");

  tool::show_traces(true);
  ::testing::internal::CaptureStderr();
  tool::debug_printf("trace %d\n", 2);
  const std::string shown = ::testing::internal::GetCapturedStderr();
  // Switched off again before the result is checked, so that later tests find traces hidden.
  tool::show_traces(false);
  EXPECT_EQ(shown, "trace 2\n");
}

TEST(text_search, find_bytes_and_find_string) {
  // The prefix "abcab" occurs twice. Searching "abcabe" matches five bytes at 0, fails on d
  // against e and succeeds at 6; a search that skips too far after a partial match would miss it.
  const char text[] = "abcabdabcabe";
  // Leaves out the terminator, so n is 12 and the last letter is at 11.
  const uint32_t n = sizeof(text) - 1;
  struct search_case {
    const char* pattern;
    // Offset of the first match, or -1 where the search must return null.
    int at;
  };
  const search_case cases[] = {
      {"abe", 9},  {"abcabe", 6},         {"e", 11}, {"a", 0},   {"abcabdabcabe", 0},
      {"abf", -1}, {"abcabdabcabex", -1}, {"bd", 4}, {"cab", 2},
  };
  for (const search_case& c : cases) {
    SCOPED_TRACE(c.pattern);
    const char* r = tool::find_bytes(text, n, c.pattern, std::strlen(c.pattern));
    EXPECT_EQ(r ? int(r - text) : -1, c.at);
    const char* s = tool::find_string(text, c.pattern);
    EXPECT_EQ(s ? int(s - text) : -1, c.at);
  }
  // Bytes of any value, zero and high bytes included.
  const char bin[] = {'\x00', '\xFF', '\x80', '\x00', '\xFF', '\x81'};
  // The first two bytes also match at offset 0, where 80 differs from 81; the full match starts at
  // 3. A comparison that stopped at a zero byte would go wrong here.
  const char pat[] = {'\x00', '\xFF', '\x81'};
  EXPECT_EQ(tool::find_bytes(bin, 6, pat, 3), bin + 3);
  EXPECT_EQ(tool::find_bytes(text, 2, "abc", 3), nullptr);  // text shorter than the pattern
  // An empty pattern matches at the start of the text.
  EXPECT_EQ(tool::find_bytes(text, n, "", 0), text);
  EXPECT_EQ(tool::find_bytes(nullptr, 0, "a", 1), nullptr);
  EXPECT_EQ(tool::find_string(nullptr, "a"), nullptr);
  EXPECT_EQ(tool::find_string(text, nullptr), nullptr);

  // Against the standard library over random texts of a small alphabet.
  std::mt19937 rng(7);
  // Three letters and patterns of one to six make hits, near misses and overlaps frequent. The
  // texts have 0 to 63 letters, so some are shorter than their pattern. The fixed seed repeats the
  // same rounds on each run.
  for (int round = 0; round < 2000; ++round) {
    std::string t(rng() % 64, ' '), p(1 + rng() % 6, ' ');
    for (char& ch : t) ch = char('a' + rng() % 3);
    for (char& ch : p) ch = char('a' + rng() % 3);
    const char* r = tool::find_bytes(t.data(), t.size(), p.data(), p.size());
    const size_t expect = t.find(p);
    ASSERT_EQ(r ? size_t(r - t.data()) : std::string::npos, expect) << t << " / " << p;
  }
}

TEST(text_search, wildcard_match_table) {
  struct match_case {
    const char* text;
    const char* pattern;
    bool matches;
  };
  // The pattern has to cover the whole text, and an empty text matches nothing, not even a star. A
  // star at the end needs something to take, so "abc*" fails on "abc". For "abcbc" against "a*bc"
  // the star must give up on the first "bc" at 1, which leaves two letters over, and take
  // "bcb"-like detours until the one at 3 ends the text. A set closes at its first bracket, so
  // "[]" and "[^]" match nothing, and a dash at the edge of a set is literal.
  const match_case cases[] = {
      {"abc", "a*c", true},     {"abc", "a?c", true},    {"abc", "[a-c]bc", true}, {"abc", "abc*", false},
      {"abc", "[^a]bc", false}, {"xbc", "[^a]bc", true}, {"abc", "abc", true},     {"abc", "ab", false},
      {"abc", "abcd", false},   {"", "", false},         {"", "*", false},         {"abc", "*", true},
      {"abc", "*c", true},      {"abc", "*b", false},    {"abcbc", "a*bc", true},  {"abc", "a**c", true},
      {"abc", "a*[c]", true},   {"abd", "a*[c]", false}, {"a-c", "a[-]c", true},   {"a-c", "a[x-]c", true},
      {"axc", "a[x-]c", true},  {"abc", "a[]bc", false}, {"abc", "a[^]bc", false}, {"abc", "a[bc", false},
      {"ab", "a[bc", true},     {"a]c", "a[]]c", false}, {"aAc", "a[A-Z]c", true}, {"a9c", "a[0-8]c", false},
      {"abc", "?*?", true},     {"a", "??", false},      {"a?c", "a?c", true},     {"\xC3\xA9", "?\xA9", true},
  };
  for (const match_case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " ~ " + c.pattern);
    // Works on bytes: in the last case the question mark takes C3 alone, half of a two-byte
    // letter.
    const char* r = tool::wildcard_match(c.text, c.pattern);
    EXPECT_EQ(r != nullptr, c.matches);
    if (r) {
      // A match is reported as the start of the text, since the pattern covers all of it.
      EXPECT_EQ(r, c.text);
    }
  }
  EXPECT_EQ(tool::wildcard_match(nullptr, "*"), nullptr);
  EXPECT_EQ(tool::wildcard_match("a", nullptr), nullptr);
}

// --- in-memory sound --------------------------------------------------------------------------
void put16(std::vector<uint8_t>& w, size_t at, uint16_t v) {
  // Low byte first, as RIFF stores its numbers: 0xFFFE becomes FE FF.
  w[at] = uint8_t(v);
  w[at + 1] = uint8_t(v >> 8);
}
void put32(std::vector<uint8_t>& w, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) w[at + i] = uint8_t(v >> (8 * i));
}

// A WAVE image: header, a "fmt " chunk, an optional extra chunk, "data".
std::vector<uint8_t> wave(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, uint32_t frames,
                          bool extra_chunk = false, bool extensible = false) {
  // Bytes in one frame: two channels of 16 bits give 4. The division rounds down, so 12-bit mono
  // gives 1.
  const uint16_t align = uint16_t(channels * bits / 8);
  const uint32_t fmt_size = extensible ? 40 : 16;
  const uint32_t extra = extra_chunk ? 8 + 3 + 1 : 0;  // an odd-sized chunk and its pad byte
  const uint32_t data = frames * align;
  // RIFF header, chunk header, format body, extra chunk, chunk header, samples. A stereo 16-bit
  // image of 100 frames with the extra chunk has 12 + 8 + 16 + 12 + 8 + 400 = 456 bytes.
  std::vector<uint8_t> w(12 + 8 + fmt_size + extra + 8 + data, 0);
  std::memcpy(&w[0], "RIFF", 4);
  // The RIFF size does not count its own first 8 bytes.
  put32(w, 4, uint32_t(w.size() - 8));
  std::memcpy(&w[8], "WAVE", 4);
  std::memcpy(&w[12], "fmt ", 4);
  put32(w, 16, fmt_size);
  // 0xFFFE says that the real tag stands further on, at the start of the sub-format, 24 bytes into
  // the format body.
  put16(w, 20, extensible ? 0xFFFE : tag);
  put16(w, 22, channels);
  put32(w, 24, rate);
  put32(w, 28, rate * align);
  put16(w, 32, align);
  put16(w, 34, bits);
  if (extensible) put16(w, 20 + 24, tag);
  size_t at = 20 + fmt_size;
  if (extra_chunk) {
    std::memcpy(&w[at], "LIST", 4);
    // The stored size is 3 although the chunk takes up 4 bytes of body: a reader has to add the
    // pad byte itself to find the next chunk.
    put32(w, at + 4, 3);
    at += 12;
  }
  std::memcpy(&w[at], "data", 4);
  put32(w, at + 4, data);
  for (uint32_t i = 0; i < data; ++i) w[at + 8 + i] = uint8_t(i * 7);
  return w;
}

TEST(sound, wave_images_are_checked_before_playing) {
  platform::sound::wave_info info;
  std::vector<uint8_t> ok = wave(1, 2, 44100, 16, 100, true);
  ASSERT_TRUE(platform::sound::parse_wave(ok.data(), info));
  EXPECT_EQ(info.channels, 2);
  EXPECT_EQ(info.rate, 44100u);
  EXPECT_EQ(info.bits, 16);
  EXPECT_EQ(info.block_align, 4);
  EXPECT_EQ(info.frame_count, 100u);
  // The samples are the last 400 bytes, so this holds only if the odd-sized chunk was stepped over
  // with its pad byte. The pointer leads into the image itself, not to a copy.
  EXPECT_EQ(info.frames, ok.data() + ok.size() - 400);

  // The image is a temporary that is gone after this statement, so the checks that follow read
  // copied values and leave info.frames alone.
  ASSERT_TRUE(platform::sound::parse_wave(wave(3, 1, 8000, 32, 10, false, true).data(), info));
  // The tag comes from the sub-format, not the 0xFFFE in front.
  EXPECT_EQ(info.format_tag, 3);
  EXPECT_TRUE(platform::sound::parse_wave(wave(1, 1, 8000, 8, 10).data(), info));
  EXPECT_TRUE(platform::sound::parse_wave(wave(1, 6, 48000, 24, 10).data(), info));

  const std::vector<std::vector<uint8_t>> bad = {
      wave(1, 2, 44100, 12, 10),  // 12-bit samples
      wave(2, 1, 8000, 16, 10),   // an ADPCM tag
      wave(1, 0, 8000, 16, 10),   // no channels
      wave(1, 1, 0, 16, 10),      // no rate
  };
  for (const auto& b : bad) {
    EXPECT_FALSE(platform::sound::parse_wave(b.data(), info));
    EXPECT_FALSE(tool::play_sound(b.data()));
  }
  std::vector<uint8_t> w = wave(1, 1, 8000, 16, 10);
  // Offset 32 holds the frame size, which is 2 for 16-bit mono.
  put16(w, 32, 3);  // a frame size that does not fit the channels
  EXPECT_FALSE(platform::sound::parse_wave(w.data(), info));
  w = wave(1, 1, 8000, 16, 10);
  // In a plain image the data chunk starts at 36 and its size stands at 40; the true value here is
  // 20.
  put32(w, 40, 1000);  // a data chunk running past the RIFF size
  EXPECT_FALSE(platform::sound::parse_wave(w.data(), info));
  w = wave(1, 1, 8000, 16, 10);
  std::memcpy(&w[8], "AVI ", 4);
  EXPECT_FALSE(platform::sound::parse_wave(w.data(), info));
  w = wave(1, 1, 8000, 16, 10);
  std::memcpy(&w[36], "junk", 4);  // no data chunk
  EXPECT_FALSE(platform::sound::parse_wave(w.data(), info));
  EXPECT_FALSE(platform::sound::parse_wave(nullptr, info));

  EXPECT_FALSE(tool::play_sound(nullptr));
  EXPECT_EQ(PlaySoundW(reinterpret_cast<LPCWSTR>(ok.data()), nullptr, SND_ASYNC), FALSE);  // not SND_MEMORY
}

// Tells whether the library can be loaded, which says nothing about a working device.
bool have_alsa() {
  void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (lib) dlclose(lib);
  return lib != nullptr;
}

// Plays in a fresh process whose sound configuration names the given
// default device (a home folder of its own holds it); the process exits 0
// when play_sound answered `expect`.
bool play_in_child(const char* device_config, bool expect) {
  char dir[] = "/tmp/dravin-sound-XXXXXX";
  if (!mkdtemp(dir)) return false;
  const std::string rc = std::string(dir) + "/.asoundrc";
  std::ofstream(rc) << device_config;
  // Has to come before the first sound is played, so that the configuration in the new folder is
  // the one found. The change stays in the child process.
  setenv("HOME", dir, 1);
  // 4410 frames at 44100 per second last a tenth of a second.
  std::vector<uint8_t> w = wave(1, 2, 44100, 16, 4410);
  bool ok = tool::play_sound(w.data()) == expect;
  // Keeps the image alive until the player is done with it.
  platform::sound::wait_until_idle();
  if (expect) {
    // Synchronous playing returns when the sound is done; the player is free again.
    ok = ok && PlaySoundW(reinterpret_cast<LPCWSTR>(w.data()), nullptr, SND_MEMORY) == TRUE;
    ok = ok && tool::play_sound(w.data());
    platform::sound::wait_until_idle();
  }
  // rmdir removes empty folders only, so the file has to go first.
  std::remove(rc.c_str());
  rmdir(dir);
  return ok;
}

TEST(sound, plays_on_a_device_and_fails_without_one) {
  if (!have_alsa()) GTEST_SKIP() << "libasound.so.2 is not installed";
  // This style runs the test program anew for each child, so neither one inherits a player or a
  // configuration already in use.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The null device accepts samples and discards them, so playing succeeds without hardware.
  EXPECT_EXIT(std::exit(play_in_child("pcm.!default { type null }\n", true) ? 0 : 1), ::testing::ExitedWithCode(0), "");
  // Relies on the machine having no sound card numbered 31, so that opening the device fails.
  EXPECT_EXIT(std::exit(play_in_child("pcm.!default { type hw card 31 }\n", false) ? 0 : 1),
              ::testing::ExitedWithCode(0), "");
}

}  // namespace
