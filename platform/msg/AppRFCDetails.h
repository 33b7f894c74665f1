#pragma once
// The fields of the RFC-details exchange (App::GetRFCDetailsReq and
// App::GetRFCDetailsResp). Each field is addressed by its field number, which
// is unique within its class. The request's class number names the stored
// procedure that answers it (App_ExecuteSP).
#include "platform/msg/Messages.h"

namespace App {
namespace RFCDetails {

constexpr long long kRequestClassNumber = 503697781;
constexpr long long kResponseClassNumber = 515136985;

// GetRFCDetailsReq
constexpr int kAppId = 1107017;         // 64-bit: the application (subclient)
constexpr int kJobId = 633272;          // 64-bit: the asking job
constexpr int kFileName = 241493;       // text: the archive file name, "RFC_AFILE"
constexpr int kBeforeJobId = 15360825;  // 64-bit: only jobs older than this one
constexpr int kSuccessfulOnly = 11954716;  // 64-bit: 1 = successful jobs only

// GetRFCDetailsResp
constexpr int kError = 10706424;   // the error object
constexpr int kResult = 2006310;   // the result object
// The error object (message 30, 1595; class number 519224871).
constexpr int kErrorNamespace = 30;
constexpr int kErrorMessage = 1595;
constexpr int kErrorCode = 10268693;   // 64-bit
// The result object (message 30, 2323; class number 510368689).
constexpr int kResultNamespace = 30;
constexpr int kResultMessage = 2323;
constexpr int kResultJobId = 633272;        // 64-bit
constexpr int kResultArchFileId = 11136888; // 64-bit: the RFC archive file

constexpr const char* kRFCFileName = "RFC_AFILE";

}  // namespace RFCDetails
}  // namespace App
