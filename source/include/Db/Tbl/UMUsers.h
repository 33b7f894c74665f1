/*
 * Declares UMUsers: one row per user, keyed, ordered and serial on id. Each row holds identity
 * text (name, login and email as u columns of 1021, description as open-length U), password and
 * salt fields, password and expiry dates, policy, enabled and flag values, modification, login and
 * credential times, a directory provider, GUIDs and a company id. The indexes on login and email
 * back lookups by either one.
 */
#pragma once
#include "Db/KMDBFamily.h"

#define UMUsers_COLUMNS(COL) \
    COL(id, i) \
    COL(name, u, 1021) \
    COL(description, U) \
    COL(login, u, 1021) \
    COL(password, s, 801) \
    COL(email, u, 1021) \
    COL(datePasswordSet, i) \
    COL(dateExpires, i) \
    COL(policy, i) \
    COL(enabled, i) \
    COL(flags, i) \
    COL(modified, x) \
    COL(pVer, i) \
    COL(Pager, s, 256) \
    COL(lastLogInTime, x) \
    COL(credSetTime, x) \
    COL(umDSproviderId, i) \
    COL(userGuid, s, 513) \
    COL(origUserGuid, s, 513) \
    COL(origZBId, i) \
    COL(salt, s, 801) \
    COL(companyId, i)

KMDB_ROW_STRUCT(UMUsers, UMUsers_COLUMNS, KMDB_COPY_NONE);

struct UMUsers_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(UMUsers);
    static constexpr const char* name = "UMUsers";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "source/include/Db/Tbl/UMUsers";
    static constexpr const char* revision = "1.29.210.11";
    static constexpr const char* orderBy = "id";
    static constexpr const char* columnList = "id, name, description, login, password, email, datePasswordSet, dateExpires, policy, enabled, flags, modified, pVer, Pager, lastLogInTime, credSetTime, umDSproviderId, userGuid, origUserGuid, origZBId, salt, companyId";
    // Each u1021 matches a u,1021 column; the bare u is the open-length description, and s801
    // appears twice, for password and salt.
    static constexpr const char* structDef = "i|u1021|u|u1021|s801|u1021|i|i|i|i|i|x|i|s256|x|x|i|s513|s513|i|s801|i|";
    static constexpr const char* keys[] = {"id"};
    static constexpr const char* serial = "id";
    // A user is found by login name or e-mail address.
    static constexpr const char* indexes[] = {"login", "email"};
};
KMDB_SCHEMA_CLASS(UMUsers);

class UMUsers : public KMDBTable<UMUsers_def, UMUsers_t2> {
public:
    using KMDBTable::KMDBTable;
};
KMDB_REGISTER(UMUsers);
