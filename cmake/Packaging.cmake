# What an installation holds besides the programs and the desktop entry (which
# app/ and cli/ install): the manual pages, written in scdoc and turned into roff
# here; the bash completion; the AppStream metainfo; the copyright and changelog
# files. Then the settings of the Debian package that scripts/package.sh makes
# with CPack.
include(GNUInstallDirs)

option(DEZEVIRA_MAN_PAGES "Build and install the manual pages (needs scdoc)" ON)

# The package's identity. The maintainer and the AppStream ID (CMakeLists.txt)
# are placeholders until the project has an address of its own.
set(DEZEVIRA_PACKAGE_MAINTAINER "Dezevira maintainers <maintainers@dezevira.invalid>"
  CACHE STRING "Maintainer named in the package and its changelog")

# The release date of this version (midnight UTC, in seconds since 1970): it
# dates the manual pages, the metainfo's release and the changelog, so a build
# gives the same files whenever it runs.
set(DEZEVIRA_RELEASE_EPOCH 1797379200)  # 2026-12-16
set(_saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} ${DEZEVIRA_RELEASE_EPOCH})
string(TIMESTAMP DEZEVIRA_RELEASE_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP DEZEVIRA_RELEASE_DATE_RFC2822 "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(ENV{SOURCE_DATE_EPOCH} "${_saved_epoch}")

set(_doc_dir ${PROJECT_BINARY_DIR}/docs)
set(DEZEVIRA_DOC_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/doc/dezevira)

# dezevira-cli always; the window's page only with the window.
set(DEZEVIRA_MAN_PAGE_NAMES dezevira-cli)
if(DEZEVIRA_GUI)
  list(APPEND DEZEVIRA_MAN_PAGE_NAMES dezevira)
endif()

find_program(GZIP_EXECUTABLE gzip REQUIRED)
if(DEZEVIRA_MAN_PAGES)
  find_program(SCDOC_EXECUTABLE scdoc)
  if(NOT SCDOC_EXECUTABLE)
    message(FATAL_ERROR "The manual pages need scdoc (apt-get install scdoc), "
                        "or configure with -DDEZEVIRA_MAN_PAGES=OFF")
  endif()
  set(_man_outputs)
  foreach(page IN LISTS DEZEVIRA_MAN_PAGE_NAMES)
    set(_source ${PROJECT_SOURCE_DIR}/docs/man/${page}.1.scd)
    set(_configured ${_doc_dir}/man/${page}.1.scd)
    set(_roff ${_doc_dir}/man/${page}.1)
    configure_file(${_source} ${_configured} @ONLY)
    add_custom_command(
      OUTPUT ${_roff} ${_roff}.gz
      COMMAND ${CMAKE_COMMAND} -DSCDOC=${SCDOC_EXECUTABLE} -DGZIP=${GZIP_EXECUTABLE}
              -DEPOCH=${DEZEVIRA_RELEASE_EPOCH} -DINPUT=${_configured} -DOUTPUT=${_roff}
              -P ${PROJECT_SOURCE_DIR}/cmake/DocFile.cmake
      DEPENDS ${_configured} ${PROJECT_SOURCE_DIR}/cmake/DocFile.cmake
      COMMENT "Manual page ${page}(1)"
      VERBATIM)
    list(APPEND _man_outputs ${_roff} ${_roff}.gz)
    install(FILES ${_roff}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
  add_custom_target(man-pages ALL DEPENDS ${_man_outputs})
endif()

# bash-completion loads a command's completion on first use from this folder.
install(FILES ${PROJECT_SOURCE_DIR}/completion/dezevira-cli
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

if(DEZEVIRA_GUI)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/dezevira.metainfo.xml.in
    ${_doc_dir}/${DEZEVIRA_APPSTREAM_ID}.metainfo.xml @ONLY)
  install(FILES ${_doc_dir}/${DEZEVIRA_APPSTREAM_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()

configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${_doc_dir}/changelog @ONLY)
add_custom_command(
  OUTPUT ${_doc_dir}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -DGZIP=${GZIP_EXECUTABLE} -DINPUT=${_doc_dir}/changelog
          -P ${PROJECT_SOURCE_DIR}/cmake/DocFile.cmake
  DEPENDS ${_doc_dir}/changelog ${PROJECT_SOURCE_DIR}/cmake/DocFile.cmake
  COMMENT "Compressed changelog"
  VERBATIM)
add_custom_target(changelog ALL DEPENDS ${_doc_dir}/changelog.gz)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${_doc_dir}/changelog.gz
  DESTINATION ${DEZEVIRA_DOC_INSTALL_DIR})

# The Debian package. Its dependencies come from the programs' shared libraries
# (dpkg-shlibdeps), and its files live under /usr whatever CMAKE_INSTALL_PREFIX
# says.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dezevira)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${DEZEVIRA_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "split a file into numbered segments and join them again")
# The summary is the first line of Description; CPack indents these lines below
# it and turns the empty one into " .".
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Dezevira cuts a file into numbered segment files of a chosen size and joins
such a set back into the whole file, byte for byte. Each set carries a
SHA-256 checksum list that sha256sum can check as well, and a join checks
every segment before it replaces anything.

The package holds the Qt window (dezevira) and the command-line tool
(dezevira-cli), with manual pages and bash completion.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# xdg-open opens the address of a branded program's link; with Qt's Wayland
# plugin the window runs natively on a Wayland desktop instead of through X.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
