# nlohmann-json, the JSON reader and writer of the language server
# (torvex --lsp), used as a header-only library: Debian's
# nlohmann-json3-dev (scripts/install-deps). As with toml++, the headers
# are reached through a folder of the build holding only them, so that a
# cross build (the Windows program) takes them without the system's other
# headers.
find_path(TORVEX_JSON_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH)
if(NOT TORVEX_JSON_INCLUDE)
  message(FATAL_ERROR "nlohmann-json not found: install nlohmann-json3-dev "
                      "(bash scripts/install-deps build)")
endif()
set(json_headers ${CMAKE_CURRENT_BINARY_DIR}/json-headers)
file(MAKE_DIRECTORY ${json_headers})
file(CREATE_LINK ${TORVEX_JSON_INCLUDE}/nlohmann ${json_headers}/nlohmann SYMBOLIC)
add_library(json_headers INTERFACE)
target_include_directories(json_headers SYSTEM INTERFACE ${json_headers})
