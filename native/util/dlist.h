#pragma once
#include <stddef.h>

#include "native/util/allocator_ops.h"
#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

#ifdef __cplusplus
extern "C" {
#endif

// An intrusive ring: a record that lives in a list begins with these two pointers. A list is a
// sentinel head that is part of the ring; a node in no list points to itself both ways.
typedef struct dlist_node dlist_node;
struct dlist_node {
  dlist_node* next;
  dlist_node* prev;
};

typedef struct dlist_lock dlist_lock;

// Makes a head (or a lone node) a ring of its own.
void dlist_init(dlist_node* node);

dlist_lock* dlist_create_lock(void);
void dlist_destroy_lock(dlist_lock* lock);
int dlist_acquire_lock(dlist_lock* lock, int write);
int dlist_release_lock(dlist_lock* lock);

dlist_node* dlist_unlink(dlist_node* node);
dlist_node* dlist_relink(dlist_node* prev, dlist_node* node, dlist_node* next);
dlist_node* dlist_add(allocator_ops* ops, dlist_node* head, const void* data, size_t length);
void dlist_remove(allocator_ops* ops, dlist_node* head, void* out, size_t length);

// Answers non-zero when `first` (which stands before `second`) and `second` are out of order.
typedef int (*dlist_out_of_order_fn)(const dlist_node* first, const dlist_node* second);
void dlist_sort(dlist_node* head, dlist_out_of_order_fn out_of_order);

dlist_node* dlist_unlink_s(dlist_lock* lock, dlist_node* node);
dlist_node* dlist_relink_s(dlist_lock* lock, dlist_node* prev, dlist_node* node, dlist_node* next);
dlist_node* dlist_add_s(allocator_ops* ops, dlist_lock* lock, dlist_node* head, const void* data,
                        size_t length);
void dlist_remove_s(allocator_ops* ops, dlist_lock* lock, dlist_node* head, void* out, size_t length);
void dlist_sort_s(dlist_lock* lock, dlist_node* head, dlist_out_of_order_fn out_of_order);

// The payload that follows a node's two pointers.
static inline void* dlist_payload(dlist_node* node) { return node + 1; }

#ifdef __cplusplus
}
#endif

DOBRELANT_PUBLIC_END
