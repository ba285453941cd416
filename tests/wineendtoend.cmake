# The Windows programs under Wine, driven through the X server as a player would. The driver is
# a Linux program, since it needs X11, xdotool and the Linux tools and reference server; the
# Windows build runs it against its own programs. It plays from the folder players download (made by the windows_dist target); without
# TAVRIX_WINDOWS_BIN and TAVRIX_WINDOWS_DIST it skips.
if(NOT WIN32)
    tavrix_test(test_wine_demo_path
        support/manifesttool.cpp support/manifesttool.h
        support/winesession.cpp support/winesession.h
        support/x11windows.cpp support/x11windows.h)
    target_compile_definitions(test_wine_demo_path PRIVATE
        MANIFEST_BINARY="$<TARGET_FILE:manifest>"
        REFSERVER_BINARY="$<TARGET_FILE:refserver>"
        TAVRIX_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
    target_link_libraries(test_wine_demo_path PRIVATE tavrix_updatetestsupport PkgConfig::XCB)
    add_dependencies(test_wine_demo_path manifest refserver signupdate)
    # It types into the screen by position, and the launcher supervises any nfsw.exe.
    set_tests_properties(test_wine_demo_path PROPERTIES RESOURCE_LOCK nfsw.exe RUN_SERIAL TRUE)
endif()

if(WIN32)
    # A host program, not a target of this build: CTest runs it as it is, without the emulator.
    add_test(NAME test_wine_demo_path COMMAND "${TAVRIX_HOST_BUILD_DIR}/tests/test_wine_demo_path")
    set_tests_properties(test_wine_demo_path PROPERTIES
        ENVIRONMENT "TAVRIX_WINDOWS_BIN=${CMAKE_RUNTIME_OUTPUT_DIRECTORY};TAVRIX_WINDOWS_DIST=${TAVRIX_WIN_DIST_FOLDER};TAVRIX_SCREENSHOT_DIR=${CMAKE_BINARY_DIR}/screenshots"
        RESOURCE_LOCK nfsw.exe RUN_SERIAL TRUE TIMEOUT 600)
endif()
