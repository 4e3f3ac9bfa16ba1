#include "db/transaction.h"

#include <utility>

namespace tesmora::db {

Result<Transaction> Transaction::begin(Connection& conn, TransactionKind kind) {
  TRY(conn.exec(kind == TransactionKind::Immediate ? "BEGIN IMMEDIATE;" : "BEGIN;"));
  return Transaction(conn);
}

Transaction::Transaction(Transaction&& other) noexcept
    : conn_(other.conn_), active_(std::exchange(other.active_, false)) {}

Transaction::~Transaction() {
  if (active_) (void)rollback();
}

Status Transaction::commit() {
  active_ = false;
  Status status = conn_->exec("COMMIT;");
  // A failed COMMIT can leave the transaction open (for example while busy);
  // end it so the connection goes back to the pool clean.
  if (!status.ok() && conn_->in_transaction()) (void)conn_->exec("ROLLBACK;");
  return status;
}

Status Transaction::rollback() {
  active_ = false;
  // SQLite may have rolled back by itself after some errors.
  if (!conn_->in_transaction()) return {};
  return conn_->exec("ROLLBACK;");
}

}  // namespace tesmora::db
