// What kind of SharePoint content a backup set holds, kept as its properties.
#include "objmodel/ConfigProps.h"
#include "objmodel/Entities.h"

namespace {
const char* const kSharePointDatabase = "SharePoint Database Backup Set";
const char* const kSharePointSiteCollection = "SharePoint Site Collection Backup Set";
}  // namespace

int BackupSet::isSPDB(bool& isDB, void* tran)
{
    return kmobj::getFlagProp(kmobj::PropOwner::BackupSet, m_backupSetId, kSharePointDatabase, isDB, tran);
}

int BackupSet::isSPSiteCollection(bool& isSiteCollection, void* tran)
{
    return kmobj::getFlagProp(kmobj::PropOwner::BackupSet, m_backupSetId, kSharePointSiteCollection,
                              isSiteCollection, tran);
}
