/*
 * Exercises the stream values on their own, without a numbered object around them: bytes already
 * held, bytes embedded in a file, a file on disk, and source data still waiting to be encoded. The
 * encoded kind shares a dictionary with its owner: its constructor writes the filter entries
 * there, and GetSinkFilter later takes back those that do not match what is written. The tests
 * therefore look at the owner's dictionary both before and after asking for the sink.
 */
#include "zidive/file/pdfstream.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "radeze/bseerror.h"
#include "radeze/bseerrorhandling.h"
#include "radeze/bsefilterflate.h"
#include "radeze/bsememorystream.h"
#include "stream_support.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

using Testing::Memory;
using Testing::ReadAll;

TEST(StreamValue, EveryKindIsAStreamWithoutDictionary) {
    const CObjectPtr owner(new CDictionaryObject);
    const CObjectPtr kinds[] = {
        new CStreamObject(Memory("data")),
        new CEmbeddedStreamObject(owner, 0, 4),
        new CFileStreamObject("/nonexistent", nullptr),
        new CEncodedStreamObject(Memory("data"), "FlateDecode", owner, nullptr),
    };
    // No bytes are requested in this loop, so the path that does not exist plays no part; the
    // answers come from the kind of value alone.
    for (const CObjectPtr& stream : kinds) {
        EXPECT_EQ(stream->GetType(), eStream);
        EXPECT_TRUE(stream->IsStream());
        EXPECT_FALSE(stream->IsDictionary());
        EXPECT_EQ(stream->GetEntry("Length"), nullptr);
        EXPECT_EQ(stream->GetSize(), 0);
    }
}

TEST(StreamValue, HeldStreamIsReturnedAsStored) {
    const CByteStreamPtr data = Memory("stored bytes");
    const CObjectPtr stream(new CStreamObject(data));
    EXPECT_EQ(stream->GetStream(), data.Get());
    EXPECT_EQ(stream->GetSourceStream(), data.Get());
    EXPECT_EQ(stream->GetSinkFilter(Memory("")), nullptr);
    EXPECT_EQ(stream->GetDecodedStream(), nullptr);

    // The pointer value 8 is not null but no usable address either. The value treats it as having
    // no stream, so GetStream gives null and the number is not handed on.
    const CObjectPtr small(new CStreamObject(reinterpret_cast<IByteStream*>(std::uintptr_t{8})));
    EXPECT_EQ(small->GetStream(), nullptr);
}

TEST(StreamValue, EmbeddedStreamWithoutFileHasNoBytes) {
    const CObjectPtr stream(new CEmbeddedStreamObject(CObjectPtr(), 10, 20));
    EXPECT_EQ(stream->GetStream(), nullptr);
    EXPECT_EQ(stream->GetDecodedStream(), nullptr);
}

TEST(StreamValue, FileStreamOpensItsPathOnEveryRequest) {
    // The process id keeps test runs in parallel from overwriting or removing one another's file.
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("cvrn_stream_value_test-" + std::to_string(getpid()) + ".bin");
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("file bytes", file);
    std::fclose(file);
    const CObjectPtr stream(new CFileStreamObject(path.c_str(), nullptr));
    // The second round would read nothing if both requests shared one stream, since ReadAll has
    // already consumed the first.
    for (int i = 0; i < 2; ++i) {
        const CByteStreamPtr bytes = stream->GetStream();
        EXPECT_EQ(ReadAll(bytes), "file bytes");
    }
    std::filesystem::remove(path);

    // The path was removed just above. A failed open still returns a stream object, which has to
    // be asked with IsValid, and sends one error to the handler.
    Testing::CRecordingHandler handler;
    const CObjectPtr missing(new CFileStreamObject(path.c_str(), &handler));
    const CByteStreamPtr none = missing->GetStream();
    EXPECT_FALSE(none->IsValid());
    EXPECT_EQ(handler.m_codes.size(), 1u);
}

TEST(EncodedStreamValue, SetsFilterEntriesUnderTheKeysOfTheName) {
    const CObjectPtr parameters(new CDictionaryObject);
    const CObjectPtr abbreviated(new CDictionaryObject);
    // The spelling of the filter selects the keys: "Fl" goes under F and DP, while "FlateDecode"
    // below goes under Filter. The entries are there as soon as the constructor returns.
    CEncodedStreamObject inlineStream(Memory(""), "Fl", abbreviated, parameters);
    EXPECT_TRUE(abbreviated->GetEntry("F")->NameIs("Fl"));
    EXPECT_EQ(abbreviated->GetEntry("DP"), parameters);
    EXPECT_EQ(abbreviated->GetEntry("Filter"), nullptr);

    const CObjectPtr full(new CDictionaryObject);
    CEncodedStreamObject fullStream(Memory(""), "FlateDecode", full, nullptr);
    EXPECT_TRUE(full->GetEntry("Filter")->NameIs("FlateDecode"));
    // Null parameters add no entry, which leaves Filter alone in the dictionary.
    EXPECT_EQ(full->GetSize(), 1);
}

TEST(EncodedStreamValue, SinkFilterEncodesAndDropsParametersTheFilterTakesNot) {
    const CObjectPtr owner(new CDictionaryObject);
    const CObjectPtr parameters(new CDictionaryObject);
    parameters->AddEntry("Predictor", new CIntegerObject(12));
    const CByteStreamPtr source = Memory("source data, source data, source data");
    const CObjectPtr stream(new CEncodedStreamObject(source, "FlateDecode", owner, parameters));
    // Before encoding there are no stored bytes to return. The source is plain data, so it also
    // serves as the decoded stream.
    EXPECT_EQ(stream->GetStream(), nullptr);
    EXPECT_EQ(stream->GetSourceStream(), source.Get());
    EXPECT_EQ(stream->GetDecodedStream(), source);

    const CByteStreamPtr target(new ZAZ::CMemoryStream);
    {
        // The sink lives in this inner block so that it is released before the target is read; a
        // deflate encoder holds back output until it is finished.
        const CByteStreamPtr sink = stream->GetSinkFilter(target);
        ASSERT_TRUE(sink && sink->IsValid());
        EXPECT_TRUE(sink->Copy(stream->GetSourceStream()));
    }
    // The parameters must go because the data was encoded without them; a reader would otherwise
    // undo a predictor that was not applied.
    EXPECT_EQ(owner->GetEntry("DecodeParms"), nullptr);
    EXPECT_TRUE(owner->GetEntry("Filter")->NameIs("FlateDecode"));
    target->Reset();
    const CByteStreamPtr decoded(new ZAZ::CFlateDecodeFilter(target, nullptr));
    EXPECT_EQ(ReadAll(decoded), "source data, source data, source data");
}

TEST(EncodedStreamValue, UnknownFilterIsWrittenUnencodedAndLeavesTheDictionary) {
    const CObjectPtr owner(new CDictionaryObject);
    const CObjectPtr stream(new CEncodedStreamObject(Memory("x"), "XYZDecode", owner, new CDictionaryObject));
    // The constructor enters even an unknown name with its parameters. They disappear when the
    // sink is requested, so that the dictionary does not announce a filter for bytes written
    // unencoded.
    EXPECT_EQ(owner->GetSize(), 2);
    const CByteStreamPtr target(new ZAZ::CMemoryStream);
    EXPECT_EQ(stream->GetSinkFilter(target), nullptr);
    EXPECT_EQ(owner->GetEntry("Filter"), nullptr);
    EXPECT_EQ(owner->GetEntry("DecodeParms"), nullptr);
    // Nothing is left to report a second time.
    EXPECT_EQ(stream->GetSinkFilter(target), nullptr);
}

TEST(EncodedStreamValue, WithoutOwnerTheDataIsWrittenAsItStands) {
    const CObjectPtr stream(new CEncodedStreamObject(Memory("x"), "FlateDecode", CObjectPtr(), nullptr));
    EXPECT_EQ(stream->GetSinkFilter(Memory("")), nullptr);
}

}  // namespace
}  // namespace PDF
