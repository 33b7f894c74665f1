#pragma once
// The ER application: the application named by the global setting
// "ERAppNumber" (an application number, "zorbit:application").
#include "objmodel/ApplicationId.h"

#include <memory>

constexpr const char* KM_PARAM_ER_APP_NUMBER = "ERAppNumber";

class ERAppId {
public:
    ERAppId() = default;

    // The loaded ER application, owned by this object; null when the setting
    // is missing or names no application.
    ApplicationId* getERAppId(void* tran);
    // The ER application's data storage policy: 0 with it; KM_PROP_NOT_FOUND
    // when there is no ER application, else the database code.
    int getERArchiveGroup(unsigned long& archGroupId, void* tran);

private:
    std::unique_ptr<ApplicationId> m_app;
};
