// The TSTInfo of an RFC 3161 time-stamp token: the token is CMS signed data
// whose encapsulated content is the DER TSTInfo, which gives the time the
// authority claims and the message imprint it stamped. Nothing is verified:
// neither the token's signature nor the imprint against any data.
#pragma once

#include "cvrnsig/sigdatavalue.h"
#include "radeze/bsedate.h"
#include "radeze/bseobject.h"

namespace SIG {

// A decoded TSTInfo SEQUENCE is read through these static functions; the
// class is never made.
class CTSTInfo {
public:
    CTSTInfo() = delete;

    // The decoded TSTInfo of a token (a ContentInfo of signed data); null on
    // failure. Sets the last error: 0x80300110 when the token has no
    // encapsulated content, one not of type id-ct-TSTInfo, or content that
    // does not decode (with the decoder's error), else success.
    static ZAZ::CObjectPtr<CDataValue> Create(const CDataValue* token);

    // The messageImprint SEQUENCE { hashAlgorithm, hashedMessage }.
    static ZAZ::CObjectPtr<CDataValue> GetMessageImprint(const CDataValue* tstInfo);
    // The imprint's hashAlgorithm AlgorithmIdentifier. Sets the last error:
    // 0x80300110 when there is no imprint or no algorithm, else success.
    static ZAZ::CObjectPtr<CDataValue> GetMessageImprintAlgorithm(const CDataValue* tstInfo);
    // The genTime, fractions of a second dropped; false when missing or not a
    // time.
    static bool GetGenTime(const CDataValue* tstInfo, ZAZ::CDate& date);
};

}  // namespace SIG
