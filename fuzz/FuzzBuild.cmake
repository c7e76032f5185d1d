# Initial cache of the fuzzing build (make fuzz): clang with libFuzzer and the
# address and undefined-behaviour sanitizers over the whole engine, only the
# fuzz targets.
set(CMAKE_C_COMPILER clang-14 CACHE STRING "")
set(CMAKE_CXX_COMPILER clang++-14 CACHE STRING "")
set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "")
# Undefined behaviour stops the run like a memory error does.
set(ORVIA_FUZZ_FLAGS
  "-fsanitize=address,undefined -fsanitize=fuzzer-no-link -fno-sanitize-recover=undefined -fno-omit-frame-pointer")
set(CMAKE_C_FLAGS "${ORVIA_FUZZ_FLAGS}" CACHE STRING "")
set(CMAKE_CXX_FLAGS "${ORVIA_FUZZ_FLAGS}" CACHE STRING "")
set(ORVIA_FUZZ_LIBFUZZER ON CACHE BOOL "")
set(ORVIA_BUILD_TESTS OFF CACHE BOOL "")
set(ORVIA_BUILD_BENCH OFF CACHE BOOL "")
