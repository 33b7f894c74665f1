#pragma once
// Lists of a client's configuration entities, read from its applications
// (APP_Application) and their instance and backup-set rows. Every call returns
// 0 or the database code and appends to the caller's lists; the mode number is
// the platform's and not used here.
#include <list>
#include <string>
#include <vector>

// The instance of agents that have none of their own (file system, file
// replication).
constexpr unsigned long KM_DEFAULT_INSTANCE_ID = 1;

class ClientApplicationList {
public:
    ClientApplicationList() = default;

    // The agent types of the client's applications, in type order, with
    // their names (empty when the type has none).
    int getApplicationTypes(std::list<unsigned long>& typeIds, std::list<std::string>& names, unsigned long clientId,
                            void* tran, int mode);
    // The instances of the client's agent of that type, in id order, with
    // their names. The zorbit id 0 stands for every zorbit; otherwise only
    // applications of that zorbit count (those of no zorbit belong to 2).
    int getInstanceList(std::list<unsigned long>& ids, std::list<std::string>& names, unsigned long zorbitId,
                        unsigned long clientId, unsigned long appType, void* tran, int mode);
    // The default backup set of the client's agent instance: the one named
    // "defaultBackupSet"; 100 when it has none.
    int getDefaultBackupSet(unsigned long clientId, unsigned long appType, unsigned long instanceId,
                            unsigned long& backupSetId, std::string& name, void* tran);
    // The subclients of a backup set of that agent type, in id order, with
    // their names and status bits.
    int getSubclientList(std::list<unsigned long>& ids, std::list<std::string>& names, std::list<int>& flags,
                         unsigned long appType, unsigned long backupSetId, void* tran, int mode);

    // The subclients of a backup set of that agent type, in id order.
    int getSubclientList(std::list<unsigned long>& ids, std::list<std::string>& names, unsigned long appType,
                         unsigned long backupSetId, void* tran, int mode);
    // The subclients of the client's agent of that type in that instance and
    // backup set, in id order. Agents without instances of their own keep
    // their subclients in KM_DEFAULT_INSTANCE_ID.
    int getSubclientList(std::list<unsigned long>& ids, std::list<std::string>& names, unsigned long clientId,
                         unsigned long appType, unsigned long instanceId, unsigned long backupSetId, void* tran,
                         int mode);
    // The backup sets of the client's agent instance, in id order, with their
    // names and status values.
    int getBackupSetList(std::list<unsigned long>& ids, std::list<std::string>& names, std::list<int>& flags,
                         unsigned long clientId, unsigned long appType, unsigned long instanceId, void* tran,
                         int mode);
    // The application numbers ("zorbit:application", the zorbit an
    // application came from, else the local one, 2) of the applications that
    // match every id that is not 0, in id order. flag is the platform's.
    int getApplications(std::list<std::string>& appNumbers, unsigned long zorbitId, unsigned long clientId,
                        unsigned long appType, unsigned long instanceId, unsigned long backupSetId, void* tran,
                        bool flag);
    // The clients of a zorbit (0: every zorbit; the local one, 2, also owns
    // the clients that came from no other), in id order, with their names.
    int getClientList(std::list<unsigned long>& ids, std::list<std::string>& names, unsigned long zorbitId, void* tran,
                      int mode);
    // The clients of a client group, in id order, within a zorbit as above.
    int getClientList(std::list<unsigned long>& ids, std::list<std::string>& names, unsigned long clientGroupId,
                      unsigned long zorbitId, void* tran, int mode);
    // The default subclient (status bit 0x8) of the client's agent of that
    // type, the lowest id when several are marked; 100 when it has none.
    int getDefaultSubclient(unsigned long clientId, unsigned long appType, unsigned long& subclientId,
                            void* tran = nullptr);
    // The default subclient of the client's agent of that type within a
    // backup set (0: any), the lowest id when several are marked; 100 when
    // it has none.
    int getDefaultSubclient(unsigned long clientId, unsigned long appType, unsigned long backupSetId,
                            unsigned long& subclientId, void* tran);
    // The indexing subclient of the client's agent of that type: its lowest
    // installed subclient that is an index (turbo) subclient; 100 when none.
    int getIndexingSubclient(unsigned long clientId, unsigned long appType, unsigned long& subclientId, int mode,
                             void* tran);
    // The block-level replication subclients whose parent block-level
    // backup subclient is subclientId, in id order, into ids (emptied
    // first); clientId 0 takes those of every client, another only that
    // client's. 0, also for none, or the database code.
    int getAssociatedBLRSubclients(unsigned long clientId, unsigned long subclientId,
                                   std::vector<unsigned long>& ids, void* tran);
    // The client groups a client belongs to, in id order, with their names;
    // groups belong to the whole configuration, so the zorbit id is not used.
    int getClientGroupList(std::list<unsigned long>& ids, std::list<std::string>& names, unsigned long clientId,
                           unsigned long zorbitId, void* tran, int mode);
};
