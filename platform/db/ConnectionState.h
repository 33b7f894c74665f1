#pragma once
// Whether a connection is as the layer set it up: foreign keys on, nothing
// attached, and no statement of its thread's has changed a setting of the
// connection or its temporary schema. Only then does the writer letting go
// run the writes of others on it, and a write go to another's connection
// (WriteGroup.h): a write must meet what it would alone.
namespace kmdb {

class Connection;

// From the layer's authorizer, as a statement is prepared on conn: a pragma
// that sets something (but those that read, or set only the file), or a
// temporary object made, dropped or altered, marks conn changed for good,
// unless the layer runs it on purpose (OwnSetUp). Foreign keys and attached
// databases are read as they are instead.
void noteSetupChange(Connection& conn, int action, const char* a, const char* b, const char* c);

bool asSetUp(const Connection& conn);

// While one lives, what the layer prepares on conn on purpose (the
// connection's settings, the host's set-up SQL, its own temporary tables)
// marks nothing.
class OwnSetUp {
public:
    explicit OwnSetUp(Connection& conn);
    ~OwnSetUp();
    OwnSetUp(const OwnSetUp&) = delete;
    OwnSetUp& operator=(const OwnSetUp&) = delete;

private:
    Connection& m_conn;
};

} // namespace kmdb
