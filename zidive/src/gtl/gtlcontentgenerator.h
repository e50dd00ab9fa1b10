// New content of the assembly layer: the document adapter's content
// generator writing into one page or group of an output document, in the
// logical coordinates of the page, with real operands of at most five
// significant digits. Finished groups and text objects (zidive/gtl/gtltext.h) are
// painted through it; when generation ends the bytes become one content
// stream of the page or group.
//
// The refusals of the adapter (pdfdoc/pdfdocgenerator.h) pass through as
// they are: a paint it cannot write throws ZAZ::CError before anything of it
// is written. A generator, its content and its document are used by one
// thread at a time.
#pragma once

#include <vector>

#include "pdfdoc/pdfdocgenerator.h"
#include "zidive/gtl/gtlcontent.h"
#include "zidive/gtl/gtlpaint.h"

namespace PDF::Edit {
class CContent;
class CElement;
}  // namespace PDF::Edit

namespace PDF::GTL {

class CMCIDTagger;
class CText;
class CTextFragment;

class CContentGenerator : public PDFDOC::CContentGenerator {
public:
    // Significant digits of every real operand new content is written with.
    static constexpr int kPrecision = 5;

    // Writes into stream (referenced until EndStream) for content, which
    // must be able to take a content stream (CContent::CanAddContentStream);
    // prepend is handed to its AddContentStream. A page's content starts by
    // saving the state and mapping logical to raw coordinates.
    CContentGenerator(const ZAZ::CObjectPtr<CContent>& content, ZAZ::IBasicStream<unsigned char>* stream,
                      bool prepend);
    ~CContentGenerator() override;

    // Each sets nothing and answers false for a paint without colour space
    // and pattern.
    bool SetFillParams(const DOC::CFillParams& params);
    bool SetStrokeParams(const CStrokeParams& params);
    // The group's form invoked, then the XObjects it carries, each in its
    // own matrix followed by the group's; false, writing nothing, for a
    // group that cannot be painted here (one whose generation has not ended
    // is logged).
    bool PaintGroup(CGroup& group);
    // A content element of this document written in the states it was
    // painted in, as few levels opened as the elements appended before it
    // leave open; false, nothing written, for no element. Refusals of the
    // writer pass through.
    bool AppendContentElement(const ZAZ::CObjectPtr<PDF::Edit::CElement>& element);
    // Closes the levels that appended elements left open; what is written
    // next starts in the state the owner set up.
    void EndContentElements();
    // Every fragment of text with a non-empty text, in one text object, its
    // rendering mode chosen from its fill and stroke, or with clip added to
    // the clipping path; false when some character could not be shown.
    bool PaintText(CText& text, bool clip);
    // The fragment's state and text; false when some character could not be
    // shown.
    bool PositionAndShowTextFragment(const CTextFragment& fragment);
    // Closes the page's save, ends the writer and adds the stream to the
    // content; false, adding nothing, when the writer failed. A sequence
    // the tagger left open is ended first, so that the stream is balanced.
    // The stream is let go in every case; a second call answers false.
    bool EndStream();
    // The page's tagger, kept referenced; none for the content of a group.
    void SetTagger(CMCIDTagger* tagger);

private:
    // The fill and stroke of a fragment painted as the rendering mode they
    // call for.
    bool PaintFragment(CTextFragment& fragment);
    // The fragment shown twice from the same place: filled, then stroked.
    bool ShowFilledThenStroked(const CTextFragment& fragment);
    // Black in the gray space that suits the document; false when it gives
    // none.
    bool SetDefaultFill(CTextFragment& fragment);

    // The advances of the text being shown with word spacing, kept between
    // calls.
    std::vector<double> m_advances;
    ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>> m_pStream;
    ZAZ::CObjectPtr<CContent> m_pContent;
    ZAZ::CObjectPtr<CMCIDTagger> m_pTagger;
    // The open run of appended elements; null when none is open.
    ZAZ::CObjectPtr<PDF::Edit::CContent> m_pElements;
    bool m_bPrepend;
    bool m_bPage;
};

}  // namespace PDF::GTL
