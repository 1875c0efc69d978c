# The stb implementations (rect packing, TrueType rasteriser) Dear ImGui calls, compiled from
# libstb-dev's headers into a static library of the build's own. Debian's libimgui links them
# from libstb.so.0, which few systems other than Debian have; compiled in, the plug-in needs no
# such library at run time.
# `include_dir` holds stb/stb_truetype.h and stb/stb_rect_pack.h.
function(hummerlin_stb_library name include_dir)
    set(_impl ${PROJECT_BINARY_DIR}/_deps/stb_implementation.c)
    file(WRITE ${_impl}.in
         "// The stb implementations that Debian's libstb provides to libimgui.\n"
         "#define STB_RECT_PACK_IMPLEMENTATION\n#include <stb/stb_rect_pack.h>\n"
         "#define STB_TRUETYPE_IMPLEMENTATION\n#include <stb/stb_truetype.h>\n")
    configure_file(${_impl}.in ${_impl} COPYONLY)
    add_library(${name} STATIC ${_impl})
    target_include_directories(${name} SYSTEM PRIVATE ${include_dir})
    set_target_properties(${name} PROPERTIES C_VISIBILITY_PRESET hidden)
    target_compile_options(${name} PRIVATE -w)
    if(NOT WIN32)
        target_link_libraries(${name} PUBLIC m)
    endif()
endfunction()
