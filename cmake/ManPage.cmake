# qem_install_man_page(SOURCE PROGRAM): installs a hand-written roff page
# into share/man/man<section>, compressed with gzip when gzip is there. The
# page is built with PROGRAM, so that building the programs alone (./run.sh)
# leaves everything `cmake --install` needs.
include(GNUInstallDirs)
find_program(QEM_GZIP gzip)

function(qem_install_man_page source program)
  get_filename_component(name ${source} NAME)
  string(REGEX REPLACE ".*\\.([0-9])$" "\\1" section ${name})
  set(destination ${CMAKE_INSTALL_MANDIR}/man${section})
  if(QEM_GZIP)
    set(compressed ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz)
    # -n: no name or time stamp inside, so the file is the same at every build.
    add_custom_command(OUTPUT ${compressed}
                       COMMAND ${QEM_GZIP} -9 -n -c ${source} > ${compressed}
                       DEPENDS ${source} VERBATIM)
    add_custom_target(man_${name} ALL DEPENDS ${compressed})
    add_dependencies(${program} man_${name})
    install(FILES ${compressed} DESTINATION ${destination})
  else()
    install(FILES ${source} DESTINATION ${destination})
  endif()
endfunction()
