# Run by CPack on the staged package: Debian's documentation folder holds the copyright file
# (which names the licence in /usr/share/common-licenses) and changelog.Debian.gz, compressed at
# the highest level without a time stamp, instead of the licence text of a plain install.
set(docs "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_TAVRIX_DOCDIR}")
file(REMOVE "${docs}/LICENSE")
execute_process(COMMAND gzip -9n -c "${CPACK_TAVRIX_CHANGELOG}"
                OUTPUT_FILE "${docs}/changelog.Debian.gz" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "could not compress ${CPACK_TAVRIX_CHANGELOG}")
endif()
execute_process(COMMAND chmod 0644 "${docs}/changelog.Debian.gz")
