#pragma once

// Marks a class or function as part of libdobrelant's public interface. The shared library is
// meant to be built with hidden visibility, so only what carries this mark is seen by hosts; the
// static modules that tests link are unaffected.
#define DOBRELANT_EXPORT __attribute__((visibility("default")))
