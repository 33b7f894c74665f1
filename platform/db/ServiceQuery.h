#pragma once
// Statements of the platform services that keep small tables of their own
// (settings, media-manager parameters, rules, index servers): SQLite texts
// with ?1, ?2, ... bound in order, run on the calling thread's connection
// (inside the transaction the thread has open, if any) the way the layer runs
// a table object's: the fault seam by kind and object, busy waits, the writer
// lock for a write outside a transaction, the layer's result codes and the
// thread's error text.
#include "platform/db/FaultSeam.h"
#include "platform/db/TSqlAdapter.h"

#include <functional>
#include <string>
#include <vector>

namespace kmdb {

// A value for the next ?N.
struct ServiceValue {
    ServiceValue(long long v) { lit.i = v; }
    ServiceValue(const std::string& v)
    {
        lit.kind = SqlLiteral::Text;
        lit.text = v;
    }
    ServiceValue(const char* v) : ServiceValue(std::string(v ? v : "")) {}
    static ServiceValue null()
    {
        ServiceValue v(0LL);
        v.lit.kind = SqlLiteral::Null;
        return v;
    }
    SqlLiteral lit;
};

// The row a read is on.
class ServiceRow {
public:
    long long integer(int column) const;
    std::string text(int column) const; // NULL: ""

private:
    friend int serviceRead(const char*, const std::string&, const std::vector<ServiceValue>&,
                           const std::function<void(const ServiceRow&)>&);
    explicit ServiceRow(void* stmt) : m_stmt(stmt) {}
    void* m_stmt;
};

// Reads the rows of sql, each handed to `each` while it is current. 0 when
// there was a row, 100 when none, else the code of the failure (rows handed
// out before it stay handed out). Each step is a Read of `object` for the
// fault seam: a read that fails after k rows skips k.
int serviceRead(const char* object, const std::string& sql, const std::vector<ServiceValue>& values,
                const std::function<void(const ServiceRow&)>& each);

// Runs one writing statement, a `kind` of `object` for the fault seam. 0, 100
// when it changed no row, else the code of the failure.
int serviceWrite(FaultKind kind, const char* object, const std::string& sql, const std::vector<ServiceValue>& values);

} // namespace kmdb
