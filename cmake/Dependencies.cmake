# Every Debian library the engine links, found once for all areas.
find_package(PkgConfig REQUIRED)
set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(JPEG REQUIRED)
find_package(PNG REQUIRED)
find_package(TIFF REQUIRED)
find_package(GIF REQUIRED)
find_package(Freetype REQUIRED)
pkg_check_modules(CAIRO    REQUIRED IMPORTED_TARGET cairo)
pkg_check_modules(PIXMAN   REQUIRED IMPORTED_TARGET pixman-1)
pkg_check_modules(OPENJP2  REQUIRED IMPORTED_TARGET libopenjp2)
pkg_check_modules(JBIG2DEC REQUIRED IMPORTED_TARGET jbig2dec)
pkg_check_modules(UNIBREAK REQUIRED IMPORTED_TARGET libunibreak)
# The DOM library of the VELM XML tools.
pkg_check_modules(PUGIXML  REQUIRED IMPORTED_TARGET pugixml)
# The EPUB engine's XML reader (the UTF-8 build).
pkg_check_modules(EXPAT    REQUIRED IMPORTED_TARGET expat)
# The CRC-32 of ZIP members (carry-less multiplication where the processor
# has it).
pkg_check_modules(LIBDEFLATE REQUIRED IMPORTED_TARGET libdeflate)
# The system font list the front end hands to the PDF engine.
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
# Reference layout for the pagination benchmark only.
pkg_check_modules(PANGO    IMPORTED_TARGET pangoft2)
# Only the benchmarks link it: the reference ZIP reader.
pkg_check_modules(LIBARCHIVE REQUIRED IMPORTED_TARGET libarchive)
# Only the benchmarks link it: the reference XML writer.
pkg_check_modules(LIBXML2 REQUIRED IMPORTED_TARGET libxml-2.0)
# Builds the DeviceCMYK table (cmake/ResourceFolder.cmake) and is the
# reference of its tests and benchmark.
pkg_check_modules(LCMS2    REQUIRED IMPORTED_TARGET lcms2)
# MuPDF, the reference of the PDF function tests and benchmarks only. Debian
# ships it as static libraries, so the libraries it needs come from its
# --static flags.
pkg_check_modules(MUPDF mupdf)
# qpdf's library, the reference of the PDF file parser's benchmark only.
pkg_check_modules(LIBQPDF IMPORTED_TARGET libqpdf)
# muParser, the reference of the expression-language benchmark only.
pkg_check_modules(MUPARSER IMPORTED_TARGET muparser)
# PCRE2, the reference of the TXT heading scan benchmark only.
pkg_check_modules(PCRE2 IMPORTED_TARGET libpcre2-8)
# poppler-glib, the reference of the VELM page search benchmark only: its
# page search extracts a page's text once for all the hits.
pkg_check_modules(POPPLER_GLIB IMPORTED_TARGET poppler-glib)
# Only the benchmarks link it: the reference ZIP reader of the EPUB package pair.
pkg_check_modules(LIBZIP   REQUIRED IMPORTED_TARGET libzip)
# Only the benchmarks link it: the reference CSS compiler of the style sheet pair.
pkg_check_modules(LIBSASS  REQUIRED IMPORTED_TARGET libsass)
# The platform foundation's case mapping, collation and date formats.
pkg_check_modules(ICU      REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
# The platform foundation's JSON codec (header-only).
find_package(nlohmann_json 3 REQUIRED)
# Only the benchmarks link it: the reference property-list reader and writer.
pkg_check_modules(LIBPLIST IMPORTED_TARGET libplist-2.0)
# The platform's UI text: Pango laid out and drawn through Cairo.
pkg_check_modules(PANGOCAIRO REQUIRED IMPORTED_TARGET pangocairo)
# The kit's annotation table lives in the application's sqlite library database.
pkg_check_modules(SQLITE3  REQUIRED IMPORTED_TARGET sqlite3)
# New VELM document identifiers come from the system's UUID generator.
pkg_check_modules(UUID     REQUIRED IMPORTED_TARGET uuid)
# The platform's HTTP client.
pkg_check_modules(CURL     REQUIRED IMPORTED_TARGET libcurl)

# The Debian libraries of the engine areas as the targets link them. A short
# command of the front end spent most of its time mapping and relocating some
# forty shared objects, so a target with the property ORVIA_STATIC_SYSTEM_LIBS
# takes the archives Debian ships instead (each library's lib*.a and those
# pkg-config --static lists after it); C runtime libraries and any library
# without an archive stay shared. Every other target links the shared objects.
# orvia_system_library(<name> <shared target> <pkg-config module | archive name>)
# defines Orvia::<name>.
set(ORVIA_STATIC_WANTED "$<BOOL:$<TARGET_PROPERTY:ORVIA_STATIC_SYSTEM_LIBS>>")
function(orvia_system_library name shared module)
  pkg_check_modules(ORVIA_PC_${name} QUIET ${module})
  if(ORVIA_PC_${name}_FOUND)
    set(libs ${ORVIA_PC_${name}_STATIC_LIBRARIES})
  else()
    set(libs ${module})
  endif()
  # A library listed twice must come after everything that needs it: keep
  # the last place of each.
  list(REVERSE libs)
  list(REMOVE_DUPLICATES libs)
  list(REVERSE libs)
  set(archives)
  foreach(lib IN LISTS libs)
    if(lib MATCHES "^(c|m|dl|pthread|rt)$")
      list(APPEND archives ${lib})
      continue()
    endif()
    find_library(ORVIA_ARCHIVE_${lib} NAMES lib${lib}.a HINTS ${ORVIA_PC_${name}_STATIC_LIBRARY_DIRS})
    if(ORVIA_ARCHIVE_${lib})
      list(APPEND archives ${ORVIA_ARCHIVE_${lib}})
    else()
      list(APPEND archives ${lib})
    endif()
  endforeach()
  list(GET libs 0 own)
  if(NOT ORVIA_ARCHIVE_${own})
    set(archives ${shared})
  endif()
  set(items "$<$<NOT:${ORVIA_STATIC_WANTED}>:${shared}>")
  foreach(item IN LISTS archives)
    list(APPEND items "$<${ORVIA_STATIC_WANTED}:${item}>")
  endforeach()
  add_library(Orvia::${name} INTERFACE IMPORTED)
  set_target_properties(Orvia::${name} PROPERTIES INTERFACE_LINK_LIBRARIES "${items}")
endfunction()
orvia_system_library(ZLIB ZLIB::ZLIB zlib)
orvia_system_library(CRYPTO OpenSSL::Crypto libcrypto)
orvia_system_library(EXPAT PkgConfig::EXPAT expat)
orvia_system_library(LIBDEFLATE PkgConfig::LIBDEFLATE libdeflate)
orvia_system_library(JPEG JPEG::JPEG libjpeg)
orvia_system_library(JBIG2DEC PkgConfig::JBIG2DEC jbig2dec)
orvia_system_library(OPENJP2 PkgConfig::OPENJP2 libopenjp2)
orvia_system_library(CAIRO PkgConfig::CAIRO cairo)
orvia_system_library(PIXMAN PkgConfig::PIXMAN pixman-1)
orvia_system_library(FREETYPE Freetype::Freetype freetype2)
orvia_system_library(FONTCONFIG PkgConfig::FONTCONFIG fontconfig)
orvia_system_library(PNG PNG::PNG libpng16)
orvia_system_library(GIF GIF::GIF gif)
orvia_system_library(TIFF TIFF::TIFF libtiff-4)
orvia_system_library(PUGIXML PkgConfig::PUGIXML pugixml)
orvia_system_library(UUID PkgConfig::UUID uuid)
orvia_system_library(UNIBREAK PkgConfig::UNIBREAK libunibreak)
orvia_system_library(ICU PkgConfig::ICU icu-i18n)
# The library database of `orvia library`.
orvia_system_library(SQLITE3 PkgConfig::SQLITE3 sqlite3)
