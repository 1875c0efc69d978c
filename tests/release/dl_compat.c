// The minimal host's dlopen family under their original glibc version (in libdl before glibc
// 2.34, in libc since), so that the host, built here, also runs in an older Debian. Linked with
// -Wl,--wrap for each.
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <dlfcn.h>

__asm__(".symver compat_dlopen, dlopen@GLIBC_2.2.5");
__asm__(".symver compat_dlsym, dlsym@GLIBC_2.2.5");
__asm__(".symver compat_dlerror, dlerror@GLIBC_2.2.5");
extern void* compat_dlopen(const char* file, int mode);
extern void* compat_dlsym(void* handle, const char* name);
extern char* compat_dlerror(void);

void* __wrap_dlopen(const char* file, int mode) {
    return compat_dlopen(file, mode);
}
void* __wrap_dlsym(void* handle, const char* name) {
    return compat_dlsym(handle, name);
}
char* __wrap_dlerror(void) {
    return compat_dlerror();
}
