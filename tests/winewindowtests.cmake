# Supervision of the Win32 substitute game that the Linux launcher starts through Wine: the
# window helper in the game's prefix, the real Wine, windows on the test's X display. The game is
# 32-bit, as the real one, and so is the helper it gets; the 64-bit ones are there for the cases
# of that kind. Like every test that runs a game, never side by side with another (nfsw.exe is
# taken by name).
if(NOT WIN32)
    foreach(name test_gamewindow_wine test_anticheat_wine)
        tavrix_test(${name}
            support/fakegameprocess.cpp support/fakegameprocess.h support/fakegamewindow_linux.cpp
            support/winegame.cpp support/winegame.h
            support/winesession.cpp support/winesession.h
            support/x11windows.cpp support/x11windows.h)
        tavrix_wine_prefix_test(${name})
        target_compile_definitions(${name} PRIVATE
            WIN32_FAKEGAME_BINARY="$<TARGET_PROPERTY:fakegame_win32,WIN32_PROGRAM>"
            WIN64_FAKEGAME_BINARY="$<TARGET_PROPERTY:fakegame_win64,WIN32_PROGRAM>"
            TAVRIX_GAMEWINDOW_HELPER="$<TARGET_PROPERTY:gamewindowhelper32,WIN32_PROGRAM>")
        target_link_libraries(${name} PRIVATE PkgConfig::XCB)
        add_dependencies(${name} fakegame_win32 fakegame_win64 gamewindowhelper32)
        set_tests_properties(${name} PROPERTIES RESOURCE_LOCK nfsw.exe)
    endforeach()
    # The helpers' probe, of both kinds.
    target_compile_definitions(test_gamewindow_wine PRIVATE
        TAVRIX_GAMEWINDOW_HELPER64="$<TARGET_PROPERTY:gamewindowhelper,WIN32_PROGRAM>")
    add_dependencies(test_gamewindow_wine gamewindowhelper)
endif()
