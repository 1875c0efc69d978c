#!/usr/bin/env bash
# name_missing_packages.sh against the ways a configure fails for want of a package: an
# imported target never made (OpenGL::OpenGL), a find module's missing variables, a pkg-config
# module, a path in a message, a program's name in a message, and an error that points at
# nothing. The paths are real files of packages scripts/install-deps.sh installs here; the
# other system is said to lack them.
set -u
names="$(dirname "$0")/name_missing_packages.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
lib=/usr/lib/x86_64-linux-gnu

cat >"$work/host" <<EOF
OPENGL_opengl_LIBRARY:FILEPATH=$lib/libOpenGL.so
OPENGL_opengl_LIBRARY-ADVANCED:INTERNAL=1
OPENGL_glx_LIBRARY:FILEPATH=$lib/libGLX.so
X11_X11_INCLUDE_PATH:PATH=/usr/include
X11_X11_LIB:FILEPATH=$lib/libX11.so
HUMMERLIN_WINE:FILEPATH=/usr/lib/wine/wine64
nlohmann_json_DIR:PATH=/usr/share/cmake/nlohmann_json
GTest_DIR:PATH=$lib/cmake/GTest
CMAKE_MAKE_PROGRAM:FILEPATH=/usr/bin/gmake
EOF
# The other run found make the same way, and none of the rest. A folder more than one package
# holds (/usr/include, the GTest CMake folder) names none of them.
cat >"$work/other" <<EOF
OPENGL_opengl_LIBRARY:FILEPATH=OPENGL_opengl_LIBRARY-NOTFOUND
OPENGL_glx_LIBRARY:FILEPATH=OPENGL_glx_LIBRARY-NOTFOUND
X11_X11_LIB:FILEPATH=X11_X11_LIB-NOTFOUND
CMAKE_MAKE_PROGRAM:FILEPATH=/usr/bin/gmake
EOF
# The packages the other system lacks: this machine's installed ones, less these.
lacking=(libopengl-dev libglx-dev libx11-dev wine64 libgtest-dev libgmock-dev nlohmann-json3-dev
    libimgui-dev googletest make)
dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' | awk '$1 == "ii" { print $2 }' |
    grep -vxF -f <(printf '%s\n' "${lacking[@]}") >"$work/installed"
for p in "${lacking[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
        { echo "$p is not installed here (scripts/install-deps.sh): skipped"; exit 77; }
done

failed=0
check() { # MODE WANT ERROR_TEXT
    printf '%s\n' "$3" >"$work/log"
    got=$("$names" "$1" "$work/host" "$work/other" "$work/log" "$work/installed" | cut -d: -f1 |
        paste -sd ' ' -)
    if [ "$got" = "$2" ]; then
        echo "ok: $1 '${3%%$'\n'*}' -> $got"
    else
        echo "FAIL: $1 '${3%%$'\n'*}': got '$got', want '$2'"
        failed=1
    fi
}
all="libglx-dev libopengl-dev libx11-dev nlohmann-json3-dev wine64"
check failed libopengl-dev 'CMake Error at src/editor/CMakeLists.txt:37 (target_link_libraries):
  Target "hummerlin_editor" links to:

    OpenGL::OpenGL

  but the target was not found.'
check failed libx11-dev 'CMake Error at /usr/share/cmake-3.25/Modules/FindPackageHandleStandardArgs.cmake:230 (message):
  Could NOT find X11 (missing: X11_X11_INCLUDE_PATH X11_X11_LIB)'
check failed libimgui-dev 'CMake Error at /usr/share/cmake-3.25/Modules/FindPkgConfig.cmake:607 (message):
  A required package was not found
  The following required packages were not found:

   - imgui'
check failed googletest 'CMake Error at cmake/windows_deps.cmake:107 (message):
  /usr/src/googletest is missing: run scripts/install-deps.sh'
check failed wine64 'CMake Error at cmake/windows_deps.cmake:116 (message):
  wine64 is needed to run the Windows tests: scripts/install-deps.sh'
check failed "$all" 'CMake Error at CMakeLists.txt:1 (project): something else'
check passed "$all" ''
[ $failed -eq 0 ]
