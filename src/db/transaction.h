#pragma once

// A transaction on one connection that rolls back unless committed.

#include "db/connection.h"
#include "util/result.h"

namespace tesmora::db {

// Immediate takes the write lock at once, so a transaction that reads and
// then writes cannot fail half-way on a lock upgrade.
enum class TransactionKind { Deferred, Immediate };

class Transaction {
 public:
  static Result<Transaction> begin(Connection& conn, TransactionKind kind = TransactionKind::Deferred);
  ~Transaction();
  Transaction(Transaction&& other) noexcept;
  Transaction& operator=(Transaction&&) = delete;
  Transaction(const Transaction&) = delete;

  Status commit();
  Status rollback();

 private:
  explicit Transaction(Connection& conn) : conn_(&conn) {}
  Connection* conn_;
  bool active_ = true;
};

}  // namespace tesmora::db
