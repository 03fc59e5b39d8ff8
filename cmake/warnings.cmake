# Strict warnings for the project's own targets only; third-party headers
# come in as SYSTEM includes through dependencies.cmake.
function(blinker_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                           -Wno-sign-conversion -Werror)
endfunction()
