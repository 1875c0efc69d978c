# What is handed to users (the plug-in module, the renderer) carries its own C++ runtime and
# libgcc, so it loads beside whatever libstdc++ a host brings and on systems with an older one.
# --exclude-libs keeps the runtime's symbols out of the dynamic symbol table, so the host's
# copy and ours never bind to each other (the plug-in's own archives hold its entry points, which
# its export list keeps); --gc-sections drops the runtime's unused parts, among
# them the only callers of glibc 2.36's arc4random (std::random_device, which nothing uses).
# Release binaries are stripped, as the Windows DLL is. Sanitizer builds keep the shared
# runtime, which the sanitizers' interceptors rely on. (The Windows cross build links its
# runtimes statically through its toolchain file.)
option(HUMMERLIN_STATIC_RUNTIME
       "Link libstdc++ and libgcc statically into the plug-in and renderer" ON)

# `older_glibc`: the target also carries src/compat/glibc_compat.c, its own definitions of the
# glibc 2.32..2.35 symbols the static runtime refers to, so it loads with glibc 2.31. Those
# bind pthread functions under their pre-2.34 version, which glibc 2.31 keeps in libpthread:
# hence libpthread.so.0 as a needed library (a stub on newer systems). A program also starts
# through the original __libc_start_main (src/compat/glibc_compat_program.c).
set(HUMMERLIN_SELF_CONTAINED OFF)
if(HUMMERLIN_STATIC_RUNTIME AND NOT HUMMERLIN_SANITIZE AND CMAKE_SYSTEM_NAME STREQUAL "Linux"
   AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(HUMMERLIN_SELF_CONTAINED ON) # the tests check the result
endif()

function(hummerlin_self_contained target)
    if(NOT TARGET ${target})
        return()
    endif()
    if(HUMMERLIN_SELF_CONTAINED)
        target_link_options(${target} PRIVATE
            -static-libstdc++ -static-libgcc
            -Wl,--exclude-libs,libstdc++.a:libsupc++.a:libgcc.a:libgcc_eh.a -Wl,--gc-sections
            -Wl,--as-needed $<$<CONFIG:Release>:-s>)
        # A module gives its runtime's static memory back when it is unloaded.
        get_target_property(_type ${target} TYPE)
        if(_type STREQUAL "MODULE_LIBRARY")
            target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src/compat/static_runtime_unload.cpp)
        endif()
        if("older_glibc" IN_LIST ARGN)
            target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src/compat/glibc_compat.c)
            target_link_libraries(${target} PRIVATE
                -Wl,--push-state,--no-as-needed -l:libpthread.so.0 -Wl,--pop-state)
            get_target_property(_type ${target} TYPE)
            if(_type STREQUAL "EXECUTABLE")
                target_sources(${target} PRIVATE
                    ${PROJECT_SOURCE_DIR}/src/compat/glibc_compat_program.c)
                target_link_options(${target} PRIVATE -Wl,--wrap=__libc_start_main)
            endif()
        endif()
    endif()
endfunction()
