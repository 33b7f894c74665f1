#pragma once
// Lists of a client's configuration entities, read from its applications
// (APP_Application) and their instance and backup-set rows. Every call returns
// 0 or the database code and appends to the caller's lists; the mode number is
// the platform's and not used here.
#include <list>
#include <string>

class ClientApplicationList {
public:
    ClientApplicationList() = default;

    // The instances of the client's agent of that type, in id order, with
    // their names. The zorbit id 0 stands for every zorbit; otherwise only
    // applications of that zorbit count (those of no zorbit belong to 2).
    int getInstanceList(std::list<unsigned long>& ids, std::list<std::string>& names, unsigned long zorbitId,
                        unsigned long clientId, unsigned long appType, void* tran, int mode);
    // The default backup set of the client's agent instance: the one named
    // "defaultBackupSet"; 100 when it has none.
    int getDefaultBackupSet(unsigned long clientId, unsigned long appType, unsigned long instanceId,
                            unsigned long& backupSetId, std::string& name, void* tran);
    // The subclients of the client's agent of that type, in id order, with
    // their names and status bits.
    int getSubclientList(std::list<unsigned long>& ids, std::list<std::string>& names, std::list<int>& flags,
                         unsigned long appType, unsigned long clientId, void* tran, int mode);
};
