# The build settings of one server's launcher, checked here so that a mistyped value stops the
# configure step instead of reaching players. Fills the generated buildsettings.h.

# The public half of tools/signupdate/demo-key/update-demo.key, whose private half is published.
set(TAVRIX_DEMO_UPDATE_PUBLIC_KEY "e23c454a2ab9c5ff327f2ba028ae6ad2f00c67e410508a70f3cc00503fddfa71")

set(TAVRIX_RELEASE_TYPE "Beta" CACHE STRING
    "Release channel of this build: the update description's element that the launcher reads")
set(TAVRIX_CONTENT_BASE "https://content.tavrix.example/tavrix/" CACHE STRING
    "Content server base used when no host is given on the command line (ends in /tavrix/)")
set(TAVRIX_MANIFEST_SIGNATURE "5461767269782D46696C65733031" CACHE STRING
    "The 14 bytes, as 28 hex digits, that open every file manifest of the server")
set(TAVRIX_DISCORD_INVITE_URL "https://chat.tavrix.example/invite" CACHE STRING
    "Web link of the server community's chat invite (feedback and sign-in pages)")
set(TAVRIX_VK_COMMUNITY_URL "https://community.tavrix.example/" CACHE STRING
    "Web link of the server community's page")
set(TAVRIX_TELEGRAM_CHANNEL_URL "https://news.tavrix.example/channel" CACHE STRING
    "Web link of the server's news channel")
set(TAVRIX_UPDATE_URL "https://update.tavrix.example/launcher/" CACHE STRING
    "Folder address of the launcher updates: each platform's update lies in this address followed by its platform and /")
set(TAVRIX_UPDATE_PUBLIC_KEY "${TAVRIX_DEMO_UPDATE_PUBLIC_KEY}" CACHE STRING
    "Ed25519 public key (64 hex digits) that update archives must be signed with; the default is the demo key in tools/signupdate/demo-key")
option(TAVRIX_DEMO_BUILD "A build for the demo and the tests: a Release build may then trust the demo update key and the example addresses, and its packages carry \"demo\" in their names" OFF)

function(tavrix_require_web_address variable pathPattern what)
    set(value "${${variable}}")
    if(NOT value MATCHES "^([A-Za-z]+)://[^/?#@ ]+(/[^?# ]*)$")
        message(FATAL_ERROR "${variable} must be an http or https address ${what}; it is \"${value}\"")
    endif()
    string(TOLOWER "${CMAKE_MATCH_1}" scheme)
    set(path "${CMAKE_MATCH_2}")
    if(NOT scheme MATCHES "^https?$" OR NOT path MATCHES "${pathPattern}")
        message(FATAL_ERROR "${variable} must be an http or https address ${what}; it is \"${value}\"")
    endif()
endfunction()

tavrix_require_web_address(TAVRIX_CONTENT_BASE "/tavrix/$" "ending in /tavrix/")
tavrix_require_web_address(TAVRIX_UPDATE_URL "/$" "of the update folder, ending in /")
if(NOT TAVRIX_MANIFEST_SIGNATURE MATCHES "^[0-9A-Fa-f]+$")
    message(FATAL_ERROR "TAVRIX_MANIFEST_SIGNATURE must be 28 hex digits; it is \"${TAVRIX_MANIFEST_SIGNATURE}\"")
endif()
string(LENGTH "${TAVRIX_MANIFEST_SIGNATURE}" signatureLength)
if(NOT signatureLength EQUAL 28)
    message(FATAL_ERROR "TAVRIX_MANIFEST_SIGNATURE must be 28 hex digits; it has ${signatureLength}")
endif()
string(LENGTH "${TAVRIX_UPDATE_PUBLIC_KEY}" updateKeyLength)
if(NOT TAVRIX_UPDATE_PUBLIC_KEY MATCHES "^[0-9A-Fa-f]+$" OR NOT updateKeyLength EQUAL 64)
    message(FATAL_ERROR "TAVRIX_UPDATE_PUBLIC_KEY must be the 64 hex digits that \"signupdate keygen\" prints")
endif()
if(NOT TAVRIX_RELEASE_TYPE MATCHES "^[A-Za-z_][A-Za-z0-9_.-]*$")
    message(FATAL_ERROR "TAVRIX_RELEASE_TYPE must be a word that can name an XML element, like Beta; it is \"${TAVRIX_RELEASE_TYPE}\"")
endif()

# The platform an update must be built for: a copy only ever fetches, and installs, its own.
if(WIN32)
    set(platformSystem windows)
else()
    string(TOLOWER "${CMAKE_SYSTEM_NAME}" platformSystem)
endif()
string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" platformProcessor)
if(platformProcessor MATCHES "^(amd64|x86_64|x64)$")
    set(platformProcessor x86_64)
elseif(platformProcessor MATCHES "^(i[3-6]86|x86)$")
    set(platformProcessor x86)
endif()
set(TAVRIX_UPDATE_PLATFORM "${platformSystem}-${platformProcessor}")

# What only a demo or test build may keep: the demo update key (only the updater trusts a key)
# and the example addresses, whose host is tavrix.example or under it. One line for each.
set(demoSettings "")
string(TOLOWER "${TAVRIX_UPDATE_PUBLIC_KEY}" updateKey)
if(updateKey STREQUAL TAVRIX_DEMO_UPDATE_PUBLIC_KEY AND TAVRIX_SELF_UPDATE)
    set(TAVRIX_DEMO_UPDATE_KEY true)
    string(APPEND demoSettings "\n  - It trusts the demo update key, whose private half is published: anyone could sign an "
                               "update its players install. Make your own key pair (\"signupdate keygen\") and pass "
                               "-DTAVRIX_UPDATE_PUBLIC_KEY=<its 64 hex digits>.")
else()
    set(TAVRIX_DEMO_UPDATE_KEY false)
endif()
set(addressSettings TAVRIX_CONTENT_BASE TAVRIX_DISCORD_INVITE_URL TAVRIX_VK_COMMUNITY_URL TAVRIX_TELEGRAM_CHANNEL_URL)
if(TAVRIX_SELF_UPDATE)
    list(APPEND addressSettings TAVRIX_UPDATE_URL)
endif()
foreach(variable ${addressSettings})
    # The host: between "scheme://" and the path, without a user, a port and a final dot.
    string(REGEX REPLACE "^[A-Za-z][A-Za-z0-9+.-]*://([^/?#]*).*$" "\\1" host "${${variable}}")
    string(REGEX REPLACE "^.*@" "" host "${host}")
    string(REGEX REPLACE ":[0-9]*$" "" host "${host}")
    string(REGEX REPLACE "\\.$" "" host "${host}")
    string(TOLOWER "${host}" host)
    if(host MATCHES "(^|\\.)tavrix\\.example$")
        string(APPEND demoSettings "\n  - ${variable} is the example address \"${${variable}}\": pass "
                                   "-D${variable}=<your own address>.")
    endif()
endforeach()

# The file names of this build's packages say "demo" when it is one.
set(TAVRIX_DEMO_SUFFIX "")
if(TAVRIX_DEMO_BUILD OR NOT demoSettings STREQUAL "")
    set(TAVRIX_DEMO_SUFFIX "-demo")
endif()
if(NOT demoSettings STREQUAL "" AND CMAKE_BUILD_TYPE STREQUAL "Release" AND NOT TAVRIX_DEMO_BUILD)
    message(FATAL_ERROR "This Release build is not fit for players:${demoSettings}\n"
                        "A build for the demo and the tests, which no player gets, passes -DTAVRIX_DEMO_BUILD=ON "
                        "(scripts/build-windows.sh --demo, scripts/make-deb.sh --demo).")
elseif(TAVRIX_DEMO_BUILD)
    message(WARNING "This is a demo build (TAVRIX_DEMO_BUILD=ON), for the demo and the tests: give it to no player. "
                    "Its packages carry \"demo\" in their file names.${demoSettings}")
elseif(NOT demoSettings STREQUAL "")
    message(WARNING "This build is for the demo and the tests: give it to no player.${demoSettings}")
endif()

configure_file(${PROJECT_SOURCE_DIR}/buildsettings.h.in ${PROJECT_BINARY_DIR}/generated/buildsettings.h @ONLY)
