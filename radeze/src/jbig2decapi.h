// jbig2dec, loaded by its soname on the first JBIG2 page decoded instead of
// linked, so that hosts that never decode JBIG2 do not load it at start.
#pragma once

#include "radeze/bsedynlib.h"
#include "radeze/bselog.h"

// Last: without a C compiler's inline it defines inline away, which C++
// must keep.
#include <jbig2.h>
#undef inline

namespace ZAZ::JBIG2 {

// The functions of jbig2dec the decoders call, by their own names.
#define CVRN_JBIG2DEC_FUNCTIONS(F) \
    F(jbig2_complete_page)         \
    F(jbig2_ctx_free)              \
    F(jbig2_ctx_new_imp)           \
    F(jbig2_data_in)               \
    F(jbig2_page_out)              \
    F(jbig2_release_page)

CVRN_LOADED_FUNCTION_TABLE(TJbig2dec, CVRN_JBIG2DEC_SONAME, Logging::sz_Radeze, CVRN_JBIG2DEC_FUNCTIONS);

// jbig2dec's functions, loaded on the first call; null when they cannot be,
// and no page can then be decoded.
inline const TJbig2dec* Jbig2dec() {
    return LoadedFunctions<TJbig2dec>();
}

// A decoder's context and page, released with the functions that made them
// whichever way decoding ends.
struct TDecoderSession {
    const TJbig2dec* jbig2dec = Jbig2dec();
    Jbig2Ctx* context = nullptr;
    Jbig2Image* page = nullptr;

    TDecoderSession() = default;
    TDecoderSession(const TDecoderSession&) = delete;
    TDecoderSession& operator=(const TDecoderSession&) = delete;
    ~TDecoderSession() {
        if (page) jbig2dec->jbig2_release_page(context, page);
        if (context) jbig2dec->jbig2_ctx_free(context);
    }
};

}  // namespace ZAZ::JBIG2
