#pragma once
// Stored procedures named by number that take an XML request and answer
// with an XML response (the request message's class number names them).
#include "platform/db/AdaptersBase.h"

#include <string>

class DBtran;

class App_ExecuteSP : public AdaptersBase {
public:
    App_ExecuteSP() = default;
    ~App_ExecuteSP() override = default;

    // Runs the procedure of that number with the request as its one input;
    // the response is its whole text result. 0 or a database result code
    // (getErrorString then says why).
    int executeStoredProcedure(long long id, const std::string& request, std::string& response, DBtran* tran);
    // The same, for procedures that only read.
    int executeGetStoredProcedure(long long id, const std::string& request, std::string& response, DBtran* tran);
};
