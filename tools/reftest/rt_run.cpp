// reftest_run: paints the style suite's reftests and their references with
// the engine, judges each test by its references and compares the run with
// the committed expectations of the tests the engine is known to fail.
//
//   reftest_run [--suite DIR] [--list FILE] [--expectations FILE]
//               [--dialect-doc FILE] [--jobs N] [--timeout SECONDS]
//               [--pictures DIR] [--write-expectations FILE] [PREFIX...]
//
// Without --suite the suite archive of the shared test data is unpacked
// into the build tree (and the run is skipped, exit status 77, when the
// archive is absent); the list of tests is then the shared list beside it
// (in-dialect.txt), else every test of the suite's table. PREFIXes run only
// the tests whose paths start with one of them ("backgrounds/"); such a run
// does not hold the expectations of the others against it.
//
// A picture matches a reference when no pixel differs (a pixel differs
// when a channel is off by more than 8 levels), unless the test declares a
// fuzzy allowance (rt_fuzzy.h), which then judges. The pages
// are painted at 1024 x 768 with FONTCONFIG_FILE set to the suite's
// ahem/fonts.conf. Each worker process (one per job) paints the tests of
// the runs of consecutive tests it is given, keeping the last references it
// painted, since neighbouring tests often share them; a worker that crashes
// or passes the time limit of a page is replaced, its page counted as
// crashed or timed out. With --pictures every failing test leaves test.png,
// reference.png (the closest match reference, or the mismatch reference it
// equals) and difference.png in DIR/PATH/. --write-expectations writes the
// expectations file the run would need.
//
// It prints the pass counts per folder, then every test that changed
// against the expectations; the exit status is 1 when one did (or a page
// crashed, timed out or could not be read), 2 on a usage or file error.
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <list>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/tool/tl_assert.h"
#include "tools/reftest/rt_fuzzy.h"
#include "tools/reftest/rt_lift.h"
#include "tools/reftest/rt_paint.h"
#include "tools/reftest/rt_peer.h"
#include "tools/reftest/rt_suite.h"
#include "tools/reftest/rt_text.h"
#include "tools/suite_archive/suite_archive.h"

namespace fs = std::filesystem;
using namespace reftest;

namespace {

// Tests a worker is given at once, and references it keeps painted.
constexpr size_t run_length = 8;
constexpr size_t kept_references = 8;

bool read_file(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  *out = s.str();
  return true;
}

bool write_all(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

double now_seconds() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

int usage() {
  fprintf(stderr,
          "usage: reftest_run [--suite DIR] [--list FILE] [--expectations FILE] [--dialect-doc FILE]\n"
          "                   [--jobs N] [--timeout SECONDS] [--pictures DIR] [--write-expectations FILE]\n"
          "                   [PREFIX...]\n");
  return 2;
}

// ---- the worker's side --------------------------------------------------------------------------

struct judge_context {
  std::string root;
  std::string pictures;  // empty: none written
  const expectations* expected = nullptr;
  std::vector<const lift*> run_lifts;  // lifted in every page of the run
  const std::map<std::string, peer_mask>* peers = nullptr;
};

// "a,b" for the rules a and b.
std::string set_key_of(const std::vector<std::string>& rules) {
  std::string key;
  for (const std::string& r : rules) key += (key.empty() ? "" : ",") + r;
  return key;
}

// The set's rules, "a+b" ("" for none): the key of what it paints.
std::string set_key(const std::vector<const lift*>& set) {
  std::string key;
  for (const lift* l : set) key += (key.empty() ? "" : "+") + std::string(l->rule);
  return key;
}

// The folder tree a case's pages are read from: the suite's, or the one of
// a fault's reproduction.
const std::string& root_of(const judge_context& ctx, const reftest_case& c) {
  return c.root.empty() ? ctx.root : c.root;
}

bool paint_lifted(const std::string& root, const std::string& page, const std::vector<const lift*>& set, picture* out,
                  std::string* error) {
  if (set.empty()) return paint_page(root, page, out, error);
  return paint_page(root, page, out, error, page_width, page_height, nullptr,
                    [&set](const std::string& url, const std::string& text) { return lifted(set, url, text); });
}

// Painted references, the most recent first, by path and set of lifts.
class reference_cache {
 public:
  const picture* find(const std::string& key) {
    for (auto it = kept.begin(); it != kept.end(); ++it)
      if (it->first == key) {
        kept.splice(kept.begin(), kept, it);
        return &kept.front().second;
      }
    return nullptr;
  }
  const picture* add(const std::string& key, picture p) {
    kept.emplace_front(key, std::move(p));
    if (kept.size() > kept_references) kept.pop_back();
    return &kept.front().second;
  }

 private:
  std::list<std::pair<std::string, picture>> kept;
};

const picture* reference(const std::string& root, reference_cache& cache, const std::string& path,
                         const std::vector<const lift*>& set, std::string* error) {
  const std::string key = root + "|" + path + "|" + set_key(set);
  if (const picture* p = cache.find(key)) return p;
  picture p;
  if (!paint_lifted(root, path, set, &p, error)) return nullptr;
  return cache.add(key, std::move(p));
}

void leave_pictures(const judge_context& ctx, const std::string& test, const picture& painted, const picture* ref) {
  const fs::path dir = fs::path(ctx.pictures) / test;
  std::error_code ec;
  fs::create_directories(dir, ec);
  write_png(painted, (dir / "test.png").string());
  if (ref) {
    write_png(*ref, (dir / "reference.png").string());
    write_png(difference(painted, *ref), (dir / "difference.png").string());
  }
}

// The test judged with the set's rules lifted in it and its references;
// `painted` keeps its picture when given.
outcome judge(const judge_context& ctx, reference_cache& cache, const reftest_case& c,
              const std::vector<const lift*>& set, picture* kept = nullptr) {
  outcome o;
  o.path = c.path;
  const std::string& root = root_of(ctx, c);
  std::string markup;
  std::vector<fuzzy_allowance> fuzzy;
  if (!read_file(root + "/" + c.path, &markup) || !fuzzy_allowances(markup, c.path, &fuzzy, &o.note)) {
    if (o.note.empty()) o.note = "cannot read " + c.path;
    o.result = verdict::unreadable;
    return o;
  }
  picture own;
  picture& painted = kept ? *kept : own;
  if (!paint_lifted(root, c.path, set, &painted, &o.note)) {
    o.result = verdict::unreadable;
    return o;
  }
  std::string shown;  // the reference the failure is shown against
  bool matched = c.match.empty();
  for (const std::string& m : c.match) {
    const picture* ref = reference(root, cache, m, set, &o.note);
    if (!ref) {
      o.result = verdict::unreadable;
      return o;
    }
    const picture_difference d = compare_pictures(painted, *ref);
    if (o.differing < 0 || d.differing < o.differing) {
      o.differing = d.differing;
      shown = m;
    }
    if (same_picture(allowance_for(fuzzy, m), d)) {
      matched = true;
      break;
    }
  }
  bool distinct = true;
  if (matched)
    for (const std::string& m : c.mismatch) {
      const picture* ref = reference(root, cache, m, set, &o.note);
      if (!ref) {
        o.result = verdict::unreadable;
        return o;
      }
      if (same_picture(allowance_for(fuzzy, m), compare_pictures(painted, *ref))) {
        distinct = false;
        shown = m;
        o.note = "equals the mismatch reference " + m;
        break;
      }
    }
  o.result = matched && distinct ? verdict::pass : verdict::fail;
  if (o.result == verdict::fail && !ctx.pictures.empty() && set == ctx.run_lifts) {
    std::string ignored;
    leave_pictures(ctx, c.root.empty() ? c.path : "faults/" + c.path, painted,
                   shown.empty() ? nullptr : reference(root, cache, shown, set, &ignored));
  }
  return o;
}

// The peer's stored pictures of the test set against the engine's (painted
// under `set`), its note written.
peer_judgement by_stored_peer(const judge_context& ctx, reference_cache& cache, const reftest_case& c,
                              const peer_mask& mask, const picture& painted, const std::vector<const lift*>& set,
                              std::string* note, bool* painted_reference) {
  std::string error;
  const picture* ref = reference(root_of(ctx, c), cache, c.match.front(), set, &error);
  *painted_reference = ref != nullptr;
  if (!ref) {
    *note = error;
    return peer_judgement();
  }
  const peer_judgement j = judge_by_peer(mask, painted, *ref);
  char text[240];
  if (j.vacuous())
    snprintf(text, sizeof text, "the peer's mask takes in %.0f%% of the page: it places no failure",
             100.0 * j.area_share);
  else
    snprintf(text, sizeof text, "%s: %ld of the engine's %ld failing pixels lie near the peer's %ld (share %.2f)",
             j.peer_fails ? "the peer fails" : "the peer passes", j.near_pixels, j.engine_pixels, mask.count,
             j.share());
  *note = text;
  return j;
}

// The set's lifts in the table's order, as lifted() applies them.
std::vector<const lift*> in_table_order(const std::vector<const lift*>& set) {
  std::vector<const lift*> ordered;
  for (const lift& l : lifts())
    if (std::find(set.begin(), set.end(), &l) != set.end()) ordered.push_back(&l);
  return ordered;
}

// The proof of a failing listed test (rt_suite.h). Under dialect rules
// only: with its lifted rules undone it passes, and without any one of them
// it fails (each is a cause); under a rule without a lift its failing
// pixels, with every lift applied, lie where the peer's do. Under a fault:
// it still fails with every lift applied and with its own rules lifted, and
// the peer's stored pictures, when there are any, do not explain it (else
// its cause is a rule, not the fault).
void prove(const judge_context& ctx, reference_cache& cache, const reftest_case& c, outcome& o) {
  if (!c.root.empty()) {
    // a fault's reproduction shows the fault, not a rule that a lift undoes
    if (o.result != verdict::fail) return;
    std::vector<const lift*> every;
    for (const lift& l : lifts()) every.push_back(&l);
    if (ctx.run_lifts.size() < every.size() && judge(ctx, cache, c, every).result == verdict::pass) {
      o.proved = proof::fault_gone;
      o.proof_note = "passes with every lift: its cause is a rule that a lift undoes";
    } else {
      o.proved = proof::holds;
    }
    return;
  }
  const auto listed = ctx.expected->failing.find(c.path);
  if (o.result != verdict::fail || listed == ctx.expected->failing.end()) return;
  std::vector<const lift*> set = ctx.run_lifts;
  std::vector<const lift*> own;  // the lifts of its own rules, beside the run's
  std::vector<std::string> peered;
  bool fault = false;
  for (const std::string& g : listed->second) {
    const reason_group* group = ctx.expected->group(g);
    if (!group || !group->dialect) {
      fault = true;
    } else if (const lift* l = lift_for(g)) {
      if (std::find(set.begin(), set.end(), l) == set.end()) {
        set.push_back(l);
        own.push_back(l);
      }
    } else {
      peered.push_back(g);
    }
  }
  const std::vector<const lift*> ordered = in_table_order(set);
  std::vector<const lift*> every;
  for (const lift& l : lifts()) every.push_back(&l);
  const auto record = ctx.peers->find(c.path);
  if (fault) {
    // listed under a fault: its rules lifted, it still fails by the fault
    if (!own.empty()) {
      const outcome under = judge(ctx, cache, c, ordered);
      if (under.result == verdict::pass) {
        o.proved = proof::fault_gone;
        o.proof_note = "passes with " + set_key(ordered) + " lifted";
        return;
      }
    }
    // ... and with every lift, which the peer's pictures are set against
    picture painted;
    if (ctx.run_lifts.size() < every.size()) {
      const outcome all = judge(ctx, cache, c, every, &painted);
      if (all.result == verdict::pass) {
        o.proved = proof::fault_gone;
        o.proof_note = "passes with every lift: its causes are rules that lifts undo";
        return;
      }
    }
    o.proved = proof::holds;
    if (record == ctx.peers->end() || record->second.count == 0 || c.match.empty()) return;
    if (ctx.run_lifts.size() >= every.size()) judge(ctx, cache, c, every, &painted);
    std::string note;
    bool painted_reference = false;
    const peer_judgement j = by_stored_peer(ctx, cache, c, record->second, painted, every, &note, &painted_reference);
    if (j.explained()) {
      o.proved = proof::peer_explains;
      o.proof_note = "the peer under " + set_key_of(record->second.rules) + " fails it alike, " + note;
    }
    return;
  }
  picture painted;
  const outcome under = judge(ctx, cache, c, peered.empty() ? ordered : every, &painted);
  if (peered.empty()) {
    o.proved = under.result == verdict::pass ? proof::holds : proof::fails;
    if (under.result != verdict::pass) {
      o.proof_note = std::to_string(under.differing) + " pixels differ with " + set_key(ordered) + " lifted" +
                     (under.note.empty() ? "" : ": " + under.note);
      return;
    }
    // each rule is a cause: without its lift the test still fails
    if (own.size() + ctx.run_lifts.size() < 2) return;
    for (const lift* l : own) {
      std::vector<const lift*> without;
      for (const lift* k : ordered)
        if (k != l) without.push_back(k);
      if (judge(ctx, cache, c, without).result == verdict::pass) {
        o.proved = proof::needless;
        o.proof_note = std::string("passes with ") + (without.empty() ? "nothing" : set_key(without)) +
                       " lifted: " + l->rule + " is no cause of it";
        return;
      }
    }
    return;
  }
  // the peer paints CSS: its pictures are set against the engine's with
  // every rule a lift undoes undone, so that only the peer's rule parts them
  if (under.result == verdict::pass) {
    o.proved = proof::peer_differs;
    o.proof_note = "passes with every lift: the rules of lifts are its causes, not " + set_key_of(peered);
    return;
  }
  std::vector<std::string> wanted = peered, stored;
  if (record != ctx.peers->end()) stored = record->second.rules;
  std::sort(wanted.begin(), wanted.end());
  std::sort(stored.begin(), stored.end());
  if (record == ctx.peers->end() || stored != wanted || (c.match.empty() && c.mismatch.empty())) {
    o.proved = proof::no_peer;
    o.proof_note = "no peer picture under " + set_key_of(peered) + " is stored";
    return;
  }
  if (c.match.empty()) {
    // a test meant to differ from its references: the peer under the rule
    // paints it alike too
    const long peer = record->second.count;
    o.proved = peer == 0 ? proof::holds : proof::peer_differs;
    if (peer) o.proof_note = "the peer's test differs from its reference in " + std::to_string(peer) + " pixels";
    return;
  }
  bool painted_reference = false;
  const peer_judgement j =
      by_stored_peer(ctx, cache, c, record->second, painted, every, &o.proof_note, &painted_reference);
  if (!painted_reference) {
    o.proved = proof::no_peer;
    return;
  }
  o.proved = j.explained() ? proof::holds : j.vacuous() ? proof::vacuous_peer : proof::peer_differs;
}

// The engine checks that failed while the worker's current test was painted
// ("expression (file:line)", each once, in order), empty when none did.
std::string failed_check;

void note_check(const char* expr, const char* file_stem, unsigned line) {
  const std::string check = std::string(expr) + " (" + file_stem + ":" + std::to_string(line) + ")";
  if (failed_check.find(check) != std::string::npos) return;
  failed_check += (failed_check.empty() ? "" : "; ") + check;
}

// Reads test numbers, one a line, and answers "NUMBER VERDICT PIXELS PROOF
// NOTE<tab>PROOF NOTE" for each; stops at the end of its input.
[[noreturn]] void worker_main(const judge_context& ctx, const std::vector<reftest_case>& tests, int in_fd, int out_fd) {
  tool::set_assert_hook(note_check);
  start_engine();
  reference_cache cache;
  FILE* in = fdopen(in_fd, "r");
  char line[64];
  auto one_line = [](std::string s) {
    for (char& ch : s)
      if (ch == '\n' || ch == '\t') ch = ' ';
    return s;
  };
  while (in && fgets(line, sizeof line, in)) {
    const size_t n = size_t(strtoul(line, nullptr, 10));
    if (n >= tests.size()) break;
    failed_check.clear();
    outcome o = judge(ctx, cache, tests[n], ctx.run_lifts);
    if (failed_check.empty()) prove(ctx, cache, tests[n], o);
    if (!failed_check.empty() && o.result != verdict::unreadable) {
      o.result = verdict::asserted;
      o.note = "an engine check failed: " + failed_check;
      o.proved = proof::none;
    }
    if (!write_all(out_fd, std::to_string(n) + " " + verdict_name(o.result) + " " + std::to_string(o.differing) + " " +
                               proof_name(o.proved) + " " + one_line(o.note) + "\t" + one_line(o.proof_note) + "\n"))
      break;
  }
  _exit(0);
}

// ---- the coordinator's side ---------------------------------------------------------------------

struct worker {
  pid_t pid = -1;
  int to = -1, from = -1;
  std::deque<size_t> given;  // the tests it has and has not answered, in order
  double started = 0;        // when it began the first of them
  std::string pending;       // a partly read answer
};

bool start_worker(worker& w, const judge_context& ctx, const std::vector<reftest_case>& tests) {
  int down[2], up[2];
  if (pipe(down) != 0) return false;
  if (pipe(up) != 0) {
    close(down[0]);
    close(down[1]);
    return false;
  }
  fflush(stdout);
  const pid_t pid = fork();
  if (pid < 0) {
    for (int fd : {down[0], down[1], up[0], up[1]}) close(fd);
    return false;
  }
  if (pid == 0) {
    close(down[1]);
    close(up[0]);
    worker_main(ctx, tests, down[0], up[1]);
  }
  close(down[0]);
  close(up[1]);
  w = worker();
  w.pid = pid;
  w.to = down[1];
  w.from = up[0];
  return true;
}

// Ends the worker (when it still runs) and answers how it ended.
std::string stop_worker(worker& w) {
  if (w.pid <= 0) return std::string();
  close(w.to);
  close(w.from);
  kill(w.pid, SIGKILL);
  int status = 0;
  waitpid(w.pid, &status, 0);
  w.pid = -1;
  if (WIFSIGNALED(status) && WTERMSIG(status) != SIGKILL)
    return std::string("stopped by signal ") + std::to_string(WTERMSIG(status));
  return "the worker ended";
}

verdict verdict_of(const std::string& name) {
  for (verdict v :
       {verdict::pass, verdict::fail, verdict::crash, verdict::timeout, verdict::asserted, verdict::unreadable})
    if (name == verdict_name(v)) return v;
  return verdict::crash;
}

proof proof_of(const std::string& name) {
  for (proof p : {proof::none, proof::holds, proof::fails, proof::fault_gone, proof::peer_differs, proof::no_peer,
                  proof::vacuous_peer, proof::needless, proof::peer_explains})
    if (name == proof_name(p)) return p;
  return proof::none;
}

struct run_options {
  std::string suite, list, expectations, dialect_doc, pictures, write_expectations, peer_masks, faults;
  std::vector<std::string> prefixes, lifted_rules;
  int jobs = 1;
  double timeout = 60;
};

// Runs every test on `jobs` workers; results in the order of `tests`.
std::vector<outcome> run_all(const run_options& opt, const judge_context& ctx, const std::vector<reftest_case>& tests) {
  std::vector<outcome> results(tests.size());
  std::vector<bool> done(tests.size(), false);
  std::deque<std::vector<size_t>> queue;
  for (size_t i = 0; i < tests.size(); i += run_length) {
    std::vector<size_t> run;
    for (size_t j = i; j < std::min(tests.size(), i + run_length); ++j) run.push_back(j);
    queue.push_back(run);
  }
  std::vector<worker> workers(size_t(std::max(1, std::min<int>(opt.jobs, int(queue.size())))));
  size_t left = tests.size();
  auto settle = [&](size_t n, verdict v, long pixels, const std::string& note, proof p = proof::none,
                    const std::string& proof_note = std::string()) {
    if (done[n]) return;
    done[n] = true;
    --left;
    results[n].path = tests[n].path;
    results[n].result = v;
    results[n].differing = pixels;
    results[n].note = note;
    results[n].proved = p;
    results[n].proof_note = proof_note;
  };
  // a worker that stopped: its current test crashed (or timed out), the rest
  // of its run goes back to the queue
  // (a crash is told by how it ended, when the note is empty)
  auto lose = [&](worker& w, verdict v, const std::string& note) {
    const std::string how = stop_worker(w);
    if (!w.given.empty()) {
      settle(w.given.front(), v, -1, note.empty() ? how : note);
      w.given.pop_front();
    }
    if (!w.given.empty()) queue.emplace_front(w.given.begin(), w.given.end());
    w.given.clear();
  };
  while (left > 0) {
    for (worker& w : workers) {
      if (w.pid > 0 && !w.given.empty()) continue;
      if (queue.empty()) break;
      if (w.pid <= 0 && !start_worker(w, ctx, tests)) {
        perror("reftest_run: cannot start a worker");
        for (const auto& run : queue)
          for (size_t n : run) settle(n, verdict::crash, -1, "no worker could be started");
        queue.clear();
        break;
      }
      std::string order;
      for (size_t n : queue.front()) {
        w.given.push_back(n);
        order += std::to_string(n) + "\n";
      }
      queue.pop_front();
      w.started = now_seconds();
      if (!write_all(w.to, order)) lose(w, verdict::crash, "the worker stopped reading");
    }
    std::vector<pollfd> fds;
    std::vector<worker*> polled;
    for (worker& w : workers)
      if (w.pid > 0 && !w.given.empty()) {
        fds.push_back(pollfd{w.from, POLLIN, 0});
        polled.push_back(&w);
      }
    if (fds.empty()) {
      if (queue.empty()) break;
      continue;
    }
    // woken when a worker answers or the first one's time is up; an answer
    // that comes after the time is up comes too late
    double wait = 1;
    for (const worker* w : polled) wait = std::min(wait, w->started + opt.timeout - now_seconds());
    poll(fds.data(), fds.size(), std::max(1, int(wait * 1000)));
    for (size_t i = 0; i < fds.size(); ++i) {
      worker& w = *polled[i];
      if (now_seconds() - w.started > opt.timeout) {
        lose(w, verdict::timeout, "took more than " + std::to_string(opt.timeout) + " s");
        continue;
      }
      if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
        char buf[4096];
        const ssize_t n = read(w.from, buf, sizeof buf);
        if (n <= 0) {
          lose(w, verdict::crash, std::string());
          continue;
        }
        w.pending.append(buf, size_t(n));
        for (size_t nl; (nl = w.pending.find('\n')) != std::string::npos;) {
          const std::string line = w.pending.substr(0, nl);
          w.pending.erase(0, nl + 1);
          std::istringstream in(line);
          size_t number = 0;
          std::string name, proved;
          long pixels = -1;
          in >> number >> name >> pixels >> proved;
          std::string note;
          std::getline(in, note);
          if (!note.empty() && note[0] == ' ') note.erase(0, 1);
          const size_t tab = note.find('\t');
          const std::string proof_note = tab == std::string::npos ? std::string() : note.substr(tab + 1);
          if (tab != std::string::npos) note.erase(tab);
          if (number < tests.size()) settle(number, verdict_of(name), pixels, note, proof_of(proved), proof_note);
          if (!w.given.empty() && w.given.front() == number) w.given.pop_front();
          w.started = now_seconds();
        }
      }
    }
  }
  for (worker& w : workers) stop_worker(w);
  return results;
}

bool starts_with_any(const std::string& s, const std::vector<std::string>& prefixes) {
  for (const std::string& p : prefixes)
    if (s.compare(0, p.size(), p) == 0) return true;
  return prefixes.empty();
}

void print_folders(const std::vector<outcome>& results, const expectations& e) {
  struct counts {
    int run = 0, passed = 0, expected = 0;
  };
  std::map<std::string, counts> by_folder;
  for (const outcome& o : results) {
    counts& c = by_folder[folder_of(o.path)];
    ++c.run;
    if (o.result == verdict::pass) ++c.passed;
    if (!e.failing.count(o.path)) ++c.expected;
  }
  for (const auto& f : by_folder)
    printf("  %-36s %4d of %4d pass (expected %d)\n", f.first.c_str(), f.second.passed, f.second.run,
           f.second.expected);
}

void print_changes(const char* what, const std::vector<std::string>& paths, const expectations& e,
                   const std::map<std::string, const outcome*>& by_path) {
  for (const std::string& p : paths) {
    const auto o = by_path.find(p);
    printf("%s %s", what, p.c_str());
    if (e.failing.count(p)) printf("  (listed under %s)", e.groups_text(p).c_str());
    if (o != by_path.end()) {
      if (o->second->differing >= 0) printf("  %ld pixels differ", o->second->differing);
      if (!o->second->note.empty()) printf("  %s", o->second->note.c_str());
    }
    printf("\n");
  }
}

// A listed test whose proof does not bear its rules out.
void print_unproven(const std::vector<std::string>& paths, const expectations& e,
                    const std::map<std::string, const outcome*>& by_path) {
  for (const std::string& p : paths) {
    const outcome& o = *by_path.at(p);
    const char* mark = o.proved == proof::fails           ? "FAILS LIFTED"
                       : o.proved == proof::fault_gone    ? "PASSES LIFTED"
                       : o.proved == proof::no_peer       ? "NO PEER"
                       : o.proved == proof::vacuous_peer  ? "VACUOUS PEER"
                       : o.proved == proof::needless      ? "NEEDLESS RULE"
                       : o.proved == proof::peer_explains ? "RULE NOT FAULT"
                                                          : "UNLIKE PEER";
    printf("%s %s  (listed under %s)  %s\n", mark, p.c_str(), e.groups_text(p).c_str(), o.proof_note.c_str());
  }
}

// What the faults' reproductions say against the fault groups.
void print_reproductions(const comparison& c, const std::map<std::string, const outcome*>& by_path,
                         const std::string& folder) {
  for (const std::string& g : c.no_reproduction)
    printf("NO REPRODUCTION %s  (the fault has no page %s/%s.htm)\n", g.c_str(), folder.c_str(), g.c_str());
  for (const std::string& p : c.no_fault)
    printf("NO FAULT %s  (no fault %s is declared: the page leaves with its group)\n", p.c_str(),
           reproduced_fault(p).c_str());
  for (const std::string& p : c.reproduction_passes) {
    const outcome& o = *by_path.at(p);
    printf("REPRODUCTION PASSES %s  (the fault %s%s)\n", p.c_str(), reproduced_fault(p).c_str(),
           o.result == verdict::pass ? " is mended: the group and its page leave" : (": " + o.proof_note).c_str());
  }
  for (const std::string& g : c.empty_faults)
    printf("EMPTY FAULT %s  (no listed test is under it: the group and its page leave)\n", g.c_str());
}

// The expectations of a run whose every page has the set's rules lifted: a
// test listed only under them is to pass, and they leave the others' lists.
expectations with_lifted(const expectations& e, const std::vector<const lift*>& set) {
  expectations out = e;
  for (auto it = out.failing.begin(); it != out.failing.end();) {
    std::vector<std::string>& groups = it->second;
    groups.erase(std::remove_if(groups.begin(), groups.end(),
                                [&](const std::string& g) {
                                  const lift* l = lift_for(g);
                                  return l && std::find(set.begin(), set.end(), l) != set.end();
                                }),
                 groups.end());
    it = groups.empty() ? out.failing.erase(it) : std::next(it);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  run_options opt;
  opt.jobs = int(sysconf(_SC_NPROCESSORS_ONLN));
  if (opt.jobs < 1) opt.jobs = 1;
  opt.expectations = REFTEST_SOURCE_DIR "/expectations.txt";
  opt.peer_masks = REFTEST_SOURCE_DIR "/peer_masks.txt";
  opt.dialect_doc = REFTEST_REPO_DIR "/docs/CSS.md";
#if REFTEST_SLOW_BUILD
  opt.timeout = 600;
#endif
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](std::string* to) {
      if (i + 1 >= argc) return false;
      *to = argv[++i];
      return true;
    };
    std::string number;
    if (a == "--suite" || a == "--list" || a == "--expectations" || a == "--dialect-doc" || a == "--pictures" ||
        a == "--write-expectations" || a == "--peer-masks" || a == "--faults") {
      std::string* to = a == "--suite"          ? &opt.suite
                        : a == "--list"         ? &opt.list
                        : a == "--expectations" ? &opt.expectations
                        : a == "--dialect-doc"  ? &opt.dialect_doc
                        : a == "--pictures"     ? &opt.pictures
                        : a == "--peer-masks"   ? &opt.peer_masks
                        : a == "--faults"       ? &opt.faults
                                                : &opt.write_expectations;
      if (!value(to)) return usage();
    } else if (a == "--lifts") {
      // the rules a lift undoes, for the peer tool (peer_under_rule.py)
      for (const lift& l : lifts()) printf("%s\n", l.rule);
      return 0;
    } else if (a == "--lift") {
      std::string rule;
      if (!value(&rule)) return usage();
      if (rule == "all") {
        for (const lift& l : lifts()) opt.lifted_rules.push_back(l.rule);
      } else if (!lift_for(rule)) {
        fprintf(stderr, "reftest_run: no lift undoes the rule %s\n", rule.c_str());
        return 2;
      } else {
        opt.lifted_rules.push_back(rule);
      }
    } else if (a == "--jobs" || a == "--timeout") {
      if (!value(&number) || atof(number.c_str()) <= 0) return usage();
      if (a == "--jobs")
        opt.jobs = atoi(number.c_str());
      else
        opt.timeout = atof(number.c_str());
    } else if (!a.empty() && a[0] == '-') {
      return usage();
    } else {
      opt.prefixes.push_back(a);
    }
  }

  if (opt.suite.empty()) {
    const std::string archive = suite_archive::shared_path(REFTEST_REPO_DIR, "css21/css21-dev.tar.xz");
    const suite_archive::unpacked u = suite_archive::unpack(archive, REFTEST_BUILD_DIR "/suite", "css21", "tests.tsv");
    if (u.absent) {
      // CI has the shared data: a run there without them is a failure
      const char* ci = getenv("CI");
      if (ci && std::string(ci) == "true") {
        printf("reftests: failed: %s, and CI=true needs it\n", u.message.c_str());
        return 1;
      }
      printf("reftests: skipped: %s\n", u.message.c_str());
      return 77;
    }
    if (u.root.empty()) {
      fprintf(stderr, "reftest_run: %s\n", u.message.c_str());
      return 2;
    }
    opt.suite = u.root;
    if (opt.faults.empty()) opt.faults = REFTEST_SOURCE_DIR "/faults";
    if (opt.list.empty()) {
      const std::string shared_list = fs::path(archive).parent_path() / "in-dialect.txt";
      if (fs::exists(shared_list)) opt.list = shared_list;
    }
  }
  // a root named without "." or ".." segments, so that the URLs of its files,
  // which the engine writes without them, are seen inside it
  opt.suite = fs::weakly_canonical(fs::absolute(opt.suite)).string();

  std::string text;
  std::vector<reftest_case> table;
  std::string error;
  if (!read_file(opt.suite + "/tests.tsv", &text) || !parse_table(text, &table, &error)) {
    fprintf(stderr, "reftest_run: %s/tests.tsv: %s\n", opt.suite.c_str(),
            error.empty() ? "cannot read" : error.c_str());
    return 2;
  }
  std::vector<reftest_case> tests;
  if (!opt.list.empty()) {
    if (!read_file(opt.list, &text)) {
      fprintf(stderr, "reftest_run: cannot read %s\n", opt.list.c_str());
      return 2;
    }
    std::map<std::string, const reftest_case*> by_path;
    for (const reftest_case& c : table) by_path[c.path] = &c;
    for (const std::string& p : parse_list(text)) {
      const auto it = by_path.find(p);
      if (it == by_path.end()) {
        fprintf(stderr, "reftest_run: %s: %s is not in the suite's table\n", opt.list.c_str(), p.c_str());
        return 2;
      }
      if (starts_with_any(p, opt.prefixes)) tests.push_back(*it->second);
    }
  } else {
    for (const reftest_case& c : table)
      if (starts_with_any(c.path, opt.prefixes)) tests.push_back(c);
  }

  expectations e;
  if (!read_file(opt.expectations, &text) || !parse_expectations(text, &e, &error)) {
    fprintf(stderr, "reftest_run: %s: %s\n", opt.expectations.c_str(), error.empty() ? "cannot read" : error.c_str());
    return 2;
  }
  std::string doc;
  const std::set<std::string> rules = read_file(opt.dialect_doc, &doc) ? dialect_rules(doc) : std::set<std::string>();
  for (const reason_group& g : e.groups)
    if (g.dialect && !rules.count(g.name)) {
      fprintf(stderr, "reftest_run: %s: the dialect rule %s is not in the dialect table of %s\n",
              opt.expectations.c_str(), g.name.c_str(), opt.dialect_doc.c_str());
      return 2;
    }

  std::map<std::string, peer_mask> peers;
  if (fs::exists(opt.peer_masks) && (!read_file(opt.peer_masks, &text) || !parse_peer_masks(text, &peers, &error))) {
    fprintf(stderr, "reftest_run: %s: %s\n", opt.peer_masks.c_str(), error.empty() ? "cannot read" : error.c_str());
    return 2;
  }
  judge_context ctx;
  ctx.root = opt.suite;
  ctx.pictures = opt.pictures;
  ctx.peers = &peers;
  for (const lift& l : lifts())
    if (std::find(opt.lifted_rules.begin(), opt.lifted_rules.end(), l.rule) != opt.lifted_rules.end())
      ctx.run_lifts.push_back(&l);
  if (!ctx.run_lifts.empty()) e = with_lifted(e, ctx.run_lifts);
  ctx.expected = &e;

  // the faults' reproductions run beside the suite's tests, each judged as
  // one of them and proved with every lift
  std::vector<std::string> reproductions;
  const size_t suite_tests = tests.size();
  if (!opt.faults.empty()) {
    const fs::path folder = fs::weakly_canonical(fs::absolute(opt.faults));
    std::error_code ec;
    for (const fs::directory_entry& f : fs::directory_iterator(folder, ec)) {
      const std::string name = f.path().filename().string();
      if (f.is_regular_file() && ends_with(name, ".htm") && !ends_with(name, "-ref.htm"))
        reproductions.push_back("faults/" + name);
    }
    if (ec) {
      fprintf(stderr, "reftest_run: cannot read %s: %s\n", opt.faults.c_str(), ec.message().c_str());
      return 2;
    }
    std::sort(reproductions.begin(), reproductions.end());
    for (const std::string& p : reproductions) {
      if (!starts_with_any(p, opt.prefixes)) continue;
      // painted below the folder itself, whatever its name; reported as
      // "faults/NAME.htm"
      reftest_case c;
      const std::string name = p.substr(p.find('/') + 1);
      if (!read_file((folder / name).string(), &text) || !reproduction_case(folder.string(), name, text, &c, &error)) {
        fprintf(stderr, "reftest_run: %s\n", error.empty() ? ("cannot read " + p).c_str() : error.c_str());
        return 2;
      }
      tests.push_back(c);
    }
  }

  const std::string fonts = opt.suite + "/ahem/fonts.conf";
  if (fs::exists(fonts)) setenv("FONTCONFIG_FILE", fonts.c_str(), 1);
  signal(SIGPIPE, SIG_IGN);

  const double started = now_seconds();
  std::vector<outcome> results = run_all(opt, ctx, tests);
  const double took = now_seconds() - started;
  std::vector<outcome> reproduced(results.begin() + long(suite_tests), results.end());
  for (outcome& o : reproduced) o.path = "faults/" + o.path;
  results.resize(suite_tests);

  print_folders(results, e);
  std::map<std::string, const outcome*> by_path;
  for (const outcome& o : results) by_path[o.path] = &o;
  comparison c = compare(e, results, opt.prefixes.empty());
  if (!opt.faults.empty()) compare_reproductions(e, reproductions, reproduced, opt.prefixes.empty(), &c);
  std::map<std::string, const outcome*> reproduced_by_path;
  for (const outcome& o : reproduced) reproduced_by_path[o.path] = &o;
  print_changes("NOW PASSES", c.newly_passing, e, by_path);
  print_changes("NOW FAILS", c.newly_failing, e, by_path);
  for (const std::string& p : c.broken) {
    const outcome& o = by_path.count(p) ? *by_path[p] : *reproduced_by_path[p];
    std::string mark = verdict_name(o.result);
    for (char& ch : mark) ch = char(toupper(ch));
    printf("%s %s  %s\n", mark.c_str(), p.c_str(), o.note.c_str());
  }
  for (const std::string& p : c.stale) printf("NOT RUN %s  (listed, but not in the list of tests)\n", p.c_str());
  print_unproven(c.unproven, e, by_path);
  print_reproductions(c, reproduced_by_path, opt.faults);
  int passed = 0;
  for (const outcome& o : results) passed += o.result == verdict::pass;
  if (!opt.write_expectations.empty()) {
    std::ofstream out(opt.write_expectations, std::ios::binary);
    out << rewrite_expectations(e, results);
    if (!out) {
      fprintf(stderr, "reftest_run: cannot write %s\n", opt.write_expectations.c_str());
      return 2;
    }
  }
  if (!opt.faults.empty()) {
    int shown = 0;
    for (const outcome& o : reproduced) {
      const reason_group* g = e.group(reproduced_fault(o.path));
      shown += g && !g->dialect && o.result == verdict::fail && o.proved == proof::holds;
    }
    printf("fault reproductions: %d of %zu fail by their faults\n", shown, reproduced.size());
  }
  printf(
      "reftests: %d of %zu pass (%.1f%%) in %.0f s; %zu now pass, %zu now fail, %zu broke, %zu listed but not run, "
      "%zu listed under a rule they do not bear out\n",
      passed, results.size(), results.empty() ? 100.0 : 100.0 * passed / double(results.size()), took,
      c.newly_passing.size(), c.newly_failing.size(), c.broken.size(), c.stale.size(), c.unproven.size());
  return c.clean() ? 0 : 1;
}
