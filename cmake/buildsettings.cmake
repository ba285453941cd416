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
set(TAVRIX_UPDATE_ARCHIVE_URL "https://update.tavrix.example/launcher/launcherUpdate.zip" CACHE STRING
    "Address of the launcher update archive; its signature is this address followed by .sig")
set(TAVRIX_UPDATE_PUBLIC_KEY "${TAVRIX_DEMO_UPDATE_PUBLIC_KEY}" CACHE STRING
    "Ed25519 public key (64 hex digits) that update archives must be signed with; the default is the demo key in tools/signupdate/demo-key")
option(TAVRIX_ALLOW_DEMO_KEY "Let a Release build trust the demo update key (for the demo and tests only)" OFF)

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
tavrix_require_web_address(TAVRIX_UPDATE_ARCHIVE_URL "^/" "of the update archive")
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

# Only the updater trusts the key: a build without it trusts none.
string(TOLOWER "${TAVRIX_UPDATE_PUBLIC_KEY}" updateKey)
if(updateKey STREQUAL TAVRIX_DEMO_UPDATE_PUBLIC_KEY AND TAVRIX_SELF_UPDATE)
    set(TAVRIX_DEMO_UPDATE_KEY true)
    if(CMAKE_BUILD_TYPE STREQUAL "Release" AND NOT TAVRIX_ALLOW_DEMO_KEY)
        message(FATAL_ERROR "This Release build would trust the demo update key, whose private half is published: "
                            "anyone could sign an update its players install. Make your own key pair "
                            "(\"signupdate keygen\") and pass -DTAVRIX_UPDATE_PUBLIC_KEY=<its 64 hex digits>, or "
                            "-DTAVRIX_ALLOW_DEMO_KEY=ON for a demo or test build that no player gets.")
    endif()
    message(STATUS "This build trusts the demo update key: give it to no player")
else()
    set(TAVRIX_DEMO_UPDATE_KEY false)
endif()

configure_file(${PROJECT_SOURCE_DIR}/buildsettings.h.in ${PROJECT_BINARY_DIR}/generated/buildsettings.h @ONLY)
