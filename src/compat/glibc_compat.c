// Linked into the plug-in module and the renderer (see cmake/self_contained.cmake) so that,
// although they are built against Debian 12's glibc 2.36, they run with glibc 2.31 and later
// (Debian 11, Ubuntu 20.04). The static C++ runtime and libgcc refer to four glibc symbols
// newer than that; each binary carries its own definitions of them, which its references bind
// to. All are hidden, so a host and its other libraries never see them.
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <dlfcn.h>
#include <link.h>
#include <pthread.h>
#include <stddef.h>
#include <stdint.h>

#define HIDDEN __attribute__((visibility("hidden")))

// glibc 2.32: libstdc++ reads it to skip atomic reference counting while a process has one
// thread. Zero means "maybe threaded", which is always correct.
HIDDEN char __libc_single_threaded = 0;

// glibc 2.34 moved pthread into libc under a new version; the original version (in libpthread
// before 2.34, kept in libc since) is the same function. libstdc++ refers to these two weakly
// and treats the whole process as single-threaded when __pthread_key_create is missing.
__asm__(".symver compat_pthread_once, pthread_once@GLIBC_2.2.5");
__asm__(".symver compat_pthread_key_create, __pthread_key_create@GLIBC_2.2.5");
extern int compat_pthread_once(pthread_once_t* once, void (*init)(void));
extern int compat_pthread_key_create(pthread_key_t* key, void (*destructor)(void*));

HIDDEN int pthread_once(pthread_once_t* once, void (*init)(void)) {
    return compat_pthread_once(once, init);
}
HIDDEN int __pthread_key_create(pthread_key_t* key, void (*destructor)(void*)) {
    return compat_pthread_key_create(key, destructor);
}

// glibc 2.35: libgcc's unwinder asks it for the unwind tables of the object holding a code
// address. The same answer comes from walking the loaded objects, as libgcc did before it
// used this call; only a thrown exception gets here.
struct found_object {
    uintptr_t pc;
    struct dl_find_object* result;
    int found;
};

static int find_in_object(struct dl_phdr_info* info, size_t size, void* data) {
    (void)size;
    struct found_object* want = data;
    const ElfW(Phdr)* load = NULL;
    const ElfW(Phdr)* eh_frame = NULL;
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)* p = &info->dlpi_phdr[i];
        if (p->p_type == PT_LOAD) {
            const uintptr_t start = info->dlpi_addr + p->p_vaddr;
            if (want->pc >= start && want->pc < start + p->p_memsz) {
                load = p;
            }
        } else if (p->p_type == PT_GNU_EH_FRAME) {
            eh_frame = p;
        }
    }
    if (load == NULL) {
        return 0; // not this object: go on
    }
    want->result->dlfo_flags = 0;
    want->result->dlfo_map_start = (void*)(info->dlpi_addr + load->p_vaddr);
    want->result->dlfo_map_end = (void*)(info->dlpi_addr + load->p_vaddr + load->p_memsz);
    want->result->dlfo_link_map = NULL;
    want->result->dlfo_eh_frame =
        eh_frame != NULL ? (void*)(info->dlpi_addr + eh_frame->p_vaddr) : NULL;
    want->found = 1;
    return 1;
}

HIDDEN int _dl_find_object(void* pc, struct dl_find_object* result) {
    struct found_object want = {(uintptr_t)pc, result, 0};
    dl_iterate_phdr(find_in_object, &want);
    return want.found ? 0 : -1;
}
