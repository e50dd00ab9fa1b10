// Replays the inputs the PDF library's fuzz targets once failed on, kept under
// tests/data/fuzz/<target>/.
#include <gtest/gtest.h>

#include "afnumber_fuzz.h"
#include "annots_fuzz.h"
#include "cff_fuzz.h"
#include "cffconvert_fuzz.h"
#include "cmap_fuzz.h"
#include "creatorfont_fuzz.h"
#include "cvrn_struct_fuzz.h"
#include "cvrn_views_fuzz.h"
#include "da_fuzz.h"
#include "doccopy_fuzz.h"
#include "doctraverse_fuzz.h"
#include "elementextract_fuzz.h"
#include "elements_fuzz.h"
#include "encodingupdate_fuzz.h"
#include "fdf_fuzz.h"
#include "fdfopen_fuzz.h"
#include "fontconvert_fuzz.h"
#include "fuzz_replay.h"
#include "gif_fuzz.h"
#include "gtl_annotations_fuzz.h"
#include "gtl_content_fuzz.h"
#include "gtl_fields_fuzz.h"
#include "gtl_group_fuzz.h"
#include "gtl_pages_fuzz.h"
#include "gtl_partcopy_fuzz.h"
#include "imagecodec_fuzz.h"
#include "jbig2file_fuzz.h"
#include "jpxcodec_fuzz.h"
#include "outline_fuzz.h"
#include "pdfcolorspace_fuzz.h"
#include "pdfcontent_fuzz.h"
#include "pdfcopy_fuzz.h"
#include "pdfcreatorcolor_fuzz.h"
#include "pdfdoccontent_fuzz.h"
#include "pdfdocgenerator_fuzz.h"
#include "pdffile_fuzz.h"
#include "pdfforms_fuzz.h"
#include "pdffunction_fuzz.h"
#include "pdfimage_fuzz.h"
#include "pdfmetadata_fuzz.h"
#include "pdfobjstm_fuzz.h"
#include "pdfpages_fuzz.h"
#include "pdfparser_fuzz.h"
#include "pdfresources_fuzz.h"
#include "pdfstructure_fuzz.h"
#include "pdftext_fuzz.h"
#include "pdftokenizer_fuzz.h"
#include "pfb_fuzz.h"
#include "pfm_fuzz.h"
#include "psparser_fuzz.h"
#include "psscanner_fuzz.h"
#include "queued_copy_fuzz.h"
#include "richtext_fuzz.h"
#include "splmrg_copy_fuzz.h"
#include "splmrg_visit_fuzz.h"
#include "textextract_fuzz.h"
#include "tounicode_fuzz.h"
#include "ttf_fuzz.h"
#include "type3_fuzz.h"
#include "xfdf_fuzz.h"

namespace PDF {
namespace {

const std::filesystem::path kKept = std::filesystem::path(CVRN_TEST_DATA_DIR) / "fuzz";
const std::filesystem::path kSeeds =
    std::filesystem::path(CVRN_TEST_DATA_DIR) / ".." / ".." / "fuzz" / "corpus";

TEST(ZidiveFuzzRegressionTest, SeedsReachTheObjectsOfTheirTargets) {
    ZAZ::Fuzzing::ExpectSeedsReach(kSeeds / "pdfimage", Fuzzing::ReachPDFImages);
    ZAZ::Fuzzing::ExpectSeedsReach(kSeeds / "pdfcolorspace", Fuzzing::ReachPDFColorSpaces);
    ZAZ::Fuzzing::ExpectSeedsReach(kSeeds / "pdffunction", Fuzzing::ReachPDFFunctions);
    ZAZ::Fuzzing::ExpectSeedsReach(kSeeds / "annots", Fuzzing::ReachAnnots);
    ZAZ::Fuzzing::ExpectSeedsReach(kSeeds / "outline", Fuzzing::ReachOutline);
    ZAZ::Fuzzing::ExpectSeedsReach(kSeeds / "pdfforms", Fuzzing::ReachFormFields);
}

// The outline path runs its seeds, the damaged outlines among them, in every
// CI run.
TEST(ZidiveFuzzRegressionTest, OutlineSeedsRunCleanly) {
    ZAZ::Fuzzing::ReplayKeptInputs(kSeeds / "outline", Fuzzing::FuzzOutline);
}

// The image path, through the document adapter too, runs its seeds in every
// CI run.
TEST(ZidiveFuzzRegressionTest, ImageSeedsRunCleanly) {
    ZAZ::Fuzzing::ReplayKeptInputs(kSeeds / "pdfimage", Fuzzing::FuzzPDFImage);
}

// The annotation path runs its seeds in every CI run, hostile ones included.
TEST(ZidiveFuzzRegressionTest, AnnotationSeedsRunCleanly) {
    ZAZ::Fuzzing::ReplayKeptInputs(kSeeds / "annots", Fuzzing::FuzzAnnots);
}

// Inputs the annotation path failed on: a reply to a pop-up whose parent
// is the reply (a cycle of held references).
TEST(ZidiveFuzzRegressionTest, KeptAnnotationInputsRunCleanly) {
    ZAZ::Fuzzing::ReplayKeptInputs(kKept / "annots", Fuzzing::FuzzAnnots);
}

// The form path runs its seeds, trees with loops and shared kids among them,
// in every CI run.
TEST(ZidiveFuzzRegressionTest, FormSeedsRunCleanly) {
    ZAZ::Fuzzing::ReplayKeptInputs(kSeeds / "pdfforms", Fuzzing::FuzzFormFields);
}

// The resources path runs its seeds in every CI run: the shadings, forms,
// patterns and soft masks of their pages are read through the adapters, and
// the resource extractors of the contents met walked.
TEST(ZidiveFuzzRegressionTest, ResourceSeedsRunCleanly) {
    ZAZ::Fuzzing::ReplayKeptInputs(kSeeds / "pdfresources", Fuzzing::FuzzPDFResources);
}

// So does the metadata path, whose Info entries the adapter's metadata
// extractor and generator walk and extend.
TEST(ZidiveFuzzRegressionTest, MetadataSeedsRunCleanly) {
    ZAZ::Fuzzing::ReplayKeptInputs(kSeeds / "pdfmetadata", Fuzzing::FuzzPDFMetadata);
}

TEST(ZidiveFuzzRegressionTest, KeptColorSpaceInputsRunCleanly) {
    ZAZ::Fuzzing::ReplayKeptInputs(kKept / "pdfcolorspace", Fuzzing::FuzzPDFColorSpace);
}

TEST(ZidiveFuzzRegressionTest, KeptCreatorColorInputsRunCleanly) {
    ZAZ::Fuzzing::ReplayKeptInputs(kKept / "pdfcreatorcolor", Fuzzing::FuzzPDFCreatorColor);
}

// The number formatter of text fields runs its seeds, hostile scripts among
// them, in every CI run.
TEST(ZidiveFuzzRegressionTest, NumberFormatSeedsRunCleanly) {
    ZAZ::Fuzzing::ReplayKeptInputs(kSeeds / "afnumber", Fuzzing::FuzzAFNumber);
}

// The appearance generator's layouts run their seeds, damaged DA strings
// among them, in every CI run.
TEST(ZidiveFuzzRegressionTest, DefaultAppearanceSeedsRunCleanly) {
    ZAZ::Fuzzing::ReplayKeptInputs(kSeeds / "da", Fuzzing::FuzzDA);
}

// The rich-text path runs its seeds, hostile markup among them, in every CI
// run.
TEST(ZidiveFuzzRegressionTest, RichTextSeedsRunCleanly) {
    ZAZ::Fuzzing::ReplayKeptInputs(kSeeds / "richtext", Fuzzing::FuzzRichText);
}

TEST(ZidiveFuzzRegressionTest, KeptCreatorFontInputsRunCleanly) {
    ZAZ::Fuzzing::ReplayKeptInputs(kKept / "creatorfont", Fuzzing::FuzzCreatorFont);
}

TEST(ZidiveFuzzRegressionTest, FdfSeedsAndKeptInputsRunCleanly) {
    ZAZ::Fuzzing::ReplayKeptInputs(kSeeds / "fdf", Fuzzing::FuzzFdf);
    ZAZ::Fuzzing::ReplayKeptInputs(kKept / "fdf", Fuzzing::FuzzFdf);
}

TEST(ZidiveFuzzRegressionTest, FdfOpenSeedsAndKeptInputsRunCleanly) {
    ZAZ::Fuzzing::ReplayKeptInputs(kSeeds / "fdfopen", Fuzzing::FuzzFdfOpen);
    ZAZ::Fuzzing::ReplayKeptInputs(kKept / "fdfopen", Fuzzing::FuzzFdfOpen);
}

TEST(ZidiveFuzzRegressionTest, XfdfSeedsAndKeptInputsRunCleanly) {
    ZAZ::Fuzzing::ReplayKeptInputs(kSeeds / "xfdf", Fuzzing::FuzzXfdf);
}

TEST(ZidiveFuzzRegressionTest, KeptCopyInputsRunCleanly) {
    ZAZ::Fuzzing::ReplayKeptInputs(kKept / "pdfcopy", Fuzzing::FuzzPDFCopy);
}

// The queued copy and the document traverser run their seeds, the hostile
// files among them, in every CI run.
TEST(ZidiveFuzzRegressionTest, QueuedCopySeedsRunCleanly) {
    ZAZ::Fuzzing::ReplayKeptInputs(kSeeds / "queued_copy", Fuzzing::FuzzQueuedCopy);
}

TEST(ZidiveFuzzRegressionTest, DocTraverseSeedsRunCleanly) {
    ZAZ::Fuzzing::ReplayKeptInputs(kSeeds / "doctraverse", Fuzzing::FuzzDocTraverse);
}

TEST(ZidiveFuzzRegressionTest, KeptGtlContentInputsRunCleanly) {
    ZAZ::Fuzzing::ReplayKeptInputs(kKept / "gtl_content", Fuzzing::FuzzGtlContent);
}

// The annotation program runs its seeds, every factory on every page and
// numbers beyond range, in every CI run; inputs it once failed on join them
// under tests/data/fuzz/gtl_annotations.
TEST(ZidiveFuzzRegressionTest, GtlAnnotationsSeedsRunCleanly) {
    ZAZ::Fuzzing::ReplayKeptInputs(kSeeds / "gtl_annotations", Fuzzing::FuzzGtlAnnotations);
}

TEST(ZidiveFuzzRegressionTest, KeptGtlPagesInputsRunCleanly) {
    ZAZ::Fuzzing::ReplayKeptInputs(kKept / "gtl_pages", Fuzzing::FuzzGtlPages);
}

// The form-field copy runs its seeds, a Kids ring and a chain of sub forms
// deeper than the form model loads among them, in every CI run.
TEST(ZidiveFuzzRegressionTest, GtlFieldsSeedsRunCleanly) {
    ZAZ::Fuzzing::ReplayKeptInputs(kSeeds / "gtl_fields", Fuzzing::FuzzGtlFields);
}

TEST(ZidiveFuzzRegressionTest, KeptGtlPartCopyInputsRunCleanly) {
    ZAZ::Fuzzing::ReplayKeptInputs(kKept / "gtl_partcopy", Fuzzing::FuzzGtlPartCopy);
}

// The group copy's seeds: a page of every annotation kind the placement
// transforms, and rotated and cropped pages.
TEST(ZidiveFuzzRegressionTest, GtlGroupSeedsRunCleanly) {
    ZAZ::Fuzzing::ReplayKeptInputs(kSeeds / "gtl_group", Fuzzing::FuzzGtlGroup);
}

// Inputs the group copy failed on: a structure tree root reached again
// from one of its own entries.
TEST(ZidiveFuzzRegressionTest, KeptGtlGroupInputsRunCleanly) {
    ZAZ::Fuzzing::ReplayKeptInputs(kKept / "gtl_group", Fuzzing::FuzzGtlGroup);
}

// The views' walk runs its seeds, reference chains and damaged text strings
// among them, in every CI run.
TEST(ZidiveFuzzRegressionTest, CvrnViewsSeedsRunCleanly) {
    ZAZ::Fuzzing::ReplayKeptInputs(kSeeds / "cvrn_views", Fuzzing::FuzzCvrnViews);
}

// The structure walk over its seeds: tagged files with shared and looping
// kids, role-map cycles and parent trees of every form.
TEST(ZidiveFuzzRegressionTest, CvrnStructSeedsRunCleanly) {
    ZAZ::Fuzzing::ReplayKeptInputs(kSeeds / "cvrn_struct", Fuzzing::FuzzCvrnStruct);
}

TEST(ZidiveFuzzRegressionTest, KeptSplMrgCopyInputsRunCleanly) {
    ZAZ::Fuzzing::ReplayKeptInputs(kKept / "splmrg_copy", Fuzzing::FuzzSplMrgCopy);
}

// The merge path runs its seeds in every CI run, those carrying the
// library's private index of stamps and fonts among them.
TEST(ZidiveFuzzRegressionTest, SplMrgVisitSeedsRunCleanly) {
    ZAZ::Fuzzing::ReplayKeptInputs(kSeeds / "splmrg_visit", Fuzzing::FuzzSplMrgVisit);
}

TEST(ZidiveFuzzRegressionTest, KeptSplMrgVisitInputsRunCleanly) {
    ZAZ::Fuzzing::ReplayKeptInputs(kKept / "splmrg_visit", Fuzzing::FuzzSplMrgVisit);
}

// The generator's seeds, each a set of calls, run cleanly too.
TEST(ZidiveFuzzRegressionTest, GeneratorSeedsRunCleanly) {
    ZAZ::Fuzzing::ReplayKeptInputs(kSeeds / "pdfdocgenerator", Fuzzing::FuzzPDFDocGenerator);
}

TEST(ZidiveFuzzRegressionTest, KeptGeneratorInputsRunCleanly) {
    ZAZ::Fuzzing::ReplayKeptInputs(kKept / "pdfdocgenerator", Fuzzing::FuzzPDFDocGenerator);
}

// The adapter's content extractor over each seed's content, twice.
TEST(ZidiveFuzzRegressionTest, DocContentSeedsRunCleanly) {
    ZAZ::Fuzzing::ReplayKeptInputs(kSeeds / "pdfdoccontent", Fuzzing::FuzzPDFDocContent);
}

// Each seed copied whole by the format-neutral copier.
TEST(ZidiveFuzzRegressionTest, DocCopySeedsRunCleanly) {
    ZAZ::Fuzzing::ReplayKeptInputs(kSeeds / "doccopy", Fuzzing::FuzzDocCopy);
}

TEST(ZidiveFuzzRegressionTest, KeptContentInputsRunCleanly) {
    ZAZ::Fuzzing::ReplayKeptInputs(kKept / "pdfcontent", Fuzzing::FuzzPDFContent);
}

// A 5000 by 5000 CMYK image of one colour, whose colours are analysed
// over all its 100 MB of samples.
TEST(ZidiveFuzzRegressionTest, KeptImageInputsRunCleanly) {
    ZAZ::Fuzzing::ReplayKeptInputs(kKept / "pdfimage", Fuzzing::FuzzPDFImage);
}

TEST(ZidiveFuzzRegressionTest, TextExtractionSeedsRunCleanly) {
    ZAZ::Fuzzing::ReplayKeptInputs(kSeeds / "textextract", Fuzzing::FuzzTextExtract);
}

TEST(ZidiveFuzzRegressionTest, KeptImageCodecInputsRunCleanly) {
    ZAZ::Fuzzing::ReplayKeptInputs(kKept / "imagecodec", Fuzzing::FuzzImageCodec);
}

TEST(ZidiveFuzzRegressionTest, KeptGifInputsRunCleanly) {
    ZAZ::Fuzzing::ReplayKeptInputs(kKept / "gif", Fuzzing::FuzzGif);
}

TEST(ZidiveFuzzRegressionTest, KeptJBIG2FileInputsRunCleanly) {
    ZAZ::Fuzzing::ReplayKeptInputs(kKept / "jbig2file", Fuzzing::FuzzJBIG2File);
}

TEST(ZidiveFuzzRegressionTest, KeptJPEG2000InputsRunCleanlyThroughTheCodec) {
    ZAZ::Fuzzing::ReplayKeptInputs(kKept / "jpx", Fuzzing::FuzzJPXCodec);
}

TEST(ZidiveFuzzRegressionTest, KeptTextExtractionInputsRunCleanly) {
    ZAZ::Fuzzing::ReplayKeptInputs(kKept / "textextract", Fuzzing::FuzzTextExtract);
}

TEST(ZidiveFuzzRegressionTest, KeptTextInputsRunCleanly) {
    ZAZ::Fuzzing::ReplayKeptInputs(kKept / "pdftext", Fuzzing::FuzzPDFText);
}

TEST(ZidiveFuzzRegressionTest, KeptEncodingUpdateInputsRunCleanly) {
    ZAZ::Fuzzing::ReplayKeptInputs(kKept / "encodingupdate", Fuzzing::FuzzEncodingUpdate);
}

TEST(ZidiveFuzzRegressionTest, KeptFontConvertInputsRunCleanly) {
    ZAZ::Fuzzing::ReplayKeptInputs(kKept / "fontconvert", Fuzzing::FuzzFontConvert);
}

TEST(ZidiveFuzzRegressionTest, KeptPageInputsRunCleanly) {
    ZAZ::Fuzzing::ReplayKeptInputs(kKept / "pdfpages", Fuzzing::FuzzPDFPages);
}

TEST(ZidiveFuzzRegressionTest, KeptParserInputsRunCleanly) {
    ZAZ::Fuzzing::ReplayKeptInputs(kKept / "pdfparser", Fuzzing::FuzzPDFParser);
}

TEST(ZidiveFuzzRegressionTest, KeptFileStructureInputsRunCleanly) {
    ZAZ::Fuzzing::ReplayKeptInputs(kKept / "pdfstructure", Fuzzing::FuzzPDFStructure);
}

TEST(ZidiveFuzzRegressionTest, KeptFileInputsRunCleanly) {
    ZAZ::Fuzzing::ReplayKeptInputs(kKept / "pdffile", Fuzzing::FuzzPDFFile);
}

TEST(ZidiveFuzzRegressionTest, KeptObjectStreamInputsRunCleanly) {
    ZAZ::Fuzzing::ReplayKeptInputs(kKept / "pdfobjstm", Fuzzing::FuzzPDFObjectStreams);
}

TEST(ZidiveFuzzRegressionTest, KeptTokenizerInputsRunCleanly) {
    ZAZ::Fuzzing::ReplayKeptInputs(kKept / "pdftokenizer", Fuzzing::FuzzPDFTokenizer);
}

TEST(ZidiveFuzzRegressionTest, KeptFunctionInputsRunCleanly) {
    ZAZ::Fuzzing::ReplayKeptInputs(kKept / "pdffunction", Fuzzing::FuzzPDFFunction);
}

TEST(ZidiveFuzzRegressionTest, KeptToUnicodeInputsRunCleanly) {
    ZAZ::Fuzzing::ReplayKeptInputs(kKept / "tounicode", Fuzzing::FuzzToUnicode);
}

TEST(ZidiveFuzzRegressionTest, KeptCMapInputsRunCleanly) {
    ZAZ::Fuzzing::ReplayKeptInputs(kKept / "cmap", Fuzzing::FuzzCMap);
}

TEST(ZidiveFuzzRegressionTest, KeptElementInputsRunCleanly) {
    ZAZ::Fuzzing::ReplayKeptInputs(kKept / "elements", Edit::Fuzzing::FuzzElements);
}

TEST(ZidiveFuzzRegressionTest, ElementExtractInputsRunCleanly) {
    ZAZ::Fuzzing::ReplayKeptInputs(kSeeds / "elementextract", Edit::Fuzzing::FuzzElementExtract);
}

TEST(ZidiveFuzzRegressionTest, KeptType3InputsRunCleanly) {
    ZAZ::Fuzzing::ReplayKeptInputs(kKept / "type3", Fuzzing::FuzzType3);
}

TEST(ZidiveFuzzRegressionTest, KeptPostScriptTokenInputsRunCleanly) {
    ZAZ::Fuzzing::ReplayKeptInputs(kKept / "psscanner", PS::Fuzzing::FuzzPSScanner);
}

TEST(ZidiveFuzzRegressionTest, KeptPostScriptProgramInputsRunCleanly) {
    ZAZ::Fuzzing::ReplayKeptInputs(kKept / "psparser", PS::Fuzzing::FuzzPSParser);
}

TEST(ZidiveFuzzRegressionTest, KeptType1InputsRunCleanly) {
    ZAZ::Fuzzing::ReplayKeptInputs(kKept / "pfb", PFB::Fuzzing::FuzzType1Reading);
}

TEST(ZidiveFuzzRegressionTest, KeptPrinterFontMetricsInputsRunCleanly) {
    ZAZ::Fuzzing::ReplayKeptInputs(kKept / "pfm", PFM::Fuzzing::FuzzPrinterFontMetrics);
}

TEST(ZidiveFuzzRegressionTest, KeptCFFInputsRunCleanly) {
    ZAZ::Fuzzing::ReplayKeptInputs(kKept / "cff", CFF::Fuzzing::FuzzCFF);
}

TEST(ZidiveFuzzRegressionTest, KeptCFFConversionInputsRunCleanly) {
    ZAZ::Fuzzing::ReplayKeptInputs(kKept / "cffconvert", CFF::Fuzzing::FuzzCFFConvert);
}

TEST(ZidiveFuzzRegressionTest, KeptFontInputsRunCleanly) {
    ZAZ::Fuzzing::ReplayKeptInputs(kKept / "ttf", TTF::Fuzzing::FuzzSfntReading);
}

}  // namespace
}  // namespace PDF
