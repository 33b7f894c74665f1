#pragma once
// Names of the stream-count settings of subclients and instances (the
// current row, modified = 0, of the owner's property table), numbers as
// their decimal text. A count that is not configured is not found: the
// getters answer KM_PROP_NOT_FOUND and leave the caller's value as it was.

namespace kmobj {
namespace streamsetting {

// ---- subclient (APP_SubClientProp) ----
constexpr const char* kMaxStreams = "Max Number Of Streams";
constexpr const char* kMaxStreamsForSnapBackup = "Max Number Of Streams For Snap Backup";
constexpr const char* kOracleDataStreams = "Oracle Data Backup Streams";
constexpr const char* kOracleLogStreams = "Oracle Log Backup Streams";
constexpr const char* kDB2DataStreams = "DB2 Data Backup Streams";
constexpr const char* kDB2LogStreams = "DB2 Log Backup Streams";
constexpr const char* kPostgreSqlDataStreams = "PostgreSQL Data Backup Streams";
constexpr const char* kPostgreSqlLogStreams = "PostgreSQL Log Backup Streams";
constexpr const char* kMsSqlDataStreams = "MSSQL Data Backup Streams";
constexpr const char* kMsSqlLogStreams = "MSSQL Log Backup Streams";
constexpr const char* kExchangeStreams = "Exchange Number Of Streams";
constexpr const char* kInformixBackupMode = "Informix Backup Mode";
// Documentum: the clients of the SA backup and their streams, one current
// row per client ("<client id>,<streams>"); the smallest data stream count
// (a switch and the count); the data and log streams of the database.
constexpr const char* kDctmClientStreams = "Documentum Client Streams";
constexpr const char* kDctmDataThresholdSet = "Documentum Data Threshold Set";
constexpr const char* kDctmDataThreshold = "Documentum Data Threshold";
constexpr const char* kDctmDataStreams = "Documentum Data Backup Streams";
constexpr const char* kDctmLogStreams = "Documentum Log Backup Streams";

// ---- instance (APP_InstanceProp) ----
constexpr const char* kInformixVersion = "Informix Version";  // text, e.g. "11.50.FC9"
constexpr const char* kInformixMaxBarStreams = "Informix Max BAR Streams";
// The nodes of an Oracle RAC instance, one current row per node
// ("<node key>,<node id>", the node id being the node's client id).
constexpr const char* kOracleRacNode = "Oracle RAC Node";

}  // namespace streamsetting
}  // namespace kmobj
