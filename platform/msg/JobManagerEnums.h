#pragma once
// Enumerations of the job manager's message definitions that the library
// passes around by number: the software-update status of a client and the
// category it falls into. Only the numbers mean anything to the library, so
// the enumerations name no values.
namespace JobManager {

enum KMFerlinUpdateStatus : int {};
enum KMFerlinUpdateCategory : int {};
// Status of one member client of a multi-node job (0 not tried, 1 active,
// 3 finished, 4 failed).
enum MemberStatus : int {};
// Backup status of one virtual machine of a virtual-server backup (0
// succeeded, 1 failed, 3 partly succeeded, 6 killed...).
enum VMClientBkupStatus : int {};

}  // namespace JobManager
