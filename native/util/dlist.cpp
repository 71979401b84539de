#include "native/util/dlist.h"

#include <pthread.h>
#include <stdlib.h>
#include <string.h>

struct dlist_lock {
  pthread_rwlock_t rwlock;
};

extern "C" {

void dlist_init(dlist_node* node) { node->next = node->prev = node; }

dlist_lock* dlist_create_lock(void) {
  auto* lock = static_cast<dlist_lock*>(malloc(sizeof(dlist_lock)));
  if (lock == nullptr) return nullptr;
  if (pthread_rwlock_init(&lock->rwlock, nullptr) != 0) {
    free(lock);
    return nullptr;
  }
  return lock;
}

void dlist_destroy_lock(dlist_lock* lock) {
  if (lock == nullptr) return;
  pthread_rwlock_destroy(&lock->rwlock);
  free(lock);
}

int dlist_acquire_lock(dlist_lock* lock, int write) {
  if (lock == nullptr) return 0;
  return write ? pthread_rwlock_wrlock(&lock->rwlock) : pthread_rwlock_rdlock(&lock->rwlock);
}

int dlist_release_lock(dlist_lock* lock) {
  if (lock == nullptr) return 0;
  return pthread_rwlock_unlock(&lock->rwlock);
}

dlist_node* dlist_unlink(dlist_node* node) {
  node->prev->next = node->next;
  node->next->prev = node->prev;
  dlist_init(node);
  return node;
}

dlist_node* dlist_relink(dlist_node* prev, dlist_node* node, dlist_node* next) {
  dlist_node* last = node->prev;
  prev->next = node;
  last->next = next;
  next->prev = last;
  node->prev = prev;
  return node;
}

dlist_node* dlist_add(allocator_ops* ops, dlist_node* head, const void* data, size_t length) {
  auto* node = static_cast<dlist_node*>(ops->allocate(ops, sizeof(dlist_node) + length));
  if (node == nullptr) return nullptr;
  dlist_init(node);
  dlist_relink(head, node, head->next);
  if (length > 0) memcpy(dlist_payload(node), data, length);
  return node;
}

void dlist_remove(allocator_ops* ops, dlist_node* head, void* out, size_t length) {
  if (head->next == head) return;
  dlist_node* first = head->next;
  if (length > 0) memcpy(out, dlist_payload(first), length);
  dlist_unlink(first);
  ops->free(ops, first);
}

// Each node takes the other's place; adjacent nodes need their own splice.
static void exchange_places(dlist_node* a, dlist_node* b) {
  if (a->next == b) {
    dlist_unlink(b);
    dlist_relink(a->prev, b, a);
    return;
  }
  if (b->next == a) {
    dlist_unlink(a);
    dlist_relink(b->prev, a, b);
    return;
  }
  dlist_node* before_a = a->prev;
  dlist_node* before_b = b->prev;
  dlist_unlink(a);
  dlist_unlink(b);
  dlist_relink(before_a, b, before_a->next);
  dlist_relink(before_b, a, before_b->next);
}

// Comb sort: linked lists have no random access, and a shrinking gap moves far-off elements home
// in few passes without any allocation.
void dlist_sort(dlist_node* head, dlist_out_of_order_fn out_of_order) {
  long n = 0;
  for (dlist_node* node = head->next; node != head; node = node->next) ++n;
  for (;;) {
    long gap = (n * 10 + 3) / 13;
    if (gap < 1) gap = 1;
    dlist_node* first = head->next;
    dlist_node* second = first;
    for (long step = 0; step < gap && second != head; ++step) second = second->next;
    bool exchanged = false;
    while (second != head && first != head) {
      if (out_of_order(first, second)) {
        exchange_places(first, second);
        dlist_node* moved = first;
        first = second;
        second = moved;
        exchanged = true;
      }
      first = first->next;
      second = second->next;
    }
    if (n > 2 || exchanged) {
      n = gap;
    } else {
      break;
    }
  }
}

dlist_node* dlist_unlink_s(dlist_lock* lock, dlist_node* node) {
  dlist_acquire_lock(lock, 1);
  dlist_node* result = dlist_unlink(node);
  dlist_release_lock(lock);
  return result;
}

dlist_node* dlist_relink_s(dlist_lock* lock, dlist_node* prev, dlist_node* node, dlist_node* next) {
  dlist_acquire_lock(lock, 1);
  dlist_node* result = dlist_relink(prev, node, next);
  dlist_release_lock(lock);
  return result;
}

dlist_node* dlist_add_s(allocator_ops* ops, dlist_lock* lock, dlist_node* head, const void* data,
                        size_t length) {
  dlist_acquire_lock(lock, 1);
  dlist_node* result = dlist_add(ops, head, data, length);
  dlist_release_lock(lock);
  return result;
}

void dlist_remove_s(allocator_ops* ops, dlist_lock* lock, dlist_node* head, void* out, size_t length) {
  dlist_acquire_lock(lock, 1);
  dlist_remove(ops, head, out, length);
  dlist_release_lock(lock);
}

void dlist_sort_s(dlist_lock* lock, dlist_node* head, dlist_out_of_order_fn out_of_order) {
  dlist_acquire_lock(lock, 1);
  dlist_sort(head, out_of_order);
  dlist_release_lock(lock);
}

}  // extern "C"
