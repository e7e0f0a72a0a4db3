// Intrusive circular doubly linked lists: the one list type of the script
// engine (collector lists, string list, job queue, contexts, weak records).
#pragma once

#include <stddef.h>

struct list_head {
  list_head* prev;
  list_head* next;
};

#define list_entry(el, type, member) (reinterpret_cast<type*>(reinterpret_cast<char*>(el) - offsetof(type, member)))

static inline void init_list_head(list_head* head) {
  head->prev = head;
  head->next = head;
}

// Inserts el between prev and next.
static inline void list_insert_between(list_head* el, list_head* prev, list_head* next) {
  prev->next = el;
  el->prev = prev;
  el->next = next;
  next->prev = el;
}

// Adds el right after head (at the front of the list).
static inline void list_add(list_head* el, list_head* head) { list_insert_between(el, head, head->next); }

// Adds el right before head (at the end of the list).
static inline void list_add_tail(list_head* el, list_head* head) { list_insert_between(el, head->prev, head); }

// Unlinks el; its pointers are cleared so that a second unlink is caught.
static inline void list_del(list_head* el) {
  list_head* prev = el->prev;
  list_head* next = el->next;
  prev->next = next;
  next->prev = prev;
  el->prev = nullptr;
  el->next = nullptr;
}

static inline bool list_empty(const list_head* head) { return head->next == head; }

#define list_for_each(el, head) for (el = (head)->next; el != (head); el = el->next)

#define list_for_each_safe(el, el1, head) \
  for (el = (head)->next, el1 = el->next; el != (head); el = el1, el1 = el->next)

#define list_for_each_prev(el, head) for (el = (head)->prev; el != (head); el = el->prev)
