#include "cvrnsig/sigtstinfo.h"

#include "cvrnsig/sigcms.h"
#include "cvrnsig/sigmessage.h"
#include "radeze/bseerror.h"
#include "radeze/bsethread.h"

namespace SIG {

namespace {

using ZAZ::CObjectPtr;

constexpr TPDFErrorCode kInvalidData = 0x80300110;
constexpr char kIdCtTstInfo[] = "1.2.840.113549.1.9.16.1.4";

constexpr int kMessageImprintIndex = 2;
constexpr int kGenTimeIndex = 4;

ZAZ::CError* InvalidData(const char* text) {
    return new ZAZ::CError(kInvalidData, "error", text);
}

CDataValue* At(const CDataValue* value, int index) {
    return ZAZ::IsValidPointer(value) ? value->OnGetAt(index) : nullptr;
}

}  // namespace

CObjectPtr<CDataValue> CTSTInfo::Create(const CDataValue* token) {
    ZAZ::CLastErrorSetter lastError;
    const CObjectPtr<CDataValue> content = CSignedData::GetContentInfo(CCMS::GetSignedData(token));
    if (content == nullptr) {
        lastError = InvalidData("Missing EncapsulatedContentInfo in time-stamp signature.");
        return nullptr;
    }
    const CDataValue* type = content->OnGetAt(0);
    if (type == nullptr || !type->OnEqualsOID(kIdCtTstInfo)) {
        lastError = InvalidData("EncapsulatedContentInfo has invalid OID in time-stamp signature.");
        return nullptr;
    }
    const CDataValue* octets = At(content->OnGetAt(1), 0);
    if (octets == nullptr) {
        lastError = InvalidData("EncapsulatedContentInfo has invalid content in time-stamp signature.");
        return nullptr;
    }
    CMessage message(octets->OnGetData(), octets->OnGetSize());
    CObjectPtr<CDataValue> tstInfo = message.Decode();
    if (tstInfo == nullptr) {
        lastError = new ZAZ::CError(kInvalidData, "error",
                                    {"EncapsulatedContentInfo of time-stamp signature cannot be decoded."},
                                    ZAZ::IError::s_lastError);
        return nullptr;
    }
    return tstInfo;
}

CObjectPtr<CDataValue> CTSTInfo::GetMessageImprint(const CDataValue* tstInfo) {
    return At(tstInfo, kMessageImprintIndex);
}

CObjectPtr<CDataValue> CTSTInfo::GetMessageImprintAlgorithm(const CDataValue* tstInfo) {
    ZAZ::CLastErrorSetter lastError;
    const CDataValue* imprint = At(tstInfo, kMessageImprintIndex);
    if (imprint == nullptr) {
        lastError = InvalidData("Invalid TSTInfo in time-stamp signature is missing message imprint.");
        return nullptr;
    }
    CObjectPtr<CDataValue> algorithm = imprint->OnGetAt(0);
    if (algorithm == nullptr)
        lastError = InvalidData("Invalid AlgorithmIdentifier in MessageImprint of time-stamp signature.");
    return algorithm;
}

bool CTSTInfo::GetGenTime(const CDataValue* tstInfo, ZAZ::CDate& date) {
    const CDataValue* time = At(tstInfo, kGenTimeIndex);
    return time != nullptr && time->OnGetDate(date);
}

}  // namespace SIG
