// Plays one sound file through tool::audio to its end and tells what
// happened, for tests that need a process of their own per audio output
// configuration (the output library reads its configuration once).
//   audio_probe <file> [volume]
// Prints "result <n>" and, when it played, "progress <fraction>".
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "engine/tool/tl_audio.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::ifstream in(argv[1], std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  tool::array<uint8_t> data;
  data.push(tool::slice<uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size())));
  tool::handle<tool::audio> a(new tool::audio());
  if (argc > 2) a->set_volume(std::strtof(argv[2], nullptr));
  const int r = a->play(data);
  std::printf("result %d\n", r);
  if (r != 0) return 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!a->ended() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  a->stop();
  float p = 0;
  if (a->get_progress(p)) std::printf("progress %g\n", p);
  return 0;
}
