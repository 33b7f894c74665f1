#pragma once
// What the storage-policy and copy checks' declarations need.
#include <string>

class DBtran;
