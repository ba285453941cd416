# Linux install: the program in the system's folders with what desktops, software centres and
# man read about it. Every path follows GNUInstallDirs, so a package only sets the prefix (and,
# for Debian's games, the program folder).
# Folders made by the install are world-readable whatever the umask of whoever installs.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(TAVRIX_APP_ID org.tavrix.Tavrix)
set(linuxFiles ${PROJECT_SOURCE_DIR}/packaging/linux)
set(linuxBuild ${PROJECT_BINARY_DIR}/packaging/linux)
# The release date names the day of the build, or SOURCE_DATE_EPOCH's for a reproducible one.
string(TIMESTAMP TAVRIX_RELEASE_DATE "%Y-%m-%d" UTC)

install(TARGETS Tavrix RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The updater replaces the launcher's own folder; a package manager does that for a package.
if(TAVRIX_SELF_UPDATE)
    install(TARGETS Updater RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
# The Win32 window helpers that Wine runs in the game's prefix, one for each kind of game.
foreach(helper gamewindowhelper gamewindowhelper32)
    get_target_property(windowHelper ${helper} WIN32_PROGRAM)
    install(PROGRAMS ${windowHelper} DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/tavrix)
endforeach()

install(FILES ${linuxFiles}/${TAVRIX_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${linuxFiles}/${TAVRIX_APP_ID}.metainfo.xml.in ${linuxBuild}/${TAVRIX_APP_ID}.metainfo.xml @ONLY)
install(FILES ${linuxBuild}/${TAVRIX_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The icon is drawn once as SVG; the pixel sizes that desktops look up are rendered from it.
find_program(TAVRIX_RSVG_CONVERT rsvg-convert)
if(NOT TAVRIX_RSVG_CONVERT)
    message(FATAL_ERROR "rsvg-convert renders the icons: install Debian's librsvg2-bin (scripts/install-deps.sh)")
endif()
set(iconSource ${linuxFiles}/${TAVRIX_APP_ID}.svg)
set(icons)
foreach(size 16 22 24 32 48 64 128 256 512)
    set(icon ${linuxBuild}/icons/${size}x${size}/${TAVRIX_APP_ID}.png)
    add_custom_command(OUTPUT ${icon}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${linuxBuild}/icons/${size}x${size}
        COMMAND ${TAVRIX_RSVG_CONVERT} -w ${size} -h ${size} -o ${icon} ${iconSource}
        DEPENDS ${iconSource} VERBATIM)
    list(APPEND icons ${icon})
    install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${iconSource} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# Man pages are kept compressed at the highest level, without a time stamp or file name.
configure_file(${linuxFiles}/Tavrix.6.in ${linuxBuild}/Tavrix.6 @ONLY)
add_custom_command(OUTPUT ${linuxBuild}/Tavrix.6.gz
    COMMAND gzip -9nf -k ${linuxBuild}/Tavrix.6
    DEPENDS ${linuxBuild}/Tavrix.6 VERBATIM)
install(FILES ${linuxBuild}/Tavrix.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

add_custom_target(linux_desktop_files ALL DEPENDS ${icons} ${linuxBuild}/Tavrix.6.gz)

install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${linuxFiles}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
