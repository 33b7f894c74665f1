/*
 * Declares agent-specific instance types that add nothing of their own: each constructor passes
 * the instance id on to Instance, which supplies every cache and callback. CloudAppsInstance is
 * the shared base of RDSInstance and OneDriveInstance. OracleInstance and DB2Instance inherit
 * Instance virtually, so a class deriving from both holds a single Instance.
 */
#pragma once
// Agent-specific instances, built from the instance id. OracleInstance and
// DB2Instance share their Instance, so a DocumentumInstance (both at once) has
// one instance part and one of each cache.
#include "platform/objmodel/Entities.h"

class InstanceTypeVirtualServer : public Instance {
public:
    explicit InstanceTypeVirtualServer(unsigned long instanceId) : Instance(instanceId) {}
    ~InstanceTypeVirtualServer() override = default;
};

class CloudAppsInstance : public Instance {
public:
    explicit CloudAppsInstance(unsigned long instanceId) : Instance(instanceId) {}
    ~CloudAppsInstance() override = default;
};

// Two levels of plain inheritance: the id passes through CloudAppsInstance to Instance.
class RDSInstance : public CloudAppsInstance {
public:
    explicit RDSInstance(unsigned long instanceId) : CloudAppsInstance(instanceId) {}
    ~RDSInstance() override = default;
};

class OneDriveInstance : public CloudAppsInstance {
public:
    explicit OneDriveInstance(unsigned long instanceId) : CloudAppsInstance(instanceId) {}
    ~OneDriveInstance() override = default;
};

class InformixInstance : public Instance {
public:
    explicit InformixInstance(unsigned long instanceId) : Instance(instanceId) {}
    ~InformixInstance() override = default;
};

class MsSqlInstance : public Instance {
public:
    explicit MsSqlInstance(unsigned long instanceId) : Instance(instanceId) {}
    ~MsSqlInstance() override = default;
};

class EDCInstance : public Instance {
public:
    explicit EDCInstance(unsigned long instanceId) : Instance(instanceId) {}
    ~EDCInstance() override = default;
};

class MSSQLAGInstance : public Instance {
public:
    explicit MSSQLAGInstance(unsigned long instanceId) : Instance(instanceId) {}
    ~MSSQLAGInstance() override = default;
};

class SAPHANAInstance : public Instance {
public:
    explicit SAPHANAInstance(unsigned long instanceId) : Instance(instanceId) {}
    ~SAPHANAInstance() override = default;
};

class DistributedClusterInstance : public Instance {
public:
    explicit DistributedClusterInstance(unsigned long instanceId) : Instance(instanceId) {}
    ~DistributedClusterInstance() override = default;
};

class PostgreSQLInstance : public Instance {
public:
    explicit PostgreSQLInstance(unsigned long instanceId) : Instance(instanceId) {}
    ~PostgreSQLInstance() override = default;
};

class MySqlInstance : public Instance {
public:
    explicit MySqlInstance(unsigned long instanceId) : Instance(instanceId) {}
    ~MySqlInstance() override = default;
};

// When an OracleInstance is built on its own, this Instance(instanceId) sets the id. When it is a
// base of a class that also names Instance, this initializer is skipped, because only the
// most-derived class builds a virtual base.
class OracleInstance : public virtual Instance {
public:
    explicit OracleInstance(unsigned long instanceId) : Instance(instanceId) {}
    ~OracleInstance() override = default;
};

class DB2Instance : public virtual Instance {
public:
    explicit DB2Instance(unsigned long instanceId) : Instance(instanceId) {}
    ~DB2Instance() override = default;
};

// Instance has no default constructor, so this class must name Instance in its own initializer
// list or it would not compile. The Oracle and DB2 parts then see the same instance id and the
// same caches.
class DocumentumInstance : public OracleInstance, public DB2Instance {
public:
    // The shared Instance is built here, once.
    explicit DocumentumInstance(unsigned long instanceId)
        : Instance(instanceId), OracleInstance(instanceId), DB2Instance(instanceId)
    {
    }
    ~DocumentumInstance() override = default;
};
