# Gives a Windows program the launcher's icon, a version resource built from the project
# version, so Explorer's properties and the installer's entry name the same release, and the
# application manifest (DPI awareness, supported systems, common controls 6, no elevation).
function(tavrix_add_program_resource target description)
    set(TAVRIX_RC_TARGET "${target}")
    set(TAVRIX_RC_DESCRIPTION "${description}")
    set(TAVRIX_RC_ICON "${PROJECT_SOURCE_DIR}/launcher/resources/images/mainIcon.ico")
    set(TAVRIX_RC_MANIFEST "${PROJECT_SOURCE_DIR}/packaging/windows/program.manifest")
    string(TIMESTAMP TAVRIX_RC_YEAR "%Y" UTC)
    set(resource "${CMAKE_CURRENT_BINARY_DIR}/${target}.rc")
    configure_file("${PROJECT_SOURCE_DIR}/packaging/windows/program.rc.in" "${resource}" @ONLY)
    target_sources(${target} PRIVATE "${resource}")
    set_property(SOURCE "${resource}" APPEND PROPERTY OBJECT_DEPENDS "${TAVRIX_RC_ICON}" "${TAVRIX_RC_MANIFEST}")
endfunction()
