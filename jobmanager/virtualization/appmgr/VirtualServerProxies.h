#pragma once
// Types of the virtual-server proxy lookups: the proxy and service-pack pair
// and the task option that names a job's proxy.
#include "platform/records/KMTypes.h"

#include <string>

// A pair of ids; for the proxies of a virtual-server client, the proxy's
// client id and its service-pack number.
struct IdIdItem {
    int first = 0;
    int second = 0;
};

// Task option: the proxy client chosen for a snapshot or application-aware
// job (an int).
constexpr unsigned long long PROXYFORSNAPCLIENTS_CLIENT_ID = 162972553;
