# What the project's own targets share: strict warnings and, with
# BLINKER_SANITIZE, AddressSanitizer and UndefinedBehaviorSanitizer. Tools and
# generated tables stay as they are; third-party headers come in as SYSTEM
# includes through dependencies.cmake. With BLINKER_FUZZ, a library the fuzz
# targets exercise links blinker_fuzz_instrumentation itself.
add_library(blinker_sanitizers INTERFACE)
if(BLINKER_SANITIZE)
  # No vptr check: the executable's instrumented copies of inline library
  # code (shared_ptr's release) also serve WebKit, whose objects it cannot know.
  target_compile_options(blinker_sanitizers INTERFACE -fsanitize=address,undefined
                         -fno-sanitize=vptr -fno-omit-frame-pointer -fno-sanitize-recover=all)
  target_link_options(blinker_sanitizers INTERFACE -fsanitize=address,undefined)
endif()

# The libFuzzer build (tests/fuzz, scripts/fuzz.sh): the fuzz executables
# compile with BLINKER_FUZZ_FLAGS and -fsanitize=fuzzer; the code under test
# links blinker_fuzz_instrumentation for the same sanitizers and the coverage
# feedback that guides the fuzzer. Empty in every other build.
add_library(blinker_fuzz_instrumentation INTERFACE)
if(BLINKER_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "BLINKER_FUZZ needs clang (CXX=clang++-14)")
  endif()
  set(BLINKER_FUZZ_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all
                         -fno-omit-frame-pointer -g)
  target_compile_options(blinker_fuzz_instrumentation INTERFACE ${BLINKER_FUZZ_FLAGS}
                         -fsanitize=fuzzer-no-link)
endif()

function(blinker_own_target target)
  target_link_libraries(${target} PRIVATE blinker_sanitizers)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                           -Wno-sign-conversion -Werror)
  # GCC 12 reports false -Wrestrict errors inside libstdc++ for `"literal" +
  # std::string` at -O3 (GCC bug 105329).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
endfunction()
