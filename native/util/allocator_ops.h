#pragma once
#include <stddef.h>

#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

#ifdef __cplusplus
extern "C" {
#endif

// A table of allocation operations. Each operation gets the table itself first, so a caller can
// hang its own state behind a larger struct that begins with this one.
typedef struct allocator_ops allocator_ops;
struct allocator_ops {
  void* (*allocate)(allocator_ops* ops, size_t size);
  void (*free)(allocator_ops* ops, void* block);
  void* (*reallocate)(allocator_ops* ops, void* block, size_t size);
  char* (*duplicate)(allocator_ops* ops, const char* text);
};

#ifdef __cplusplus
}
#endif

DOBRELANT_PUBLIC_END
