#pragma once
// Text constants shared by every source file of the library: property names
// and marker texts. Each including source file builds its own copy at load.
#include <string>

static const std::string JMBackupOptypeListForBLR = "4, 14, 18, 30, 43, 59, 60, 65";
static const std::string vmFatalError = "**FatalError**";
static const std::string KM_TESK_DRIVE_USER_ID = "Tesk Drive User Id";
static const std::string KM_TESK_DRIVE_USER_GUID = "Tesk Drive User GUID";
static const std::string KM_PROP_UNC_CREDENTIAL_REF_ID = "UNCPath Credential Assoc Id";
static const std::string KM_PROP_PREPOST_CREDENTIAL_REF_ID = "prepost Credential Assoc Id";
static const std::string KM_PROP_USE_CREDENTIAL_USER = "Use Credential Record";
static const std::string KM_DB_DUMP_CONFIG_XML = "DB Dump Config";
static const std::string KM_ORACLE_DB_ARCHIVE_CONFIG_OPTIONS_XML = "Oracle DB Archive Config Options XML";
static const std::string KM_CLOUD_USER_ID = "Cloud User ID";
static const std::string KM_CLOUD_USER_PASSWORD = "Cloud User Password";
static const std::string KM_CLOUD_AZURE_SUBSCRIPTION_ID = "Azure Subscription Id";
static const std::string KM_CLOUD_AZURE_TENANT_ID = "Azure Tenant Id";
static const std::string KM_PROP_CLOUD_VS_AMAZON_ACCESS_KEY = "Amazon Center Access Key";
static const std::string KM_PROP_CLOUD_VS_AMAZON_SECRET_KEY = "Amazon Center Secret Key";
