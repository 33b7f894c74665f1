#pragma once
// Types of the backup-cycle bookkeeping: lists of subclient ids.
#include <list>

class DBtran;
