#pragma once
// The application record a host passes in to be filled: an application
// (subclient) by its names, its ids and its application number. A plain
// value type; it reads nothing by itself.
#include "platform/records/KMTypes.h"

#include <string>

class KMApplication {
public:
    KMApplication() = default;

    // The number form, "zorbit:application": true when the text is one (both
    // parts whole numbers); the number string and both ids are then set.
    bool init(const char* appNumber);
    // The name forms: true when a client name is given (the other names may
    // be null: empty). The five-name form leaves the instance name empty.
    bool init(const char* zorbitName, const char* clientName, KMAppType appType, const char* instanceName,
              const char* subclientName, const char* backupSetName);
    bool init(const char* zorbitName, const char* clientName, KMAppType appType, const char* subclientName,
              const char* backupSetName);

    void setNumerics(int clientId, int subclientId, int backupSetId);
    void setNumerics(int clientId, int instanceId, int subclientId, int backupSetId);
    void setNumberString(const char* number) { m_number = number ? number : ""; }
    void setShortClient(const char* name) { m_shortClient = name ? name : ""; }
    void setAppTypeName(const char* name) { m_appTypeName = name ? name : ""; }

    KMAppType getAppType() const { return m_appType; }
    int getZorbitId() const { return m_zorbitId; }
    int getAppId() const { return m_appId; }
    int getClientId() const { return m_clientId; }
    int getInstanceId() const { return m_instanceId; }
    int getSubclientId() const { return m_subclientId; }
    // The same two ids, as the proxy resolvers spell them.
    int getSubclientID() const { return m_subclientId; }
    int getClientID() const { return m_clientId; }
    int getInstanceID() const { return m_instanceId; }
    int getBackupSetId() const { return m_backupSetId; }
    const std::string& getZorbitName() const { return m_zorbitName; }
    const std::string& getClientName() const { return m_clientName; }
    const std::string& getInstanceName() const { return m_instanceName; }
    const std::string& getSubclientName() const { return m_subclientName; }
    const std::string& getBackupSetName() const { return m_backupSetName; }
    const std::string& getNumberString() const { return m_number; }
    const std::string& getShortClient() const { return m_shortClient; }
    const std::string& getAppTypeName() const { return m_appTypeName; }

private:
    KMAppType m_appType = static_cast<KMAppType>(0);
    int m_zorbitId = 0;
    int m_appId = 0;
    int m_clientId = 0;
    int m_instanceId = 0;
    int m_subclientId = 0;
    int m_backupSetId = 0;
    std::string m_zorbitName;
    std::string m_clientName;
    std::string m_instanceName;
    std::string m_subclientName;
    std::string m_backupSetName;
    std::string m_number;
    std::string m_shortClient;
    std::string m_appTypeName;
};
