/* A host written in plain C against sdk/include/dravin_callbacks.h: it
 * records what each notification carried and answers as it is told. */
#ifndef HTML_VIEW_CALLBACK_C_H
#define HTML_VIEW_CALLBACK_C_H

#include "sdk/include/dravin_callbacks.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct c_host {
  /* what to answer and write */
  uint32_t answer;
  const uint8_t* give; /* load data: bytes to hand over, or null */
  uint32_t give_size;
  dv_element_proc give_proc; /* attach behavior */
  void* give_tag;
  /* what was seen */
  uint32_t codes[16];
  int count;
  DV_HWINDOW window;
  char url[64]; /* the URL, its ASCII part */
  uint32_t data_size;
  int data_was_null;
  uint32_t status;
  uintptr_t first, second;
  char name[32];
  int32_t rect[4];
} c_host;

uint32_t c_host_procedure(void* record, void* parameter);
/* An element procedure for the behaviors the C host hands out. */
uint32_t c_host_element_proc(void* tag, DV_HELEMENT element, uint32_t event_group, void* params);

#ifdef __cplusplus
}
#endif

#endif
