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

// ---- instance (APP_InstanceProp) ----
constexpr const char* kInformixVersion = "Informix Version";  // text, e.g. "11.50.FC9"
constexpr const char* kInformixMaxBarStreams = "Informix Max BAR Streams";

}  // namespace streamsetting
}  // namespace kmobj
