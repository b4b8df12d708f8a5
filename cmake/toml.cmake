# toml++, the reader of the configuration file torvex.toml, used as a
# header-only library (nothing to link or ship): Debian's
# libtomlplusplus-dev (scripts/install-deps). The headers are reached
# through a folder of the build holding only them, so that a cross build
# (the Windows program) takes them without the system's other headers.
find_path(TORVEX_TOML_INCLUDE toml++/toml.h PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH)
if(NOT TORVEX_TOML_INCLUDE)
  message(FATAL_ERROR "toml++ not found: install libtomlplusplus-dev "
                      "(bash scripts/install-deps build)")
endif()
set(toml_headers ${CMAKE_CURRENT_BINARY_DIR}/toml-headers)
file(MAKE_DIRECTORY ${toml_headers})
file(CREATE_LINK ${TORVEX_TOML_INCLUDE}/toml++ ${toml_headers}/toml++ SYMBOLIC)
add_library(toml_headers INTERFACE)
target_include_directories(toml_headers SYSTEM INTERFACE ${toml_headers})
# Header-only, whatever a package's own settings say.
target_compile_definitions(toml_headers INTERFACE TOML_HEADER_ONLY=1)
