# CRoaring, the compressed ID sets of the model checks. On Debian the
# package libroaring-dev provides it (scripts/install-deps); a build for
# another system (the Windows program) compiles it from its source tree,
# given as TORVEX_ROARING_SOURCE (scripts/install-deps windows fetches
# Debian's source of it).
set(TORVEX_ROARING_SOURCE "" CACHE PATH "CRoaring's source tree, to build it with the program")
if(TORVEX_ROARING_SOURCE)
  enable_language(C)
  file(GLOB_RECURSE roaring_sources CONFIGURE_DEPENDS ${TORVEX_ROARING_SOURCE}/src/*.c)
  add_library(roaring_from_source STATIC ${roaring_sources})
  target_include_directories(roaring_from_source SYSTEM PUBLIC ${TORVEX_ROARING_SOURCE}/include)
  set_target_properties(roaring_from_source PROPERTIES C_STANDARD 11)
  # The library's own warnings are not the program's.
  target_compile_options(roaring_from_source PRIVATE -w)
  add_library(roaring::roaring ALIAS roaring_from_source)
else()
  find_package(roaring REQUIRED)
endif()
