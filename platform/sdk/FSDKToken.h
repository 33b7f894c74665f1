#pragma once
// The SDK session-token check. A program that drives the system through the
// SDK presents a token; the check validates it against the central server
// and yields the session's GUID. This installation has no such server
// service, so the host installs the checker that answers (a test installs
// its own); without one every token is refused.
#include "platform/records/ObjectRecords.h"

#include <functional>

// Answers one check: 0 on success with valid set and the session's GUID in
// contents.sessionGuid, else an error code.
using FSDKTokenChecker = std::function<unsigned long(const char* serverHost, const char* token,
                                                     _FSDKTokenFileContents& contents, bool& valid)>;

// Installs the checker (an empty one removes it). Thread-safe.
void setFSDKTokenChecker(FSDKTokenChecker checker);

// The code of a check made when no checker is installed.
constexpr unsigned long FSDK_NO_CHECKER = 0x80070032;  // not supported
// The code of a check given no record to fill.
constexpr unsigned long FSDK_BAD_ARGUMENT = 0x80070057;

// Validates token against the central server serverHost; extra is accepted
// for the platform's signature and not used. 0 on success, with valid true
// and the GUID in contents->sessionGuid; valid is false unless the check
// says otherwise.
unsigned long getFSDKTokenInfoWrapper(_FSDKTokenFileContents* contents, const char* serverHost, const char* extra,
                                      const char* token, bool& valid);
