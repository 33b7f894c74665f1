#pragma once
// Constants of the configuration facade alone: cloud database kinds, the
// defaults of the IBM i disaster-recovery subclient and the setting keys it
// reads. Built after the other two groups, hence the include first.
#include "jobmanager/JMSharePointSqlConstants.h"

static const std::string RDS = "RDS";
static const std::string DYNAMODB = "DynamoDB";
static const std::string REDSHIFT = "Redshift";
static const std::string DOCUMENTDB = "DocumentDB";
static const std::string IBMI_DEFAULT_DR_SUBCLIENT_NAME = "DR Subclient";
static const std::string IBMI_DEFAULT_DR_SUBCLIENT_CONTENT = "/<DR Images>";
static const std::string IBMI_DEFAULT_DR_SUBCLIENT_DESCRIPTION = "System created DR Subclient";
static const std::string IBMI_DEFAULT_SR_ROOT_SERVER_DIR = "/var/kelmar/DR_IMAGES";
static const std::string JM_VALIDATE_ARCHIVEINDEX_PHASE = "JMValidateArchiveIndexPhase";
static const std::string JM_HOLD_RESERVATION_DURING_POSTBKP = "HoldReservationDuringPostBkp";
static const std::string JM_DB_DONT_FORCE_DATASP_FORLOG = "JMDontForceDataSPForLogBkp";
static const std::string JM_ORACLE_THIRDPARY_BKPLEVEL_CONVERSION = "JMOracleIsToConvert3rdPartyBkpLevel";
