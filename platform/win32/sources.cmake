# The platform layer over the Windows API (included by platform/CMakeLists.txt).
target_sources(qem_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/codepage_win32.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_stamp_win32.cpp
  ${CMAKE_CURRENT_LIST_DIR}/files_win32.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_identity_win32.cpp
  ${CMAKE_CURRENT_LIST_DIR}/memory_win32.cpp
  ${CMAKE_CURRENT_LIST_DIR}/program_win32.cpp
  ${CMAKE_CURRENT_LIST_DIR}/system_reason_win32.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wide_text.cpp
)
# Windows 7 API level: LCMapStringEx, CompareStringEx, GetUserDefaultLocaleName.
target_compile_definitions(qem_platform PUBLIC WINVER=0x0601 _WIN32_WINNT=0x0601
                                               WIN32_LEAN_AND_MEAN NOMINMAX)
