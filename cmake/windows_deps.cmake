# What the MinGW-w64 cross build needs in place of Debian's Linux packages. The header-only
# packages (JSON, stb) are used as installed, through include folders that hold nothing but
# them, so the host's /usr/include never reaches the Windows compiler. Dear ImGui is compiled
# from Debian's source package, configured as Debian builds libimgui.a, and GoogleTest from
# the googletest package's source tree. Test programs run under Wine.

set(_deps ${PROJECT_BINARY_DIR}/_deps)
set(_deps_include ${_deps}/include)
file(MAKE_DIRECTORY ${_deps_include})

function(_hummerlin_link_headers name source)
    if(NOT EXISTS ${source})
        message(FATAL_ERROR "${source} is missing: run scripts/install-deps.sh")
    endif()
    if(NOT EXISTS ${_deps_include}/${name})
        file(CREATE_LINK ${source} ${_deps_include}/${name} SYMBOLIC)
    endif()
endfunction()

# nlohmann-json3-dev, found by find_package(nlohmann_json 3) through a redirect.
_hummerlin_link_headers(nlohmann /usr/include/nlohmann)
set(_json_version_header /usr/include/nlohmann/detail/abi_macros.hpp) # 3.11 on
if(NOT EXISTS ${_json_version_header})
    set(_json_version_header /usr/include/nlohmann/json.hpp)
endif()
file(STRINGS ${_json_version_header} _json_version_lines
     REGEX "#define NLOHMANN_JSON_VERSION_(MAJOR|MINOR|PATCH) [0-9]+")
foreach(_line IN LISTS _json_version_lines)
    string(REGEX MATCH "(MAJOR|MINOR|PATCH) ([0-9]+)" _ ${_line})
    set(_json_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
endforeach()
set(_json_version ${_json_MAJOR}.${_json_MINOR}.${_json_PATCH})
file(WRITE ${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/nlohmann_json-config.cmake
"if(NOT TARGET nlohmann_json::nlohmann_json)
    add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
    set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
        INTERFACE_INCLUDE_DIRECTORIES \"${_deps_include}\")
endif()
")
file(WRITE ${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/nlohmann_json-config-version.cmake
"set(PACKAGE_VERSION ${_json_version})
if(PACKAGE_FIND_VERSION_MAJOR STREQUAL \"${_json_MAJOR}\" AND
   NOT PACKAGE_FIND_VERSION VERSION_GREATER PACKAGE_VERSION)
    set(PACKAGE_VERSION_COMPATIBLE TRUE)
endif()
if(PACKAGE_FIND_VERSION VERSION_EQUAL PACKAGE_VERSION)
    set(PACKAGE_VERSION_EXACT TRUE)
endif()
")

# Dear ImGui 1.86 as Debian builds it: its stb_truetype and stb_rect_pack come from
# libstb-dev rather than the copies in the ImGui tree. Users see the include folders the Linux
# package gives them (imgui, stb), plus the Khronos platform header that MinGW's
# GL/glcorearb.h includes but does not ship (libgl-dev's copy covers Windows).
if(HUMMERLIN_BUILD_PLUGIN AND HUMMERLIN_WITH_EDITOR)
    _hummerlin_link_headers(stb /usr/include/stb)
    _hummerlin_link_headers(KHR /usr/include/KHR)
    set(HUMMERLIN_IMGUI_VERSION 1.86 CACHE STRING "ImGui version to build (as libimgui-dev)")
    set(HUMMERLIN_IMGUI_SOURCE_DIR "" CACHE PATH
        "An unpacked ImGui source tree (empty: fetch Debian's source package)")
    set(_imgui_dir ${HUMMERLIN_IMGUI_SOURCE_DIR})
    if(NOT _imgui_dir)
        execute_process(
            COMMAND ${PROJECT_SOURCE_DIR}/scripts/fetch-imgui-source.sh ${_deps}/imgui
                    ${HUMMERLIN_IMGUI_VERSION}
            OUTPUT_VARIABLE _imgui_dir OUTPUT_STRIP_TRAILING_WHITESPACE
            RESULT_VARIABLE _imgui_fetch)
        if(NOT _imgui_fetch EQUAL 0)
            message(FATAL_ERROR "Could not fetch the imgui source package")
        endif()
    endif()
    include(${CMAKE_CURRENT_LIST_DIR}/stb_implementation.cmake)
    hummerlin_stb_library(hummerlin_stb ${_deps_include})
    add_library(hummerlin_imgui STATIC
        ${_imgui_dir}/imgui.cpp ${_imgui_dir}/imgui_draw.cpp ${_imgui_dir}/imgui_tables.cpp
        ${_imgui_dir}/imgui_widgets.cpp ${_imgui_dir}/imgui_demo.cpp)
    target_link_libraries(hummerlin_imgui PUBLIC hummerlin_stb)
    target_include_directories(hummerlin_imgui SYSTEM PUBLIC ${_imgui_dir} ${_deps_include}/stb
                                                             ${_deps_include})
    target_compile_definitions(hummerlin_imgui PRIVATE
        IMGUI_DISABLE_STB_RECT_PACK_IMPLEMENTATION
        "IMGUI_STB_RECT_PACK_FILENAME=<stb/stb_rect_pack.h>"
        IMGUI_DISABLE_STB_TRUETYPE_IMPLEMENTATION
        "IMGUI_STB_TRUETYPE_FILENAME=<stb/stb_truetype.h>")
    target_compile_options(hummerlin_imgui PRIVATE -w)
    # Linked where the Linux build links PkgConfig::HUMMERLIN_IMGUI.
    add_library(PkgConfig::HUMMERLIN_IMGUI ALIAS hummerlin_imgui)
endif()

# GoogleTest from /usr/src/googletest (the googletest package); it defines GTest::gtest,
# GTest::gtest_main and GTest::gmock as the installed package does.
if(HUMMERLIN_BUILD_TESTS)
    if(NOT EXISTS /usr/src/googletest/CMakeLists.txt)
        message(FATAL_ERROR "/usr/src/googletest is missing: run scripts/install-deps.sh")
    endif()
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${_deps}/googletest EXCLUDE_FROM_ALL SYSTEM)

    # Test programs run under Wine in a prefix of the build's own, made on first use.
    find_program(HUMMERLIN_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
    if(NOT HUMMERLIN_WINE)
        message(FATAL_ERROR "wine64 is needed to run the Windows tests: scripts/install-deps.sh")
    endif()
    set(HUMMERLIN_WINE_PREFIX ${PROJECT_BINARY_DIR}/wineprefix)
    configure_file(${PROJECT_SOURCE_DIR}/scripts/wine-run.sh.in ${PROJECT_BINARY_DIR}/wine-run.sh
                   FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                                    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE @ONLY)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_BINARY_DIR}/wine-run.sh)
    # Wine's drive Z: is the Unix root: test programs reach build outputs by Z:<path>.
    set(HUMMERLIN_WINE_PATH_PREFIX "Z:")
    # Making the prefix takes several seconds, longer than test discovery waits for a program
    # to list its tests, so it is made here, once.
    if(NOT EXISTS ${HUMMERLIN_WINE_PREFIX}/system.reg)
        message(STATUS "Making the Wine prefix ${HUMMERLIN_WINE_PREFIX}")
        execute_process(COMMAND ${PROJECT_BINARY_DIR}/wine-run.sh wineboot --init
                        OUTPUT_QUIET ERROR_QUIET)
        find_program(HUMMERLIN_WINESERVER NAMES wineserver64 wineserver PATHS /usr/lib/wine
                     NO_CMAKE_FIND_ROOT_PATH)
        if(HUMMERLIN_WINESERVER)
            execute_process(COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${HUMMERLIN_WINE_PREFIX}
                                    ${HUMMERLIN_WINESERVER} --wait OUTPUT_QUIET ERROR_QUIET)
        endif()
    endif()
endif()
