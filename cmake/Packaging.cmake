# What is installed besides the programs, and the packages made of it:
#   cpack -G DEB   in a Linux build folder: qem2txt_<version>_<arch>.deb
#   cpack -G ZIP   in the Windows cross build: qem2txt-<version>-win32.zip
include(GNUInstallDirs)

if(WIN32)
  # The portable folder: the programs, their dic.txt beside them (the
  # dictionary of a program in a folder of the user's) and a readme.
  install(FILES ${QEM_SOURCE_ROOT}/examples/dic.txt DESTINATION .)
  install(FILES ${QEM_SOURCE_ROOT}/resources/windows/readme.txt DESTINATION .)
else()
  # The example an installed program's first start copies into the user's
  # own dictionary.
  install(FILES ${QEM_SOURCE_ROOT}/examples/dic.txt DESTINATION ${CMAKE_INSTALL_DATADIR}/qem2txt)
  # What a Debian package must hold besides: its copyright and changelog.
  set(qem_doc ${CMAKE_INSTALL_DATADIR}/doc/qem2txt)
  install(FILES ${QEM_SOURCE_ROOT}/resources/debian/copyright DESTINATION ${qem_doc})
  configure_file(${QEM_SOURCE_ROOT}/resources/debian/changelog.in
                 ${CMAKE_BINARY_DIR}/changelog @ONLY)
  find_program(QEM_GZIP gzip REQUIRED)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/changelog.gz
                     COMMAND ${QEM_GZIP} -9 -n -c ${CMAKE_BINARY_DIR}/changelog >
                             ${CMAKE_BINARY_DIR}/changelog.gz
                     DEPENDS ${CMAKE_BINARY_DIR}/changelog VERBATIM)
  add_custom_target(qem_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/changelog.gz)
  add_dependencies(qem2txt-cli qem_changelog)
  install(FILES ${CMAKE_BINARY_DIR}/changelog.gz DESTINATION ${qem_doc})
endif()

set(CPACK_PACKAGE_NAME qem2txt)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "qem2txt")
set(CPACK_PACKAGE_CONTACT "qem2txt maintainers <maintainers@qem2txt.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "convert text in the QEM notation to plain text with a dictionary")
set(CPACK_PACKAGE_DESCRIPTION
    "qem2txt shows a text in the QEM notation beside its conversion to plain\n"
    "text: every line is rewritten by each entry of a substitution dictionary\n"
    "that the user keeps and extends. qem2txt-cli converts files the same way,\n"
    "byte for byte, in batch.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE ${QEM_SOURCE_ROOT}/LICENSE)
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME qem2txt-${PROJECT_VERSION}-win32)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION text)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # qem2txt-parallel runs GNU parallel, which reaches the hosts with ssh and
  # copies files with rsync.
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "parallel, rsync, openssh-client")
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://qem2txt.org/")
  # Only the files of the package, not the folders the system owns.
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
endif()
include(CPack)
