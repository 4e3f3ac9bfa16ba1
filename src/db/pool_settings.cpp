/*
 * Builds the options each kind of database is opened with. The local, cache and working-copy
 * settings start from base() and then set their own limits, time-outs and journal; the read-only
 * one starts from the plain defaults, so a change in base() does not reach it.
 */
#include "db/pool_settings.h"

namespace tesmora::db {

using namespace std::chrono_literals;

namespace {

PoolOptions base(const std::filesystem::path& db_file) {
  PoolOptions options;
  options.connection.file = db_file;
  options.connection.busy_timeout = 10s;
  options.connection.foreign_keys = true;
  options.min_connections = 0;
  options.max_lifetime = 30min;
  return options;
}

}  // namespace

PoolOptions local_pool_options(const std::filesystem::path& db_file) {
  PoolOptions options = base(db_file);
  options.connection.create = true;
  options.max_connections = 5;
  options.acquire_timeout = 30s;
  options.idle_timeout = 30s;
  return options;
}

PoolOptions library_cache_pool_options(const std::filesystem::path& db_file) {
  PoolOptions options = base(db_file);
  options.connection.create = true;
  options.connection.journal_mode = JournalMode::Memory;
  options.connection.synchronous = Synchronous::Normal;
  options.max_connections = 2;
  options.acquire_timeout = 15s;
  // An unused cache connection expires one second after its return, against 30 s for the local
  // database.
  options.idle_timeout = 1s;
  return options;
}

PoolOptions working_pool_options(const std::filesystem::path& db_file, bool create) {
  PoolOptions options = base(db_file);
  options.connection.create = create;
  options.connection.journal_mode = JournalMode::Delete;
  // A caller that holds the one lease and acquires a second waits for itself and fails after 30 s.
  options.max_connections = 1;
  options.acquire_timeout = 30s;
  options.idle_timeout = 10min;
  return options;
}

PoolOptions short_lived_pool_options(const std::filesystem::path& db_file) {
  PoolOptions options;
  options.connection.file = db_file;
  options.connection.read_only = true;
  options.connection.journal_mode = JournalMode::Memory;
  options.connection.busy_timeout = 5s;
  options.max_connections = 10;
  options.acquire_timeout = 30s;
  options.idle_timeout = 10min;
  options.max_lifetime = 30min;
  return options;
}

}  // namespace tesmora::db
