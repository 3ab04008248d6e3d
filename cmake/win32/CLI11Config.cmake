# CLI11 for the cross build: the header-only library from the build machine,
# without putting the whole of its /usr/include on the Windows include path.
if(NOT TARGET CLI11::CLI11)
  set(_qem_cli11_root ${CMAKE_BINARY_DIR}/cli11-include)
  if(NOT EXISTS ${_qem_cli11_root}/CLI)
    file(MAKE_DIRECTORY ${_qem_cli11_root})
    file(CREATE_LINK /usr/include/CLI ${_qem_cli11_root}/CLI SYMBOLIC)
  endif()
  add_library(CLI11::CLI11 INTERFACE IMPORTED)
  set_target_properties(CLI11::CLI11 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${_qem_cli11_root})
endif()
set(CLI11_FOUND TRUE)
