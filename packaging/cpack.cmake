# Packages the installed files: `cpack -G DEB` in the build folder writes
# torvin_<version>_<arch>.deb.
set(CPACK_PACKAGE_NAME torvin)
set(CPACK_PACKAGE_VENDOR "the torvin authors")
set(CPACK_PACKAGE_CONTACT "the torvin authors <torvin@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "BMS jukebox list maker for rhythm-game song databases")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "torvin opens a song database (.sdb) of BMS rhythm-game charts and shows\n"
    "every song as a row of a list that sorts by any column. Mark songs with\n"
    "one click per row, and torvin writes them, in the order shown, to a\n"
    "jukebox list (.zjl). torvin-cli does the same from the command line.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://github.com/torvin/torvin")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The list shows Japanese titles; without a CJK font they are boxes.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk | fonts-ipafont-gothic")
# The MIME, desktop and icon caches are refreshed by the triggers of
# shared-mime-info, desktop-file-utils and the icon theme, which watch the
# folders this package installs into.

if(UNIX AND NOT APPLE)
  # Debian's machine-readable copyright file, the licence text indented below.
  file(READ "${PROJECT_SOURCE_DIR}/LICENSE" license_text)
  string(STRIP "${license_text}" license_text)
  string(REPLACE "\n" "\n " license_text "${license_text}")
  string(REPLACE "\n \n" "\n .\n" license_text "${license_text}")
  file(WRITE "${PROJECT_BINARY_DIR}/copyright"
       "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
       "Upstream-Name: torvin\n"
       "Source: ${CPACK_PACKAGE_HOMEPAGE_URL}\n\n"
       "Files: *\n"
       "Copyright: 2026 the torvin authors\n"
       "License: MIT\n ${license_text}\n")
  install(FILES "${PROJECT_BINARY_DIR}/copyright" DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

include(CPack)
