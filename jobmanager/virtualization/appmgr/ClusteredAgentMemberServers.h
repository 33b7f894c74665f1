#pragma once
// Texts of the member-server lookups that no test can provoke, kept here so
// that their exact form is checked in one place.

namespace memberservers {

// The Singlex request names the message type of an older message library.
constexpr const char* kSinglexRequestNotSerialized =
    "Error : Failed to serialize TMMsg::GetExchangeMemberClientsReq. ErrorCode [%d].";

}  // namespace memberservers
