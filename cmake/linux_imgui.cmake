# Dear ImGui on Linux: Debian's libimgui.a (libimgui-dev) with the stb implementations compiled
# in (cmake/stb_implementation.cmake) in place of libstb.so.0. Linked where the editor links
# PkgConfig::HUMMERLIN_IMGUI.
include(${CMAKE_CURRENT_LIST_DIR}/stb_implementation.cmake)
find_library(HUMMERLIN_IMGUI_ARCHIVE NAMES libimgui.a REQUIRED)
find_path(HUMMERLIN_IMGUI_INCLUDE_DIR imgui.h PATH_SUFFIXES imgui REQUIRED)
find_path(HUMMERLIN_STB_INCLUDE_DIR stb/stb_truetype.h REQUIRED)
hummerlin_stb_library(hummerlin_stb ${HUMMERLIN_STB_INCLUDE_DIR})
add_library(hummerlin_imgui INTERFACE)
target_include_directories(hummerlin_imgui SYSTEM INTERFACE
    ${HUMMERLIN_IMGUI_INCLUDE_DIR} ${HUMMERLIN_STB_INCLUDE_DIR}/stb)
target_link_libraries(hummerlin_imgui INTERFACE ${HUMMERLIN_IMGUI_ARCHIVE} hummerlin_stb)
add_library(PkgConfig::HUMMERLIN_IMGUI ALIAS hummerlin_imgui)
