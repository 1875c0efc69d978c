# Editor frame benchmark; included from bench/CMakeLists.txt when the editor is built.
if(TARGET hummerlin_editor AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
    find_package(X11 REQUIRED)
    add_executable(bench_editor_frame editor_frame_bench.cpp)
    target_link_libraries(bench_editor_frame PRIVATE hummerlin_editor hummerlin_test_x_server
        benchmark::benchmark_main)
    hummerlin_warnings(bench_editor_frame)
endif()
