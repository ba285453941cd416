# Windows build: every program lands in one folder beside the DLLs and plugins it needs, so the
# build folder runs as it is under Wine, and `cmake --install` lays out what a player gets.
# Nothing finds these for us (there is no windeployqt here): the lists below are ours.

get_filename_component(TAVRIX_WIN_PREFIX "${CMAKE_TOOLCHAIN_FILE}" DIRECTORY)

set(TAVRIX_WIN_PLAYER_DLLS
    Qt5Core.dll Qt5Gui.dll Qt5Widgets.dll Qt5Network.dll Qt5Xml.dll Qt5Concurrent.dll
    libcrypto-3-x64.dll libssl-3-x64.dll quazip1-qt5.dll zlib1.dll)
# platforms: the Windows window system; styles: the native look; imageformats: the window icon.
set(TAVRIX_WIN_PLAYER_PLUGINS platforms/qwindows.dll styles/qwindowsvistastyle.dll imageformats/qico.dll)
# Only the tests need these.
set(TAVRIX_WIN_TEST_DLLS Qt5Test.dll)
set(TAVRIX_WIN_TEST_PLUGINS platforms/qoffscreen.dll)

set(runtimeFiles)
foreach(dll ${TAVRIX_WIN_PLAYER_DLLS} ${TAVRIX_WIN_TEST_DLLS})
    list(APPEND runtimeFiles "${TAVRIX_WIN_PREFIX}/bin/${dll}" "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${dll}")
endforeach()
foreach(dll ${TAVRIX_WIN_MINGW_RUNTIME_DLLS})
    get_filename_component(name "${dll}" NAME)
    list(APPEND runtimeFiles "${dll}" "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${name}")
endforeach()
foreach(plugin ${TAVRIX_WIN_PLAYER_PLUGINS} ${TAVRIX_WIN_TEST_PLUGINS})
    list(APPEND runtimeFiles "${TAVRIX_WIN_PREFIX}/plugins/${plugin}" "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${plugin}")
endforeach()

set(copies)
set(outputs)
while(runtimeFiles)
    list(POP_FRONT runtimeFiles from to)
    add_custom_command(OUTPUT "${to}" COMMAND ${CMAKE_COMMAND} -E copy_if_different "${from}" "${to}"
                       DEPENDS "${from}" VERBATIM)
    list(APPEND outputs "${to}")
endwhile()
add_custom_target(windows_runtime ALL DEPENDS ${outputs})

# What a player gets: the two programs, the DLLs and plugins above and the licences of what
# is bundled (Debian's copyright files of the same sources, with the licence texts they name).
install(TARGETS Tavrix Updater RUNTIME DESTINATION .)
# The mark of a portable launcher folder: a Windows launcher keeps its files beside itself anyway.
install(CODE "file(WRITE \"\${CMAKE_INSTALL_PREFIX}/portable\" \"\")")
foreach(dll ${TAVRIX_WIN_PLAYER_DLLS})
    install(FILES "${TAVRIX_WIN_PREFIX}/bin/${dll}" DESTINATION .)
endforeach()
install(FILES ${TAVRIX_WIN_MINGW_RUNTIME_DLLS} DESTINATION .)
# The compiler's runtime comes with its debug information: a tenth of the size without it.
foreach(dll ${TAVRIX_WIN_MINGW_RUNTIME_DLLS})
    get_filename_component(name "${dll}" NAME)
    install(CODE "execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded \"\${CMAKE_INSTALL_PREFIX}/${name}\")")
endforeach()
foreach(plugin ${TAVRIX_WIN_PLAYER_PLUGINS})
    get_filename_component(folder "${plugin}" DIRECTORY)
    install(FILES "${TAVRIX_WIN_PREFIX}/plugins/${plugin}" DESTINATION ${folder})
endforeach()
foreach(entry
        "Qt:libqt5core5a" "OpenSSL:libssl3" "zlib:zlib1g" "QuaZip:libquazip1-qt5-1"
        "GCC-runtime:gcc-mingw-w64-x86-64-posix-runtime" "MinGW-w64:mingw-w64-common")
    string(REPLACE ":" ";" entry "${entry}")
    list(GET entry 0 library)
    list(GET entry 1 package)
    install(FILES "/usr/share/doc/${package}/copyright" DESTINATION licenses RENAME "${library}.txt")
endforeach()
foreach(text LGPL-2.1 LGPL-3 GPL-2 GPL-3 Apache-2.0)
    install(FILES "/usr/share/common-licenses/${text}" DESTINATION licenses RENAME "${text}.txt")
endforeach()

# The folder players download, the same as a zip, and the per-user installer made from it.
get_filename_component(distName "${TAVRIX_WIN_DIST_FOLDER}" NAME)
add_custom_target(windows_dist
    COMMAND ${CMAKE_COMMAND} -E rm -rf "${TAVRIX_WIN_DIST_FOLDER}" "${TAVRIX_WIN_DIST_FOLDER}.zip"
    COMMAND ${CMAKE_COMMAND} --install "${CMAKE_BINARY_DIR}" --prefix "${TAVRIX_WIN_DIST_FOLDER}" --strip
    COMMAND ${CMAKE_COMMAND} -E chdir "${TAVRIX_DIST_DIR}" ${CMAKE_COMMAND} -E tar cf "${distName}.zip" --format=zip "${distName}"
    COMMAND "${CMAKE_SOURCE_DIR}/scripts/make-windows-installer.sh" "${TAVRIX_WIN_DIST_FOLDER}" "${TAVRIX_WIN_INSTALLER}"
    DEPENDS Tavrix Updater
    COMMENT "Windows packages in ${TAVRIX_DIST_DIR}"
    VERBATIM)
