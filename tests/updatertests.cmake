# Tests of the updater and of the tool that signs its archives.

add_library(tavrix_updatetestsupport STATIC
    support/foldersnapshot.cpp support/foldersnapshot.h
    support/replacementstop.h
    support/updatesigning.cpp support/updatesigning.h
    support/zipwriter.cpp support/zipwriter.h
)
target_compile_definitions(tavrix_updatetestsupport PRIVATE
    SIGNUPDATE_BINARY="${hostRoot}$<TARGET_FILE:signupdate>"
    DEMO_UPDATE_KEY="${hostRoot}${CMAKE_SOURCE_DIR}/tools/signupdate/demo-key/update-demo.key")
target_link_libraries(tavrix_updatetestsupport PUBLIC tavrix_testsupport tavrix_updater_core PRIVATE QuaZip::QuaZip OpenSSL::Crypto)
add_dependencies(tavrix_updatetestsupport signupdate)

# Stands in for the launcher that the updater starts, and for a program that keeps running.
add_executable(startrecorder support/startrecorder.cpp)
target_include_directories(startrecorder PRIVATE ${CMAKE_SOURCE_DIR}/launcher/platform)
target_link_libraries(startrecorder PRIVATE Qt5::Core)

tavrix_test(test_signupdate)
# OpenSSL's own one-call check is what the updater's streamed check is compared with.
target_link_libraries(test_signupdate PRIVATE tavrix_updatetestsupport OpenSSL::Crypto)

tavrix_test(test_updateinstall support/diskofitsown.cpp support/diskofitsown.h)
target_link_libraries(test_updateinstall PRIVATE tavrix_updatetestsupport)

# Replacing files that are in use: a running program, a file held open.
tavrix_test(test_replacefile)
target_link_libraries(test_replacefile PRIVATE tavrix_updatetestsupport)
target_compile_definitions(test_replacefile PRIVATE STARTRECORDER_BINARY="${hostRoot}$<TARGET_FILE:startrecorder>")
add_dependencies(test_replacefile startrecorder)

if(WIN32 AND TARGET Updater)
# The real Updater under Wine in a launcher folder laid out as a player's, replacing itself.
# The files come from a server inside the test: the reference server is a Linux program.
tavrix_test(test_updater_windows support/folderhttpserver.cpp support/folderhttpserver.h)
target_link_libraries(test_updater_windows PRIVATE tavrix_updatetestsupport)
target_compile_definitions(test_updater_windows PRIVATE
    UPDATER_BINARY="${hostRoot}$<TARGET_FILE:Updater>"
    STARTRECORDER_BINARY="${hostRoot}$<TARGET_FILE:startrecorder>")
add_dependencies(test_updater_windows Updater startrecorder)
endif()

if(NOT WIN32 AND TARGET Updater)
# Tests that run the real Updater against the reference server, with a recorder as the launcher.
function(tavrix_updater_process_test name)
    tavrix_refserver_test(${name} support/updatescene.cpp support/updatescene.h support/x11windows.cpp support/x11windows.h)
    target_link_libraries(${name} PRIVATE tavrix_updatetestsupport PkgConfig::XCB)
    target_compile_definitions(${name} PRIVATE
        UPDATER_BINARY="$<TARGET_FILE:Updater>"
        STARTRECORDER_BINARY="$<TARGET_FILE:startrecorder>")
    add_dependencies(${name} Updater startrecorder)
endfunction()

tavrix_updater_process_test(test_updater)
tavrix_updater_process_test(test_updater_interrupted)
endif()
