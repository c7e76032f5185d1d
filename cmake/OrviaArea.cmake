# orvia_area(<target> <folder> [ALSO <folder>...] [EXCLUDE <subfolder>...] [PUBLIC|PRIVATE libs...])
# Builds every .cpp/.c below <folder> (and below each ALSO folder) into one
# static library, but for the EXCLUDE subfolders of <folder>, which belong to
# a library on a higher floor. Sources are globbed so that adding a component
# needs no edit here. Headers are included by their path from the top of the
# tree ("Engine/Base/WideString.h").
function(orvia_area target folder)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "ALSO;EXCLUDE;PUBLIC;PRIVATE")
  set(srcs)
  foreach(dir IN ITEMS ${folder} ${arg_ALSO})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      "${PROJECT_SOURCE_DIR}/${dir}/*.cpp" "${PROJECT_SOURCE_DIR}/${dir}/*.c")
    list(APPEND srcs ${found})
  endforeach()
  foreach(sub IN LISTS arg_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "^${PROJECT_SOURCE_DIR}/${folder}/${sub}/")
  endforeach()
  if(srcs)
    add_library(${target} STATIC ${srcs})
    target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_compile_definitions(${target} PRIVATE
      ORVIA_DEFAULT_RESOURCE_DIR="${ORVIA_RESOURCE_DIR}")
    if(arg_PUBLIC)
      target_link_libraries(${target} PUBLIC ${arg_PUBLIC})
    endif()
    if(arg_PRIVATE)
      target_link_libraries(${target} PRIVATE ${arg_PRIVATE})
    endif()
  else()
    # An area without sources yet still carries its include path and links.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE "${PROJECT_SOURCE_DIR}")
    if(arg_PUBLIC OR arg_PRIVATE)
      target_link_libraries(${target} INTERFACE ${arg_PUBLIC} ${arg_PRIVATE})
    endif()
  endif()
endfunction()
