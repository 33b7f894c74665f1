#pragma once
// Row-schema base of every generated column schema (X_t2): the typed values
// of one row by name and in table order, with key and serial column names.
#include "Db/KMDBDataType.h"
#include "platform/lock/KmSemaphore.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

using KMDBForeignKeyMap = std::map<std::string, std::map<std::string, std::string>>;

class KMDBRowBase {
public:
    KMDBRowBase();
    KMDBRowBase(const KMDBRowBase&) = delete;

    virtual void lock();
    virtual void unLock();
    virtual ~KMDBRowBase();
    virtual std::string getColumnName(const int& i);
    virtual std::vector<KMDBDataTypeBase*> getData();
    virtual int getSerialColNum() = 0;
    virtual std::string getTableName() = 0;
    virtual std::string getPrimaryWhere() = 0;
    virtual std::vector<KMDBDataTypeBase*> getPrimaryData() = 0;
    virtual std::string getStructDef() { return std::string(); }
    virtual void setTableName(std::string) = 0;
    virtual const char* getColumnName_t2(const int& i) const = 0;
    virtual void pushColumnName(const char*) = 0;
    virtual int getHeaderType() { return -1; }
    virtual int searchForeignKey(std::string) { return 0; }
    virtual KMDBRowBase& operator=(KMDBRowBase&) { return *this; }

    static std::string fillForTime(const char* def);

    // The process-wide lock of the one-time schema set-up.
    static KMSimpleDBSem* s_semColumnVec;

    bool m_generated = false;
    std::map<std::string, KMDBDataTypeBase*> m_columnMap;
    std::vector<KMDBDataTypeBase*> m_columns;
    std::string m_serialColumn;
    std::vector<std::string> m_primaryKeys;
    KMSimpleDBSem* m_rowSem;
    uint64_t m_reserved[3] = {0, 0, 0};
};
