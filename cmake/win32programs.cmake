# Plain Win32 programs built with MinGW-w64 whatever the build's own target: the Linux launcher
# runs its window helpers through Wine, inside the game's prefix, and the tests of both builds
# run the Win32 substitute game. They use no Qt and are linked statically, so one .exe is all
# Wine needs. The real game is a 32-bit program, so both kinds are made.
include_guard(GLOBAL)

# The compiler of a kind (I386 or X86_64), looked up the first time a program of that kind is
# added, so a build that makes only one kind needs only its compiler.
function(tavrix_win32_compiler kind result)
    if(kind STREQUAL "I386")
        set(triplet i686-w64-mingw32)
        set(package g++-mingw-w64-i686-posix)
    elseif(kind STREQUAL "X86_64")
        set(triplet x86_64-w64-mingw32)
        set(package g++-mingw-w64-x86-64-posix)
    else()
        message(FATAL_ERROR "A Win32 program is of KIND I386 or X86_64, not '${kind}'")
    endif()
    find_program(TAVRIX_MINGW_CXX_${kind} NAMES ${triplet}-g++-posix ${triplet}-g++
                 DOC "MinGW-w64 C++ compiler for the ${kind} Win32 programs")
    if(NOT TAVRIX_MINGW_CXX_${kind})
        message(FATAL_ERROR "The ${kind} Win32 programs need MinGW-w64's ${triplet}-g++-posix "
                            "(Debian: ${package}); scripts/install-deps.sh installs it")
    endif()
    set(${result} ${TAVRIX_MINGW_CXX_${kind}} PARENT_SCOPE)
endfunction()

# tavrix_add_win32_program(<target> <output file> KIND <I386|X86_64> SOURCES <files...>
#                          [LIBRARIES <names...>] [INCLUDES <folders...>] [GUI])
# GUI makes a program without a console; the target's property WIN32_PROGRAM names the file.
function(tavrix_add_win32_program target output)
    cmake_parse_arguments(ARG "GUI" "KIND" "SOURCES;LIBRARIES;INCLUDES" ${ARGN})
    tavrix_win32_compiler("${ARG_KIND}" compiler)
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
        COMMAND ${compiler} ${flags} -o "${output}" ${sources} ${libraries}
        DEPENDS ${sources} ${headers}
        COMMENT "Building ${ARG_KIND} Win32 program ${output}"
        VERBATIM)
    add_custom_target(${target} ALL DEPENDS "${output}")
    set_target_properties(${target} PROPERTIES WIN32_PROGRAM "${output}")
endfunction()
