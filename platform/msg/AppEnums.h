#pragma once
// Enumerations of the configuration messages (namespace App) that the library
// passes by number. Only the numbers mean anything to the library, so the
// enumerations name no values.
namespace App {

enum VSAReplicationStatus : int {};  // sync status of a replicated virtual machine
enum Indexingstatus : int {};        // advanced indexing status of a subclient

}  // namespace App
