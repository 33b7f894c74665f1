#pragma once
// SharePoint and SQL Server property names, for JMAppMgr, JMFilterJobOptions,
// JMMemberClients and managedbforjm only. Built right after the shared
// constants, hence the include first.
#include "jobmanager/JMFileConstants.h"

static const std::string KM_PROP_SHAREPOINT_SQL_CLIENT_ID = "SharePoint SQL Client Id";
static const std::string KM_PROP_SHAREPOINT_RBS_CLIENT_ID = "SharePoint RBS Store Client Id";
static const std::string KM_PROP_VDI_TIMEOUT = "MSSQL VDI Timeout";
