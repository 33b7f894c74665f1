#pragma once
// Types of the Oracle multi-instance backup jobs.
#include <list>
#include <string>
#include <vector>

class DBtran;
