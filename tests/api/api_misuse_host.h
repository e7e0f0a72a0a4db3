/* The misusing host's C++ part (api_misuse_throw.cpp): the ways of misuse
 * a C host cannot write. Each answer goes to `answer` as the C part's do. */
#ifndef API_MISUSE_HOST_H
#define API_MISUSE_HOST_H

#include "sdk/include/dravin_api.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*api_misuse_answer)(const char* name, long value);

/* Exceptions out of an element procedure, the host callback, a comparator,
 * an enumerator and a native function; answers 0 (the exit status). */
int api_misuse_throwing(const dv_api_table* api, api_misuse_answer answer);

#ifdef __cplusplus
}
#endif

#endif
