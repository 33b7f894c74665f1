#pragma once
// Types of the per-job miscellaneous items (rows of JMMisc).
#include "jobmanager/JMSharedRecords.h"

#include <list>
#include <string>

// What a JMMisc row means. Every row the library writes has selfRefId 0;
// "local" below is the local zorbit, "given" the zorbit the caller passes.
enum JMMiscItemType : int {
    JM_MISC_ITEM_ANY = 0,                        // no condition on the type
    JM_MISC_SHADOW_COPY = 1,                     // intData number, data text; local
    JM_MISC_NAS_BACKUP_CONTEXT = 2,              // as shadow copies
    JM_MISC_RESTORE_RESTART_VALUE = 4,           // intData key, data "%lld"; one per job and key
    JM_MISC_INDEX_RESTORE_DETAILS = 6,           // intData, data: first of the three cached rows
    JM_MISC_INDEX_RESTORE_RESERVATION = 7,       // intData: second cached row
    JM_MISC_INDEX_RESTORE_CACHED_AT = 8,         // intData: when cached (seconds)
    JM_MISC_INDEXING_FAILED = 9,                 // a flag: set while a row exists
    JM_MISC_SOURCE_VOLUME = 13,                  // intData volume id, data ""
    JM_MISC_USER_FAILURE_REASON = 15,            // data the reason a user typed; one per job
    JM_MISC_SNAP_TO_TAPE_TARGET = 16,            // intData storage policy id
    JM_MISC_SUSPENDED_AT = 21,                   // intData when the current suspension began
    JM_MISC_SUSPENDED_TOTAL = 22,                // intData seconds suspended in all; one per job
    JM_MISC_INDEXING_FAILED_NO_RESTORE = 23,     // a flag, set and cleared with type 9
    JM_MISC_SIDB_STORE = 25,                     // intData, data; one per job
    JM_MISC_MEMBER_CLIENTS = 27,                 // data the serialized member-clients message
    JM_MISC_EXCHANGE_DB_STATUS = 28,             // data the serialized Exchange database message
    JM_MISC_COMPLETION_SUBSCRIBER = 29,          // attribute, intData, data; read, never written
    JM_MISC_MULTI_NODE_RESERVATION = 34,         // attribute, intData -1 until processed, data "%d:%d:%d"
    JM_MISC_ALLOCATION_REQUEST = 35,             // data "key:data"; one per job
    JM_MISC_INDEXING_FAILED_TIME = 36,           // intData when indexing failed (seconds)
    JM_MISC_NAS_PROXY_MA = 37,                   // intData media agent id; one per media agent
    JM_MISC_INDEX_CARRY_FORWARD = 41,            // intData > 0: set; read only
    JM_MISC_NETWORK_PROXY = 79,                  // intData 0, data ""; tested and removed only
    JM_MISC_SELECTIVE_VM_CLIENT = 81,            // intData client id
    JM_MISC_REMOTE_CACHE_CLIENT = 82,            // attribute and intData, two ids
    JM_MISC_LAST_NAS_MA = 83,                    // intData media agent id; one per job
};

// Cached index-restore details (types 6, 7, 8) expire this many seconds after
// they were cached.
constexpr long long JM_MISC_INDEX_RESTORE_EXPIRY_SECONDS = 601;
