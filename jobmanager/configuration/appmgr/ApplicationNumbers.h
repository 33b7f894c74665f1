#pragma once
// Types of the application-number conversions: the parsed application
// number, the request record of fillAppDetails and the application record.
#include "objmodel/KMApplication.h"
#include "platform/records/KMTypes.h"

#include <cstddef>
#include <list>
#include <string>

class DBtran;

// An application number ("zorbit:application") taken apart.
class MyAppNumberClass {
public:
    MyAppNumberClass() : zorbitId(0), appId(0) { text[0] = '\0'; }

    // Parses the number: zorbitId from the text before the first colon
    // (leading colons skipped), appId from the whole rest after it, both as
    // atoi reads them. False for null, for a text longer than 31 characters
    // (refused, nothing changed), for no first part, or for an empty rest
    // (zorbitId is then already set).
    bool init(const char* appNumber);

    int zorbitId;
    int appId;
    char text[32];
};

// Names an application by its names (byNames) or by its number (byNumber).
// The texts belong to the caller.
struct NWApplication {
    const char* zorbitName;
    const char* clientName;
    int appType;
    const char* subclientName;
    const char* instanceName;
    const char* backupSetName;
    const char* appNumber;
    int byNames;
    int byNumber;
};
