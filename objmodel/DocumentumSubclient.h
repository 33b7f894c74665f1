#pragma once
// The Documentum subclient: which parts of the repository its backup takes
// (FTI, SA, database, archive logs, control and SP files), the processes run
// around the database and SA backups, and its FTI and SA content. All kept as
// subclient properties; a subclient without a configuration row answers
// KM_PROP_NOT_FOUND, a switch that is not a number KM_PROP_BAD_VALUE.
#include "objmodel/Entities.h"

#include <list>
#include <string>
#include <vector>

class DocumentumSubclient : public SubclientConf {
public:
    explicit DocumentumSubclient(unsigned long subclientId) : SubclientConf(subclientId) {}
    ~DocumentumSubclient() override = default;

    // Selections (never set: false).
    int getBackupFTI(bool& on, void* tran);
    int getBackupSA(bool& on, void* tran);
    int getBackupDB(bool& on, void* tran);
    int getBackupArchiveLog(bool& on, void* tran);
    int getControlFileBackup(bool& on, void* tran);
    int getSpFileBackup(bool& on, void* tran);

    // Process texts (never set: empty).
    int getPreDbBkpProcess(std::string& text, void* tran);
    int getPostDbBkpProcess(std::string& text, void* tran);
    int getPreSABkpProcess(std::string& text, void* tran);
    int getPostSABkpProcess(std::string& text, void* tran);

    // Content: appends each entry's row id, its text as stored and, for the
    // entries that name a path, the path. An entry kept as anything but a
    // text is KM_PROP_BAD_VALUE, with what came before it appended.
    int getFTIList(std::list<unsigned long>& ids, std::list<std::string>& entries, std::list<std::string>& paths,
                   void* tran);
    int getSAList(std::list<unsigned long>& ids, std::list<std::string>& entries, std::list<std::string>& paths,
                  void* tran);

    // ---- streams (objmodel/StreamSettingNames.h) ----
    // Appends the clients of the SA backup and their stream counts, in step
    // and in the order they were added; none: 0, nothing appended. An entry
    // that is not "<client id>,<streams>" is KM_PROP_BAD_VALUE, with what
    // came before it appended.
    int getStreams(std::vector<unsigned long>& clientIds, std::vector<int>& streams, void* tran);
    // Whether a smallest data stream count is set (never set: false), and that count.
    int getDataThresholdBool(bool& set, void* tran);
    int getDataThreshold(int& streams, void* tran);
    // The database's data and log streams.
    int getDataBkpStream(int& streams, void* tran);
    int getLogBkpStream(int& streams, void* tran);
};
