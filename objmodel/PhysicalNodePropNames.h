#pragma once
// Names of the properties that say which physical machines stand behind a
// multi-node database instance, a distributed cluster or a cloud
// application instance, and what kind of cluster or instance it is.
namespace kmobj {
namespace nodeprop {
// an instance (APP_InstanceProp)
constexpr const char* kDB2PartitionCount = "DB2 Partition Count";      // a number
constexpr const char* kDB2PartitionClients = "DB2 Partition Clients";  // "node,client" tokens, blank-separated
constexpr const char* kSAPHANADBInstances = "SAP HANA DB Instances";   // client ids joined by "+"
constexpr const char* kMSSQLAGProxyClient = "MSSQL AG Proxy Client Id";
constexpr const char* kMSSQLAGReplicas = "MSSQL Availability Replicas";  // an App::SQLAvailabilityReplicas text
constexpr const char* kCoordinatorNode = "Coordinator Node";             // a client id
constexpr const char* kDistributedClusterType = "Distributed Cluster Type";
constexpr const char* kCloudAppsProxyServers = "Proxy Servers";  // an App::MemberServers text
constexpr const char* kCloudAppsInstanceType = "Cloud Apps Instance Type";
constexpr const char* kRDSVSAInstanceId = "VSA Instance Id";  // the linked virtual-server instance
// a backup set (APP_BackupSetProp)
constexpr const char* kHadoopAppType = "Hadoop App Type";
// a client's agent (APP_OVUProp)
constexpr const char* kSQLCloudProxyServers = "Cloud Proxy Servers";  // an App::MemberServers text
}  // namespace nodeprop
}  // namespace kmobj
