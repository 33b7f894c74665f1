#pragma once
// The member clients of a multi-node job (a SharePoint farm, for one): the
// list with a status per member, worked through one active member at a time,
// and kept with the job as its per-job item 27 so that it outlives the object.
//
// Every operation answers 2 for success and 1 for failure. Only one object
// per job may change the list at a time: each store rewrites it whole.
#include "jobmanager/KMManageDBForJM.h"
#include "platform/event/EvEvent.h"
#include "platform/msg/JobManagerEnums.h"
#include "platform/msg/Messages.h"
#include "objmodel/ApplicationId.h"

#include <list>

class JMMemberClients {
public:
    JMMemberClients(long long jobId, const ApplicationId& application);
    // Deleted through base pointers by the host.
    virtual ~JMMemberClients();

    // Fills the list for this kind of application; the base has nothing to
    // fill and answers 1.
    virtual int initMemberClients();

    // Loads the list from the job's item 27 (the list in memory stays as it
    // was when that fails).
    int initFromDB();
    int updateFromDB();
    // Stores the list as the job's item 27, replacing the stored one in one
    // transaction.
    int updateInDB();
    // Every member back to status 0, then stored.
    int resetMemberClients();
    // done: every member has finished (3) or failed (4); an empty list is done.
    int areAllNodesDone(bool& done);
    // partial: some member failed.
    int isPartialSucces(bool& partial);
    // The active member (the first in status 1), after reloading the list;
    // with activate, the next member in status 0 is made active when none is.
    int getActiveMemberClient(JobManager::MemberClient& member, bool activate);
    // The first member in status 0 becomes active; the list is stored either way.
    int setNextMemberClientAsActive();
    // The active member gets the status; the list is stored.
    int updateActiveMemberClientStatus(JobManager::MemberStatus status);

    // The list in memory.
    const JobManager::MemberClients& getMemberClients() const { return m_memberClients; }

protected:
    std::vector<WXMessageBase> members() const;
    void setMembers(const std::vector<WXMessageBase>& members);

    long long m_jobId;
    ApplicationId m_application;
    EvEvent m_event;
    KMManageDBForJM m_db;
    JobManager::MemberClients m_memberClients;
};

// The members of a SharePoint farm: the farm's servers, from the content of
// the job's subclient.
class JMSPPFarmMemberClients : public JMMemberClients {
public:
    using JMMemberClients::JMMemberClients;
    ~JMSPPFarmMemberClients() override = default;

    // 2 built and stored, 1 error, 0 the client is not a SharePoint farm.
    int initMemberClients() override;
    // The server ids named by the subclient's content, ascending, without
    // duplicates; false when an entry names none (ids found before it stay).
    bool GetMemberServersForSubClient(std::list<int>& serverIds);
};
