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

# Debug information stays beside each object (a .dwo file the debugger
# finds by the object's record) instead of being copied into every archive
# and program that links it: the engine's full debug information was most
# of the 100-250 MB of each of some fifty programs the build links, and the
# linkers' time went to copying it. The sanitizer and fuzz builds keep it
# inside, where their reports' symbolizers look; so does a build
# configured with -DORVIA_SPLIT_DWARF=OFF (programs to copy elsewhere).
option(ORVIA_SPLIT_DWARF "Keep debug information in .dwo files beside the objects" ON)
if(ORVIA_SPLIT_DWARF AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT ORVIA_ASAN AND NOT ORVIA_TSAN
   AND NOT ORVIA_FUZZ_LIBFUZZER)
  add_compile_options(-gsplit-dwarf)
endif()

# orvia_driver_code(<target>): the flags above for code that drives the engine.
function(orvia_driver_code target)
  if(CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo" AND NOT ORVIA_FUZZ_LIBFUZZER)
    target_compile_options(${target} PRIVATE -O1 -g1)
  endif()
endfunction()

# Engine files per unity batch. Most of an engine file's compile time is the
# standard and engine headers it includes, so several files compiled as one
# translation unit parse them once. Each file still keeps its own scope for
# what it defines for itself: CMake defines ORVIA_UNITY_ID to a name unique
# to the file. 0 or 1 compiles every file alone.
set(ORVIA_UNITY_BATCH 16 CACHE STRING "Engine files compiled together in one translation unit")

# orvia_unity(<target>...): compile the targets' sources in unity batches.
function(orvia_unity)
  if(ORVIA_UNITY_BATCH GREATER 1)
    set_target_properties(${ARGN} PROPERTIES UNITY_BUILD ON
      UNITY_BUILD_BATCH_SIZE ${ORVIA_UNITY_BATCH} UNITY_BUILD_UNIQUE_ID ORVIA_UNITY_ID)
  endif()
endfunction()
