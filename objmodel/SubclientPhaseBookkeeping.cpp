// The subclient's dynamic phase percentages and timings, its pending backup
// copy after a synthetic full and its last backup time, kept as its
// properties.
#include "objmodel/Entities.h"

#include "objmodel/AgentProps.h"
#include "objmodel/ConfigProps.h"
#include "platform/settings/KMGlobalParam.h"

#include <string>

namespace {

using kmobj::PropOwner;

// Both phase names end in a space so that phaseName can append the numbers straight after it, e.g.
// op 3, sub-op 0, level 1 and flags 0,0,0 give "Dynamic Phase Percentages 3:0:1:0:0:0".
constexpr const char* kPhasePercentages = "Dynamic Phase Percentages ";
constexpr const char* kPhaseTimings = "Dynamic Phase Timings ";
constexpr const char* kBkpCopyPendingAfterSynthFull = "Backup Copy Pending After Synthetic Full";
constexpr const char* kLastBackupTime = "Last Backup Time";

// One property per kind of job: "<op>:<subop>:<level>:<f1>:<f2>:<f3>".
std::string phaseName(const char* base, KMOpType op, KMOpType subOp, KMBkpLevel level, int f1, int f2, int f3)
{
    // Each of the six numbers is appended with a trailing colon, then the last colon is dropped;
    // since six numbers are always appended, pop_back always removes a colon and never part of the
    // base.
    std::string name = base;
    for (int n : {static_cast<int>(op), static_cast<int>(subOp), static_cast<int>(level), f1, f2, f3})
        name += std::to_string(n) + ":";
    name.pop_back();
    return name;
}

// KM_PROP_NOT_FOUND when the subclient has no row, as when nothing is stored.
int readText(unsigned long subclientId, const std::string& name, std::string& value, void* tran)
{
    // A nonzero code from the existence check is returned as is and the property is not read, so
    // value keeps what the caller had.
    const int exists = kmobj::subclientExists(subclientId, tran);
    return exists != 0 ? exists : kmobj::getProp(PropOwner::Subclient, subclientId, name, value, tran);
}

int writeText(unsigned long subclientId, const std::string& name, const std::string& value, void* tran)
{
    // The same check keeps a property from being written for a subclient that has no row.
    const int exists = kmobj::subclientExists(subclientId, tran);
    return exists != 0 ? exists
                       : kmobj::setProp(PropOwner::Subclient, subclientId, name, kmobj::PROP_TYPE_TEXT, value, tran);
}

}  // namespace

int Subclient::setLastBackupTime(int time, void* tran)
{
    return kmobj::writeSetting(PropOwner::Subclient, m_subclientId, kLastBackupTime, time, tran);
}

int Subclient::isBkpCopyPendingAfterSynthFull(bool& pending, void* tran)
{
    const int exists = kmobj::subclientExists(m_subclientId, tran);
    if (exists != 0)
        return exists;
    return kmobj::getFlagProp(PropOwner::Subclient, m_subclientId, kBkpCopyPendingAfterSynthFull, pending, tran);
}

int Subclient::setBkpCopyPendingAfterSynthFull(bool pending, void* tran)
{
    // The flag is stored as the number 1 or 0.
    return kmobj::writeSetting(PropOwner::Subclient, m_subclientId, kBkpCopyPendingAfterSynthFull, pending ? 1 : 0, tran);
}

int Subclient::getDynamicPhasePercentage(KMOpType opType, KMOpType subOpType, KMBkpLevel level, int flag1, int flag2,
                                         int flag3, std::string& percentages, void* tran)
{
    // The text comes back as stored, unparsed; after setDynamicPhasePercentage it is a comma list
    // such as "50,30,20".
    return readText(m_subclientId, phaseName(kPhasePercentages, opType, subOpType, level, flag1, flag2, flag3),
                    percentages, tran);
}

int Subclient::getDynamicPhaseTimings(KMOpType opType, KMOpType subOpType, KMBkpLevel level, int flag1, int flag2,
                                      int flag3, std::string& timings, void* tran)
{
    return readText(m_subclientId, phaseName(kPhaseTimings, opType, subOpType, level, flag1, flag2, flag3), timings,
                    tran);
}

int Subclient::setDynamicPhasePercentage(KMOpType opType, KMOpType subOpType, KMBkpLevel level, int flag1, int flag2,
                                         int flag3, std::vector<int>& percentages, void* tran)
{
    std::string text;
    // Joins the values with commas and no leading one: {50,30,20} gives "50,30,20"; an empty
    // vector stores the empty text.
    for (int p : percentages)
        text += (text.empty() ? "" : ",") + std::to_string(p);
    // Built with the same name as the getter, so the getter reads back exactly this text for the
    // same six keys.
    return writeText(m_subclientId, phaseName(kPhasePercentages, opType, subOpType, level, flag1, flag2, flag3),
                     text, tran);
}
