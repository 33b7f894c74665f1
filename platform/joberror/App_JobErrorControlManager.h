#pragma once
// Job-error rules: what the job manager decides when a job meets an error,
// kept as rows of APP_JobErrorRule.
#include "platform/db/AdaptersBase.h"

#include <string>

class App_JobErrorControlManager : public AdaptersBase {
public:
    App_JobErrorControlManager() = default;
    ~App_JobErrorControlManager() override = default;

    // The rules named ruleName (compared without case) that apply to the
    // entity (its own and those of every entity, entityId 0) for the
    // operation type (its own and those of every type, 0), the most specific
    // first, as the document
    //   <JobErrorRules name="..."><Rule entityId=".." opType=".." errorCode=".." decision=".."/>...</JobErrorRules>
    // 0 with rules set (no Rule element when none applies); otherwise the
    // database code, rules untouched.
    int getJobErrorRules(const std::string& ruleName, unsigned long entityId, std::string& rules, int opType);
};
