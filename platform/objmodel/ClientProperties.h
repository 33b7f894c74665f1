#pragma once
// The property set of a client, built from its id: properties kept as the
// client's rows of APP_ClientProp. Getters return 0 with the value, or the
// database code; a flag that was never set reads as false.
#include <list>
#include <string>

class ClientProperties {
public:
    explicit ClientProperties(unsigned long clientId) : m_clientId(clientId) {}

    unsigned long getClientId() const { return m_clientId; }

    // Its "Virtual Client" property.
    int isVirtualClient(bool& isVirtual, void* tran);
    // True when the client holds an RSA public key (a non-empty "RSA Public
    // Key" property); false also when it cannot be read.
    bool isRSAPubKeyPresent(void* tran);
    // The client's version information ("Version Info": the service pack and
    // the revision, "<servicePack>,<revision>"); KM_PROP_NOT_FOUND when none.
    int getVersionInfo(std::string& text, void* tran);
    // Appends the member servers of the client's object server (the ids of
    // its "Object Server Member Servers" property, a comma-separated list);
    // none: 0, nothing appended.
    int getObjServerMemberServers(std::list<unsigned long>& servers, void* tran);
    // Its "User Centric Client" property, and the client it is associated
    // with ("User Centric Client Association"; KM_PROP_NOT_FOUND when none).
    int isUserCentricClient(bool& userCentric, void* tran);
    int getUserCentricClientAssociation(unsigned long& clientId, void* tran);
    // Sets its "Power Request Pending" property (a client that waits to be
    // powered on). 0 or the database code.
    int setIsPowerRequestPending(int pending, void* tran);

private:
    unsigned long m_clientId;
};

// The two numbers of a client's version information, in the order the text
// holds them ("28,14": 28 and 14); a number that is missing reads as 0.
// 0 when the text held both, else 1.
int ParseSPVersionInfo(const std::string& text, int& first, int& second);
