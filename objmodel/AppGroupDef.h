#pragma once
// Groups of agent types that share a rule. Group membership is configuration:
// rows of APP_AppGroupAppType (appGroupId, appTypeId), the same rows the
// table function GetAppTypesForAppGroup reads.
class AppGroupDef {
public:
    constexpr AppGroupDef(int groupId, const char* name) : m_groupId(groupId), m_name(name) {}

    int getGroupId() const { return m_groupId; }
    const char* getName() const { return m_name; }

    // Whether the agent type belongs to the group. A failed read is logged
    // and answers false. tran: a DBtran* or null.
    bool isIdExists(unsigned long appTypeId, void* tran = nullptr) const;

private:
    int m_groupId;
    const char* m_name;
};

namespace AppTypes {

// Agent types whose backups cannot be synthesised into a full backup.
constexpr int APPGRP_SynthFullNotSupported = 72;
constexpr AppGroupDef APPGRP_SynthFullNotSupported_OBJ{APPGRP_SynthFullNotSupported, "SynthFullNotSupported"};

}  // namespace AppTypes
