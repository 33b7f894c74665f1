#pragma once
// Enumerations of the configuration messages (namespaces App and Ovu) that the library
// passes by number. Only the numbers mean anything to the library, so the
// enumerations name no values.
namespace App {

enum VSAReplicationStatus : int {};  // sync status of a replicated virtual machine
enum DistributedClusterType : int {};  // kind of a distributed data platform's cluster
enum HadoopAppType : int {};           // application a Hadoop backup set protects
enum CloudAppsInstanceType : int {};   // kind of a cloud-apps instance
enum Indexingstatus : int {};          // advanced indexing status of a subclient

}  // namespace App

namespace Ovu {

enum ConfigurationPolicyType : int {};     // kind of a configuration policy (2: content indexing)
enum OVUConfigurationPolicyType : int {};  // agent kind of a configuration policy

}  // namespace Ovu
