#pragma once
// Names of the properties that say which machines run an agent's jobs: its
// proxy, member servers and access node, and where a subclient's content or
// archiving lives.
namespace kmobj {
namespace msprop {
// a client's agent (APP_OVUProp)
constexpr const char* kSRMProxyClientId = "SRM Proxy Client Id";
constexpr const char* kSRMProxyAgent = "SRM Proxy Agent";
constexpr const char* kSRMProxyAgentType = "SRM Proxy Agent Type";
constexpr const char* kMemberServers = "Member Servers";  // also of an instance (APP_InstanceProp)
constexpr const char* kAccessNode = "Access Node";
// a client (APP_ClientProp): the member servers of an Office 365 SharePoint pseudo-client
constexpr const char* kO365SharePointMemberServers = "O365 SharePoint Member Servers";
// a subclient (APP_SubClientProp)
constexpr const char* kDBArchiveConfigOptions = "DB Archive Configuration Options";
constexpr const char* kSharePointSqlClientId = "SharePoint SQL Client Id";
constexpr const char* kSharePointContentDBServerName = "SharePoint Content DB Server Name";
constexpr const char* kSharePointRBSClientId = "SharePoint RBS Client Id";
}  // namespace msprop
}  // namespace kmobj
