#pragma once
// Types of the software-update status rows of a job's clients.
#include <string>

class DBtran;
class EvMessageContainer;

// The discover-phase status of a client; only the numbers mean anything
// here (5: the client belongs to a foreign zorbit, whose name goes with it).
enum KMFerlinDiscoverPhaseStatus : int {};
