#pragma once
// The base of the object model's query adapters: the last error text, and the
// questions every adapter may be asked. Header-only, so that adapters of the
// database layer can derive from it.
#include "platform/db/DBResult.h"

#include <string>

class AdaptersBase {
public:
    AdaptersBase() = default;

    virtual AdaptersBase* getAdaptersInterface() { return this; }
    virtual ~AdaptersBase() = default;
    // Why the last call failed.
    virtual const std::string& getErrorString() const { return m_error; }
    // Answered only by adapters that know active applications; here it fails
    // with DB_MISUSE and the outputs untouched.
    virtual int getActiveApplicationInfo(unsigned long id, const std::string& name, unsigned long& appId,
                                         std::string& text1, std::string& text2, void* tran)
    {
        m_error = "getActiveApplicationInfo is not answered by this adapter";
        return DB_MISUSE;
    }

protected:
    std::string m_error;
};
