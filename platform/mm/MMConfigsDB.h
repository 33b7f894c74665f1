#pragma once
// The media manager's configuration parameters: rows of MMConfigs (name,
// nValue) in the central database, read on the calling thread's connection.
#include "platform/nas/NasServices.h"

#include <string>

class DBtran;

class MMConfigsDB {
public:
    explicit MMConfigsDB(MMDebug& debug) : m_debug(debug) {}

    // 0 with the parameter's value; 100 (value untouched) when it has no
    // row; else the database code.
    int getConfigParamValue(const std::string& name, int& value, DBtran* tran = nullptr);

private:
    MMDebug& m_debug;
};
