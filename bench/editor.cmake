# Editor frame benchmark; included from bench/CMakeLists.txt when the editor is built.
if(TARGET hummerlin_editor AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
    find_package(X11 REQUIRED)
    add_executable(bench_editor_frame editor_frame_bench.cpp
        ${PROJECT_SOURCE_DIR}/tests/editor/x_server.cpp)
    target_link_libraries(bench_editor_frame PRIVATE hummerlin_editor X11::X11
        benchmark::benchmark_main)
    hummerlin_warnings(bench_editor_frame)
endif()
