# cmake -DCPACK=<cpack> -DCONFIG=<CPackConfig.cmake> -DWORK=<scratch folder> -DVERSION=<version>
#       -DDLL=<plug-in DLL> -P check_release_archive.cmake
# The Windows release archive, made by CPack as `--target package` makes it: the names it
# holds, the DLL in both layouts byte for byte, README.txt with the install table, the license.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CPACK} --config ${CONFIG} -B ${WORK}/packages
                OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE rc)
set(name Hummerlin-${VERSION}-windows-x64)
set(zip ${WORK}/packages/${name}.zip)
if(NOT rc EQUAL 0 OR NOT EXISTS ${zip})
    message(FATAL_ERROR "cpack did not make ${name}.zip:\n${out}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${zip} OUTPUT_VARIABLE listing)
string(REGEX REPLACE "/?\n" ";" listing "${listing}")
list(REMOVE_ITEM listing "")
list(SORT listing)
set(expected ${name}/Hummerlin.clap ${name}/Hummerlin.vst3 ${name}/Hummerlin.vst3/Contents
    ${name}/Hummerlin.vst3/Contents/x86_64-win
    ${name}/Hummerlin.vst3/Contents/x86_64-win/Hummerlin.vst3 ${name}/LICENSE
    ${name}/README.txt ${name}/THIRD-PARTY-NOTICES.txt)
list(SORT expected)
if(NOT listing STREQUAL expected)
    message(FATAL_ERROR "the archive holds '${listing}', expected '${expected}'")
endif()

file(MAKE_DIRECTORY ${WORK}/unpacked)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${zip} WORKING_DIRECTORY ${WORK}/unpacked)
set(top ${WORK}/unpacked/${name})
file(SHA256 ${DLL} dll_hash)
foreach(copy Hummerlin.clap Hummerlin.vst3/Contents/x86_64-win/Hummerlin.vst3)
    file(SHA256 ${top}/${copy} hash)
    if(NOT hash STREQUAL dll_hash)
        message(FATAL_ERROR "${copy} is not the built DLL")
    endif()
endforeach()
file(READ ${top}/README.txt readme)
foreach(want "Hummerlin ${VERSION} for Windows" "SPDX-License-Identifier: GPL-3.0-or-later"
        "C:\\Program Files\\Common Files\\VST3" "C:\\Program Files\\Common Files\\CLAP")
    string(FIND "${readme}" "${want}" at)
    if(at LESS 0)
        message(FATAL_ERROR "README.txt lacks '${want}'")
    endif()
endforeach()
# Windows line ends, for Notepad.
file(READ ${top}/README.txt readme_hex HEX)
if(NOT readme_hex MATCHES "^([0-9a-f][0-9a-f])*0d0a")
    message(FATAL_ERROR "README.txt does not have Windows line ends")
endif()
file(STRINGS ${top}/LICENSE license LIMIT_COUNT 1)
if(NOT license MATCHES "GNU GENERAL PUBLIC LICENSE")
    message(FATAL_ERROR "LICENSE is not the GPL")
endif()
file(SHA256 ${zip} zip_hash)
file(READ ${WORK}/packages/SHA256SUMS sums)
if(NOT sums STREQUAL "${zip_hash}  ${name}.zip\n")
    message(FATAL_ERROR "SHA256SUMS reads '${sums}'")
endif()
file(REMOVE_RECURSE ${WORK})
