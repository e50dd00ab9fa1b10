// Building the predefined schema pools, as each document that touches its
// metadata does: all twelve sets over one new URI pool, the PDF/A sets over
// their XMP set.
#include <benchmark/benchmark.h>

#include "cvrnxmp/xmpschemaconstant.h"

namespace {

using ZAZ::CObjectPtr;

void BM_BuildEveryPredefinedPool(benchmark::State& state) {
    for (auto _ : state) {
        CObjectPtr<XML::CUriPool> uris = new XML::CUriPool;
        CObjectPtr<XMP::CSchemaDescriptionPool> xmp2004 =
            XMP::CreateSchemas_XMP_2004_01(uris, nullptr, false);
        CObjectPtr<XMP::CSchemaDescriptionPool> xmp2005 =
            XMP::CreateSchemas_XMP_2005_06(uris, nullptr, false);
        CObjectPtr<XMP::CSchemaDescriptionPool> sets[] = {
            XMP::CreateSchemas_PDFA_1(uris, xmp2004, true),
            XMP::CreateSchemas_PDFA_2(uris, xmp2005, true),
            XMP::CreateSchemas_PDFA_3(uris, xmp2005, true),
            XMP::CreateSchemas_ZUGFeRD_RC(uris, nullptr, false),
            XMP::CreateSchemas_ZUGFeRD_1p0(uris, nullptr, false),
            XMP::CreateSchemas_ZUGFeRD_2p0(uris, nullptr, false),
            XMP::CreateSchemas_FacturX_1p0(uris, nullptr, false),
            XMP::CreateSchemas_OCR_1(uris, nullptr, false),
            XMP::CreateSchemas_PDFUA_1(uris, nullptr, false),
            XMP::CreateSchemas_PRN_1(uris, nullptr, false),
        };
        benchmark::DoNotOptimize(sets);
    }
}
BENCHMARK(BM_BuildEveryPredefinedPool);

// The one set a document without PDF/A conformance needs.
void BM_BuildXmp2005Pool(benchmark::State& state) {
    CObjectPtr<XML::CUriPool> uris = new XML::CUriPool;
    for (auto _ : state) {
        CObjectPtr<XMP::CSchemaDescriptionPool> pool = XMP::CreateSchemas_XMP_2005_06(uris, nullptr, false);
        benchmark::DoNotOptimize(pool.Get());
    }
}
BENCHMARK(BM_BuildXmp2005Pool);

}  // namespace
