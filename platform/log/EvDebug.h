#pragma once
// The platform logger. Every line carries a level, a tag, a job id and its
// text. Lines go to the file set with setLogFile (stderr until one is set),
// filtered by the process-wide level; lines at or below it are written.
// Kept small on purpose: nearly every source file includes it.
#include <cstdarg>
#include <string>

#if defined(__GNUC__)
#define EV_PRINTF_FORMAT(fmtIndex, firstArg) __attribute__((format(printf, fmtIndex, firstArg)))
#else
#define EV_PRINTF_FORMAT(fmtIndex, firstArg)
#endif

class EvDebug {
public:
    // Errors are written whatever the level; unlevelled calls use the default.
    static constexpr int kErrorLevel = -1;
    static constexpr int kDefaultLevel = 1;
    static constexpr int kInitialLogLevel = 5;

    // Member functions count the implicit this as argument 1 for the format attribute.
    void DebugJob(const char* tag, long long jobId, const char* fmt, ...) EV_PRINTF_FORMAT(4, 5);
    void DebugJob(int level, const char* tag, long long jobId, const char* fmt, ...) EV_PRINTF_FORMAT(5, 6);
    void DebugLvl(int level, const char* tag, const char* fmt, ...) EV_PRINTF_FORMAT(4, 5);
    void debugLvl(int level, const char* tag, const char* fmt, ...) EV_PRINTF_FORMAT(4, 5);
    void Debug(const char* tag, const char* fmt, ...) EV_PRINTF_FORMAT(3, 4);
    void Error(const char* tag, const char* fmt, ...) EV_PRINTF_FORMAT(3, 4);
    // Untagged lines: debug at the default level, error at the error level.
    void debug(const char* fmt, ...) EV_PRINTF_FORMAT(2, 3);
    void error(const char* fmt, ...) EV_PRINTF_FORMAT(2, 3);

    int getDebugLevel() const { return getLogLevel(); }

    // Process-wide configuration, set by the host.
    // An empty path sends lines back to stderr; false when the file cannot be opened
    // (lines then go to stderr).
    static bool setLogFile(const std::string& path);
    static std::string getLogFile();
    static void setLogLevel(int level);
    static int getLogLevel();
    // True when a line of this level would be written or captured on this thread.
    static bool isEnabled(int level);

    static void setClientName(const std::string& name);
    static void setApplicationName(const std::string& name);
    // The host's names, or the machine's host name and the program name when unset.
    static std::string getClientName();
    static std::string getApplicationName();
    // The machine's host name (empty when it cannot be read).
    static std::string getHostName();

    // The one writer behind every entry point above and log_error.
    static void write(int level, const char* tag, long long jobId, const char* file, int line,
                      const char* fmt, va_list args);
};

// Logs an error line that also names the source position.
void log_error(const char* file, int line, const char* format, ...) EV_PRINTF_FORMAT(3, 4);
