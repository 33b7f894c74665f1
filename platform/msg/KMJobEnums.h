#pragma once
// The platform's job enumerations beside those of platform/records/KMTypes.h:
// job states, job control operations, job categories and data-link types. Only
// the numbers the library tests mean anything to it, so the enumerations
// name no values: write static_cast<KMJobState>(5).
#include "platform/records/KMTypes.h"

enum KMJobState : int {};         // state of a live job (1 running, 5 and 14 suspended...)
enum KMJobCntlOp : int {};        // job control operation (2 suspend, 3 resume...)
enum KMJobCategory : int {};      // 1 backup, 2 restore, 3 administrative
enum KMJobDataLinkType : int {};  // kind of link between a parent and a child job (7 per virtual machine)
enum KMInitiatedFrom : int {};    // how a job was started (3 by a schedule...)
