#pragma once

// Marks what libdobrelant exports. The library is built with hidden visibility, so hosts see only
// what carries one of these marks; the static modules that tests link are unaffected.
//
// DOBRELANT_EXPORT marks one class or function. A public (installed) header instead wraps all of
// its declarations, after its includes, in DOBRELANT_PUBLIC_BEGIN ... DOBRELANT_PUBLIC_END: whatever
// an installed header declares is public, and the build checks that every installed header does so.
#define DOBRELANT_EXPORT __attribute__((visibility("default")))
#define DOBRELANT_PUBLIC_BEGIN _Pragma("GCC visibility push(default)")
#define DOBRELANT_PUBLIC_END _Pragma("GCC visibility pop")
