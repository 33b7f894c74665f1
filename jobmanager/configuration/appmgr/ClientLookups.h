#pragma once
// Types of the client lookups and access control.
#include <string>

class DBtran;
