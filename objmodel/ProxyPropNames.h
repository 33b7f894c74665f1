#pragma once
// Names of the properties that say which proxy runs a subclient's jobs, and
// the media agent a virtual-server instance mounts Unix file systems with.
namespace kmobj {
namespace proxyprop {
// a subclient (APP_SubClientProp), read as they stood at its reference time
constexpr const char* kProxyClientId = "Proxy Client Id";  // the proxy's client id as text (0: none)
constexpr const char* kProxyHost = "Proxy Host";           // the proxy's network host name
// an instance (APP_InstanceProp): a virtual-server instance's FBR Unix media agent
constexpr const char* kFBRUnixMediaAgent = "FBR Unix Media Agent";  // client id as text (0: none)
}  // namespace proxyprop
}  // namespace kmobj
