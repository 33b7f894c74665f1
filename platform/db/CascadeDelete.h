#pragma once
// Set-based cascades: deleting thousands of parent rows through SQLite's
// ON DELETE CASCADE runs one action program per foreign key per deleted row
// (a job row has some twenty of them), which costs far more than the delete.
// While a SetBasedCascades lives, foreign keys are off on the thread's
// connection and a table object's delete removes the rows that hang on the
// deleted rows itself, child table by child table, one statement each.
#include <memory>
#include <string>
#include <vector>

namespace kmdb {

class Connection;
struct SqlLiteral;

class SetBasedCascades {
public:
    // Takes effect only when the thread has no transaction open (SQLite does
    // not switch foreign keys inside one); otherwise deletes cascade as they
    // always do. Make it before the transaction starts. Only table objects'
    // deletes cascade while it lives: run no other deleting statement in it.
    SetBasedCascades();
    // Foreign keys go back on now, or when the transaction then open ends.
    ~SetBasedCascades();
    SetBasedCascades(const SetBasedCascades&) = delete;
    SetBasedCascades& operator=(const SetBasedCascades&) = delete;

    bool active() const { return m_conn != nullptr; }

private:
    std::shared_ptr<Connection> m_conn;
};

// For DBtable::rowDelete on a connection with set-based cascades: runs the
// adapted "DELETE FROM <table> ..." with the rows hanging on the deleted rows,
// as one unit, behind the writer lock. 0, 100 when no row matched, or a
// result code; -1 when the table has no cascading children (run the DELETE
// as it is).
int deleteWithCascades(Connection& conn, const std::string& adaptedDelete, const std::vector<SqlLiteral>& literals);

} // namespace kmdb
