#include "platform/log/EvDebug.h"
#include "platform/strings/KmString.h"
#include "platform/log/EvLogCapture.h"
#include "platform/process/ForkHold.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::atomic<int> g_logLevel{EvDebug::kInitialLogLevel};

// Innermost live capture of this thread.
thread_local EvLogCapture* t_capture = nullptr;

// Keeps a line whole where one write(2) may not: a pipe past its atomic
// size, a terminal, a socket. Only a writing thread holds it, across its
// write loop. A fork never takes it, so that it never waits on a stalled
// reader; the child starts with a fresh one instead, since a thread of the
// parent may have held it at the fork and that thread is not in the child.
class LineLock {
public:
    LineLock() : m_current(std::make_unique<Held>()) {}
    std::mutex& get() const { return m_current->mutex; }
    // In a new child, on its only thread.
    void renew()
    {
        auto fresh = std::make_unique<Held>();
        fresh->before = std::move(m_current);
        m_current = std::move(fresh);
    }

private:
    struct Held {
        std::mutex mutex;
        std::unique_ptr<Held> before; // as a fork left it: never taken again
    };
    std::unique_ptr<Held> m_current;
};

// A regular file takes each write on an O_APPEND descriptor at its end in
// one piece, whoever else writes to it; nothing else promises that past
// PIPE_BUF bytes.
bool keepsWritesWhole(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// A log file's descriptor, closed once the last line written to it is out.
struct LogFile {
    int fd;
    bool whole; // what the file is never changes
    mutable LineLock lineLock;
    explicit LogFile(int d) : fd(d), whole(keepsWritesWhole(d)) {}
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;
    ~LogFile() { ::close(fd); }
};

// The mutex guards which file is current, never a write: a fork takes it,
// and a write may block for as long as the pipe or disk behind it stalls.
struct LogSink {
    std::mutex mutex;
    std::shared_ptr<const LogFile> file; // null: stderr
    std::string path;
    std::string clientName;
    std::string applicationName;
    // Stderr may be pointed elsewhere at any time (dup2): what it is is
    // asked at each line.
    LineLock stderrLineLock;
};

// The sink as the child's handler reaches it: not through sink(), whose
// first call another thread of the parent may have been inside at the fork.
LogSink* g_logSinkMade = nullptr;

// In a new child, the sink's mutex held: the lines it writes take fresh
// line locks. A file the parent left is reached by no thread of the child.
void renewLineLocksInChild()
{
    g_logSinkMade->stderrLineLock.renew();
    if (g_logSinkMade->file)
        g_logSinkMade->file->lineLock.renew();
}

// Never destroyed: objects destroyed at exit may still log.
LogSink& sink()
{
    static LogSink* const s = [] {
        LogSink* made = new LogSink;
        g_logSinkMade = made;
        kmdb::holdAcrossFork(kmdb::ForkHold{kmdb::ForkRank::Log, &made->mutex, nullptr, nullptr,
                                            &renewLineLocksInChild});
        return made;
    }();
    return *s;
}

// The whole line, in order: a write may take part of it (a signal, a full
// disk, a non-blocking descriptor), and the rest follows it.
void writeOut(int fd, const std::string& line)
{
    const char* p = line.data();
    size_t left = line.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd ready{fd, POLLOUT, 0};
            if (::poll(&ready, 1, -1) < 0 && errno != EINTR)
                return;
            continue;
        }
        if (n <= 0)
            return; // nowhere to report it
        p += n;
        left -= static_cast<size_t>(n);
    }
}

std::string formatText(const char* fmt, va_list args)
{
    if (fmt == nullptr)
        return std::string();
    va_list copy;
    va_copy(copy, args);
    std::string text = formatString(fmt, copy);
    va_end(copy);
    if (text.empty() && fmt[0] != '\0') {
        // An empty result from a non-empty format can be a real empty text.
        char probe[1];
        va_copy(copy, args);
        const int n = std::vsnprintf(probe, sizeof probe, fmt, copy);
        va_end(copy);
        if (n < 0)
            return std::string("<unformattable log text: ") + fmt + ">";
    }
    return text;
}

std::string linePrefix(int level, const char* tag, long long jobId)
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t secs = system_clock::to_time_t(now);
    const long ms = static_cast<long>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm tm{};
    localtime_r(&secs, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
    char head[96];
    std::snprintf(head, sizeof head, "%s.%03ld %d %ld %d [", stamp, ms, static_cast<int>(getpid()),
                  static_cast<long>(syscall(SYS_gettid)), level);
    std::string line(head);
    line += tag;
    line += "] ";
    line += std::to_string(jobId);
    line += ' ';
    return line;
}

void writeLine(int level, const char* tag, long long jobId, const char* file, int lineNo,
               const std::string& text)
{
    std::string line = linePrefix(level, tag, jobId);
    if (file != nullptr) {
        line += file;
        line += ':';
        line += std::to_string(lineNo);
        line += ' ';
    }
    line += text;
    if (line.empty() || line.back() != '\n')
        line += '\n';

    LogSink& s = sink();
    std::shared_ptr<const LogFile> current;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        current = s.file;
    }
    const int fd = current ? current->fd : STDERR_FILENO;
    if (current ? current->whole : keepsWritesWhole(fd)) {
        writeOut(fd, line);
        return;
    }
    std::lock_guard<std::mutex> whole((current ? current->lineLock : s.stderrLineLock).get());
    writeOut(fd, line);
}

}  // namespace

EvLogCapture::EvLogCapture(bool passThrough) : m_passThrough(passThrough), m_outer(t_capture)
{
    t_capture = this;
}

// Captures normally end innermost first; one that ends out of order is
// unlinked from wherever it sits so no line reaches a freed capture.
EvLogCapture::~EvLogCapture()
{
    if (t_capture == this) {
        t_capture = m_outer;
        return;
    }
    for (EvLogCapture* c = t_capture; c != nullptr; c = c->m_outer)
        if (c->m_outer == this) {
            c->m_outer = m_outer;
            return;
        }
}

std::vector<std::string> EvLogCapture::texts() const
{
    std::vector<std::string> out;
    out.reserve(m_records.size());
    for (const EvLogRecord& r : m_records)
        out.push_back(r.text);
    return out;
}

void EvDebug::write(int level, const char* tag, long long jobId, const char* file, int line,
                    const char* fmt, va_list args)
{
    const bool toOutput = level <= g_logLevel.load(std::memory_order_relaxed) &&
                          (t_capture == nullptr || t_capture->m_passThrough);
    if (!toOutput && t_capture == nullptr)
        return;
    if (tag == nullptr)
        tag = "";

    const std::string text = formatText(fmt, args);
    for (EvLogCapture* c = t_capture; c != nullptr; c = c->m_outer)
        c->m_records.push_back(EvLogRecord{level, tag, jobId, text, file != nullptr ? file : "",
                                           file != nullptr ? line : 0});
    if (toOutput)
        writeLine(level, tag, jobId, file, line, text);
}

bool EvDebug::setLogFile(const std::string& path)
{
    std::shared_ptr<const LogFile> file;
    if (!path.empty()) {
        // Not inherited by the programs a host starts with exec.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
        if (fd < 0) {
            const int err = errno;
            char msg[64];
            std::snprintf(msg, sizeof msg, "errno %d", err);
            writeLine(kErrorLevel, "EvDebug", 0, nullptr, 0,
                      "Cannot open log file [" + path + "] (" + msg + "); logging to stderr");
        } else {
            file = std::make_shared<const LogFile>(fd);
        }
    }
    const bool opened = file != nullptr;
    LogSink& s = sink();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.file.swap(file);
        s.path = opened ? path : std::string();
    }
    return path.empty() || opened; // the old file closes here, or after its last line
}

std::string EvDebug::getLogFile()
{
    LogSink& s = sink();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.path;
}

void EvDebug::setLogLevel(int level) { g_logLevel.store(level, std::memory_order_relaxed); }

int EvDebug::getLogLevel() { return g_logLevel.load(std::memory_order_relaxed); }

bool EvDebug::isEnabled(int level) { return t_capture != nullptr || level <= getLogLevel(); }

void EvDebug::setClientName(const std::string& name)
{
    LogSink& s = sink();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.clientName = name;
}

void EvDebug::setApplicationName(const std::string& name)
{
    LogSink& s = sink();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.applicationName = name;
}

std::string EvDebug::getClientName()
{
    {
        LogSink& s = sink();
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.clientName.empty())
            return s.clientName;
    }
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0)
        return std::string();
    return host;
}

std::string EvDebug::getHostName()
{
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0)
        return std::string();
    return host;
}

std::string EvDebug::getApplicationName()
{
    {
        LogSink& s = sink();
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.applicationName.empty())
            return s.applicationName;
    }
    return program_invocation_short_name != nullptr ? program_invocation_short_name : "";
}

void EvDebug::DebugJob(const char* tag, long long jobId, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    write(kDefaultLevel, tag, jobId, nullptr, 0, fmt, args);
    va_end(args);
}

void EvDebug::DebugJob(int level, const char* tag, long long jobId, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    write(level, tag, jobId, nullptr, 0, fmt, args);
    va_end(args);
}

void EvDebug::DebugLvl(int level, const char* tag, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    write(level, tag, 0, nullptr, 0, fmt, args);
    va_end(args);
}

void EvDebug::debugLvl(int level, const char* tag, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    write(level, tag, 0, nullptr, 0, fmt, args);
    va_end(args);
}

void EvDebug::Debug(const char* tag, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    write(kDefaultLevel, tag, 0, nullptr, 0, fmt, args);
    va_end(args);
}

void EvDebug::Error(const char* tag, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    write(kErrorLevel, tag, 0, nullptr, 0, fmt, args);
    va_end(args);
}

void EvDebug::debug(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    write(kDefaultLevel, "", 0, nullptr, 0, fmt, args);
    va_end(args);
}

void EvDebug::error(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    write(kErrorLevel, "", 0, nullptr, 0, fmt, args);
    va_end(args);
}

void log_error(const char* file, int line, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    EvDebug::write(EvDebug::kErrorLevel, "", 0, file != nullptr ? file : "", line, format, args);
    va_end(args);
}
