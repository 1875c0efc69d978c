# Release archives, made by `cmake --build <build> --target package` (CPack):
#   Linux:   Hummerlin-<version>-linux-x86_64.tar.gz  the CLAP file, the VST3 bundle, the
#            renderer, README.md, LICENSE, CHANGELOG.md and install.sh;
#   Windows: Hummerlin-<version>-windows-x64.zip      the DLL as Hummerlin.clap and in the
#            VST3 bundle, README.txt (how to install) and LICENSE;
#   both:    THIRD-PARTY-NOTICES.txt, the licenses of the code compiled in besides our own.
# They land in HUMMERLIN_PACKAGE_DIR with a SHA256SUMS file covering every archive there, so
# the Linux and the Windows build can share one folder.
# Only the "release" install component goes into an archive; the developer install rules of
# the plug-in (into ~/.clap and ~/.vst3) are left out.
if(NOT TARGET hummerlin_plugin)
    return()
endif()
set(HUMMERLIN_PACKAGE_DIR ${PROJECT_BINARY_DIR}/packages CACHE PATH
    "Folder the release archives and SHA256SUMS are written to")

set(_pack ${PROJECT_SOURCE_DIR}/packaging)
# Archive contents are installed only when CPack asks for them, never by `cmake --install`.
set(_in_archive COMPONENT release EXCLUDE_FROM_ALL)

# The licenses of the code compiled into the binaries besides Hummerlin's own, as Debian
# states them, for THIRD-PARTY-NOTICES.txt.
set(_notices_in ${PROJECT_BINARY_DIR}/packaging/THIRD-PARTY-NOTICES.txt.in)
file(WRITE ${_notices_in} "Hummerlin ${PROJECT_VERSION} contains code of these works, each under its own license:

- Dear ImGui 1.86 (the editor's toolkit): MIT
- stb_truetype and stb_rect_pack (the editor's font rasteriser): MIT or public domain
- JSON for Modern C++ (the saved state): MIT
- the VST3 interface headers: GPL-3.0, as Hummerlin itself (see LICENSE)
- GCC's C++ runtime and libgcc (and, on Windows, MinGW-w64's runtime and winpthreads):
  GPL-3.0-or-later with the GCC Runtime Library Exception 3.1, MIT and ZPL-2.1

The copyright and license texts of the first three follow, as Debian ships them.
")
foreach(_pkg libimgui-dev libstb-dev nlohmann-json3-dev)
    set(_copyright /usr/share/doc/${_pkg}/copyright)
    if(NOT EXISTS ${_copyright})
        message(FATAL_ERROR "${_copyright} is missing: run scripts/install-deps.sh")
    endif()
    file(READ ${_copyright} _text)
    file(APPEND ${_notices_in} "\n======== ${_pkg} ========\n\n${_text}")
endforeach()
set(_notices ${PROJECT_BINARY_DIR}/packaging/THIRD-PARTY-NOTICES.txt)
if(WIN32)
    set(_platform windows-x64)
    set(CPACK_GENERATOR ZIP)
    install(FILES $<TARGET_FILE:hummerlin_plugin> DESTINATION . ${_in_archive})
    install(DIRECTORY ${HUMMERLIN_VST3_BUNDLE} DESTINATION . ${_in_archive})
    configure_file(${_pack}/README-windows.txt.in ${PROJECT_BINARY_DIR}/packaging/README.txt
                   @ONLY NEWLINE_STYLE CRLF)
    file(READ ${_notices_in} _text)
    string(REPLACE "\n" "\r\n" _text "${_text}")
    file(WRITE ${_notices} "${_text}")
    install(FILES ${PROJECT_BINARY_DIR}/packaging/README.txt ${PROJECT_SOURCE_DIR}/LICENSE
                  ${_notices}
            DESTINATION . ${_in_archive})
elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
    set(_platform linux-x86_64)
    set(CPACK_GENERATOR TGZ)
    set(HUMMERLIN_LINUX_ARCHIVE ON) # the tests install it
    install(PROGRAMS $<TARGET_FILE:hummerlin_plugin> DESTINATION . ${_in_archive})
    install(DIRECTORY ${HUMMERLIN_VST3_BUNDLE} DESTINATION . USE_SOURCE_PERMISSIONS
            ${_in_archive})
    if(TARGET hummerlin-render)
        install(PROGRAMS $<TARGET_FILE:hummerlin-render> DESTINATION . ${_in_archive})
    endif()
    configure_file(${_notices_in} ${_notices} COPYONLY)
    install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
                  ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${_notices}
            DESTINATION . ${_in_archive})
    install(PROGRAMS ${_pack}/install.sh DESTINATION . ${_in_archive})
else()
    return()
endif()

set(CPACK_PACKAGE_NAME Hummerlin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME Hummerlin-${PROJECT_VERSION}-${_platform})
set(CPACK_PACKAGE_DIRECTORY ${HUMMERLIN_PACKAGE_DIR})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL release)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_ARCHIVE_FILE_NAME ${CPACK_PACKAGE_FILE_NAME})
set(CPACK_STRIP_FILES OFF)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/write_sha256sums.cmake)
include(CPack)
