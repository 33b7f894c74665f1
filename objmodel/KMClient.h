#pragma once
// A client (a machine managed by the zorbit) of the configuration.
#include <memory>
#include <string>

class ClientProperties;

class KMZorbit;

// How a name given to KMClient is read: 2 = a host name or a client name.
enum KMNameType : int {};

class KMClient {
public:
    explicit KMClient(unsigned long clientId) : m_clientId(clientId) {}
    // The client of that id within a zorbit: client ids are unique across
    // zorbits, so the zorbit only names where the caller found it.
    KMClient(unsigned long zorbitId, unsigned long clientId) : m_clientId(clientId) {}
    // The client of that name: with longName the name is its network host
    // name, else its client name (names compare without case). The number is
    // the platform's and not used here. The id is looked up at the first call
    // that needs it; a name that names no client makes those calls answer 100.
    KMClient(const char* name, bool longName, int);
    // The same with every byte of the name: one holding a NUL names no client
    // (the lookup is refused, 1004), rather than the client of its first part.
    KMClient(const std::string& name, bool longName, int);
    // The client of a name that may be its host name or its client name
    // (name type 2; a client name wins over another client's host name).
    KMClient(const std::string& name, KMNameType type, unsigned long, void*);
    // The client of that name among the clients of the zorbit (the local
    // zorbit, 2, also owns the clients that came from no other zorbit).
    KMClient(const KMZorbit& zorbit, const char* name, bool longName, int);

    // 0 when the client exists (by name: the name was found), else 100 or
    // the database code.
    int lookup(void* tran);
    // 0 with the client's id when it exists; otherwise 100 or the database
    // code and id unchanged.
    int getClientId(unsigned long& clientId, void* tran);

    // The client's short name (its name inside the system). 0 with name set;
    // otherwise the database code (100: no such client) and name unchanged.
    // tran: a DBtran* or null.
    int getShortName(std::string& name, void* tran) const;

    unsigned long getId() const { return m_clientId; }

    // ---- names (0 with name set; otherwise the database code, 100: no such
    // client, and name unchanged) ----
    // The client's name.
    int getName(std::string& name, void* tran = nullptr);
    // The text of a result code of these getters.
    static std::string getErrorString(int code);
    // The network host name the client is reached by.
    int getNetworkHostname(std::string& name, void* tran = nullptr);
    // The name shown to people.
    int getDisplayName(std::string& name, void* tran = nullptr);
    // The mangled form of the network host name: lower case, every character
    // but a letter, a digit or '-' turned into '_'.
    int getNetworkHostnameMangled(std::string& name, void* tran = nullptr);
    // The central server's host name as the client records it.
    int getTXHostname(std::string& name, void* tran = nullptr);

    // ---- state and version (0 with the answer, else the database code; 100:
    // no such client) ----
    // Deleted (uninstalled): bit 0x1 of the client's status.
    int isDeleted(bool& deleted, void* tran);
    int getReleaseId(unsigned long& releaseId, void* tran);
    // Its "Personal Workstation Enabled" property (none: false).
    int isPersonalWorkstationEnabled(bool& enabled, void* tran);
    // Endpoint drive clients are those with a web-server association; a
    // system drive client is one whose association has a drive type. A client
    // without an association is neither (0, false).
    int isTeskDriveClient(bool& teskDrive, void* tran);
    int isSystemDriveClient(bool& systemDrive, void* tran);
    // Whether the client is a member of an SQL Server availability group
    // (its property; none: false).
    int isMSSQLAGClient(bool& member, void* tran);
    // The client's operating-system id (simOperatingSystem) and its special
    // client flags (bit 0x2: not a physical machine), from its row.
    int getOperatingSystemId(int& osId, void* tran);
    int getSpecialClientFlags(unsigned long& flags, void* tran);
    // The client's property set, owned by this object (copies share it).
    ClientProperties* getClientProperties(void* tran = nullptr);
    // Whether the client is a member of an Exchange DAG (its "DAG Associated
    // Client" property; never set: false).
    int isDAGAssociatedClient(bool& associated, void* tran);

private:
    int resolve(void* tran);

    unsigned long m_clientId;
    std::string m_name;
    bool m_byName = false;
    bool m_longName = false;
    bool m_eitherName = false;      // name type 2
    bool m_inZorbit = false;        // only among the clients of m_zorbitName
    std::string m_zorbitName;
    std::shared_ptr<ClientProperties> m_properties;
};
