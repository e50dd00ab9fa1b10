// The content generator of the helper layer, the one a content-generator
// handle of the C interface holds: for one page or group it paints images,
// image masks, paths and text through the assembly layer's generator,
// clips by path or text, saves, restores and transforms, in the content's
// logical coordinates.
//
// The painting operations that can be refused give a Result, the others the
// writer's outcome. Copied content elements are appended in their own
// states. A generator of a group holds no tagger and refuses tagging.
//
// The generator keeps a reference of its content, tagger and assembly
// generator for its lifetime (the shared pointers are copied); the tracker
// belongs to the document's handle, which outlives the generator. Refusals
// of the document adapter (a paint it cannot write) pass through as the
// ZAZ::CError it throws. One thread at a time, like its document.
#pragma once

#include <memory>
#include <string>

#include "zidive/cvrn/cvrntypes.h"

namespace ZAZ {
class CTransformMatrix;
}  // namespace ZAZ

namespace DOC {
struct CFillParams;
}  // namespace DOC

namespace PDF {
class CDocument;
class CImage;
class CPath;
}  // namespace PDF

namespace PDF::Edit {
class CElement;
}  // namespace PDF::Edit

namespace PDF::GTL {
class CContent;
class CContentGenerator;
class CGroup;
class CMCIDTagger;
class COutputDocument;
class CPage;
class CPaint;
class CParentTreeTracker;
class CStrokeParams;
class CText;
}  // namespace PDF::GTL

namespace cvrn {

class StructElem;

class ContentGenerator {
public:
    // In the content's logical coordinates.
    struct Rectangle {
        double left, right, top, bottom;
    };

    // tagger is empty for the content of a group.
    ContentGenerator(const std::shared_ptr<PDF::GTL::CContent>& content,
                     const std::shared_ptr<PDF::GTL::CMCIDTagger>& tagger,
                     const std::shared_ptr<PDF::GTL::CContentGenerator>& generator,
                     PDF::GTL::CParentTreeTracker& tracker);
    // A generator of its own assembly generator, writing into a new memory
    // stream that end adds to content before (prepend) or after what it
    // has; content must take another stream (CContent::CanAddContentStream).
    static std::unique_ptr<ContentGenerator> open(PDF::GTL::CContent& content, bool prepend,
                                                  const std::shared_ptr<PDF::GTL::CMCIDTagger>& tagger,
                                                  PDF::GTL::CParentTreeTracker& tracker);
    // The tracker of a document, for the generators of its pages.
    static std::shared_ptr<PDF::GTL::CParentTreeTracker> makeTracker();
    // The one tagger of page that tracker keeps for document's pages, for
    // every content handle and generator of the page.
    static std::shared_ptr<PDF::GTL::CMCIDTagger> taggerOf(PDF::GTL::CParentTreeTracker& tracker,
                                                           PDF::CDocument& document,
                                                           const PDF::GTL::CPage& page);
    // Writes the parent tree of the elements tracker tracked into document's
    // structure tree root (nothing when none were); false when document has
    // no root to take it.
    static bool writeParentTree(PDF::GTL::CParentTreeTracker& tracker, PDF::GTL::COutputDocument& document);
    ContentGenerator(const ContentGenerator&) = delete;
    ContentGenerator& operator=(const ContentGenerator&) = delete;
    ~ContentGenerator();

    // The image's unit square mapped onto rect, in a save and restore of
    // its own; true.
    bool paintImage(PDF::CImage& image, const Rectangle& rect);
    // The mask painted as paintImage paints an image, in paint's colour
    // space and colour, which stay the fill colour after the call (opacity,
    // blend mode and pattern are not used). 0x80300103 for an image that is
    // no mask, nothing written.
    Result<Ok> paintImageMask(PDF::CImage& mask, PDF::GTL::CPaint& paint, const Rectangle& rect);
    // Sets the fill and the stroke that are given and paints path with
    // them: filled by the fill's rule, stroked, or both. Parameters whose
    // paint has neither colour space nor pattern leave the current one.
    // 0x80300101, nothing written, with neither or when the two blend modes
    // differ.
    Result<Ok> paintPath(PDF::CPath& path, DOC::CFillParams* fill, PDF::GTL::CStrokeParams* stroke);
    // Whether the content takes group (CContent::CanPaintGroup).
    bool canPaintGroup(PDF::GTL::CGroup& group);
    // The group painted with blend mode (a DOC::TBlendMode) and fill alpha,
    // no soft mask and alpha as opacity: its bounding box mapped onto rect
    // in a save and restore of its own (false for a flat box or numbers
    // that are not finite), or, without rect, at the current
    // transformation with the transparency left in effect. False, nothing
    // painted, when the content refuses the group.
    bool paintGroup(PDF::GTL::CGroup& group, const Rectangle* rect, int blendMode, double alpha);
    // False when the font cannot show some character.
    bool paintText(PDF::GTL::CText& text);
    // The path intersected with the clipping path by the even-odd or the
    // nonzero rule, leaving the rule of later fills alone; false when the
    // path is empty.
    bool clipWithPath(PDF::CPath& path, bool evenOdd);
    // Every fragment of text added to the clipping path, in effect after the
    // text; false when the font cannot show some character.
    bool clipWithText(PDF::GTL::CText& text);
    // Ends the stream and adds it to the content; false, adding nothing,
    // when the writer failed or the stream was ended before.
    bool end();
    bool save();
    bool restore();
    // Concatenated to the current transformation.
    void transform(const ZAZ::CTransformMatrix& matrix);
    // A content element already copied into the document, written in the
    // states it was painted in; the levels it opens stay open for the next
    // element appended, and every other operation but tagging closes them
    // first. False for no element.
    bool append(std::shared_ptr<PDF::Edit::CElement>& element);

    // Tagging of generated content through the page's tagger; a generator
    // of a group answers 0x80300101, writing nothing.
    Result<Ok> tagAs(StructElem& element, const std::string& language);
    Result<Ok> tagAsArtifact(const std::string& type);
    Result<Ok> tagAsPaginationArtifact();
    Result<Ok> tagAsLayoutArtifact();
    Result<Ok> tagAsPageArtifact();
    Result<Ok> tagAsBackgroundArtifact();
    Result<Ok> stopTagging();
    Result<Ok> CreateParentTreeFromTrackedElements();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace cvrn
