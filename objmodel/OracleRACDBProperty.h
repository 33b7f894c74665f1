#pragma once
// The stream counts of the nodes of an Oracle RAC subclient: a subclient
// property of type 117 named KM_ORACLE_RAC_DATA_PROPERTIES (data streams) or
// KM_ORACLE_RAC_LOG_PROPERTIES (log streams), whose value holds three lists
// in step, each a comma-separated list of whole numbers, separated by
// semicolons: the node keys, their stream counts, and a third list kept for
// the agent ("1,2;4,2;0,0": node 1 with 4 streams, node 2 with 2).
#include "objmodel/PropertyCache.h"

#include <string>
#include <vector>

constexpr unsigned int KM_ORACLE_RAC_STREAMS_PROPERTY_TYPE = 117;
constexpr const char* KM_ORACLE_RAC_DATA_PROPERTIES = "Oracle RAC Data Streams";
constexpr const char* KM_ORACLE_RAC_LOG_PROPERTIES = "Oracle RAC Log Streams";

class OracleRACDBProperty : public ApplProperty {
public:
    OracleRACDBProperty(const char* name, unsigned int type, const char* value, unsigned int number)
        : ApplProperty(name, type, value, number)
    {
    }

    // The three lists, replacing what the vectors held: 0; KM_PROP_BAD_VALUE
    // (vectors emptied) when the value is not three lists of whole numbers.
    int GetValue(std::vector<unsigned long long>& nodeKeys, std::vector<unsigned long long>& streams,
                 std::vector<unsigned long long>& third) const;
};
