/*
 * Keeps the live counts, the build-time bucket and the loss count that a document's canvases draw
 * on together. Creation goes through take and deletion through give_back, so the counts stay true
 * only while callers pair them. A build asks may_build first and reports its duration to
 * charge_build afterwards; both refill the bucket before using it. The methods that touch this
 * state take the lock, except refill, which relies on its caller holding it.
 */
#include "engine/webgl/webgl_budget.h"

#include "engine/html/base/html_engine_options.h"
#include "engine/html/dom/html_document.h"
#include "engine/webgl/webgl_objects.h"

namespace webgl {

document_budget::document_budget()
    : _shader_bound(html::options().webgl_live_shaders.load()),
      _program_bound(html::options().webgl_live_programs.load()),
      _capacity_us(double(html::options().webgl_build_ms.load()) * 1000.0),
      _filled(clock::now()) {
  // Set in the body because _bucket_us is declared before _capacity_us: an initializer would read
  // the capacity before it had a value.
  _bucket_us = _capacity_us;
}

document_budget* document_budget::of(html::document* d) {
  if (!d) return nullptr;
  if (!d->webgl_budget) d->webgl_budget = new document_budget();
  return static_cast<document_budget*>(d->webgl_budget.ptr());
}

bool document_budget::take(object_kind kind, const char* call, std::string& refusal) {
  std::lock_guard<std::mutex> g(_lock);
  const bool shader = kind == object_kind::shader;
  if (!shader && kind != object_kind::program) return true;
  uint32_t& n = shader ? _shaders : _programs;
  const uint32_t bound = shader ? _shader_bound : _program_bound;
  // Test and increment share one lock, so two GL threads cannot both take the last place. A
  // refusal leaves the count unchanged.
  if (n >= bound) {
    refusal = std::string("GL_OUT_OF_MEMORY: ") + call + ": the document holds " + std::to_string(n) +
              (shader ? " shaders" : " programs") + ", the most it may (delete some first)";
    return false;
  }
  ++n;
  return true;
}

void document_budget::give_back(object_kind kind, uint32_t count) {
  std::lock_guard<std::mutex> g(_lock);
  uint32_t* n = kind == object_kind::shader ? &_shaders : kind == object_kind::program ? &_programs : nullptr;
  // Stops at 0 because the count is unsigned and would otherwise wrap to a huge number, refusing
  // every later take.
  if (n) *n = *n > count ? *n - count : 0;
}

uint32_t document_budget::live(object_kind kind) const {
  std::lock_guard<std::mutex> g(_lock);
  return kind == object_kind::shader ? _shaders : kind == object_kind::program ? _programs : 0;
}

void document_budget::refill(clock::time_point now) {
  // the whole bound comes back in ten seconds
  const double us = double(std::chrono::duration_cast<std::chrono::microseconds>(now - _filled).count());
  _bucket_us = std::min(_capacity_us, _bucket_us + us / 10.0);
  _filled = now;
}

bool document_budget::may_build(std::string& refusal) {
  std::lock_guard<std::mutex> g(_lock);
  refill(clock::now());
  if (_bucket_us > 0) return true;
  refusal = "ERROR: the document's shader compiles and program links took their " +
            std::to_string(int64_t(_capacity_us / 1000)) + " ms of ten seconds; build again later\n";
  return false;
}

void document_budget::charge_build(clock::duration took) {
  std::lock_guard<std::mutex> g(_lock);
  refill(clock::now());
  // May go below zero: 50,000 left less a build of 80,000 gives -30,000, and may_build refuses
  // until refills lift it above 0.
  _bucket_us -= double(std::chrono::duration_cast<std::chrono::microseconds>(took).count());
}

bool document_budget::count_loss() {
  std::lock_guard<std::mutex> g(_lock);
  return ++_losses <= uint32_t(restore_limit);
}

}  // namespace webgl
