/*
 * Opens the watch's connection on demand and keeps it, because data versions compare only within
 * one connection.
 */
#include "db/change_watch.h"

namespace tesmora::db {

Result<Connection*> ChangeWatch::connection() {
  if (closed) return err(std::string(kPoolClosed));
  if (!conn_) conn_ = TRY(Connection::open(options_));
  return conn_.get();
}

Result<int64_t> ChangeWatch::version() {
  Connection* conn = TRY(connection());
  auto stmt = TRY(conn->prepare("PRAGMA data_version"));
  if (!TRY(stmt.step())) return err("PRAGMA data_version gave no value");
  return stmt.column_int64(0);
}

void ChangeWatch::close() {
  // Subclass state goes while the connection is still held.
  forget();
  conn_.reset();
}

}  // namespace tesmora::db
