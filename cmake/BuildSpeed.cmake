# Build time. Most of a cold build is spent generating code for test bodies
# (every EXPECT_* expands into a branch with its own message formatting) and
# linking executables full of debug information, not in the engine. So:
#  - lld links when it is installed (several times faster than BFD ld on our
#    test executables);
#  - code that only drives the engine (tests, their fixture builders, the
#    replay programs of the fuzz targets) is built with -O1 and line tables
#    only: about half the compile time of -O2 -g, still optimised enough for
#    the builders to make large fixtures quickly, and backtraces keep files
#    and lines. The engine itself, the front end and the benchmarks keep the
#    build type's flags.
find_program(ORVIA_LLD NAMES ld.lld ld.lld-14)
if(ORVIA_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# orvia_driver_code(<target>): the flags above for code that drives the engine.
function(orvia_driver_code target)
  if(CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo" AND NOT ORVIA_FUZZ_LIBFUZZER)
    target_compile_options(${target} PRIVATE -O1 -g1)
  endif()
endfunction()
