# Install, package and build settings, checked with the tools a packager and a desktop use.
set(packagingTests ${CMAKE_CURRENT_SOURCE_DIR}/packaging)
add_test(NAME packaging_install_tree
         COMMAND ${packagingTests}/install-tree.sh ${CMAKE_BINARY_DIR} ${PROJECT_VERSION} ${TAVRIX_SELF_UPDATE})
add_test(NAME packaging_build_settings
         COMMAND ${packagingTests}/build-settings.sh ${CMAKE_SOURCE_DIR} $<TARGET_FILE:Tavrix>)
# A lean Release build of its own (programs only), kept in the build folder so a second run
# only packs again.
add_test(NAME packaging_deb
         COMMAND ${packagingTests}/deb.sh ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/deb-package ${PROJECT_VERSION} ${TAVRIX_RELEASE_TYPE})
set_tests_properties(packaging_install_tree packaging_build_settings packaging_deb PROPERTIES SKIP_RETURN_CODE 77)
set_tests_properties(packaging_deb PROPERTIES TIMEOUT 1200)
