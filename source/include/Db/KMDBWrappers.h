#pragma once
// Wrappers over a generated family's table object: row by row (open, fetch to
// the end, close) with every failure logged under the caller's tag, or the
// whole result read as one XML text. X is the table object, X_t its row struct.
#include "Db/JMWrapperKinds.h"
#include "platform/db/DBtable.h"
#include "platform/event/EvEvent.h"

#include <string>
#include <type_traits>
#include <utility>

class DBtran;

template <class X, class X_t>
class CursorWrapper {
    static_assert(std::is_base_of_v<DBtable, X>, "X must be a table object");

public:
    ~CursorWrapper()
    {
        if (m_open)
            closeCursor(nullptr);
        m_open = false;
        if (m_table) {
            delete m_table;
            m_table = nullptr;
        }
    }
    // The wrapper owns its table object.
    CursorWrapper(const CursorWrapper&) = delete;
    CursorWrapper& operator=(const CursorWrapper&) = delete;

    X* getCursor() { return m_table; }
    X_t* getDataPtr() { return m_table->getDataPtr(); }
    std::string& getErrorString() { return m_lastError; }

    int openCursor(std::string* errorOut)
    {
        EvEvent event;
        const int rc = m_table->openCursor();
        if (rc != 0) {
            m_lastError = DBtable::getErrorStr(rc);
            event.Debug(m_callerTag, "Open Cursor on [%s] %s failed. Error [%s]", m_table->getTableName(), m_kind,
                        m_lastError.c_str());
            if (errorOut)
                *errorOut = m_lastError;
        }
        // Set after a failed open too, so that the next close reaches the database layer.
        m_open = true;
        return rc;
    }

    // A non-zero result has closed the cursor already.
    int fetchCursor(bool fetchFlag, std::string* errorOut)
    {
        EvEvent event;
        const int rc = m_table->fetchCursor(fetchFlag);
        if (rc == 0)
            return 0;
        m_lastError = DBtable::getErrorStr(rc);
        if (rc != 100)
            event.Debug(m_callerTag, "Fetch Cursor on [%s] %s failed. QueryParams [%s]. Error [%s]",
                        m_table->getTableName(), m_kind, m_queryParams.c_str(), m_lastError.c_str());
        if (errorOut)
            *errorOut = m_lastError;
        closeCursor(errorOut);
        return rc;
    }

    // Opens and hands each row to each(row) until the end, every failure
    // logged as above: 0 when the rows ran out, else the open's code (the
    // cursor then waits for the next close, as after openCursor) or the
    // failing fetch's (rows handed out before it stay; the cursor closed).
    template <class Each>
    int forEachRow(Each&& each, std::string* errorOut, bool* openFailed = nullptr)
    {
        int rc = openCursor(errorOut);
        if (openFailed)
            *openFailed = rc != 0;
        if (rc != 0)
            return rc;
        while ((rc = fetchCursor(true, errorOut)) == 0)
            each(*getDataPtr());
        return rc == DB_NO_DATA ? 0 : rc;
    }

    int closeCursor(std::string* errorOut)
    {
        EvEvent event;
        if (!m_open)
            return 0;
        const int rc = m_table->closeCursor();
        if (rc != 0) {
            m_lastError = DBtable::getErrorStr(rc);
            event.Debug(m_callerTag, "Close Cursor on [%s] %s failed. Error [%s]", m_table->getTableName(), m_kind,
                        m_lastError.c_str());
            if (errorOut)
                *errorOut = m_lastError;
        }
        m_open = false;
        return rc;
    }

    // Opens, reads the whole result as one text and closes, on the table
    // object directly: the open flag stays as it was and nothing is logged.
    // 0, or -1 with the failure's text kept.
    int getXMLFromCursor(std::string& xmlOut, std::string* errorOut, bool useXml11, bool addProlog)
    {
        int rc = m_table->openCursor();
        if (rc != 0)
            return xmlFailure(rc, errorOut, true);
        std::string text;
        rc = m_table->fetchXml(text);
        if (rc != 0)
            return xmlFailure(rc, errorOut, true);
        rc = m_table->closeCursor();
        if (rc != 0)
            return xmlFailure(rc, errorOut, false);
        if (text.empty())
            return 0;
        if (addProlog)
            xmlOut = (useXml11 ? "<?xml version='1.1' encoding='utf-8' ?>" : "<?xml version='1.0' encoding='utf-8' ?>") +
                     text;
        else
            xmlOut = std::move(text);
        return 0;
    }

protected:
    // Only a derived wrapper builds one: it creates the table object and sets the rest.
    CursorWrapper() : m_table(nullptr), m_tran(nullptr), m_open(false), m_callerTag(nullptr), m_kind(nullptr) {}

    X* m_table;
    DBtran* m_tran;             // not owned; null: no transaction
    bool m_open;
    const char* m_callerTag;    // not copied: callers pass a literal
    std::string m_queryParams;  // printed by the fetch-failure line
    const char* m_kind;
    std::string m_lastError;

private:
    int xmlFailure(int rc, std::string* errorOut, bool close)
    {
        // Taken before the close, which may replace the thread's last error.
        m_lastError = DBtable::getErrorStr(rc);
        if (errorOut)
            *errorOut = m_lastError;
        if (close)
            m_table->closeCursor();
        return -1;
    }
};

// The stored-procedure form.
template <class X, class X_t>
class SprocWrapper : public CursorWrapper<X, X_t> {
public:
    // Creating the table object may throw (out of memory); the base then
    // holds no table object and the exception goes on to the caller.
    SprocWrapper(const char* callerTag, DBtran* tran)
    {
        static_assert(std::is_same_v<decltype(std::declval<X&>().getDataPtr()), X_t*>,
                      "X_t must be the row struct of X");
        this->m_callerTag = callerTag;
        this->m_tran = tran;
        this->m_open = false;
        this->m_kind = SPROC;
        this->m_table = new X(tran);
        this->m_queryParams.clear();
        this->m_lastError.clear();
    }
    ~SprocWrapper() = default;
};
