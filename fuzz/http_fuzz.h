// The paths that read HTTP answers and addresses from outside, as http_fuzzer
// feeds them and the regression test replays them. The first byte chooses the
// path: a response parsed with its body read to the end (chunked and deflate
// codings included), a request, an address parsed, normalised, resolved and
// split the ways the URL road does, or a time-stamp server's answer, whose
// body is decoded and checked as the time-stamp client checks a reply.
// Anything the sanitizers see fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cvrnsig/sigmessage.h"
#include "cvrnsig/sigtsp.h"
#include "radeze/bsehttp.h"
#include "radeze/bsememorystream.h"
#include "radeze/bseuri.h"
#include "radeze/bseurl.h"

namespace ZAZ::Fuzzing {

// Body bytes read at most, so a deflate bomb costs bounded time.
constexpr unsigned long kMaxHttpBodyBytes = 1u << 20;

// Reads the message and its body; the body's bytes go to `kept` when given.
inline void ReadHttpMessage(CHttpMessage& message, const std::uint8_t* data, std::size_t size,
                            std::vector<unsigned char>* kept = nullptr) {
    CObjectPtr<IByteStream> bytes(new CBufferStream(data, static_cast<unsigned long>(size)));
    CObjectPtr<CTCPInputStream> input(new CTCPInputStream(bytes));
    IByteStream* body = message.Parse(input, true) ? message.GetBody() : nullptr;
    if (body == nullptr) return;
    unsigned char piece[4096];
    for (unsigned long total = 0; total < kMaxHttpBodyBytes;) {
        const long got = body->Read2(piece, sizeof(piece));
        if (got <= 0) break;
        total += static_cast<unsigned long>(got);
        if (kept != nullptr) kept->insert(kept->end(), piece, piece + got);
    }
}

// A reply is a TimeStampResp in the body of a response: checked, never
// trusted.
inline void ReadTimeStampReply(const std::uint8_t* data, std::size_t size) {
    CHttpResponse response;
    std::vector<unsigned char> body;
    ReadHttpMessage(response, data, size, &body);
    if (body.empty()) return;
    SIG::CMessage message(body.data(), body.size());
    const CObjectPtr<SIG::CDataValue> reply = message.Decode();
    if (reply != nullptr) SIG::CTSPCache::IsValid(reply);
}

inline void ReadAddress(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    CUri uri(text.c_str());
    CUri resolved(uri);
    resolved.ResolveAgainstBase(CUri("http://a/b/c/d;p?q"));
    uri.Normalize(80, true);
    uri.Generate();
    CURL url(text.c_str());
    url.GetUrl();
    CURL::WithoutUserInfo(text.c_str());
}

inline int FuzzHttpReading(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    switch (data[0] % 4) {
        case 0: {
            CHttpResponse response;
            ReadHttpMessage(response, data + 1, size - 1);
            break;
        }
        case 1: {
            CHttpRequest request;
            ReadHttpMessage(request, data + 1, size - 1);
            break;
        }
        case 3:
            ReadTimeStampReply(data + 1, size - 1);
            break;
        default:
            ReadAddress(data + 1, size - 1);
    }
    return 0;
}

}  // namespace ZAZ::Fuzzing
