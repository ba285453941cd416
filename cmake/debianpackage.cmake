# The Debian package, made by `cpack -G DEB` from the install rules (scripts/make-deb.sh gives
# it Debian's folders and build flags). Its version is the project's; the package revision
# counts rebuilds of the same version.
set(TAVRIX_PACKAGE_MAINTAINER "The Tavrix developers <tavrix@tavrix.example>" CACHE STRING
    "Maintainer of the Debian package: the name and e-mail of whoever publishes it")
set(TAVRIX_PACKAGE_REVISION 1 CACHE STRING "Debian revision of the package of this version")
set(TAVRIX_DEBIAN_VERSION ${PROJECT_VERSION}-${TAVRIX_PACKAGE_REVISION})
string(TIMESTAMP TAVRIX_RELEASE_DATE_RFC2822 "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${PROJECT_SOURCE_DIR}/packaging/linux/changelog.Debian.in
               ${PROJECT_BINARY_DIR}/packaging/linux/changelog.Debian @ONLY)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavrix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
if(TAVRIX_DEMO_SUFFIX)
    # A demo package is the package tavrix all the same; only its file name warns.
    execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE debianArchitecture
                    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    set(CPACK_DEBIAN_FILE_NAME "tavrix_${TAVRIX_DEBIAN_VERSION}_${debianArchitecture}${TAVRIX_DEMO_SUFFIX}.deb")
else()
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
endif()
set(CPACK_DEBIAN_PACKAGE_RELEASE ${TAVRIX_PACKAGE_REVISION})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TAVRIX_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The game is a Windows program; the launcher starts it through Wine.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS wine)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "launcher for a community-run racing game server
Tavrix signs the player in to one community-run server of an online racing
game, or registers a new account, and keeps the game folder exactly as the
server publishes it: it checks every file against the server's list and
downloads what differs, and can install the whole base game.
.
It also edits the game's graphics, audio and language settings, shows the
players online, the ping and the server's news, and starts the Windows game
through Wine and supervises it while it runs.")
# Debian keeps the licence in the copyright file and wants its own changelog.
set(CPACK_TAVRIX_CHANGELOG ${PROJECT_BINARY_DIR}/packaging/linux/changelog.Debian)
set(CPACK_TAVRIX_DOCDIR ${CMAKE_INSTALL_DOCDIR})
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/linux/debiandocs.cmake)
include(CPack)
