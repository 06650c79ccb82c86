# The tree follows its .clang-format: run as
#   cmake -DROOT=<source dir> -DCLANG_FORMAT=<clang-format> -P check_format.cmake
# and it fails naming each C++ file that differs (clang-format -i FILE mends one).
cmake_minimum_required(VERSION 3.25)

file(GLOB_RECURSE files RELATIVE ${ROOT}
     ${ROOT}/app/*.cpp ${ROOT}/app/*.h ${ROOT}/pen/*.cpp ${ROOT}/pen/*.h
     ${ROOT}/display/*.cpp ${ROOT}/display/*.h ${ROOT}/platform/*.cpp ${ROOT}/platform/*.h
     ${ROOT}/tests/*.cpp ${ROOT}/tests/*.h ${ROOT}/bench/*.cpp ${ROOT}/bench/*.h
     ${ROOT}/fuzz/*.cpp ${ROOT}/fuzz/*.h)
set(differ "")
foreach(f ${files})
    execute_process(COMMAND ${CLANG_FORMAT} --dry-run --Werror --style=file ${f}
                    WORKING_DIRECTORY ${ROOT} RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
    if(NOT result EQUAL 0)
        string(APPEND differ "  ${f}\n")
    endif()
endforeach()
list(LENGTH files count)
if(differ)
    message(FATAL_ERROR "These files differ from .clang-format (clang-format -i FILE):\n${differ}")
endif()
message(STATUS "All ${count} C++ files follow .clang-format.")
