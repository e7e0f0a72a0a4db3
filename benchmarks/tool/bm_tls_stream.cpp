// 64 MiB from openssl's TLS 1.2 server through a tool::tls_stream, against
// openssl's own client fetching the same file from the same server, in the
// same run. The server ("s_server -WWW") serves a file of the run's folder
// under a certificate made for "localhost" at run time; both clients send
// one HTTP/1.0 request and read to the end of the stream. Each time runs
// from the start of the connection (resolution and handshake included) to
// the last byte; the client's also counts its process start. Prints both
// times and the ratio (ours over openssl's); the goal is at most 1.5.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <uv.h>

#include "engine/tool/tl_tls.h"

namespace {

constexpr size_t kBytes = size_t(64) << 20;

double now_ms() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct fetch {
  tool::tls_stream s{};
  tool::tls_settings settings;
  uv_connect_t connect{};
  uv_write_t write{};
  size_t received = 0;
  int status = 1;
  bool ended = false, closed = false;
  std::string request = "GET /big.bin HTTP/1.0\r\n\r\n";

  static void on_read(tool::tls_stream* s, ssize_t n, const uv_buf_t*) {
    fetch* f = static_cast<fetch*>(s->data);
    if (n > 0)
      f->received += size_t(n);
    else if (n < 0)
      f->ended = true;
  }
  static void on_connect(uv_connect_t* req, int status) {
    fetch* f = static_cast<fetch*>(req->data);
    f->status = status;
    if (status < 0) {
      f->ended = true;
      return;
    }
    tool::tls_stream_read(&f->s, on_read);
    const uv_buf_t b = uv_buf_init(f->request.data(), unsigned(f->request.size()));
    tool::tls_stream_write(&f->write, &f->s, &b, [](uv_write_t*, int) {});
  }
};

// Runs our client against the port: milliseconds, or -1.
double run_ours(int port, const std::string& ca) {
  uv_loop_t loop;
  uv_loop_init(&loop);
  fetch f;
  f.settings.ca_file = ca.c_str();
  double t = -1;
  if (tool::tls_stream_init(&loop, &f.s) == 0) {
    f.s.data = &f;
    f.s.settings = &f.settings;
    f.connect.data = &f;
    const double t0 = now_ms();
    if (tool::tls_stream_connect(&f.connect, &f.s, "localhost", port, fetch::on_connect) == 0) {
      while (!f.ended) uv_run(&loop, UV_RUN_ONCE);
      t = now_ms() - t0;
    }
    tool::tls_stream_close(&f.s, [](tool::tls_stream* s) { static_cast<fetch*>(s->data)->closed = true; });
    while (!f.closed) uv_run(&loop, UV_RUN_ONCE);
  }
  uv_run(&loop, UV_RUN_DEFAULT);
  uv_loop_close(&loop);
  // the response carries a short header before the file
  if (f.status != 0 || f.received < kBytes) {
    std::fprintf(stderr, "ours: status %d, %zu bytes\n", f.status, f.received);
    return -1;
  }
  return t;
}

double run_client(int port, const std::string& dir) {
  const std::string cmd =
      "printf 'GET /big.bin HTTP/1.0\\r\\n\\r\\n' | openssl s_client -quiet -tls1_2 -connect 127.0.0.1:" +
      std::to_string(port) + " -servername localhost -verify_return_error -CAfile " + dir +
      "/cert.pem 2>/dev/null | wc -c";
  const double t0 = now_ms();
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  size_t n = 0;
  if (std::fscanf(p, "%zu", &n) != 1) n = 0;
  pclose(p);
  const double t = now_ms() - t0;
  if (n < kBytes) {
    std::fprintf(stderr, "openssl s_client: %zu bytes\n", n);
    return -1;
  }
  return t;
}

// Starts "openssl s_server -WWW" in dir: its pid and port, or -1. `output`
// stays open while the server runs (it writes a line per connection).
pid_t start_server(const std::string& dir, int& port, int& output) {
  int out[2];
  if (pipe(out) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    // its notes on every file it serves
    if (FILE* null = std::fopen("/dev/null", "w")) dup2(fileno(null), 2);
    if (chdir(dir.c_str()) != 0) _exit(127);
    execlp("openssl", "openssl", "s_server", "-tls1_2", "-accept", "127.0.0.1:0", "-cert", "cert.pem", "-key",
           "key.pem", "-WWW", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  std::string text;
  char buf[256];
  pollfd pf{out[0], POLLIN, 0};
  while (text.find('\n', text.find("ACCEPT")) == std::string::npos && poll(&pf, 1, 5000) > 0) {
    const ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    text.append(buf, size_t(n));
  }
  output = out[0];
  const size_t at = text.find("ACCEPT");
  if (at == std::string::npos) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return -1;
  }
  port = std::atoi(text.c_str() + text.rfind(':', text.find('\n', at)) + 1);
  return pid;
}

}  // namespace

int main() {
  char templ[] = "/tmp/dravin-bm-tls-XXXXXX";
  if (!mkdtemp(templ)) return 1;
  const std::string dir = templ;
  const std::string make = "cd " + dir +
                           " && openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem -days 2"
                           " -subj /CN=localhost -addext subjectAltName=DNS:localhost > /dev/null 2>&1"
                           " && head -c " +
                           std::to_string(kBytes) + " /dev/urandom > big.bin";
  if (std::system(make.c_str()) != 0) {
    std::printf("openssl: not available, nothing measured\n");
    return 0;
  }
  int port = 0, output = -1;
  const pid_t server = start_server(dir, port, output);
  double ours = -1, peer = -1;
  if (server > 0) {
    // best of three each, alternating, against one server
    for (int round = 0; round < 3; ++round) {
      const double a = run_ours(port, dir + "/cert.pem");
      const double b = run_client(port, dir);
      if (a > 0 && (ours < 0 || a < ours)) ours = a;
      if (b > 0 && (peer < 0 || b < peer)) peer = b;
    }
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
  }
  if (output >= 0) close(output);
  std::system(("rm -rf '" + dir + "'").c_str());
  std::printf("64 MiB over TLS 1.2 from openssl s_server on loopback\n");
  std::printf("%-18s %10.0f ms\n", "tls_stream", ours);
  std::printf("%-18s %10.0f ms\n", "openssl s_client", peer);
  if (ours > 0 && peer > 0) std::printf("ratio (ours / s_client): %.2f (goal: at most 1.5)\n", ours / peer);
  return 0;
}
