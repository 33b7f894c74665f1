#pragma once
// Types of client readiness and replication pairs.
class DBtran;
