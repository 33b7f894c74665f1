#pragma once
// Types of the database agent properties.
#include "objmodel/KMApplication.h"
#include "platform/records/KMTypes.h"

class DBtran;

namespace App {
// The type of a database subclient, as the agent stores it (a number).
enum DbSubclientType : int {};
}  // namespace App
