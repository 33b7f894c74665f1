#pragma once
// Lookups over captured log lines, shared by the fixtures.
#include "platform/log/EvLogCapture.h"

#include <cstdio>
#include <string>

// In a namespace of their own: fixtures bring them in by using-declaration,
// so suites that open several fixtures' namespaces see one function.
namespace testlog {

// The captured line with exactly that text, or null.
inline const EvLogRecord* findLine(const EvLogCapture& capture, const std::string& text)
{
    for (const EvLogRecord& r : capture.records())
        if (r.text == text)
            return &r;
    return nullptr;
}

// Whether a captured line has exactly that text.
inline bool logged(const EvLogCapture& capture, const std::string& text) { return findLine(capture, text) != nullptr; }

// Every line with its tag, level and job, for failure messages.
inline std::string allLines(const EvLogCapture& capture)
{
    std::string out;
    for (const EvLogRecord& r : capture.records())
        out += "[" + r.tag + "/" + std::to_string(r.level) + "/" + std::to_string(r.jobId) + "] " + r.text + "\n";
    return out;
}

// Whether a captured line holds that text anywhere.
inline bool loggedContaining(const EvLogCapture& capture, const std::string& part)
{
    for (const EvLogRecord& r : capture.records())
        if (r.text.find(part) != std::string::npos)
            return true;
    return false;
}

// The log line a format gives with these values.
template <class... A>
std::string lineOf(const char* format, A... values)
{
    char buffer[2048];
    std::snprintf(buffer, sizeof buffer, format, values...);
    return buffer;
}

}  // namespace testlog
