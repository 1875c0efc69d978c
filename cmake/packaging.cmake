# Release archives, made by `cmake --build <build> --target package` (CPack):
#   Linux:   Hummerlin-<version>-linux-x86_64.tar.gz  the CLAP file, the VST3 bundle, the
#            renderer, README.md, LICENSE, CHANGELOG.md and install.sh;
#   Windows: Hummerlin-<version>-windows-x64.zip      the DLL as Hummerlin.clap and in the
#            VST3 bundle, README.txt (how to install) and LICENSE.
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
if(WIN32)
    set(_platform windows-x64)
    set(CPACK_GENERATOR ZIP)
    install(FILES $<TARGET_FILE:hummerlin_plugin> DESTINATION . COMPONENT release)
    install(DIRECTORY ${HUMMERLIN_VST3_BUNDLE} DESTINATION . COMPONENT release)
    configure_file(${_pack}/README-windows.txt.in ${PROJECT_BINARY_DIR}/packaging/README.txt
                   @ONLY NEWLINE_STYLE CRLF)
    install(FILES ${PROJECT_BINARY_DIR}/packaging/README.txt ${PROJECT_SOURCE_DIR}/LICENSE
            DESTINATION . COMPONENT release)
elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
    set(_platform linux-x86_64)
    set(CPACK_GENERATOR TGZ)
    set(HUMMERLIN_LINUX_ARCHIVE ON) # the tests install it
    install(PROGRAMS $<TARGET_FILE:hummerlin_plugin> DESTINATION . COMPONENT release)
    install(DIRECTORY ${HUMMERLIN_VST3_BUNDLE} DESTINATION . USE_SOURCE_PERMISSIONS
            COMPONENT release)
    if(TARGET hummerlin-render)
        install(PROGRAMS $<TARGET_FILE:hummerlin-render> DESTINATION . COMPONENT release)
    endif()
    install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
                  ${PROJECT_SOURCE_DIR}/CHANGELOG.md
            DESTINATION . COMPONENT release)
    install(PROGRAMS ${_pack}/install.sh DESTINATION . COMPONENT release)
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
