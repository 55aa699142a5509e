// A function compiled twice, for AVX and for any processor, chosen once at load time.
#pragma once

// The choice is an ifunc resolver that runs while the program is relocated, before a sanitizer's
// runtime is up, and the instrumented resolver crashes there: sanitizer builds keep the plain copy.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KORVANE_AVX_CLONES
#else
#define KORVANE_AVX_CLONES __attribute__((target_clones("avx", "default")))
#endif
