#pragma once
// Records that platform calls fill: the session-token contents and the
// object model's information records. Members whose meaning is the
// platform's keep positional names.
#include <cstring>
#include <string>
#include <vector>

struct _FSDKTokenFileContents {
    char field1[256];
    char field2[256];
    char sessionGuid[128];   // after a successful check
    char field4[1024];

    _FSDKTokenFileContents()
    {
        std::memset(field1, 0, sizeof field1);
        std::memset(field2, 0, sizeof field2);
        std::memset(sessionGuid, 0, sizeof sessionGuid);
        std::memset(field4, 0, sizeof field4);
    }
};

// One node of an Oracle RAC instance.
struct OracleRacInstanceInfo {
    unsigned long long nodeKey = 0;
    unsigned long long value2 = 0;
    unsigned long long nodeId = 0;
    std::string texts[10];
};

struct _AppClientInfo {
    std::string texts[8];
};

// An application's identity; the sixth id is its agent type.
struct AppIdInfo {
    unsigned long long ids[9] = {};
    std::string texts[3];
    int value = 0;
};

namespace App {
enum IdxDbEngineType : int {};
}

namespace I2 {
namespace Utils {
// An index server as the index-database cache names it, with its engine types.
struct IdxSrvrInfo {
    std::string server;
    std::vector<App::IdxDbEngineType> engineTypes;
    std::string text2;
};
} // namespace Utils
} // namespace I2
