#pragma once
// Types of the physical-node lookups of multi-node database agents.

// Task option: the proxy client chosen for the restore of an SQL Server
// instance that runs as a cloud database engine (an int).
constexpr unsigned long long PROXYCLIENT_CLIENT_ID = 1770453218;
