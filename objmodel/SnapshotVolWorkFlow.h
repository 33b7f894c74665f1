#pragma once
// A workflow of snapshot volumes (APP_SnapshotVolWorkFlow), by its id.
#include <string>

class SnapshotVolWorkFlow {
public:
    explicit SnapshotVolWorkFlow(unsigned long workflowId) : m_workflowId(workflowId) {}

    // 0 with the text (empty when none is recorded); 100 when there is no
    // such workflow, else the database code; the text untouched then.
    int getName(std::string& name, void* tran = nullptr);
    int getMountHostName(std::string& host, void* tran = nullptr);

    unsigned long getWorkflowId() const { return m_workflowId; }

private:
    unsigned long m_workflowId;
};
