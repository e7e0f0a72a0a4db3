// Numbers as text and text as numbers (js_number.cpp): the dtoa forms and
// buffer sizes, the atof flags and readers, and the radix arguments.
#pragma once

#include "engine/jsengine/bignum/js_bignum.h"
#include "engine/jsengine/dvjs_engine.h"

#define JS_DTOA_BUF_SIZE 128
// The radix form of a non-integer can be long (more than a thousand binary
// digits): js_dtoa1 needs a buffer of this size when the radix is not 10.
#define JS_DTOA_RADIX_BUF_SIZE 2400
enum {
  JS_DTOA_VAR_FORMAT = 0,
  JS_DTOA_FIXED_FORMAT = 1,
  JS_DTOA_FRAC_FORMAT = 2,
  JS_DTOA_FORCE_EXP = 4,
};
void js_dtoa1(char* buf, double d, int radix, int n_digits, int flags);
JSValue js_dtoa(JSContext* ctx, double d, int radix, int n_digits, int flags);

#define ATOD_INT_ONLY (1 << 0)
#define ATOD_ACCEPT_BIN_OCT (1 << 2)
#define ATOD_ACCEPT_LEGACY_OCTAL (1 << 4)
#define ATOD_ACCEPT_UNDERSCORES (1 << 5)
#define ATOD_ACCEPT_SUFFIX (1 << 6)
#define ATOD_TYPE_MASK (3 << 7)
#define ATOD_TYPE_FLOAT64 (0 << 7)
#define ATOD_TYPE_BIG_INT (1 << 7)
#define ATOD_TYPE_BIG_FLOAT (2 << 7)
#define ATOD_TYPE_BIG_DECIMAL (3 << 7)
#define ATOD_MODE_BIGINT (1 << 9)
#define ATOD_ACCEPT_PREFIX_AFTER_SIGN (1 << 10)

JSValue js_atof(JSContext* ctx, const char* str, const char** pp, int radix, int flags);
JSValue js_atof2(JSContext* ctx, const char* str, const char** pp, int radix, int flags, slimb_t* pexponent);
static inline bool is_digit(int c) { return c >= '0' && c <= '9'; }
int js_get_radix(JSContext* ctx, JSValueConst val);

// the radix argument of toString: 2 to 36, else RangeError; -1 on exception
int js_read_radix(JSContext* ctx, JSValueConst val);
