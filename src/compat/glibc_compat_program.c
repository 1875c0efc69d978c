// For programs (the renderer) built like the module with src/compat/glibc_compat.c: glibc 2.34
// gave __libc_start_main a new version, which every program built against it asks for. Linked
// with -Wl,--wrap=__libc_start_main, the program's start code calls this one instead, which
// calls the original version, present in glibc 2.2.5 and later.
//
// Programs built against glibc 2.34 and later no longer pass the function that runs their own
// initialisers (C++ static constructors) to __libc_start_main: the new version finds them
// itself, the original one runs only what it is given. So that is passed here.
#include <stddef.h>

#define HIDDEN __attribute__((visibility("hidden")))

typedef int (*main_fn)(int, char**, char**);
typedef void (*init_fn)(int, char**, char**);

__asm__(".symver compat_libc_start_main, __libc_start_main@GLIBC_2.2.5");
extern int compat_libc_start_main(main_fn main, int argc, char** argv, void (*init)(void),
                                  void (*fini)(void), void (*rtld_fini)(void), void* stack_end);

// Bounds the linker gives every program's initialiser arrays.
extern init_fn __preinit_array_start[] HIDDEN;
extern init_fn __preinit_array_end[] HIDDEN;
extern init_fn __init_array_start[] HIDDEN;
extern init_fn __init_array_end[] HIDDEN;
extern void _init(void);

static char** program_envp;
static int program_argc;
static char** program_argv;

static void run_initialisers(void) {
    for (init_fn* f = __preinit_array_start; f < __preinit_array_end; ++f) {
        (*f)(program_argc, program_argv, program_envp);
    }
    _init();
    for (init_fn* f = __init_array_start; f < __init_array_end; ++f) {
        (*f)(program_argc, program_argv, program_envp);
    }
}

HIDDEN int __wrap___libc_start_main(main_fn main, int argc, char** argv, void (*init)(void),
                                    void (*fini)(void), void (*rtld_fini)(void),
                                    void* stack_end) {
    program_argc = argc;
    program_argv = argv;
    program_envp = argv + argc + 1;
    return compat_libc_start_main(main, argc, argv, init != NULL ? init : run_initialisers, fini,
                                  rtld_fini, stack_end);
}
