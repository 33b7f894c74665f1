#pragma once
// Agent-specific instances, built from the instance id. OracleInstance and
// DB2Instance share their Instance, so a DocumentumInstance (both at once) has
// one instance part and one of each cache.
#include "objmodel/Entities.h"
#include "platform/msg/AppEnums.h"

// The engine an SQL Server instance runs on (301 Aws, 401 Azure; the other
// values are the platform's).
enum VirtualServerInstanceType : int {};

class InstanceTypeVirtualServer : public Instance {
public:
    explicit InstanceTypeVirtualServer(unsigned long instanceId) : Instance(instanceId) {}
    ~InstanceTypeVirtualServer() override = default;

    // The media agent that mounts the instance's Unix virtual machines for
    // file-level browse (its "FBR Unix Media Agent"); 0 when none is set.
    // KM_PROP_BAD_VALUE when not a number, else 0 or the database code.
    int getFBRUnixMediaAgent(unsigned long& clientId, void* tran = nullptr);

    // The Windows media agent that restores files of the instance's machines
    // (SnapshotSettingNames.h; never set: 0). KM_PROP_NOT_FOUND: no such instance.
    int getFBRWinMediaAgent(unsigned long& clientId, void* tran);

    // The kind of hypervisor or cloud the instance reaches (never set: 0).
    // KM_PROP_NOT_FOUND, type untouched: no such instance.
    int getInstanceType(unsigned long long& type, void* tran);
};

class CloudAppsInstance : public Instance {
public:
    explicit CloudAppsInstance(unsigned long instanceId) : Instance(instanceId) {}
    ~CloudAppsInstance() override = default;

    // Appends the clients that run the instance's jobs (its "Member Servers"
    // property, a comma-separated list of client ids; none: nothing).
    // KM_PROP_NOT_FOUND: no such instance; KM_PROP_BAD_VALUE for an entry
    // that is not a number (nothing appended).
    int getMemberServers(std::list<unsigned long>& clientIds, void* tran);
    // The proxy servers as an App::MemberServers text (objmodel/PhysicalNodePropNames.h).
    int getProxyServers(std::string& xml, void* tran);
    // The kind of instance, and its display name (the number as text when
    // the message definitions do not name it).
    int getInstanceType(App::CloudAppsInstanceType& type, void* tran);
    int getInstanceTypeName(std::string& name, void* tran);
};

class RDSInstance : public CloudAppsInstance {
public:
    explicit RDSInstance(unsigned long instanceId) : CloudAppsInstance(instanceId) {}
    ~RDSInstance() override = default;

    // The virtual-server instance the RDS instance is linked to; 0 when it
    // is linked to none. KM_PROP_BAD_VALUE when not a number.
    int getVSAInstanceId(unsigned long& instanceId, void* tran);
};

class OneDriveInstance : public CloudAppsInstance {
public:
    explicit OneDriveInstance(unsigned long instanceId) : CloudAppsInstance(instanceId) {}
    ~OneDriveInstance() override = default;

    // Appends the clients that run the instance's jobs (its "Member Servers"
    // property, a comma-separated list of client ids; none: nothing). The
    // flag is the platform's. KM_PROP_NOT_FOUND: no such instance;
    // KM_PROP_BAD_VALUE for an entry that is not a number (nothing appended).
    int getMemberServers(std::list<unsigned long>& clientIds, void* tran, int flag);
};

class InformixInstance : public Instance {
public:
    explicit InformixInstance(unsigned long instanceId) : Instance(instanceId) {}
    ~InformixInstance() override = default;

    // The server's version text and the most BAR streams it runs
    // (objmodel/StreamSettingNames.h).
    int getInformixVersion(std::string& version, void* tran);
    int getMaxBarStreams(int& streams, void* tran);
};

class MsSqlInstance : public Instance {
public:
    explicit MsSqlInstance(unsigned long instanceId) : Instance(instanceId) {}
    ~MsSqlInstance() override = default;

    int isUseSnapshotWriter(bool& use, void* tran);
    int isUseVSS(bool& use, void* tran);
    // The version text, major version first (8.00.2039 is SQL Server 2000).
    int getSQLVersion(std::string& version, void* tran);

    // The server-type text (never set: empty).
    int getServerType(std::string& type, void* tran);
    // Whether the instance passed validation; messageId receives the message
    // its last validation recorded (0: none). False also when it cannot be read.
    bool IsInstanceValidated(unsigned int& messageId, void* tran);
};

class EDCInstance : public Instance {
public:
    explicit EDCInstance(unsigned long instanceId) : Instance(instanceId) {}
    ~EDCInstance() override = default;

    int getInstanceType(unsigned int& type, void* tran);
};

// The getters of the multi-node instances below read their instance's
// properties (objmodel/PhysicalNodePropNames.h): 0 with the value;
// KM_PROP_NOT_FOUND when it is not recorded, KM_PROP_BAD_VALUE when a
// number is not one, else the database code, the value untouched.
class MSSQLAGInstance : public Instance {
public:
    explicit MSSQLAGInstance(unsigned long instanceId) : Instance(instanceId) {}
    ~MSSQLAGInstance() override = default;

    // The availability group's proxy client, and its replicas as an
    // App::SQLAvailabilityReplicas text.
    int getProxyClientId(unsigned long& clientId, void* tran);
    int getAvailabilityReplicas(std::string& xml, void* tran);
};

class SAPHANAInstance : public Instance {
public:
    explicit SAPHANAInstance(unsigned long instanceId) : Instance(instanceId) {}
    ~SAPHANAInstance() override = default;

    // The clients of the instance's hosts: client ids joined by "+".
    int getDBInstances(std::string& clients, void* tran);
};

class DistributedClusterInstance : public Instance {
public:
    explicit DistributedClusterInstance(unsigned long instanceId) : Instance(instanceId) {}
    ~DistributedClusterInstance() override = default;

    // The client of the cluster's coordinator node.
    int getCoordinatorNode(unsigned long& clientId, void* tran);
    // The kind of cluster, and its display name (the number as text when
    // the message definitions do not name it).
    int getClusterType(App::DistributedClusterType& type, void* tran);
    int getDistributedBackupClusterTypeName(std::string& name, void* tran);
};

class PostgreSQLInstance : public Instance {
public:
    explicit PostgreSQLInstance(unsigned long instanceId) : Instance(instanceId) {}
    ~PostgreSQLInstance() override = default;

    // Never set: false.
    int isStandbyBackupEnabled(bool& on, void* tran);
    int isUseMasterForDataBackup(bool& on, void* tran);
    int isUseMasterForLogBackup(bool& on, void* tran);

    // The instance's standby (its "PostgreSQL Standby Instance" property):
    // 0 with standby set; KM_PROP_NOT_FOUND when it has none, else the
    // database code, standby untouched.
    int getStandbyInstance(int& standby, void* tran);
};

class MySqlInstance : public Instance {
public:
    explicit MySqlInstance(unsigned long instanceId) : Instance(instanceId) {}
    ~MySqlInstance() override = default;

    // Never set: false or 0; the proxy server instance is KM_PROP_NOT_FOUND then.
    int getMySqlMEBEnabled(bool& on, void* tran);
    int getEnableProxyBackup(int& on, void* tran);
    int getRunLogBackupOnProxy(int& on, void* tran);
    int getMysqlProxyServerInstance(unsigned long& instanceId, void* tran);
};

class OracleInstance : public virtual Instance {
public:
    explicit OracleInstance(unsigned long instanceId) : Instance(instanceId) {}
    ~OracleInstance() override = default;
};

class DB2Instance : public virtual Instance {
public:
    explicit DB2Instance(unsigned long instanceId) : Instance(instanceId) {}
    ~DB2Instance() override = default;

    // The storage policy of command-line backups.
    int getDefaultCommandLineSP(unsigned long& policyId, void* tran);
    int getPureScaleInstance(bool& pureScale, void* tran);
    // The partitions of a partitioned (DPF) instance: their number, and one
    // "node,client" token per partition, separated by blanks. Results as the
    // multi-node instances' getters above.
    int getNumberOfPartitionClients(int& count, void* tran);
    int getPartitionClients(std::string& clients, void* tran);
};

class DocumentumInstance : public OracleInstance, public DB2Instance {
public:
    // The shared Instance is built here, once.
    explicit DocumentumInstance(unsigned long instanceId)
        : Instance(instanceId), OracleInstance(instanceId), DB2Instance(instanceId)
    {
    }
    ~DocumentumInstance() override = default;

    // The type of the instance's database (2: SQL) and the client that hosts
    // it; KM_PROP_NOT_FOUND when not recorded, KM_PROP_BAD_VALUE when not a
    // number. The output is written only on 0.
    int getDbType(int& type, void* tran);
    int getDbClientId(int& clientId, void* tran);
};
