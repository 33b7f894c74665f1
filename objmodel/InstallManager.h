#pragma once
// The install manager's readers of client software records (operating
// systems among them), built on the caller's stack with a transaction or null.
#include <string>

// The install manager's log context.
class KMSimLog {
public:
    KMSimLog() = default;
};

class KmInstallManagerDBInterface {
public:
    explicit KmInstallManagerDBInterface(void* tran = nullptr) : m_tran(tran) {}
    virtual ~KmInstallManagerDBInterface() = default;

    const std::string& getErrorString() const { return m_error; }

protected:
    void* m_tran;
    std::string m_error;
    KMSimLog m_log;
};

class KmInstallManagerDBReaderInterface : public KmInstallManagerDBInterface {
public:
    explicit KmInstallManagerDBReaderInterface(void* tran = nullptr) : KmInstallManagerDBInterface(tran) {}
    ~KmInstallManagerDBReaderInterface() override = default;
};

class KMSimOperatingSystem : public KmInstallManagerDBReaderInterface {
public:
    explicit KMSimOperatingSystem(void* tran = nullptr) : KmInstallManagerDBReaderInterface(tran) {}
    ~KMSimOperatingSystem() override = default;

    // Whether the operating system of that id (simOperatingSystem) is AIX:
    // its platform family is "AIX". An unknown id is not AIX (0, false);
    // otherwise the database code, with the error text kept.
    int IsAIX(int osId, bool& isAix);
};
