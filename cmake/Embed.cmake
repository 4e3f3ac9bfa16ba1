# tesmora_embed(TARGET tgt NAMESPACE ns FUNCTION fn [BROTLI] [FILES key=path...]
#               [DIRS prefix=folder...] [DEPENDS ...])
# Adds a generated source to `tgt` whose ns::fn() returns the files' bytes.
# A folder of DIRS is listed when the source is generated (give DEPENDS on
# whatever fills it); its files are keyed prefix + relative path.
add_executable(tesmora_embed_tool ${PROJECT_SOURCE_DIR}/tools/embed/embed.cpp)
find_package(PkgConfig REQUIRED)
pkg_check_modules(TESMORA_BROTLIENC REQUIRED IMPORTED_TARGET libbrotlienc)
target_link_libraries(tesmora_embed_tool PRIVATE PkgConfig::TESMORA_BROTLIENC)

function(tesmora_embed)
  cmake_parse_arguments(E "BROTLI" "TARGET;NAMESPACE;FUNCTION" "FILES;DIRS;DEPENDS" ${ARGN})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/embedded/${E_FUNCTION}.cpp)
  set(paths)
  foreach(entry IN LISTS E_FILES)
    string(FIND "${entry}" "=" eq)
    math(EXPR start "${eq} + 1")
    string(SUBSTRING "${entry}" ${start} -1 path)
    list(APPEND paths ${path})
  endforeach()
  set(flags)
  if(E_BROTLI)
    set(flags --brotli)
  endif()
  foreach(dir IN LISTS E_DIRS)
    list(APPEND flags --dir=${dir})
  endforeach()
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/embedded
    COMMAND tesmora_embed_tool ${out} ${E_NAMESPACE} ${E_FUNCTION} ${flags} ${E_FILES}
    DEPENDS tesmora_embed_tool ${paths} ${E_DEPENDS}
    COMMENT "Embedding ${E_FUNCTION}"
    VERBATIM)
  target_sources(${E_TARGET} PRIVATE ${out})
  # Data only, and every generated file names its arrays alike.
  set_source_files_properties(${out} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()
