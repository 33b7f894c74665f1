/*
 * Checks that these shared constants keep their exact texts, since setting keys, property names
 * and list texts are looked up or compared by their text elsewhere.
 */
#include <string>

#include "jobmanager/JMAppMgrConstants.h"
#include "Db/JMWrapperKinds.h"

#include <gtest/gtest.h>

TEST(FileConstants, ListAndPathTextsAreExact)
{
    // The op types are one comma-and-space separated text, so a change in order or spacing fails
    // here.
    EXPECT_EQ("4, 14, 18, 30, 43, 59, 60, 65", JMBackupOptypeListForBLR);
    EXPECT_EQ("/<DR Images>", IBMI_DEFAULT_DR_SUBCLIENT_CONTENT);
    EXPECT_EQ("/var/kelmar/DR_IMAGES", IBMI_DEFAULT_SR_ROOT_SERVER_DIR);
    EXPECT_EQ("**FatalError**", vmFatalError);
}

TEST(FileConstants, SettingKeysReadByTheConfigurationFacade)
{
    EXPECT_EQ("JMValidateArchiveIndexPhase", JM_VALIDATE_ARCHIVEINDEX_PHASE);
    EXPECT_EQ("HoldReservationDuringPostBkp", JM_HOLD_RESERVATION_DURING_POSTBKP);
    EXPECT_EQ("JMDontForceDataSPForLogBkp", JM_DB_DONT_FORCE_DATASP_FORLOG);
    EXPECT_EQ("JMOracleIsToConvert3rdPartyBkpLevel", JM_ORACLE_THIRDPARY_BKPLEVEL_CONVERSION);
}

TEST(FileConstants, PropertyNamesOfEachGroup)
{
    EXPECT_EQ("UNCPath Credential Assoc Id", KM_PROP_UNC_CREDENTIAL_REF_ID);
    EXPECT_EQ("Amazon Center Secret Key", KM_PROP_CLOUD_VS_AMAZON_SECRET_KEY);
    EXPECT_EQ("SharePoint RBS Store Client Id", KM_PROP_SHAREPOINT_RBS_CLIENT_ID);
    EXPECT_EQ("MSSQL VDI Timeout", KM_PROP_VDI_TIMEOUT);
    EXPECT_EQ("DynamoDB", DYNAMODB);
}

TEST(FileConstants, WrapperKindLabels)
{
    // EXPECT_STREQ compares the labels character by character rather than as pointers.
    EXPECT_STREQ("Cursor", CURSOR);
    EXPECT_STREQ("Table", TABLE);
    EXPECT_STREQ("SProcedure", SPROC);
}
