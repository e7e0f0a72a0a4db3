// Test support: peer programs the network tests start - a child process
// whose standard input ends it and whose output the test reads, and a test
// certificate authority made with openssl at run time.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace dravin_test {

struct child {
  pid_t pid = -1;
  int in = -1, out = -1;
  std::string output;

  bool start(const std::vector<std::string>& args) {
    int pin[2], pout[2];
    if (pipe(pin) != 0) return false;
    if (pipe(pout) != 0) return false;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, pin[0], 0);
    posix_spawn_file_actions_adddup2(&fa, pout[1], 1);
    posix_spawn_file_actions_adddup2(&fa, pout[1], 2);
    posix_spawn_file_actions_addclose(&fa, pin[1]);
    posix_spawn_file_actions_addclose(&fa, pout[0]);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const int r = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    ::close(pin[0]);
    ::close(pout[1]);
    in = pin[1];
    out = pout[0];
    fcntl(out, F_SETFL, fcntl(out, F_GETFL) | O_NONBLOCK);
    if (r != 0) pid = -1;
    return r == 0;
  }
  // Takes in what the child wrote; false once its output has ended.
  bool pump() {
    char buf[4096];
    for (;;) {
      const ssize_t n = read(out, buf, sizeof buf);
      if (n > 0)
        output.append(buf, size_t(n));
      else if (n == 0)
        return false;
      else
        return errno == EAGAIN || errno == EINTR;
    }
  }
  bool wait_for(const std::string& text, int limit_ms = 15000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    while (output.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > until) return false;
      pollfd p{out, POLLIN, 0};
      poll(&p, 1, 20);
      if (!pump() && output.find(text) == std::string::npos) return false;
    }
    return true;
  }
  void close_input() {
    if (in >= 0) ::close(in);
    in = -1;
  }
  void stop() {
    close_input();
    if (pid > 0) {
      kill(pid, SIGTERM);
      int status;
      waitpid(pid, &status, 0);
      pid = -1;
    }
    if (out >= 0) ::close(out);
    out = -1;
  }
  ~child() { stop(); }
};

inline bool run_quietly(const std::string& cmd) {
  return std::system(("{ " + cmd + "; } >/dev/null 2>&1").c_str()) == 0;
}

// A test certificate authority and a certificate it signed for "localhost".
struct test_pki {
  std::string dir, ca, cert, key, other_ca;
  bool ready = false;
  test_pki() {
    if (!run_quietly("command -v openssl")) return;
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/dravin-tls-XXXXXX";
    if (!mkdtemp(templ.data())) return;
    dir = templ;
    ca = dir + "/ca.pem";
    cert = dir + "/server.pem";
    key = dir + "/server.key";
    other_ca = dir + "/other.pem";
    const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes ";
    const std::string ca_ext =
        " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign";
    std::string ext = dir + "/ext.cnf";
    FILE* f = std::fopen(ext.c_str(), "w");
    if (!f) return;
    std::fputs(
        "subjectAltName=DNS:localhost\nbasicConstraints=CA:FALSE\n"
        "keyUsage=digitalSignature\nextendedKeyUsage=serverAuth\n",
        f);
    std::fclose(f);
    ready =
        run_quietly("cd " + dir + " && openssl req -x509" + ec + "-keyout ca.key -out ca.pem -days 2" +
                    " -subj /CN=Dravin-Test-CA" + ca_ext) &&
        run_quietly("cd " + dir + " && openssl req -x509" + ec + "-keyout other.key -out other.pem -days 2" +
                    " -subj /CN=Dravin-Other-CA" + ca_ext) &&
        run_quietly("cd " + dir + " && openssl req" + ec + "-keyout server.key -out server.csr -subj /CN=localhost") &&
        run_quietly("cd " + dir + " && openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial" +
                    " -out server.pem -days 2 -extfile ext.cnf");
  }
  ~test_pki() {
    if (!dir.empty()) run_quietly("rm -rf " + dir);
  }
};

inline test_pki& pki() {
  static test_pki p;
  return p;
}

// Certificates beside the test CA's server certificate (made once, in its
// folder), for what a client refuses and what it takes: one that signed
// itself, one whose validity ended in 2020, one valid from 2099 on, one
// signed by the other CA (an authority the client does not trust), each
// for "localhost"; one the test CA signed for the IPv4 loopback address
// (its common name, a DNS name and an IP address name: each TLS library
// checks an address against one of them), one for the IPv6 loopback
// address (the common name alone).
struct test_certificates {
  std::string self_signed, self_signed_key, expired, future, unknown, ip, ip_key, v6, v6_key;
  bool ready = false;
  test_certificates() {
    if (!pki().ready) return;
    const std::string& d = pki().dir;
    const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes ";
    self_signed = d + "/self.pem";
    self_signed_key = d + "/self.key";
    expired = d + "/expired.pem";
    future = d + "/future.pem";
    unknown = d + "/unknown.pem";
    ip = d + "/ip.pem";
    ip_key = d + "/ip.key";
    v6 = d + "/v6.pem";
    v6_key = d + "/v6.key";
    FILE* f = std::fopen((d + "/ca.cnf").c_str(), "w");
    if (!f) return;
    std::fputs(
        "[ca]\ndefault_ca=d\n[d]\ndatabase=index.txt\nserial=serial\npolicy=p\nnew_certs_dir=.\n"
        "unique_subject=no\ndefault_md=sha256\ncopy_extensions=copy\n[p]\ncommonName=supplied\n",
        f);
    std::fclose(f);
    f = std::fopen((d + "/ip.cnf").c_str(), "w");
    if (!f) return;
    std::fputs("subjectAltName=DNS:127.0.0.1,IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n",
               f);
    std::fclose(f);
    const std::string dated = " && openssl ca -batch -config ca.cnf -in server.csr -keyfile ca.key -cert ca.pem";
    ready = run_quietly("cd " + d + " && openssl req -x509" + ec + "-keyout self.key -out self.pem -days 2" +
                        " -subj /CN=localhost -addext subjectAltName=DNS:localhost") &&
            run_quietly("cd " + d + " && : > index.txt && echo 01 > serial" + dated +
                        " -startdate 20200101000000Z -enddate 20200102000000Z -out expired.pem" + dated +
                        " -startdate 20990101000000Z -enddate 20990102000000Z -out future.pem") &&
            run_quietly("cd " + d + " && openssl x509 -req -in server.csr -CA other.pem -CAkey other.key" +
                        " -CAcreateserial -out unknown.pem -days 2 -extfile ext.cnf") &&
            run_quietly("cd " + d + " && openssl req" + ec + "-keyout ip.key -out ip.csr -subj /CN=127.0.0.1 && " +
                        "openssl x509 -req -in ip.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out ip.pem -days 2" +
                        " -extfile ip.cnf") &&
            // No subject alternative name: the common name is the name checked.
            run_quietly("cd " + d + " && openssl req" + ec + "-keyout v6.key -out v6.csr -subj /CN=::1 && " +
                        "openssl x509 -req -in v6.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out v6.pem -days 2");
  }
};

inline test_certificates& certificates() {
  static test_certificates c;
  return c;
}

// Starts a peer that prints "PORT <n>" on a line of its own (the scripts
// in tests/support do) and answers the port; -1 when it did not start.
inline int start_port_peer(child& c, const std::vector<std::string>& args) {
  if (!c.start(args) || !c.wait_for("PORT ")) return -1;
  const size_t at = c.output.find("PORT ");
  if (!c.wait_for("\n")) return -1;
  return std::atoi(c.output.c_str() + at + 5);
}

// Starts python3's file server on a free loopback port, serving the folder
// quietly; its port, or -1 when it did not start.
inline int start_file_server(child& c, const std::string& folder) {
  return start_port_peer(c,
                         {"/usr/bin/python3", "-c",
                          "import functools, http.server, sys\n"
                          "class H(http.server.SimpleHTTPRequestHandler):\n"
                          "    def log_message(self, *args): pass\n"
                          "s = http.server.HTTPServer(('127.0.0.1', 0), functools.partial(H, directory=sys.argv[1]))\n"
                          "print('PORT', s.server_address[1], flush=True)\n"
                          "s.serve_forever()\n",
                          folder});
}

// A file of tests/support, found through DRAVIN_SOURCE_DIR.
inline std::string support_file(const char* name) {
  const char* root = std::getenv("DRAVIN_SOURCE_DIR");
  return std::string(root && *root ? root : ".") + "/tests/support/" + name;
}

// python's TLS server (tests/support/tls_peer.py) serving clients one
// after another on the IPv4 loopback address with the certificate and key
// (TLS 1.0 and 1.1 only when old); its port, or -1 when it did not start.
inline int start_tls_server(child& c, const std::string& cert, const std::string& key, bool old = false) {
  return start_port_peer(
      c, {"/usr/bin/python3", support_file("tls_peer.py"), cert, key, "127.0.0.1", old ? "serve-old" : "serve"});
}

}  // namespace dravin_test
