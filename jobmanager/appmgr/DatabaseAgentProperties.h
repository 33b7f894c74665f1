#pragma once
// Types of the database agent properties.
#include "platform/objmodel/KMApplication.h"
#include "platform/objmodel/KMTypes.h"

class DBtran;

namespace App {
// The type of a database subclient, as the agent stores it (a number).
enum DbSubclientType : int {};
}  // namespace App
