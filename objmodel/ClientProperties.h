#pragma once
// The property set of a client, built from its id: properties kept as the
// client's rows of APP_ClientProp. Getters return 0 with the value, or the
// database code; a flag that was never set reads as false.
#include "objmodel/PropertyCache.h"

#include <list>
#include <string>

// A client property that names a member server of the client's Exchange DAG
// (type 125): its name is the member's network host name, as the release
// check finds the member (KMClient(name, true, 0)).
class DAGMemberServerProperty : public ApplProperty {
public:
    DAGMemberServerProperty(const char* name, unsigned int type, const char* value, unsigned int number);
    bool isSelectedForDAGClient() const { return m_selected; }
    bool isExchDBOvuInstalled() const { return m_exchDBInstalled; }

private:
    bool m_selected = false;
    bool m_exchDBInstalled = false;
};

// Client properties that name the virtual machine a client stands for.
constexpr const char* KM_PROP_VIRTUAL_SERVER_INSTANCE_UUID = "Virtual Server Instance UUID";
constexpr const char* KM_PROP_VIRTUAL_SERVER_GUID = "Virtual Server GUID";

// A client found by one of its properties.
struct ClientWithProperty {
    unsigned long clientId = 0;
    std::string clientName;
};

class ClientProperties : public ApplProperties {
public:
    explicit ClientProperties(unsigned long clientId) : m_clientId(clientId) {}

    // Every current property of the client, in the order they were added
    // (member servers of a DAG as DAGMemberServerProperty). 0 or the
    // database code.
    int getProperties(PropertiesList& list, void* tran = nullptr) override;
    // The media agent detected for NDMP (0 when none) and the name of the
    // media agent configured for a NAS client (KM_PROP_NOT_FOUND when none).
    int getDetectMAForNDMP(unsigned long& mediaAgentId, void* tran);
    int getNASMediaAgentName(std::string& name, void* tran);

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
    // Whether the client is a SharePoint farm (its "SharePoint Farm Client"
    // property is a non-zero number; none: false). 0 or the database code.
    int isSharePointFarmClient(bool& farm, void* tran);
    // A client the virtual-server agent discovered (a virtual machine): its
    // "VSA Discovered Client" flag, and the virtual-server subclient that
    // discovered it ("VSA Discovered Subclient Id"; KM_PROP_NOT_FOUND, id
    // untouched, when none is recorded). Other results as getFlagProp.
    int isVirtualServerDiscoveredClient(bool& discovered, void* tran);
    int getVSADiscoveredSubclientId(unsigned long& subclientId, void* tran);

    // ---- agent settings (names in AgentSettingNames.h): a client without
    // a row is KM_PROP_NOT_FOUND; a value never set reads as 0 ----
    int getClientAppType(int& type, void* tran);
    int isOffice365PseudoClient(bool& pseudo, void* tran);
    int getCaseManagerCaseType(int& type, void* tran);
    // The client that is the physical machine under this one (a client that
    // is its own physical node has its own id); KM_PROP_NOT_FOUND when none
    // is recorded.
    int getCurrentPhysicalNode(unsigned long& nodeId, void* tran);

    // When the client was last upgraded (seconds); KM_PROP_NOT_FOUND, time
    // unchanged, when it never was.
    int getClientUpgradeTime(unsigned long long& time, void* tran = nullptr);

    // ---- a virtual machine's client: texts its status reports recorded
    // (KM_PROP_NOT_FOUND, text unchanged, when none was) ----
    int getVMName(std::string& text, void* tran = nullptr);
    int getVMDatastore(std::string& text, void* tran = nullptr);
    int getVMHardwareVersion(std::string& text, void* tran = nullptr);
    int getVMHostVersion(std::string& text, void* tran = nullptr);
    int getVMInstanceSize(std::string& text, void* tran = nullptr);
    int getVMOperatingSystem(std::string& text, void* tran = nullptr);
    int getVMToolsVersion(std::string& text, void* tran = nullptr);
    // ---- and what the status reports write (0 or the database code) ----
    int setVMDatastore(const std::string& text, void* tran = nullptr);
    int setVMHardwareVersion(const std::string& text, void* tran = nullptr);
    int setVMHostVersion(const std::string& text, void* tran = nullptr);
    int setVMInstanceSize(const std::string& text, void* tran = nullptr);
    int setVMOperatingSystem(const std::string& text, void* tran = nullptr);
    int setVMToolsVersion(const std::string& text, void* tran = nullptr);
    int setVSAProjectId(const std::string& text, void* tran = nullptr);
    // The client's virtual-entity flags; KM_PROP_NOT_FOUND, flags unchanged,
    // when it has none.
    int getVMVirtualEntityFlags(unsigned long& flags, void* tran = nullptr);
    int setVMVirtualEntityFlags(unsigned long flags, void* tran = nullptr);
    // The instance the virtual machine belongs to; KM_PROP_NOT_FOUND,
    // instanceId unchanged, when none is recorded.
    int getVMInstanceID(unsigned long& instanceId, void* tran = nullptr);
    int setVMInstanceID(unsigned long instanceId, void* tran = nullptr);
    int setVMDeletionTime(long long time, void* tran = nullptr);
    int setVMHeartbeat(int time, void* tran = nullptr);
    int setHostCPUSockets(int sockets, void* tran = nullptr);

    // Appends the clients whose current property of that name holds value
    // (compared without case), in order of client id; a client without its
    // configuration row has an empty name. 0, or the database code with
    // errorText set. Any object answers: its own client is not used.
    int getClientInfoWithProperty(std::list<ClientWithProperty>& clients, const char* property,
                                  const std::string& value, std::string& errorText, void* tran = nullptr);

    // ---- indexing (objmodel/StoragePropNames.h; a client without a row is
    // KM_PROP_NOT_FOUND; never set reads as 0 or false) ----
    int getDataClassificationPlanId(int& planId, void* tran);
    int getUsingIndexingV2_1(bool& on, void* tran);
    int setUsingIndexingV2_1(bool on, void* tran);
    // The virtual-server subclient that cataloged the client successfully.
    int getVSASubclientSuccessfullyCataloged(unsigned long& subclientId, void* tran);
    // A flag of the client's property set by property id (1016: the
    // content-indexing engine); KM_PROP_NOT_FOUND for an id it does not know.
    int getPropertyFlag(unsigned int propertyId, bool& on, void* tran);

    // The text of a getter's result code.
    static std::string getErrorString(int code);

private:
    unsigned long m_clientId;
};

// The two numbers of a client's version information, in the order the text
// holds them ("28,14": 28 and 14); a number that is missing reads as 0.
// 0 when the text held both, else 1.
int ParseSPVersionInfo(const std::string& text, int& first, int& second);
