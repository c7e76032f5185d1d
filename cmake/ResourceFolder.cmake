# Builds the engine's resource folder in the build tree at configure time:
#   <build>/Resource/<sub>   a link to each folder of the source tree's Resource/
#   <build>/Resource/Font/   links to installed free fonts, named as the font
#                            registry expects them
#   <build>/Resource/DefaultFonts/  the reading kit's default fonts, likewise
#   <build>/OrviaKitResources.bundle/  the reading kit's bundle (Resource/KitBundle)
# The font tables live in the code (the engine's ResourceFonts.cpp, the kit's
# DefaultFonts.cpp), one row per line; each row's file name and its source
# below /usr/share/fonts are read from them here, so the code and the folder
# cannot drift apart.
#
# Sets ORVIA_RESOURCE_DIR to the folder.

set(ORVIA_RESOURCE_DIR "${PROJECT_BINARY_DIR}/Resource")
set(ORVIA_SYSTEM_FONT_DIR "/usr/share/fonts" CACHE PATH "Where the free fonts of the resource folder are installed")

file(MAKE_DIRECTORY "${ORVIA_RESOURCE_DIR}/Font")

file(GLOB resource_subfolders LIST_DIRECTORIES true "${PROJECT_SOURCE_DIR}/Resource/*")
foreach(sub IN LISTS resource_subfolders)
  get_filename_component(sub_name "${sub}" NAME)
  if(IS_DIRECTORY "${sub}" AND NOT sub_name STREQUAL "Font" AND NOT sub_name STREQUAL "KitBundle")
    file(CREATE_LINK "${sub}" "${ORVIA_RESOURCE_DIR}/${sub_name}" SYMBOLIC)
  endif()
endforeach()

# orvia_link_font_rows(<table source> <folder>): links the source below
# ORVIA_SYSTEM_FONT_DIR of every row of a font table in code (rows of the form
# {L"name", L"file", bool, "source"}, one per line) under the row's file name
# into the folder; a missing source is added to ORVIA_FONTS_MISSING.
function(orvia_link_font_rows table folder)
  file(MAKE_DIRECTORY "${folder}")
  set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${table}")
  file(STRINGS "${table}" font_rows REGEX "^ *\\{L\"[^\"]*\", L\"[^\"]+\", (true|false), \"[^\"]+\"\\},")
  if(NOT font_rows)
    message(FATAL_ERROR "No rows read from ${table}")
  endif()
  set(missing ${ORVIA_FONTS_MISSING})
  foreach(row IN LISTS font_rows)
    string(REGEX REPLACE "^ *\\{L\"[^\"]*\", L\"([^\"]+)\", (true|false), \"([^\"]+)\"\\},.*$" "\\1" font_file "${row}")
    string(REGEX REPLACE "^ *\\{L\"[^\"]*\", L\"([^\"]+)\", (true|false), \"([^\"]+)\"\\},.*$" "\\3" font_source "${row}")
    set(source_path "${ORVIA_SYSTEM_FONT_DIR}/${font_source}")
    if(EXISTS "${source_path}")
      file(CREATE_LINK "${source_path}" "${folder}/${font_file}" SYMBOLIC)
    else()
      list(APPEND missing "${font_source}")
    endif()
  endforeach()
  set(ORVIA_FONTS_MISSING ${missing} PARENT_SCOPE)
endfunction()

set(ORVIA_FONTS_MISSING "")
orvia_link_font_rows("${PROJECT_SOURCE_DIR}/Engine/Render/Font/ResourceFonts.cpp" "${ORVIA_RESOURCE_DIR}/Font")
# The reading kit's two default fonts, in the folder its settings name.
orvia_link_font_rows("${PROJECT_SOURCE_DIR}/Classes/Kit/Core/DefaultFonts.cpp" "${ORVIA_RESOURCE_DIR}/DefaultFonts")
if(ORVIA_FONTS_MISSING)
  list(REMOVE_DUPLICATES ORVIA_FONTS_MISSING)
  message(WARNING "Free fonts missing for the resource folder (run scripts/install-deps.sh): ${ORVIA_FONTS_MISSING}")
endif()

# The reading kit's bundle "OrviaKitResources" in the application's folder
# (the build's): the engines' resource folder, the kit's string tables, and
# the pictures the build draws into it (tools/gen/KitImages.cpp).
set(ORVIA_KIT_BUNDLE_DIR "${PROJECT_BINARY_DIR}/OrviaKitResources.bundle")
file(MAKE_DIRECTORY "${ORVIA_KIT_BUNDLE_DIR}")
file(CREATE_LINK "${ORVIA_RESOURCE_DIR}" "${ORVIA_KIT_BUNDLE_DIR}/Resource" SYMBOLIC)
file(GLOB kit_languages LIST_DIRECTORIES true "${PROJECT_SOURCE_DIR}/Resource/KitBundle/*.lproj")
foreach(language IN LISTS kit_languages)
  get_filename_component(language_name "${language}" NAME)
  file(CREATE_LINK "${language}" "${ORVIA_KIT_BUNDLE_DIR}/${language_name}" SYMBOLIC)
endforeach()

# The PDF engine's code-conversion tables (CodeConvert/): made from
# poppler-data and the script's own PDFDocEncoding data.
set(code_table_script "${PROJECT_SOURCE_DIR}/scripts/gen-pdf-code-tables.py")
set(ORVIA_POPPLER_CID_DIR "/usr/share/poppler/cidToUnicode" CACHE PATH "poppler-data's CID-to-Unicode folder")
set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${code_table_script}")
foreach(collection Adobe-GB1 Adobe-CNS1)
  if(EXISTS "${ORVIA_POPPLER_CID_DIR}/${collection}")
    set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
      "${ORVIA_POPPLER_CID_DIR}/${collection}")
  endif()
endforeach()
execute_process(
  COMMAND /usr/bin/python3 "${code_table_script}" "${ORVIA_RESOURCE_DIR}/CodeConvert" "${ORVIA_POPPLER_CID_DIR}"
  RESULT_VARIABLE code_table_result
  ERROR_VARIABLE code_table_error)
if(NOT code_table_result EQUAL 0)
  message(WARNING "PDF code tables incomplete (run scripts/install-deps.sh): ${code_table_error}")
endif()

# The PDF engine's predefined CMaps (CMap/, flattened, cidchar entries as
# one-code cidrange entries) and CID-to-Unicode files (CIDToUnicode/), from
# poppler-data.
set(cmap_script "${PROJECT_SOURCE_DIR}/scripts/gen-pdf-cmaps.py")
set(ORVIA_POPPLER_DATA_DIR "/usr/share/poppler" CACHE PATH "poppler-data's folder")
set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${cmap_script}")
execute_process(
  COMMAND /usr/bin/python3 "${cmap_script}" "${ORVIA_RESOURCE_DIR}" "${ORVIA_POPPLER_DATA_DIR}"
  RESULT_VARIABLE cmap_result
  ERROR_VARIABLE cmap_error)
if(NOT cmap_result EQUAL 0)
  message(WARNING "PDF CMaps incomplete (run scripts/install-deps.sh): ${cmap_error}")
endif()

# The PDF engine's DeviceCMYK table (cmyk2rgb.dat): our own program samples
# Ghostscript's CMYK profile (libgs-common) with lcms2 and writes the table at
# build time.
set(ORVIA_CMYK_PROFILE "/usr/share/color/icc/ghostscript/default_cmyk.icc" CACHE FILEPATH
  "CMYK ICC profile the DeviceCMYK table is sampled from")
add_executable(orvia_cmyk_table "${PROJECT_SOURCE_DIR}/tools/gen/CmykTableWriter.cpp")
target_link_libraries(orvia_cmyk_table PRIVATE PkgConfig::LCMS2)
if(EXISTS "${ORVIA_CMYK_PROFILE}")
  add_custom_command(
    OUTPUT "${ORVIA_RESOURCE_DIR}/cmyk2rgb.dat"
    COMMAND orvia_cmyk_table "${ORVIA_CMYK_PROFILE}" "${ORVIA_RESOURCE_DIR}/cmyk2rgb.dat"
    DEPENDS orvia_cmyk_table "${ORVIA_CMYK_PROFILE}"
    COMMENT "DeviceCMYK table from ${ORVIA_CMYK_PROFILE}"
    VERBATIM)
  add_custom_target(orvia_cmyk_resource ALL DEPENDS "${ORVIA_RESOURCE_DIR}/cmyk2rgb.dat")
else()
  message(WARNING "CMYK profile missing for the DeviceCMYK table (run scripts/install-deps.sh): ${ORVIA_CMYK_PROFILE}")
endif()
