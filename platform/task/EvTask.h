#pragma once
// Task options of a job, read by numeric option id, and the file entries of
// a task. Options live in a process-wide store keyed by the task's id and
// mode, so that every task object made for the same task sees the same options.
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Results of the option getters besides 0 (read).
constexpr int EV_TASK_OPTION_NOT_SET = 1;
constexpr int EV_TASK_OPTION_OUT_OF_RANGE = 2;
// getFiles could not read the task's file entries.
constexpr int EV_TASK_FILES_UNREADABLE = 3;

class TaskFileList;

// One option of a task as the task manager lists it: its type code, option
// id and value text (no value: NULL).
struct EvTaskOptionRow {
    int type = 0;
    unsigned long long optionId = 0;
    std::optional<std::string> value;
};

class EvTask {
public:
    static constexpr unsigned long long kOptionTaskType = 140016;
    static constexpr unsigned long long kOptionUserId = 140019;
    static constexpr unsigned long long kOptionTaskId = 140026;

    // With mode 0 the id is a job id; with mode 1 a task id.
    explicit EvTask(unsigned long long id = 0, int mode = 0, void* tran = nullptr, bool flag = false);
    virtual ~EvTask();

    // Typed getters: 0 when the option was read into value; otherwise value
    // keeps what it held and the error text says why. tran is not used.
    virtual int getOptionBool(unsigned long long optionId, bool& value, void* tran = nullptr) const;
    virtual int getOptionInt(unsigned long long optionId, int& value, void* tran = nullptr) const;
    virtual int getOptionLong(unsigned long long optionId, long& value, void* tran = nullptr) const;
    virtual int getOptionInt64(unsigned long long optionId, long long& value, void* tran = nullptr) const;
    // A text option (setStoredOptionString), or a number option as its
    // decimal text; results as the typed getters.
    virtual int getOptionString(unsigned long long optionId, std::string& value, void* tran = nullptr) const;

    long long getUserId() const
    {
        long value = 0;
        getOptionLong(kOptionUserId, value, nullptr);
        return value;
    }
    long long getTaskType() const
    {
        long long value = 0;
        getOptionInt64(kOptionTaskType, value, nullptr);
        return value;
    }
    long long getTaskId() const
    {
        int value = 0;
        getOptionInt(kOptionTaskId, value, nullptr);
        return value;
    }
    std::string& getErrorString() { return m_errorString; }
    const std::string& getErrorString() const { return m_errorString; }

    unsigned long long getId() const { return m_id; }
    int getMode() const { return m_mode; }

    // One extended option of an option group; 0 when read.
    int isExtOptionSet(int group, int option, bool& value, void* tran = nullptr) const;
    // The task's options as the text of a TMMsg::JobOption message; 0 when read.
    int getXMLOptions(std::string& text, void* tran = nullptr) const;
    // Appends the task's file entries of one option id, in the order they
    // were stored; 0 (also when there is none), or EV_TASK_FILES_UNREADABLE
    // with the error text when the task's entries cannot be read.
    int getFiles(TaskFileList& list, unsigned long long optionId, void* tran = nullptr) const;
    // The name of an option id: the registered name, else the id in decimal.
    std::string optionIdToName(unsigned long long optionId, bool flag = false) const;

    // Writes an option of this task into the store.
    void setOption(unsigned long long optionId, long long value);
    void removeOption(unsigned long long optionId);

    // The store itself, for hosts and tests that prepare options before
    // the code under test builds its own task object.
    static void setStoredOption(unsigned long long id, int mode, unsigned long long optionId, long long value);
    static void setStoredOptionString(unsigned long long id, int mode, unsigned long long optionId,
                                      const std::string& value);
    static void addStoredOptionRow(unsigned long long id, int mode, const EvTaskOptionRow& row);
    // The option rows of a task, in the order they were stored.
    static std::vector<EvTaskOptionRow> storedOptionRows(unsigned long long id, int mode);
    static void setStoredExtOption(unsigned long long id, int mode, int group, int option, bool value);
    static void setStoredXMLOptions(unsigned long long id, int mode, const std::string& text);
    static void addStoredFile(unsigned long long id, int mode, unsigned long long optionId, const std::string& value);
    // Makes the task's file entries unreadable, with that error text.
    static void setStoredFilesError(unsigned long long id, int mode, const std::string& error);
    static void registerOptionName(unsigned long long optionId, const std::string& name);
    // Forgets every stored option, row, file and name.
    static void clearStoredOptions();

    // Asks the task service for a synthetic full of the subclient (full: of
    // a full backup's kind). Here the request is recorded for the host to
    // read; the answer is true unless refused with failSyntheticFullJobs.
    bool startSyntheticFullJob(int kind, int subclientId, bool full);
    struct SyntheticFullRequest {
        int kind;
        int subclientId;
        bool full;
    };
    // The requests recorded so far, in order; clearing also stops refusing.
    static std::vector<SyntheticFullRequest> syntheticFullRequests();
    static void clearSyntheticFullRequests();
    static void failSyntheticFullJobs(bool refuse);

private:
    int readOption(unsigned long long optionId, long long& value) const;
    int failure(int code, unsigned long long optionId) const;

    unsigned long long m_id;
    int m_mode;
    mutable std::string m_errorString;
};

// The task objects of a backup, restore and administrative task.
class EvBkpTask : public EvTask {
public:
    // The option that holds the application (subclient) the backup is of.
    static constexpr unsigned long long kOptionAppId = 140001;

    explicit EvBkpTask(unsigned long long id = 0, int mode = 0, void* tran = nullptr) : EvTask(id, mode, tran) {}

    // The application the backup is of; 0 when read, else as getOptionLong
    // (appId untouched).
    int getAppId(unsigned long& appId, void* tran = nullptr) const
    {
        long value = 0;
        const int rc = getOptionLong(kOptionAppId, value, tran);
        if (rc == 0)
            appId = static_cast<unsigned long>(value);
        return rc;
    }
};

class EvRstTask : public EvTask {
public:
    explicit EvRstTask(unsigned long long id = 0, int mode = 0, void* tran = nullptr, bool flag = false)
        : EvTask(id, mode, tran, flag)
    {
    }
};

class EvAdmTask : public EvTask {
public:
    explicit EvAdmTask(unsigned long long id = 0, int mode = 0, void* tran = nullptr) : EvTask(id, mode, tran) {}
};

class TaskFile {
public:
    TaskFile(unsigned long long optionId, std::string value) : m_optionId(optionId), m_value(std::move(value)) {}
    unsigned long long getOptionId() const { return m_optionId; }
    const std::string& getValue() const { return m_value; }

private:
    unsigned long long m_optionId;
    std::string m_value;
};

// Owns its entries.
class TaskFileList {
public:
    TaskFileList() = default;
    TaskFileList(const TaskFileList& other);
    TaskFileList& operator=(const TaskFileList& other);
    ~TaskFileList();

    void add(unsigned long long optionId, const std::string& value);
    void clear();
    const std::vector<const TaskFile*>& getList() const { return m_list; }
    size_t size() const { return m_list.size(); }

private:
    std::vector<const TaskFile*> m_list;
};
