/*
 * Checks how a PDF::CFile takes a byte stream, for reading only or for an update, and how a parser
 * made over the file counts its positions from the header offset. Each test gives the file a
 * recording handler, so the reported codes, or their absence, are checked along with the results.
 */
#include <gtest/gtest.h>

#include <string>

#include "radeze/bseerror.h"
#include "radeze/bsememorystream.h"
#include "stream_support.h"
#include "zidive/pdffile.h"
#include "zidive/pdfparser.h"

namespace {

using PDF::CObjectPtr;
using PDF::CScanner;
using PDF::Testing::Memory;

// Not null, yet it calls itself invalid, so SetStream has to refuse it for its state alone.
class CInvalidStream : public ZAZ::CMemoryStream {
public:
    bool OnIsValid() const override { return false; }
};

TEST(FileStructureTest, AttachingTheStream) {
    PDF::Testing::CRecordingHandler handler;
    PDF::CFile file(&handler);
    EXPECT_FALSE(file.SetStream(nullptr, false));
    EXPECT_FALSE(file.IsOpen());

    const PDF::CByteStreamPtr bytes = Memory("%PDF-1.7\n");
    ASSERT_TRUE(file.SetStream(bytes, false));
    EXPECT_TRUE(file.IsOpen());
    EXPECT_EQ(file.GetInputStream(), bytes.Get());
    EXPECT_EQ(file.GetOutputStream(), nullptr);

    // An update writes to the stream and reads through an independent
    // duplicate of it.
    PDF::CFile updated(&handler);
    ASSERT_TRUE(updated.SetStream(bytes, true));
    EXPECT_EQ(updated.GetOutputStream(), bytes.Get());
    ASSERT_NE(updated.GetInputStream(), nullptr);
    EXPECT_NE(updated.GetInputStream(), bytes.Get());
    EXPECT_EQ(PDF::Testing::ReadAll(updated.GetInputStream()), "%PDF-1.7\n");

    // A stream that is not valid changes nothing.
    EXPECT_FALSE(file.SetStream(PDF::CByteStreamPtr(new CInvalidStream()), false));
    EXPECT_EQ(file.GetInputStream(), bytes.Get());
    EXPECT_TRUE(handler.m_codes.empty());
}

TEST(FileStructureTest, ParserPositionsCountFromTheHeader) {
    PDF::Testing::CRecordingHandler handler;
    PDF::CFile file(&handler);
    ASSERT_TRUE(file.SetStream(Memory("garbage %PDF-1.4 12 true"), false));
    // "garbage " takes eight bytes, so the parser's position 9 is byte 17 of the stream, where 12
    // starts; after that token the stream stands at byte 19, which is position 11.
    file.SetHeaderOffset(8);
    PDF::CParser parser(&file);
    ASSERT_TRUE(parser.Seek(9));
    ASSERT_TRUE(parser.GetScanner().GetToken());
    EXPECT_EQ(parser.GetScanner().m_token, CScanner::eTokenInteger);
    EXPECT_EQ(parser.GetScanner().m_iValue, 12);
    EXPECT_EQ(parser.Tell(), 11);
    // Position -1 would be byte 7, which the stream does have, but positions before the header are
    // refused.
    EXPECT_FALSE(parser.Seek(-1));
    EXPECT_EQ(handler.m_codes, std::vector<TPDFErrorCode>{0x80410103});
}

}  // namespace
