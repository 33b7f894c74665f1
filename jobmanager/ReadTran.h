#pragma once
// The transaction a facade read goes through.
#include "platform/db/DBtable.h"

// The isolation type (DBtable::setIsolationType) of a read that takes rows
// other transactions have not committed yet.
inline constexpr int kReadUncommitted = 4;

namespace jm {

// The caller's transaction, or a local one for reading: never started (the
// object model reads uncommitted through it), so the caller's is never altered.
// The hint goes on the local one only.
class ReadTran {
public:
    explicit ReadTran(DBtran* tran, DB_Hint hint = DB_HINT_NONE) : m_tran(tran ? tran : &m_local)
    {
        m_local.setHint(hint);
    }
    DBtran* get() const { return m_tran; }

private:
    DBtran m_local{false};
    DBtran* m_tran;
};

}  // namespace jm
