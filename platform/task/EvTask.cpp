/*
 * Keeps every task's options in one process-wide OptionStore behind a single mutex, keyed by task
 * id and mode, so separate EvTask objects for one task share them. Static setters fill the store,
 * and the const getters read it for their own id and mode, writing a reason to m_errorString when
 * they fail. The numeric and string getters read numbers through readOption, and each narrows the
 * value as its type needs. TaskFileList owns the heap TaskFile entries that getFiles appends
 * outside the lock.
 */
#include "platform/task/EvTask.h"

#include <memory>

#include <climits>
#include <cstdio>
#include <map>
#include <mutex>
#include <tuple>

// getOptionLong narrows the stored long long to long without a range check, which loses nothing
// only where long is 64 bits.
static_assert(sizeof(long) == 8, "getOptionLong is one of the 64-bit getters");

namespace {

using TaskKey = std::pair<unsigned long long, int>;  // (task id, mode)

// There is one map per kind of data. Numeric and text options live in separate maps, so the same
// option id can hold both, and getOptionString prefers the text.
struct OptionStore {
    std::mutex mutex;
    // (task id, mode, option id) -> value
    std::map<std::tuple<unsigned long long, int, unsigned long long>, long long> values;
    std::map<std::tuple<unsigned long long, int, unsigned long long>, std::string> texts;
    std::map<TaskKey, std::vector<EvTaskOptionRow>> rows;
    std::map<std::tuple<unsigned long long, int, int, int>, bool> extOptions;
    std::map<TaskKey, std::string> xmlOptions;
    std::map<TaskKey, std::vector<std::pair<unsigned long long, std::string>>> files;
    std::map<TaskKey, std::string> fileErrors;
    std::map<unsigned long long, std::string> names;
};

OptionStore& store()
{
    // The store is created on first use and never deleted, so it stays valid even while other
    // static objects are destroyed at exit.
    static OptionStore* s = new OptionStore;
    return *s;
}

}  // namespace

EvTask::EvTask(unsigned long long id, int mode, void*, bool) : m_id(id), m_mode(mode) {}

EvTask::~EvTask() = default;

// Records why a getter failed and passes the code through, so callers can return failure(...)
// directly; snprintf cuts the text at 127 characters.
int EvTask::failure(int code, unsigned long long optionId) const
{
    char text[128];
    if (code == EV_TASK_OPTION_NOT_SET)
        std::snprintf(text, sizeof text, "Option [%llu] is not set for task [%llu] mode [%d]", optionId, m_id, m_mode);
    else
        std::snprintf(text, sizeof text, "Option [%llu] of task [%llu] mode [%d] does not fit the type asked for",
                      optionId, m_id, m_mode);
    m_errorString = text;
    return code;
}

int EvTask::readOption(unsigned long long optionId, long long& value) const
{
    OptionStore& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    const auto it = s.values.find(std::make_tuple(m_id, m_mode, optionId));
    if (it == s.values.end())
        return failure(EV_TASK_OPTION_NOT_SET, optionId);
    value = it->second;
    return 0;
}

int EvTask::getOptionBool(unsigned long long optionId, bool& value, void*) const
{
    long long v = 0;
    const int rc = readOption(optionId, v);
    if (rc == 0)
        value = v != 0;
    return rc;
}

int EvTask::getOptionInt(unsigned long long optionId, int& value, void*) const
{
    long long v = 0;
    const int rc = readOption(optionId, v);
    if (rc != 0)
        return rc;
    // A stored value outside int's range, such as 3000000000, fails with
    // EV_TASK_OPTION_OUT_OF_RANGE instead of wrapping, and value keeps its old contents.
    if (v < INT_MIN || v > INT_MAX)
        return failure(EV_TASK_OPTION_OUT_OF_RANGE, optionId);
    value = static_cast<int>(v);
    return 0;
}

int EvTask::getOptionLong(unsigned long long optionId, long& value, void*) const
{
    long long v = 0;
    const int rc = readOption(optionId, v);
    if (rc == 0)
        value = static_cast<long>(v);
    return rc;
}

int EvTask::getOptionInt64(unsigned long long optionId, long long& value, void*) const
{
    return readOption(optionId, value);
}

int EvTask::getOptionString(unsigned long long optionId, std::string& value, void*) const
{
    {
        // The text lookup sits in its own scope so the mutex is released before readOption locks
        // it again, since std::mutex is not recursive.
        OptionStore& s = store();
        std::lock_guard<std::mutex> lock(s.mutex);
        const auto it = s.texts.find(std::make_tuple(m_id, m_mode, optionId));
        if (it != s.texts.end()) {
            value = it->second;
            return 0;
        }
    }
    long long number = 0;
    const int rc = readOption(optionId, number);
    // A number option read as text turns 42 into "42". When neither map has the option, the error
    // comes from readOption.
    if (rc == 0)
        value = std::to_string(number);
    return rc;
}

void EvTask::setStoredOptionString(unsigned long long id, int mode, unsigned long long optionId,
                                   const std::string& value)
{
    OptionStore& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.texts[std::make_tuple(id, mode, optionId)] = value;
}

void EvTask::setOption(unsigned long long optionId, long long value) { setStoredOption(m_id, m_mode, optionId, value); }

void EvTask::removeOption(unsigned long long optionId)
{
    OptionStore& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Only the numeric value is removed; a text stored for the same id stays, and getOptionString
    // still finds it.
    s.values.erase(std::make_tuple(m_id, m_mode, optionId));
}

void EvTask::setStoredOption(unsigned long long id, int mode, unsigned long long optionId, long long value)
{
    OptionStore& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    // operator[] inserts or overwrites, so setting an option twice keeps the last value.
    s.values[std::make_tuple(id, mode, optionId)] = value;
}

void EvTask::clearStoredOptions()
{
    OptionStore& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.values.clear();
    s.texts.clear();
    s.rows.clear();
    s.extOptions.clear();
    s.xmlOptions.clear();
    s.files.clear();
    s.fileErrors.clear();
    s.names.clear();
}

void EvTask::addStoredOptionRow(unsigned long long id, int mode, const EvTaskOptionRow& row)
{
    OptionStore& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Rows are appended, so duplicates stay, and storedOptionRows returns them in insertion order
    // as a copy taken under the lock.
    s.rows[TaskKey(id, mode)].push_back(row);
}

std::vector<EvTaskOptionRow> EvTask::storedOptionRows(unsigned long long id, int mode)
{
    OptionStore& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    const auto it = s.rows.find(TaskKey(id, mode));
    return it == s.rows.end() ? std::vector<EvTaskOptionRow>() : it->second;
}

void EvTask::setStoredExtOption(unsigned long long id, int mode, int group, int option, bool value)
{
    OptionStore& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.extOptions[std::make_tuple(id, mode, group, option)] = value;
}

void EvTask::setStoredXMLOptions(unsigned long long id, int mode, const std::string& text)
{
    OptionStore& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.xmlOptions[TaskKey(id, mode)] = text;
}

void EvTask::addStoredFile(unsigned long long id, int mode, unsigned long long optionId, const std::string& value)
{
    OptionStore& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.files[TaskKey(id, mode)].emplace_back(optionId, value);
}

void EvTask::setStoredFilesError(unsigned long long id, int mode, const std::string& error)
{
    OptionStore& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.fileErrors[TaskKey(id, mode)] = error;
}

void EvTask::registerOptionName(unsigned long long optionId, const std::string& name)
{
    OptionStore& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.names[optionId] = name;
}

int EvTask::isExtOptionSet(int group, int option, bool& value, void*) const
{
    OptionStore& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    const auto it = s.extOptions.find(std::make_tuple(m_id, m_mode, group, option));
    if (it == s.extOptions.end()) {
        char text[128];
        // When the option is not found, value keeps what it held and the message names both the
        // group and the option.
        std::snprintf(text, sizeof text, "Extended option [%d] of group [%d] is not set for task [%llu] mode [%d]",
                      option, group, m_id, m_mode);
        m_errorString = text;
        return EV_TASK_OPTION_NOT_SET;
    }
    value = it->second;
    return 0;
}

int EvTask::getXMLOptions(std::string& text, void*) const
{
    OptionStore& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    const auto it = s.xmlOptions.find(TaskKey(m_id, m_mode));
    if (it == s.xmlOptions.end()) {
        char why[96];
        std::snprintf(why, sizeof why, "No options text for task [%llu] mode [%d]", m_id, m_mode);
        m_errorString = why;
        return EV_TASK_OPTION_NOT_SET;
    }
    text = it->second;
    return 0;
}

int EvTask::getFiles(TaskFileList& list, unsigned long long optionId, void*) const
{
    // Matches are copied into values under the lock and added to list after it is released, so the
    // allocations in add run without holding the store's mutex.
    std::vector<std::string> values;
    {
        OptionStore& s = store();
        std::lock_guard<std::mutex> lock(s.mutex);
        const auto failed = s.fileErrors.find(TaskKey(m_id, m_mode));
        // A stored error wins over any stored entries, so the task reads as unreadable even when
        // files were added.
        if (failed != s.fileErrors.end()) {
            m_errorString = failed->second;
            return EV_TASK_FILES_UNREADABLE;
        }
        const auto it = s.files.find(TaskKey(m_id, m_mode));
        if (it != s.files.end())
            for (const auto& f : it->second)
                if (f.first == optionId)
                    values.push_back(f.second);
    }
    for (const std::string& v : values)
        list.add(optionId, v);
    return 0;
}

std::string EvTask::optionIdToName(unsigned long long optionId, bool) const
{
    OptionStore& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    const auto it = s.names.find(optionId);
    // An unregistered id falls back to its decimal text, so 140001 gives "140001".
    return it != s.names.end() ? it->second : std::to_string(optionId);
}

TaskFileList::TaskFileList(const TaskFileList& other)
{
    m_list.reserve(other.m_list.size());
    // If a copy or push_back throws, the entries copied so far are deleted before rethrowing, so a
    // half-built list leaks nothing.
    try {
        for (const TaskFile* f : other.m_list)
            m_list.push_back(new TaskFile(*f));
    } catch (...) {
        clear();
        throw;
    }
}

TaskFileList& TaskFileList::operator=(const TaskFileList& other)
{
    if (this != &other) {
        // The copy is made first, so if it throws this list is unchanged; the old entries move
        // into copy and are freed by its destructor.
        TaskFileList copy(other);
        m_list.swap(copy.m_list);
    }
    return *this;
}

TaskFileList::~TaskFileList() { clear(); }

void TaskFileList::add(unsigned long long optionId, const std::string& value)
{
    std::unique_ptr<TaskFile> file(new TaskFile(optionId, value));
    m_list.push_back(file.get()); // may throw; the file is then freed
    file.release();
}

void TaskFileList::clear()
{
    // The list owns its entries, so each one is deleted before the pointers are dropped.
    for (const TaskFile* f : m_list)
        delete f;
    m_list.clear();
}
