# Tests of the Win32 platform layer, built for Windows and run under Wine.
if(WIN32)
    tavrix_test(test_ping_win)
    tavrix_test(test_userprotection_win)
    # The real launcher under Wine, on Wine's windows platform: one per user, and the first
    # start's language from the installer or the system.
    tavrix_test(test_singleinstance_win)
    target_compile_definitions(test_singleinstance_win PRIVATE TAVRIX_BINARY="${hostRoot}$<TARGET_FILE:Tavrix>")
    add_dependencies(test_singleinstance_win Tavrix)
    add_test(NAME test_singleinstance_win_russian COMMAND test_singleinstance_win firstStartLanguage)
    set_tests_properties(test_singleinstance_win_russian PROPERTIES FIXTURES_REQUIRED wine_prefix
        ENVIRONMENT "LC_ALL=ru_RU.UTF-8;WINEQT_QPA_PLATFORM=offscreen;WINEQT_FORCE_STDERR_LOGGING=1;WINEQT_QPA_FONTDIR=Z:\\usr\\share\\fonts\\truetype\\dejavu")
    tavrix_test(test_shortcut_win support/codepagesample.cpp support/codepagesample.h)
    target_link_libraries(test_shortcut_win PRIVATE ole32 uuid)
    # Wine hands every saved link to its menu builder, which would keep the test folder
    # busy and could put entries into the host's menus. Wine names host files in the
    # host's character set: folder names beyond ASCII need a UTF-8 locale.
    set_property(TEST test_shortcut_win APPEND PROPERTY ENVIRONMENT
        "WINEDLLOVERRIDES=winemenubuilder.exe=d" "LC_ALL=C.UTF-8")

    # The substitute game is a plain Win32 program: Wine shows its windows on the test's X
    # display, whatever platform the Qt test itself has. Supervision takes any process named
    # nfsw.exe, so tests that run the game never run side by side.
    foreach(name test_gamewindow_win test_anticheat_win)
        tavrix_test(${name}
            support/codepagesample.cpp support/codepagesample.h
            support/fakegameprocess.cpp support/fakegameprocess.h support/fakegamewindow_win.cpp
            support/win32windows.cpp support/win32windows.h)
        target_compile_definitions(${name} PRIVATE FAKEGAME_BINARY="${fakegameBinary}")
        set_tests_properties(${name} PROPERTIES RESOURCE_LOCK nfsw.exe)
        add_dependencies(${name} fakegame)
    endforeach()
endif()
