// Stream connections (TCP, TLS, named pipes) and framed packages.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/tool/tl_async_io.h"
#include "tests/support/default_sigpipe.h"
#include "tests/support/files.h"
#include "tests/support/peer_process.h"
#include "tests/support/report_recorder.h"
#include "tests/support/run_until.h"

extern char** environ;

using tool::handle;
using tool::slice;
using tool::string;
using tool::async::dispatch;
using tool::async::package_connection;
using tool::async::pipe_connection;

using dravin_test::run_until;

namespace {

slice<unsigned char> bytes(const std::string& s) {
  return slice<unsigned char>(reinterpret_cast<const unsigned char*>(s.data()), uint32_t(s.size()));
}

// A connection that records what happens to it. Listening, it accepts
// every client into an echoing probe.
struct probe : pipe_connection {
  std::string received;
  std::vector<int> errors;
  std::vector<std::string> events;
  std::vector<int> queued_at_sent;
  int sent = 0;
  bool echo = false;
  bool close_after_sent = false;  // close once every write went out
  bool clients_close_after_sent = false;
  bool closed_while_closing = false;
  bool* deleted = nullptr;
  std::vector<handle<probe>> clients;

  explicit probe(dispatch* d) : pipe_connection(d) {}
  ~probe() override {
    if (deleted) *deleted = true;
  }

  void on_connected() override { events.push_back("connected"); }
  void on_data(slice<unsigned char> d) override {
    received.append(reinterpret_cast<const char*>(d.start), d.length);
    if (echo && d.length) write(d);
  }
  void on_sent() override {
    ++sent;
    queued_at_sent.push_back(write_queue.size());
    events.push_back("sent");
    if (close_after_sent && write_queue.size() == 0) close();
  }
  void on_closed() override {
    events.push_back("closed");
    closed_while_closing = state() == CLOSING;
  }
  void on_incoming() override {
    handle<probe> c(new probe(owner));
    c->echo = true;
    c->close_after_sent = clients_close_after_sent;
    if (accept(c))
      clients.push_back(c);
    else
      events.push_back("accept failed");
  }
  void on_error(int32_t code) override {
    errors.push_back(code);
    events.push_back("error");
  }

  int port() {
    sockaddr_storage ss;
    int len = sizeof ss;
    if (uv_tcp_getsockname(tcp_ptr(), reinterpret_cast<sockaddr*>(&ss), &len) != 0) return -1;
    return ntohs(reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
  }
  int queued() { return write_queue.size(); }
  bool closed() { return state() == CLOSED; }
};

bool has(const std::vector<std::string>& v, const std::string& s) {
  for (auto& x : v)
    if (x == s) return true;
  return false;
}

struct connections : testing::Test {
  handle<dispatch> d{dispatch::current()};

  // A listening TCP probe on 127.0.0.1 and a free port.
  handle<probe> listener(bool tls = false) {
    handle<probe> server(new probe(d));
    EXPECT_TRUE(server->listen_tcp("127.0.0.1", 0, tls));
    EXPECT_EQ(server->state(), pipe_connection::RESOLVING);
    EXPECT_TRUE(run_until(d, [&] { return server->state() == pipe_connection::LISTENING; }));
    return server;
  }
};

}  // namespace

// --- TCP ------------------------------------------------------------------------------
TEST_F(connections, tcp_echo_with_two_writes_in_a_row) {
  handle<probe> server = listener();
  const int port = server->port();
  ASSERT_GT(port, 0);

  handle<probe> client(new probe(d));
  EXPECT_TRUE(client->connect_tcp("127.0.0.1", port, false));
  EXPECT_EQ(client->state(), pipe_connection::RESOLVING);
  EXPECT_EQ(client->transport_kind(), pipe_connection::TCP);
  ASSERT_TRUE(run_until(d, [&] { return client->state() == pipe_connection::CONNECTED; }));
  EXPECT_EQ(client->events, (std::vector<std::string>{"connected"}));
  EXPECT_TRUE(client->is_readable() && client->is_writable() && client->is_active());

  EXPECT_EQ(client->write(bytes("hello ")), 6);
  EXPECT_EQ(client->write(bytes("world")), 5);
  EXPECT_EQ(client->queued(), 1);  // the second waits behind the first
  ASSERT_TRUE(run_until(d, [&] { return client->received == "hello world"; }));
  EXPECT_EQ(client->sent, 2);
  // The first completion still saw the second waiting: it went out after.
  EXPECT_EQ(client->queued_at_sent, (std::vector<int>{1, 0}));

  ASSERT_EQ(server->clients.size(), 1u);
  probe* peer = server->clients[0];
  EXPECT_EQ(peer->transport_kind(), pipe_connection::TCP);
  EXPECT_EQ(peer->received, "hello world");

  client->close();
  client->close();  // the second close does nothing
  EXPECT_EQ(client->state(), pipe_connection::CLOSING);
  ASSERT_TRUE(run_until(d, [&] { return client->closed() && peer->closed(); }));
  EXPECT_TRUE(client->closed_while_closing);
  // The peer saw the end of the stream: closed, and no error.
  EXPECT_TRUE(peer->errors.empty());
  EXPECT_TRUE(has(peer->events, "closed"));
  EXPECT_TRUE(client->errors.empty());
  EXPECT_TRUE(client->is_dead());

  server->close();
  ASSERT_TRUE(run_until(d, [&] { return server->closed(); }));
}

// Writes made while one is in flight wait in order, taken from the front
// at O(1) each (20,000 of them once cost a move of all that waited behind
// every completion); what may wait is bounded: past write_queue_limit the
// connection ends with UV_ENOBUFS.
TEST_F(connections, queued_writes_leave_in_order_and_are_bounded) {
  handle<probe> server = listener();
  handle<probe> client(new probe(d));
  ASSERT_TRUE(client->connect_tcp("127.0.0.1", server->port(), false));
  ASSERT_TRUE(run_until(d, [&] { return client->state() == pipe_connection::CONNECTED; }));
  std::string expected;
  for (int i = 0; i < 20000; ++i) {
    const std::string piece = std::to_string(i) + ",";
    expected += piece;
    ASSERT_EQ(client->write(bytes(piece)), int(piece.size()));
  }
  EXPECT_EQ(client->queued(), 19999);
  ASSERT_TRUE(run_until(
      d, [&] { return client->received == expected; }, 60000));
  EXPECT_EQ(client->queued(), 0);
  EXPECT_TRUE(client->errors.empty());

  client->write_queue_limit = 1000;
  int accepted = 0, writes = 0;
  while (writes < 2000 && client->write(bytes("0123456789")) > 0) ++writes, accepted += 10;
  EXPECT_LT(writes, 2000);
  EXPECT_LE(accepted, 1000 + 10) << "the one in flight and what the limit lets wait";
  EXPECT_EQ(client->errors, (std::vector<int>{UV_ENOBUFS}));
  ASSERT_TRUE(run_until(d, [&] { return client->closed(); }));
  server->close();
  ASSERT_TRUE(run_until(d, [&] { return server->closed(); }));
}

TEST_F(connections, close_and_write_on_a_connection_that_never_connected_do_nothing) {
  handle<probe> c(new probe(d));
  c->close();
  EXPECT_EQ(c->state(), pipe_connection::INITIAL);
  EXPECT_EQ(c->write(bytes("x")), 0);
  EXPECT_TRUE(c->events.empty());
  EXPECT_TRUE(c->is_dead());
  EXPECT_FALSE(c->is_active());
}

TEST_F(connections, refused_connect_reports_the_error_and_closes) {
  // A port that was free a moment ago and has no listener now.
  int port;
  {
    handle<probe> s = listener();
    port = s->port();
    s->close();
    ASSERT_TRUE(run_until(d, [&] { return s->closed(); }));
  }
  handle<probe> c(new probe(d));
  EXPECT_TRUE(c->connect_tcp("127.0.0.1", port, false));
  ASSERT_TRUE(run_until(d, [&] { return c->closed(); }));
  EXPECT_EQ(c->errors, (std::vector<int>{UV_ECONNREFUSED}));
  EXPECT_FALSE(has(c->events, "connected"));
}

TEST_F(connections, close_while_resolving_cancels_the_resolution) {
  bool deleted = false;
  {
    handle<probe> c(new probe(d));
    c->deleted = &deleted;
    EXPECT_TRUE(c->connect_tcp("localhost", 9, false));
    EXPECT_EQ(c->state(), pipe_connection::RESOLVING);
    c->close();
    ASSERT_TRUE(run_until(d, [&] { return c->closed() && !c->errors.empty(); }));
    EXPECT_EQ(c->errors, (std::vector<int>{UV_EAI_CANCELED}));
    EXPECT_FALSE(has(c->events, "connected"));
  }
  // Nobody holds it; the purge deletes it.
  ASSERT_TRUE(run_until(d, [&] { return deleted; }));
}

TEST_F(connections, releasing_the_last_handle_closes_an_active_connection) {
  handle<probe> server = listener();
  bool deleted = false;
  {
    handle<probe> c(new probe(d));
    c->deleted = &deleted;
    c->connect_tcp("127.0.0.1", server->port(), false);
    ASSERT_TRUE(run_until(d, [&] { return c->state() == pipe_connection::CONNECTED; }));
  }
  EXPECT_FALSE(deleted);  // closing: the purge deletes it once the handle has closed
  ASSERT_TRUE(run_until(d, [&] { return deleted; }));
  ASSERT_EQ(server->clients.size(), 1u);
  probe* peer = server->clients[0];
  ASSERT_TRUE(run_until(d, [&] { return peer->closed(); }));
  EXPECT_TRUE(peer->errors.empty());
}

TEST_F(connections, dispatcher_shutdown_closes_what_is_still_open) {
  bool server_deleted = false, client_deleted = false;
  std::thread([&] {
    handle<dispatch> own(dispatch::current());
    probe* server = new probe(own);  // nobody holds these two
    server->deleted = &server_deleted;
    server->listen_tcp("127.0.0.1", 0, false);
    run_until(own, [&] { return server->state() == pipe_connection::LISTENING; });
    probe* client = new probe(own);
    client->deleted = &client_deleted;
    client->connect_tcp("127.0.0.1", server->port(), false);
    run_until(own, [&] { return client->state() == pipe_connection::CONNECTED && server->clients.size() == 1; });
  }).join();
  EXPECT_TRUE(server_deleted);
  EXPECT_TRUE(client_deleted);
}

// --- named pipes ----------------------------------------------------------------------
namespace {
// Sets an environment variable for a scope.
struct env_var {
  std::string name;
  bool had;
  std::string old;
  env_var(const char* n, const char* value) : name(n) {
    const char* o = std::getenv(n);
    had = o != nullptr;
    if (had) old = o;
    if (value)
      setenv(n, value, 1);
    else
      unsetenv(n);
  }
  ~env_var() {
    if (had)
      setenv(name.c_str(), old.c_str(), 1);
    else
      unsetenv(name.c_str());
  }
};

std::string unique_name(const char* what) { return std::string(what) + "-" + std::to_string(getpid()); }
}  // namespace

TEST_F(connections, pipe_paths) {
  {
    env_var runtime("XDG_RUNTIME_DIR", "/run/user/77");
    EXPECT_STREQ(pipe_connection::pipe_path("app").c_str(), "/run/user/77/dravin-app");
  }
  {
    env_var runtime("XDG_RUNTIME_DIR", nullptr);
    // without a runtime folder, this user's private folder under /tmp
    const std::string own = "/tmp/dravin-" + std::to_string(geteuid());
    EXPECT_EQ(std::string(pipe_connection::pipe_path("app").c_str()), own + "/dravin-app");
    struct stat st {};
    ASSERT_EQ(::lstat(own.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(pipe_connection::pipe_path("../etc/x").length(), 0);  // names are flat
    EXPECT_EQ(pipe_connection::pipe_path(string(std::string(120, 'n').c_str())).length(), 0);
  }
}

// The private folder is made closed to others, and one that another user
// made first, that others may enter or that is a link is refused as it
// is, never taken over.
TEST_F(connections, private_pipe_folder) {
  const std::string base = dravin_test::temp_dir("pipe_folder");
  const std::string folder = base + "/dravin-" + std::to_string(geteuid());
  struct row {
    const char* why;
    std::function<void()> prepare;
    int answer;
    mode_t mode_after;  // the folder's mode bits afterwards; 0: no folder checked
  };
  const row rows[] = {
      {"made when absent", [] {}, 0, 0700},
      {"kept when it is this user's and closed", [&] { ::mkdir(folder.c_str(), 0700); }, 0, 0700},
      {"open to others", [&] { ::mkdir(folder.c_str(), 0700), ::chmod(folder.c_str(), 0777); }, UV_EACCES, 0777},
      {"group may enter", [&] { ::mkdir(folder.c_str(), 0750); }, UV_EACCES, 0750},
      {"a link to a folder of this user's",
       [&] { ::mkdir((base + "/elsewhere").c_str(), 0700), ::symlink("elsewhere", folder.c_str()); }, UV_EACCES, 0},
      {"a file", [&] { ::close(::open(folder.c_str(), O_CREAT | O_WRONLY, 0600)); }, UV_EACCES, 0},
  };
  const mode_t mask = ::umask(022);
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    std::filesystem::remove_all(folder);
    std::filesystem::remove_all(base + "/elsewhere");
    r.prepare();
    string got;
    EXPECT_EQ(pipe_connection::private_folder(string(base.c_str()), got), r.answer);
    EXPECT_EQ(std::string(got.c_str()), folder);
    struct stat st {};
    if (r.mode_after) {
      ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, r.mode_after) << "a refused folder is left as it is";
    }
  }
  ::umask(mask);
  // another user's folder: only root can make one to try
  if (geteuid() == 0) {
    std::filesystem::remove_all(folder);
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    string got;
    EXPECT_EQ(pipe_connection::private_folder(string(base.c_str()), got), UV_EACCES);
  }
  std::filesystem::remove_all(base);
}

TEST_F(connections, pipe_echo_and_the_socket_file) {
  const std::string name = unique_name("echo");
  const std::string path = pipe_connection::pipe_path(name.c_str()).c_str();
  handle<probe> server(new probe(d));
  ASSERT_TRUE(server->listen_pipe(name.c_str()));
  EXPECT_EQ(server->state(), pipe_connection::LISTENING);
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));

  // The name is taken while the server listens.
  handle<probe> second(new probe(d));
  EXPECT_FALSE(second->listen_pipe(name.c_str()));
  EXPECT_EQ(second->errors, (std::vector<int>{UV_EADDRINUSE}));
  ASSERT_TRUE(run_until(d, [&] { return second->closed(); }));

  handle<probe> client(new probe(d));
  EXPECT_TRUE(client->connect_pipe(name.c_str()));
  EXPECT_EQ(client->state(), pipe_connection::CONNECTING);
  EXPECT_EQ(client->write(bytes("over the pipe")), 13);  // a write while connecting
  ASSERT_TRUE(run_until(d, [&] { return client->received == "over the pipe"; }));
  EXPECT_EQ(client->events.front(), "connected");
  ASSERT_EQ(server->clients.size(), 1u);
  EXPECT_EQ(server->clients[0]->transport_kind(), pipe_connection::NAMED_PIPE);

  client->close();
  server->close();
  ASSERT_TRUE(run_until(d, [&] { return client->closed() && server->closed() && server->clients[0]->closed(); }));
  EXPECT_TRUE(server->clients[0]->errors.empty());
  EXPECT_NE(::stat(path.c_str(), &st), 0);  // the socket file went with the server
}

// A write to a pipe whose other end has just closed fails with UV_EPIPE,
// reported to on_error, and the connection closes; the program goes on
// (SIGPIPE is left at its default here, as a host may leave it).
TEST_F(connections, a_write_to_a_peer_that_has_gone_is_an_error) {
  const dravin_test::default_sigpipe dfl;
  const std::string name = unique_name("gone");
  handle<probe> server(new probe(d));
  ASSERT_TRUE(server->listen_pipe(name.c_str()));
  handle<probe> client(new probe(d));
  ASSERT_TRUE(client->connect_pipe(name.c_str()));
  ASSERT_TRUE(
      run_until(d, [&] { return client->state() == pipe_connection::CONNECTED && server->clients.size() == 1; }));
  server->clients[0]->close();  // its socket closes at once
  EXPECT_EQ(client->write(bytes("after the end")), 13);
  ASSERT_TRUE(run_until(d, [&] { return client->closed(); }));
  EXPECT_EQ(client->errors, (std::vector<int>{UV_EPIPE}));
  server->close();
  ASSERT_TRUE(run_until(d, [&] { return server->closed() && server->clients[0]->closed(); }));
}

TEST_F(connections, pipe_names_that_make_no_socket_fail) {
  struct {
    std::string name;
    int code;
  } cases[] = {{"a/b", UV_EINVAL}, {std::string(200, 'p'), UV_ENAMETOOLONG}};
  for (auto& c : cases) {
    handle<probe> l(new probe(d)), k(new probe(d));
    EXPECT_FALSE(l->listen_pipe(c.name.c_str()));
    EXPECT_FALSE(k->connect_pipe(c.name.c_str()));
    ASSERT_TRUE(run_until(d, [&] { return l->closed() && k->closed(); }));
    EXPECT_EQ(l->errors, (std::vector<int>{c.code})) << c.name;
    EXPECT_EQ(k->errors, (std::vector<int>{c.code})) << c.name;
  }
  // A pipe nobody listens on: the connect starts and fails in its callback.
  handle<probe> k(new probe(d));
  EXPECT_TRUE(k->connect_pipe(unique_name("nobody").c_str()));
  ASSERT_TRUE(run_until(d, [&] { return k->closed(); }));
  EXPECT_EQ(k->errors, (std::vector<int>{UV_ENOENT}));
}

// --- framed packages ------------------------------------------------------------------
namespace {
struct package_probe : package_connection {
  std::vector<std::string> packages;
  std::vector<int> errors;
  int drained = 0;
  bool drained_with_queue = false;
  bool echo = false;
  std::vector<handle<package_probe>> clients;

  explicit package_probe(dispatch* d) : package_connection(d) {}
  void feed(const std::string& s) { on_data(bytes(s)); }
  bool is_receiving() const { return receiving; }
  int buffered() const { return input.size(); }

  void on_package(slice<unsigned char> p) override {
    packages.emplace_back(reinterpret_cast<const char*>(p.start), p.length);
    if (echo) send_package(p);
  }
  void on_drained() override {
    ++drained;
    if (write_queue.size() > 0) drained_with_queue = true;
  }
  void on_error(int32_t code) override { errors.push_back(code); }
  void on_incoming() override {
    handle<package_probe> c(new package_probe(owner));
    c->echo = true;
    if (accept(c)) clients.push_back(c);
  }
  bool closed() { return state() == CLOSED; }
  int port() {
    sockaddr_storage ss;
    int len = sizeof ss;
    if (uv_tcp_getsockname(tcp_ptr(), reinterpret_cast<sockaddr*>(&ss), &len) != 0) return -1;
    return ntohs(reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
  }
};

std::string frame(const std::string& payload) {
  const uint32_t n = uint32_t(payload.size());
  std::string h{char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
  return h + payload;
}
std::string header(uint32_t n) { return {char(n >> 24), char(n >> 16), char(n >> 8), char(n)}; }
}  // namespace

TEST_F(connections, package_reader_cuts_split_and_merged_input) {
  package_probe p(nullptr);
  // One byte at a time: delivered once, after the last byte.
  const std::string one = frame("payload");
  for (size_t i = 0; i < one.size(); ++i) {
    EXPECT_TRUE(p.packages.empty()) << i;
    p.feed(one.substr(i, 1));
  }
  EXPECT_EQ(p.packages, (std::vector<std::string>{"payload"}));
  EXPECT_FALSE(p.is_receiving());
  EXPECT_EQ(p.buffered(), 0);

  // Two packages and the start of a third in one piece.
  p.packages.clear();
  const std::string third = frame("ccc");
  p.feed(frame("a") + frame(std::string(70000, 'b')) + third.substr(0, 5));
  ASSERT_EQ(p.packages.size(), 2u);
  EXPECT_EQ(p.packages[0], "a");
  EXPECT_EQ(p.packages[1], std::string(70000, 'b'));
  EXPECT_TRUE(p.is_receiving());
  EXPECT_EQ(p.buffered(), 5);
  p.feed(third.substr(5));
  EXPECT_EQ(p.packages.back(), "ccc");
  EXPECT_FALSE(p.is_receiving());
}

TEST_F(connections, package_reader_edge_lengths) {
  {
    // Exactly four bytes wait, even announcing an empty package; a fifth
    // byte makes the zero length count: reported, an empty package.
    package_probe p(nullptr);
    p.feed(header(0));
    EXPECT_TRUE(p.packages.empty());
    dravin_test::report_recorder rec;
    p.feed("z");
    EXPECT_TRUE(rec.only("package_sz"));
    EXPECT_EQ(p.packages, (std::vector<std::string>{""}));
    EXPECT_EQ(p.buffered(), 1);
  }
  // Lengths near 2^32 and just above the limit end the connection; the
  // limit itself is waited for.
  for (uint32_t n : {0xFFFFFFFFu, 0xFFFFFFFCu, package_connection::max_package_size + 1}) {
    package_probe p(nullptr);
    p.feed(header(n) + "abcdefgh");
    EXPECT_TRUE(p.packages.empty()) << n;
    EXPECT_EQ(p.errors, (std::vector<int>{UV_EMSGSIZE})) << n;
    EXPECT_EQ(p.buffered(), 0) << n;
  }
  package_probe p(nullptr);
  p.feed(header(package_connection::max_package_size) + "abcdefgh");
  EXPECT_TRUE(p.errors.empty());
  EXPECT_EQ(p.buffered(), 12);
}

TEST_F(connections, send_package_refuses_a_payload_above_the_limit) {
  package_probe p(nullptr);
  unsigned char one = 0;
  // The length alone is looked at; nothing is read.
  const slice<unsigned char> huge(&one, package_connection::max_package_size + 1);
  dravin_test::report_recorder rec;
  EXPECT_FALSE(p.send_package(huge));
  EXPECT_TRUE(rec.only("payload.length <= max_package_size"));
}

TEST_F(connections, packages_round_trip_over_tcp) {
  handle<package_probe> server(new package_probe(d));
  ASSERT_TRUE(server->listen_tcp("127.0.0.1", 0, false));
  ASSERT_TRUE(run_until(d, [&] { return server->state() == pipe_connection::LISTENING; }));
  const int port = server->port();

  handle<package_probe> client(new package_probe(d));
  ASSERT_TRUE(client->connect_tcp("127.0.0.1", port, false));
  ASSERT_TRUE(run_until(d, [&] { return client->state() == pipe_connection::CONNECTED; }));

  // Small packages merge into one read, big ones split across many.
  std::vector<std::string> sent;
  for (int i = 0; i < 200; ++i) {
    const size_t size = (i % 10 == 9) ? 100000 + i * 997 : 1 + (i * 37) % 300;
    std::string s(size, char('a' + i % 26));
    s[0] = char(i);
    sent.push_back(s);
    EXPECT_TRUE(client->send_package(bytes(s)));  // true with writes in flight, too
  }
  ASSERT_TRUE(run_until(d, [&] { return client->packages.size() == sent.size(); }));
  EXPECT_EQ(client->packages, sent);
  ASSERT_EQ(server->clients.size(), 1u);
  EXPECT_EQ(server->clients[0]->packages.size(), sent.size());
  EXPECT_GE(client->drained, 1);
  EXPECT_FALSE(client->drained_with_queue);  // drained only with nothing left to send
  client->close();
  server->close();
  ASSERT_TRUE(run_until(d, [&] { return client->closed() && server->closed() && server->clients[0]->closed(); }));
  EXPECT_TRUE(server->clients[0]->errors.empty());
}

TEST_F(connections, an_oversized_package_header_ends_the_connection) {
  handle<package_probe> server(new package_probe(d));
  const std::string name = unique_name("packages");
  ASSERT_TRUE(server->listen_pipe(name.c_str()));
  handle<probe> raw(new probe(d));
  raw->connect_pipe(name.c_str());
  raw->write(bytes(header(0xFFFFFFFFu) + "x"));
  ASSERT_TRUE(run_until(d, [&] { return raw->closed(); }));
  EXPECT_TRUE(raw->errors.empty());  // the peer just closed
  ASSERT_EQ(server->clients.size(), 1u);
  EXPECT_EQ(server->clients[0]->errors, (std::vector<int>{UV_EMSGSIZE}));
  EXPECT_TRUE(server->clients[0]->packages.empty());
  server->close();
  ASSERT_TRUE(run_until(d, [&] { return server->closed() && server->clients[0]->closed(); }));
}

// --- TLS -------------------------------------------------------------------------------
namespace {

// A child process with its standard input and output (stderr merged) on
// pipes.
using dravin_test::child;
using dravin_test::pki;
using dravin_test::run_quietly;

// "openssl s_server" answering HTTP requests with its status page.
struct openssl_server : child {
  int port = -1;
  bool start_www() {
    if (!start({"openssl", "s_server", "-accept", "127.0.0.1:0", "-cert", pki().cert, "-key", pki().key, "-www"}))
      return false;
    if (!wait_for("ACCEPT 127.0.0.1:")) return false;
    const size_t at = output.find("ACCEPT 127.0.0.1:");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (output.find('\n', at) == std::string::npos && std::chrono::steady_clock::now() < until) {
      pollfd p{out, POLLIN, 0};
      poll(&p, 1, 20);
      if (!pump()) break;
    }
    port = std::atoi(output.c_str() + at + 17);
    return port > 0;
  }
};

#define REQUIRE_PKI() \
  if (!pki().ready) GTEST_SKIP() << "openssl is not available to make a test CA"

}  // namespace

TEST_F(connections, tls_client_against_openssl_server) {
  REQUIRE_PKI();
  openssl_server server;
  ASSERT_TRUE(server.start_www()) << server.output;

  // Trusting the test CA: the handshake completes and the request written
  // while connecting goes out after it.
  handle<probe> ok(new probe(d));
  ok->tls_options.ca_file = pki().ca.c_str();
  ASSERT_TRUE(ok->connect_tcp("localhost", server.port, true));
  EXPECT_EQ(ok->state(), pipe_connection::CONNECTING);
  EXPECT_EQ(ok->transport_kind(), pipe_connection::TLS);
  EXPECT_EQ(ok->write(bytes("GET / HTTP/1.0\r\n\r\n")), 18);
  ASSERT_TRUE(run_until(d, [&] {
    server.pump();
    return ok->closed();
  })) << ok->received;
  EXPECT_EQ(ok->events.front(), "connected");
  EXPECT_EQ(ok->received.rfind("HTTP/1.0 200 ok", 0), 0u) << ok->received;
  EXPECT_TRUE(ok->errors.empty());  // the server's close ends the stream without an error

  // By default the system's authorities are trusted, and the test CA is not
  // one of them; nor is a CA that did not sign the certificate.
  for (const std::string& ca : {std::string(), pki().other_ca}) {
    handle<probe> refused(new probe(d));
    refused->tls_options.ca_file = ca.c_str();
    ASSERT_TRUE(refused->connect_tcp("localhost", server.port, true));
    refused->write(bytes("GET / HTTP/1.0\r\n\r\n"));
    ASSERT_TRUE(run_until(d, [&] {
      server.pump();
      return refused->closed();
    }));
    // The handshake's failure first; the write that waited for it is then
    // cancelled by the close.
    ASSERT_FALSE(refused->errors.empty());
    EXPECT_EQ(refused->errors.front(), tool::tls_status(tool::tls_refusal::unknown_authority)) << ca;
    EXPECT_FALSE(has(refused->events, "connected")) << ca;
    EXPECT_TRUE(refused->received.empty());
  }

  // The certificate is for "localhost": another name for the same address
  // does not verify.
  handle<probe> wrong_name(new probe(d));
  wrong_name->tls_options.ca_file = pki().ca.c_str();
  ASSERT_TRUE(wrong_name->connect_tcp("127.0.0.1", server.port, true));
  ASSERT_TRUE(run_until(d, [&] {
    server.pump();
    return wrong_name->closed();
  }));
  EXPECT_EQ(wrong_name->errors, (std::vector<int>{tool::tls_status(tool::tls_refusal::name_mismatch)}));

  // No host name to connect to.
  handle<probe> nameless(new probe(d));
  EXPECT_FALSE(nameless->connect_tcp("", server.port, true));
  EXPECT_EQ(nameless->errors, (std::vector<int>{-1}));
  ASSERT_TRUE(run_until(d, [&] { return nameless->closed(); }));

  // A CA file that is not there.
  handle<probe> missing(new probe(d));
  missing->tls_options.ca_file = (pki().dir + "/absent.pem").c_str();
  EXPECT_FALSE(missing->connect_tcp("localhost", server.port, true));
  EXPECT_EQ(missing->errors, (std::vector<int>{UV_ENOENT}));
  ASSERT_TRUE(run_until(d, [&] { return missing->closed(); }));
}

TEST_F(connections, tls_server_and_client_of_our_own) {
  REQUIRE_PKI();
  handle<probe> server(new probe(d));
  server->tls_options.cert_file = pki().cert.c_str();
  server->tls_options.key_file = pki().key.c_str();
  ASSERT_TRUE(server->listen_tcp("127.0.0.1", 0, true));
  ASSERT_TRUE(run_until(d, [&] { return server->state() == pipe_connection::LISTENING; }));

  handle<probe> client(new probe(d));
  client->tls_options.ca_file = pki().ca.c_str();
  ASSERT_TRUE(client->connect_tcp("localhost", server->port(), true));
  ASSERT_TRUE(run_until(d, [&] { return client->state() == pipe_connection::CONNECTED; }));
  std::string big(200000, 'x');
  for (size_t i = 0; i < big.size(); ++i) big[i] = char('a' + i % 23);
  EXPECT_EQ(client->write(bytes("first,")), 6);
  EXPECT_EQ(client->write(bytes(big)), int(big.size()));
  ASSERT_TRUE(run_until(d, [&] { return client->received.size() == big.size() + 6; }));
  EXPECT_EQ(client->received, "first," + big);
  ASSERT_EQ(server->clients.size(), 1u);
  EXPECT_EQ(server->clients[0]->transport_kind(), pipe_connection::TLS);
  client->close();
  ASSERT_TRUE(run_until(d, [&] { return client->closed() && server->clients[0]->closed(); }));
  EXPECT_TRUE(server->clients[0]->errors.empty());
  server->close();
  ASSERT_TRUE(run_until(d, [&] { return server->closed(); }));
}

// A paused reader takes nothing more from its peer, over TCP and TLS: the
// peer's large write stays unfinished (the kernel's buffers fill and hold
// it back) until reading resumes, and then every byte arrives in order.
TEST_F(connections, a_paused_reader_holds_its_peer_back) {
  for (const bool tls : {false, true}) {
    SCOPED_TRACE(tls ? "TLS" : "TCP");
    if (tls && !pki().ready) continue;  // no openssl to make a test CA
    handle<probe> server(new probe(d));
    if (tls) {
      server->tls_options.cert_file = pki().cert.c_str();
      server->tls_options.key_file = pki().key.c_str();
    }
    ASSERT_TRUE(server->listen_tcp("127.0.0.1", 0, tls));
    ASSERT_TRUE(run_until(d, [&] { return server->state() == pipe_connection::LISTENING; }));
    handle<probe> client(new probe(d));
    if (tls) client->tls_options.ca_file = pki().ca.c_str();
    ASSERT_TRUE(client->connect_tcp(tls ? "localhost" : "127.0.0.1", server->port(), tls));
    ASSERT_TRUE(run_until(d, [&] { return client->state() == pipe_connection::CONNECTED && server->clients.size(); }));
    client->pause_reading();
    EXPECT_TRUE(client->reading_paused());
    std::string big(16 << 20, 'x');
    for (size_t i = 0; i < big.size(); i += 4096) big[i] = char('a' + (i / 4096) % 23);
    handle<probe> peer = server->clients[0];
    peer->echo = false;
    EXPECT_EQ(peer->write(bytes(big)), int(big.size()));
    dravin_test::run_for(d, 300);
    EXPECT_EQ(client->received.size(), 0u) << "nothing is taken while paused";
    EXPECT_EQ(peer->sent, 0) << "the peer's write waits";
    client->resume_reading();
    EXPECT_FALSE(client->reading_paused());
    ASSERT_TRUE(run_until(
        d, [&] { return client->received.size() == big.size(); }, 60000));
    EXPECT_TRUE(client->received == big);
    EXPECT_TRUE(run_until(d, [&] { return peer->sent == 1; }));
    client->close();
    server->close();
    ASSERT_TRUE(run_until(d, [&] { return client->closed() && server->closed() && peer->closed(); }));
  }
}

TEST_F(connections, tls_server_answers_openssl_client) {
  REQUIRE_PKI();
  handle<probe> server(new probe(d));
  server->tls_options.cert_file = pki().cert.c_str();
  server->tls_options.key_file = pki().key.c_str();
  server->clients_close_after_sent = true;
  ASSERT_TRUE(server->listen_tcp("127.0.0.1", 0, true));
  ASSERT_TRUE(run_until(d, [&] { return server->state() == pipe_connection::LISTENING; }));

  child client;
  ASSERT_TRUE(client.start({"openssl", "s_client", "-connect", "127.0.0.1:" + std::to_string(server->port()),
                            "-servername", "localhost", "-CAfile", pki().ca, "-verify_return_error", "-verify_hostname",
                            "localhost", "-quiet"}));
  const std::string line = "ping over tls\n";
  ASSERT_EQ(::write(client.in, line.data(), line.size()), ssize_t(line.size()));
  bool ended = false;
  ASSERT_TRUE(run_until(d, [&] {
    if (!client.pump()) ended = true;
    return ended;
  })) << client.output;
  EXPECT_NE(client.output.find("ping over tls"), std::string::npos) << client.output;
  ASSERT_EQ(server->clients.size(), 1u);
  EXPECT_EQ(server->clients[0]->received, line);
  server->close();
  ASSERT_TRUE(run_until(d, [&] { return server->closed() && server->clients[0]->closed(); }));
}

TEST_F(connections, tls_listener_without_a_certificate_fails_each_client) {
  REQUIRE_PKI();
  handle<probe> server(new probe(d));  // no certificate, no key
  ASSERT_TRUE(server->listen_tcp("127.0.0.1", 0, true));
  ASSERT_TRUE(run_until(d, [&] { return server->state() == pipe_connection::LISTENING; }));
  handle<probe> client(new probe(d));
  client->tls_options.ca_file = pki().ca.c_str();
  ASSERT_TRUE(client->connect_tcp("localhost", server->port(), true));
  ASSERT_TRUE(
      run_until(d, [&] { return client->closed() && server->clients.size() == 1 && server->clients[0]->closed(); }));
  EXPECT_EQ(server->clients[0]->errors, (std::vector<int>{UV_EINVAL}));
  EXPECT_FALSE(client->errors.empty());
  EXPECT_FALSE(has(client->events, "connected"));
  EXPECT_EQ(server->state(), pipe_connection::LISTENING);  // the listener goes on
  server->close();
  ASSERT_TRUE(run_until(d, [&] { return server->closed(); }));
}
