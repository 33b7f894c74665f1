#pragma once
// Indexing settings on top of the subclient configuration of the storage
// tests: clients 20 (the subclients' own) and 21 in APP_Client, client
// properties, the current time as the settings code reads it, and a way to
// run a time-dependent call within one second of the clock.
#include "BlockLevelFixture.h"

#include "platform/time/MDTime.h"

#include <ctime>
#include <string>

class IndexingSettingsTest : public BlockLevelTest {
protected:
    void SetUp() override
    {
        BlockLevelTest::SetUp();
        exec("INSERT INTO APP_Client (id, name, net_hostname) VALUES (20, 'fs-client', 'fs.corp'), "
             "(21, 'vm-client', 'vm.corp')");
    }
    void setClientProp(int clientId, const std::string& name, const std::string& value)
    {
        exec("INSERT INTO APP_ClientProp (componentNameId, attrName, attrType, attrVal, created, modified) VALUES (" +
             std::to_string(clientId) + ", '" + name + "', 1, '" + value + "', 1, 0)");
    }

    static long long nowSeconds() { return MDTime::getCurrentTimeInMSecs() / 1000; }
    static int yearOf(long long seconds)
    {
        const time_t t = static_cast<time_t>(seconds);
        struct tm parts {};
        localtime_r(&t, &parts);
        return parts.tm_year + 1900;
    }

    // Runs prepare(now) and then call() until both ran within one second of
    // the clock, so that a boundary built from now is the one the call sees.
    template <class Prepare, class Call>
    static void withinOneSecond(Prepare prepare, Call call)
    {
        for (int attempt = 0; attempt < 20; ++attempt) {
            const long long now = nowSeconds();
            prepare(now);
            call();
            if (nowSeconds() == now)
                return;
        }
        ADD_FAILURE() << "the clock moved on during every attempt";
    }
};
