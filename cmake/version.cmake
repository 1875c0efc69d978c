# The product name and version are the project's, declared once in the top CMakeLists.txt. Code
# reads it from a generated header (target hummerlin_version); archive names take it from here.
set(_version_dir ${PROJECT_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/hummerlin_version.hpp.in
               ${_version_dir}/hummerlin_version.hpp @ONLY)
add_library(hummerlin_version INTERFACE)
target_include_directories(hummerlin_version INTERFACE ${_version_dir})
