# The warnings on the project's own targets only; QEM_WARNINGS_AS_ERRORS
# makes them errors (the project's scripts turn it on).
function(qem_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4)
    if(QEM_WARNINGS_AS_ERRORS)
      target_compile_options(${target} PRIVATE /WX)
    endif()
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                             -Wno-sign-conversion)
    if(QEM_WARNINGS_AS_ERRORS)
      target_compile_options(${target} PRIVATE -Werror)
      # GCC 12 at -O3 warns of overlapping copies inside std::string's own
      # inlined code (GCC bug 105329); it stays a warning there, not an error.
      if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
        target_compile_options(${target} PRIVATE -Wno-error=restrict)
      endif()
    endif()
  endif()
endfunction()
