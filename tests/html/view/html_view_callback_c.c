/* The C host of the view callback tests (html_view_callback_c.h). */
#include "tests/html/view/html_view_callback_c.h"

#include <string.h>

static void copy_text(char* out, size_t cap, const char* text) {
  size_t n = text ? strlen(text) : 0;
  if (n >= cap) n = cap - 1;
  if (n) memcpy(out, text, n);
  out[n] = 0;
}

uint32_t c_host_element_proc(void* tag, DV_HELEMENT element, uint32_t event_group, void* params) {
  (void)tag;
  (void)element;
  (void)event_group;
  (void)params;
  return 0;
}

uint32_t c_host_procedure(void* record, void* parameter) {
  c_host* h = (c_host*)parameter;
  dv_notification* n = (dv_notification*)record;
  if (h->count < 16) h->codes[h->count] = n->code;
  h->count++;
  h->window = n->window;
  switch (n->code) {
    case DV_LOAD_DATA: {
      dv_load_data* r = (dv_load_data*)record;
      size_t i = 0;
      for (; r->url[i] && i < sizeof h->url - 1; ++i) h->url[i] = (char)(r->url[i] < 128 ? r->url[i] : '?');
      h->url[i] = 0;
      h->data_size = r->data_size;
      h->data_was_null = r->data == NULL;
      if (h->give) {
        r->data = h->give;
        r->data_size = h->give_size;
      }
      break;
    }
    case DV_DATA_LOADED: {
      dv_data_loaded* r = (dv_data_loaded*)record;
      h->data_size = r->data_size;
      h->data_was_null = r->data == NULL;
      h->status = r->status;
      break;
    }
    case DV_ATTACH_BEHAVIOR: {
      dv_attach_behavior* r = (dv_attach_behavior*)record;
      copy_text(h->name, sizeof h->name, r->behavior_name);
      r->element_proc = h->give_proc;
      r->element_tag = h->give_tag;
      break;
    }
    case DV_POSTED_NOTIFICATION: {
      dv_posted_notification* r = (dv_posted_notification*)record;
      h->first = r->first;
      h->second = r->second;
      break;
    }
    case DV_KEYBOARD_REQUEST: copy_text(h->name, sizeof h->name, ((dv_keyboard_request*)record)->text); break;
    case DV_INVALIDATE_RECT: {
      dv_invalidate_rect* r = (dv_invalidate_rect*)record;
      h->rect[0] = r->left;
      h->rect[1] = r->top;
      h->rect[2] = r->right;
      h->rect[3] = r->bottom;
      break;
    }
    case DV_VALUE_AND_TEXT: {
      dv_value_and_text* r = (dv_value_and_text*)record;
      h->first = r->value;
      h->data_was_null = r->text == NULL;
      break;
    }
    default: break;
  }
  return h->answer;
}
