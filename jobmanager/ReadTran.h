#pragma once
// The transaction a facade read goes through.
#include "platform/db/DBtable.h"

namespace jm {

// The caller's transaction, or a local one for reading: never started (the
// object model reads uncommitted through it), so the caller's is never altered.
class ReadTran {
public:
    explicit ReadTran(DBtran* tran) : m_tran(tran ? tran : &m_local) {}
    DBtran* get() const { return m_tran; }

private:
    DBtran m_local{false};
    DBtran* m_tran;
};

}  // namespace jm
