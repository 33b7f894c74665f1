// The stream settings of agents spread over several machines: the clients
// and streams of a Documentum subclient, the nodes of an Oracle RAC
// instance and the per-node stream counts of an Oracle RAC subclient.
#include "objmodel/Adapters.h"
#include "objmodel/AgentProps.h"
#include "objmodel/DocumentumSubclient.h"
#include "objmodel/OracleRACDBProperty.h"
#include "objmodel/PropertyLists.h"
#include "objmodel/StreamSettingNames.h"
#include "objmodel/SubclientTypes.h"
#include "platform/settings/KMGlobalParam.h"

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>

using kmobj::PropOwner;
namespace ss = kmobj::streamsetting;

namespace {

// Whole numbers separated by sep, nothing else (blanks around them allowed);
// a blank text is an empty list.
bool numberList(const std::string& text, char sep, std::vector<unsigned long long>& out)
{
    // out is emptied first. On failure it may still hold the items parsed before the bad one.
    out.clear();
    // Empty or all-blank text is a valid empty list.
    if (text.find_first_not_of(' ') == std::string::npos)
        return true;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(sep, start);
        // The item runs from start up to the next separator, or to the end when there is none.
        std::string item = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const size_t first = item.find_first_not_of(' ');
        // An empty or blank item fails the whole list, as in "1,,2" or the trailing comma of "1,".
        if (first == std::string::npos)
            return false;
        // The blanks are trimmed on both sides, so " 4 " becomes "4".
        item = item.substr(first, item.find_last_not_of(' ') - first + 1);
        // Only digits may remain. A sign, tab or decimal point fails, so strtoull never sees "-1",
        // which it would wrap to a huge value.
        if (item.find_first_not_of("0123456789") != std::string::npos)
            return false;
        // errno is reset so that ERANGE from a value too large for unsigned long long is the only
        // error caught.
        errno = 0;
        const unsigned long long v = std::strtoull(item.c_str(), nullptr, 10);
        if (errno != 0)
            return false;
        out.push_back(v);
        if (end == std::string::npos)
            return true;
        // Parsing continues after the separator. For example " 4, 2" yields the items " 4" and "
        // 2", giving [4, 2].
        start = end + 1;
    }
}

// A stream count that is not configured is KM_PROP_NOT_FOUND (see
// objmodel/StreamSettingNames.h).
int multiNodeStreamCount(unsigned long subclientId, const char* name, int& value, void* tran)
{
    long long v = 0;
    const int rc = kmobj::getProp(PropOwner::Subclient, subclientId, name, v, tran);
    // value is assigned only on success and is narrowed from long long to int.
    if (rc == 0)
        value = static_cast<int>(v);
    return rc;
}

}  // namespace

// ---- Documentum ----

int DocumentumSubclient::getStreams(std::vector<unsigned long>& clientIds, std::vector<int>& streams, void* tran)
{
    // A subclient that does not exist returns its own code rather than empty vectors.
    int rc = kmobj::subclientExists(getSubclientId(), tran);
    if (rc != 0)
        return rc;
    std::vector<kmobj::PropRow> rows;
    // There is one current row per client, each holding "clientId,streams", read in id order.
    rc = kmobj::getPropRows(PropOwner::Subclient, getSubclientId(), ss::kDctmClientStreams, rows, 0, tran);
    if (rc != 0)
        return rc;
    std::vector<unsigned long long> pair;
    for (const kmobj::PropRow& row : rows) {
        // Any row that is not exactly two numbers fails the call. The vectors are never cleared,
        // so they keep what they held before and any entries from earlier rows. For example "12,3"
        // adds client 12 with 3 streams.
        if (!numberList(row.value, ',', pair) || pair.size() != 2)
            return KM_PROP_BAD_VALUE;
        clientIds.push_back(static_cast<unsigned long>(pair[0]));
        streams.push_back(static_cast<int>(pair[1]));
    }
    return 0;
}

int DocumentumSubclient::getDataThresholdBool(bool& set, void* tran)
{
    return kmobj::readSetting(PropOwner::Subclient, getSubclientId(), ss::kDctmDataThresholdSet, set, tran);
}

int DocumentumSubclient::getDataThreshold(int& streams, void* tran)
{
    // When the count is not configured the call gives KM_PROP_NOT_FOUND and streams is left
    // untouched.
    return multiNodeStreamCount(getSubclientId(), ss::kDctmDataThreshold, streams, tran);
}

int DocumentumSubclient::getDataBkpStream(int& streams, void* tran)
{
    return multiNodeStreamCount(getSubclientId(), ss::kDctmDataStreams, streams, tran);
}

int DocumentumSubclient::getLogBkpStream(int& streams, void* tran)
{
    return multiNodeStreamCount(getSubclientId(), ss::kDctmLogStreams, streams, tran);
}

// ---- Oracle RAC ----

int OracleRacInstance::getRacInstanceList(unsigned long instanceId, std::list<OracleRacInstanceInfo>& nodes,
                                          void* tran)
{
    // An instance that does not exist returns its own code before any rows are read.
    int rc = kmobj::entityExists(PropOwner::Instance, instanceId, tran);
    if (rc != 0)
        return rc;
    std::vector<kmobj::PropRow> rows;
    rc = kmobj::getPropRows(PropOwner::Instance, instanceId, ss::kOracleRacNode, rows, 0, tran);
    if (rc != 0)
        return rc;
    std::vector<unsigned long long> pair;
    for (const kmobj::PropRow& row : rows) {
        if (!numberList(row.value, ',', pair) || pair.size() != 2)
            return KM_PROP_BAD_VALUE;
        OracleRacInstanceInfo node;
        // Each row is "nodeKey,nodeId". value2 carries the owning instance id, and nodes is
        // appended to, never cleared.
        node.nodeKey = pair[0];
        node.value2 = instanceId;
        node.nodeId = pair[1];
        nodes.push_back(node);
    }
    return 0;
}

int OracleRACDBProperty::GetValue(std::vector<unsigned long long>& nodeKeys, std::vector<unsigned long long>& streams,
                                  std::vector<unsigned long long>& third) const
{
    const std::string& value = getValue();
    // The value is split at its first two semicolons. For "1,2;4,2;0,0", first is 3 and second is
    // 7, giving the lists [1,2], [4,2] and [0,0].
    const size_t first = value.find(';');
    // With no first semicolon, second is npos as well, and the call fails.
    const size_t second = first == std::string::npos ? std::string::npos : value.find(';', first + 1);
    // A third semicolon fails the call. ";;" passes and yields three empty lists, since numberList
    // accepts empty text.
    if (second == std::string::npos || value.find(';', second + 1) != std::string::npos ||
        !numberList(value.substr(0, first), ',', nodeKeys) ||
        !numberList(value.substr(first + 1, second - first - 1), ',', streams) ||
        !numberList(value.substr(second + 1), ',', third)) {
        // All three vectors are emptied, so none keeps a partial parse.
        nodeKeys.clear();
        streams.clear();
        third.clear();
        return KM_PROP_BAD_VALUE;
    }
    return 0;
}

int OracleBackpack::getPropertiesCallback(const char* name, unsigned long long type, const char* value,
                                          unsigned long long number)
{
    // Only properties of type 117 become OracleRACDBProperty objects; every other type goes to
    // Subclient's handler.
    if (type != KM_ORACLE_RAC_STREAMS_PROPERTY_TYPE)
        return Subclient::getPropertiesCallback(name, type, value, number);
    return addToPropCache(std::make_unique<OracleRACDBProperty>(name, static_cast<unsigned int>(type), value,
                                                                static_cast<unsigned int>(number)));
}

int OracleBackpack::getProperties(PropertiesList& list, void* tran)
{
    // The database is read only when the cache is empty, so a filled cache is served as it stands
    // until clearPropCache empties it.
    if (propCacheSize() == 0) {
        std::vector<kmobj::PropRow> rows;
        // An empty name selects every property of the subclient as it stood at getRefTime().
        // PropRow has no number, so 0 is passed for it.
        const int rc =
            kmobj::getPropRows(PropOwner::Subclient, getSubclientId(), std::string(), rows, getRefTime(), tran);
        if (rc != 0)
            return rc;
        for (const kmobj::PropRow& row : rows)
            getPropertiesCallback(row.name.c_str(), static_cast<unsigned long long>(row.type), row.value.c_str(), 0);
    }
    // The base class lists whatever the cache now holds.
    return ApplProperties::getProperties(list, tran);
}
