# The schema migrations travel inside the program; the runner checksums their
# exact bytes, so they are embedded unchanged (never compressed, never edited).
file(GLOB TESMORA_MIGRATION_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/migrations/*.sql)
list(SORT TESMORA_MIGRATION_FILES)
set(TESMORA_MIGRATION_ENTRIES)
foreach(path IN LISTS TESMORA_MIGRATION_FILES)
  get_filename_component(name ${path} NAME)
  list(APPEND TESMORA_MIGRATION_ENTRIES "${name}=${path}")
endforeach()
tesmora_embed(TARGET tesmora_core NAMESPACE tesmora::db FUNCTION embedded_migration_files
  FILES ${TESMORA_MIGRATION_ENTRIES})
