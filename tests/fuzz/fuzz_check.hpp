#pragma once
// A failed property in a fuzz target must stop the run loudly, in the fuzzer (which then keeps
// the input) and in the plain replay driver alike, whatever NDEBUG says.

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(cond)                                                                           \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #cond);       \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)
