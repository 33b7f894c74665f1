#pragma once
// What the pending-jobs and job-details declarations need.
#include <list>
#include <string>

class DBtran;
