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
    // Whether it is Windows: its platform family is "Windows". An unknown id
    // is not Windows (0, false); otherwise the database code.
    int IsWindows(int osId, bool& isWindows);
    // The four texts of an operating system: its name, its platform family,
    // its version and its processor. The records keep no version or
    // processor, so those two come back empty. 0 with the texts; 100 for an
    // unknown id, else the database code, the texts untouched.
    int GetSIMOperatingSystemInforFromOsID(std::string& name, std::string& family, std::string& version,
                                           std::string& processor, int osId);
};
