#pragma once
// The calling process as the platform describes it.

class MDProcess {
public:
    MDProcess() = default;

    // Reads the calling process's details; until then the id is 0.
    void setProcessInfo();
    unsigned int getProcessId() const { return m_processId; }

private:
    unsigned int m_processId = 0;
};
