#pragma once
// Internal: a table object is one thread's at a time. Each call takes the
// object for its thread and lets go as it returns, unless the object's cursor
// is open: the thread that opened it keeps the object until it is closed. A
// call of another thread meanwhile answers 1003 before it touches anything,
// so that no two threads are ever inside the cursor's statement, rows or the
// object's read memo together (a connection serves one thread only).
#include "platform/db/DBtable.h"
#include "platform/db/WriterLock.h"

class DBtable::Claim {
public:
    explicit Claim(DBtable& t) : m_table(t), m_me(kmdb::currentThreadToken() << 1)
    {
        uint64_t held = t.m_holder.load(std::memory_order_relaxed);
        if ((held | 1) != (m_me | 1)) {
            // Not the caller's already: refused while another thread keeps
            // the cursor or the transaction, else taken if free.
            if (held == 0 && !(t.m_tran && t.m_tran->openElsewhere(m_me >> 1)) &&
                t.m_holder.compare_exchange_strong(held, m_me, std::memory_order_acquire, std::memory_order_relaxed)) {
                ++t.m_holds;
                return;
            }
            m_rc = refuse(held);
            return;
        }
        ++t.m_holds;
    }
    ~Claim()
    {
        if (m_rc == DB_OK && --m_table.m_holds == 0)
            m_table.m_holder.store(m_table.m_cursor ? m_me | 1 : 0, std::memory_order_release);
    }
    Claim(const Claim&) = delete;
    Claim& operator=(const Claim&) = delete;

    // 0, or 1003 with the thread's error text: the object is another thread's.
    int refused() const { return m_rc; }

    // For the destructor, on whichever thread: the object taken whoever held
    // it. Another thread's open cursor is then left to that thread.
    static void takeOver(DBtable& t)
    {
        t.m_holder.exchange(kmdb::currentThreadToken() << 1, std::memory_order_acq_rel);
        t.m_holds = 0;
    }

private:
    int refuse(uint64_t held) const;

    DBtable& m_table;
    const uint64_t m_me;
    int m_rc = DB_OK;
};
