// Big-number contexts and records: creation and release.
#include "engine/jsengine/js_bignum.h"

#include <string.h>

void bf_context_init(bf_context_t* s, bf_realloc_func_t* realloc_func, void* realloc_opaque) {
  memset(s, 0, sizeof(*s));
  s->realloc_func = realloc_func;
  s->realloc_opaque = realloc_opaque;
}

static void bf_const_cache_free(BFConstCache* c) {
  bf_delete(&c->val);
  memset(c, 0, sizeof(*c));
}

void bf_clear_cache(bf_context_t* s) {
  // The transform state only exists once a product has used the number-
  // theoretic transform, which frees it together with its tables.
  bf_const_cache_free(&s->log2_cache);
  bf_const_cache_free(&s->pi_cache);
}

void bf_context_end(bf_context_t* s) { bf_clear_cache(s); }

void bf_init(bf_context_t* s, bf_t* r) {
  r->ctx = s;
  r->sign = 0;
  r->expn = BF_EXP_ZERO;
  r->len = 0;
  r->tab = nullptr;
}

void bf_delete(bf_t* r) {
  // Frees the limbs; the record itself is not reset.
  if (r->ctx && r->tab) bf_realloc(r->ctx, r->tab, 0);
}
