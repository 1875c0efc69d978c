# cmake -DDLL=<plug-in DLL> -DOBJDUMP=<objdump> -P check_dll_tables.cmake
# The DLL exports the four entry points and nothing else, and imports only DLLs that every
# Windows system has (the C and C++ runtimes are linked in).
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "objdump failed on ${DLL}")
endif()

# The name table's rows read "\t[   0] ExitDll".
string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n([^\n]+\n)*" names "${dump}")
string(REGEX MATCHALL "\\[ *[0-9]+\\] [A-Za-z_][A-Za-z0-9_@]*" exports "${names}")
list(TRANSFORM exports REPLACE "^\\[ *[0-9]+\\] " "")
list(SORT exports)
set(expected ExitDll GetPluginFactory InitDll clap_entry)
if(NOT exports STREQUAL expected)
    message(FATAL_ERROR "exports are '${exports}', expected '${expected}'")
endif()

string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
list(TRANSFORM imports REPLACE "^DLL Name: " "")
list(TRANSFORM imports TOLOWER)
set(system kernel32.dll user32.dll gdi32.dll opengl32.dll msvcrt.dll advapi32.dll ole32.dll
           shell32.dll)
foreach(dll IN LISTS imports)
    if(NOT dll IN_LIST system)
        message(FATAL_ERROR "imports ${dll}, which is not a system DLL")
    endif()
endforeach()
message(STATUS "exports: ${exports}; imports: ${imports}")
