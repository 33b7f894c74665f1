/*
 * Runs a stored procedure chosen by number. The number is first turned into a procedure name on
 * the transaction's connection, or on the thread's connection when the transaction gives none. A
 * procedure object bound to that name then gets the request as its single text input. Its cursor
 * is opened, its result is fetched as XML, and the cursor is closed. The read-only variant takes
 * exactly the same path.
 */
#include "platform/db/App_ExecuteSP.h"

#include "Db/KMDBDataType.h"
#include "platform/db/Connection.h"
#include "platform/db/DBtable.h"
#include "platform/db/Procedures.h"

namespace {

// A procedure object over a name known only at run time, with one text input.
class NamedProcedure : public DBtable {
public:
    NamedProcedure(const std::string& name, DBtran* tran) : DBtable(name.c_str(), 0, tran) { m_kind = 2; }
    void setRequest(const std::string& request)
    {
        // Clearing first means a second setRequest on the same object replaces the input rather
        // than binding a second one.
        ClearBoundInputs();
        BindInput(new KMDB_string(request));
    }
};

} // namespace

int App_ExecuteSP::executeStoredProcedure(long long id, const std::string& request, std::string& response,
                                          DBtran* tran)
{
    m_error.clear();
    int rc = DB_OK;
    std::shared_ptr<kmdb::Connection> conn;
    // rc is set by threadConnection only on this path; when no connection comes back, the lookup
    // is skipped and rc carries that failure.
    if (!tran || tran->statementConnection(conn) != DB_OK)
        conn = kmdb::threadConnection(&rc);
    std::string name;
    if (conn) {
        kmdb::NoCancel hold; // SQLite is never unwound through
        rc = kmdb::procedureNameByNumber(*conn, id, &name);
    }
    if (rc == DB_OK) {
        NamedProcedure proc(name, tran);
        proc.setRequest(request);
        rc = proc.openCursor();
        std::string text;
        if (rc == DB_OK)
            rc = proc.fetchXml(text);
        // The cursor is closed even after a failed open or fetch. The earlier failure's code is
        // kept over the close's code.
        const int closed = proc.closeCursor();
        if (rc == DB_OK)
            rc = closed;
        if (rc == DB_OK)
            response = std::move(text);
    }
    if (rc != DB_OK)
        m_error = DBtable::getErrorStr(rc);
    return rc;
}

int App_ExecuteSP::executeGetStoredProcedure(long long id, const std::string& request, std::string& response,
                                             DBtran* tran)
{
    return executeStoredProcedure(id, request, response, tran);
}
