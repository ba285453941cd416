# Plain Win32 programs of the Linux build: the Linux launcher runs them through Wine, inside the
# game's prefix, and the tests use the Win32 substitute game. They use no Qt and are linked
# statically, so one .exe is all Wine needs.
find_program(TAVRIX_MINGW_CXX NAMES x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-g++
             DOC "MinGW-w64 C++ compiler for the Win32 programs of the Linux build")
if(NOT TAVRIX_MINGW_CXX)
    message(FATAL_ERROR "The Linux build needs MinGW-w64 (Debian: g++-mingw-w64-x86-64-posix); "
                        "scripts/install-deps.sh installs it")
endif()

# tavrix_add_win32_program(<target> <output file> SOURCES <files...> [LIBRARIES <names...>]
#                          [INCLUDES <folders...>] [GUI])
# GUI makes a program without a console; the target's property WIN32_PROGRAM names the file.
function(tavrix_add_win32_program target output)
    cmake_parse_arguments(ARG "GUI" "" "SOURCES;LIBRARIES;INCLUDES" ${ARGN})
    set(sources)
    set(headers)
    foreach(source IN LISTS ARG_SOURCES)
        get_filename_component(source "${source}" ABSOLUTE)
        list(APPEND sources "${source}")
        # One command compiles and links, so it has no depfile: the headers beside the
        # sources and in the include folders are what it depends on.
        get_filename_component(sourceFolder "${source}" DIRECTORY)
        file(GLOB sourceHeaders "${sourceFolder}/*.h")
        list(APPEND headers ${sourceHeaders})
    endforeach()
    set(flags -std=c++17 -O2 -Wall -Wextra -municode -static -s)
    if(ARG_GUI)
        list(APPEND flags -mwindows)
    endif()
    foreach(folder IN LISTS ARG_INCLUDES)
        list(APPEND flags "-I${folder}")
        file(GLOB folderHeaders "${folder}/*.h")
        list(APPEND headers ${folderHeaders})
    endforeach()
    list(REMOVE_DUPLICATES headers)
    set(libraries)
    foreach(library IN LISTS ARG_LIBRARIES)
        list(APPEND libraries "-l${library}")
    endforeach()
    get_filename_component(output "${output}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
    get_filename_component(folder "${output}" DIRECTORY)
    add_custom_command(OUTPUT "${output}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${folder}"
        COMMAND ${TAVRIX_MINGW_CXX} ${flags} -o "${output}" ${sources} ${libraries}
        DEPENDS ${sources} ${headers}
        COMMENT "Building Win32 program ${output}"
        VERBATIM)
    add_custom_target(${target} ALL DEPENDS "${output}")
    set_target_properties(${target} PROPERTIES WIN32_PROGRAM "${output}")
endfunction()
