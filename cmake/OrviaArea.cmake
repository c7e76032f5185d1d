# orvia_area(<target> <folder> [PUBLIC|PRIVATE libs...])
# Builds every .cpp/.c below <folder> into one static library. Sources are
# globbed so that adding a component needs no edit here. Headers are included
# by their path from the top of the tree ("Engine/Base/WideString.h").
function(orvia_area target folder)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/${folder}/*.cpp" "${PROJECT_SOURCE_DIR}/${folder}/*.c")
  if(srcs)
    add_library(${target} STATIC ${srcs})
    target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_compile_definitions(${target} PRIVATE
      ORVIA_DEFAULT_RESOURCE_DIR="${ORVIA_RESOURCE_DIR}")
    if(ARGN)
      target_link_libraries(${target} ${ARGN})
    endif()
  else()
    # An area without sources yet still carries its include path and links.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE "${PROJECT_SOURCE_DIR}")
    set(libs ${ARGN})
    list(REMOVE_ITEM libs PUBLIC PRIVATE)
    if(libs)
      target_link_libraries(${target} INTERFACE ${libs})
    endif()
  endif()
endfunction()
