/*
 * Follows errors from the place where they are reported to the place where they end. A report
 * climbs the chain of parent contexts, each of which may add properties, then passes the contexts
 * registered dynamically, and arrives at a handler that records its code. If the threshold lets it
 * through, an observer takes it when one is set; otherwise the handler disposes of it, for example
 * by printing it to a stream or to the console. The remaining tests cover plugs that redirect a
 * chain, chains that loop, and reports that reach no handler at all. Errors are created with new
 * and given away by reporting them.
 */
#include "radeze/bseerrorhandling.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bsefile_test_support.h"
#include "radeze/bseerror.h"
#include "radeze/bselog.h"
#include "radeze/bsememorystream.h"

namespace ZAZ {
namespace {

constexpr TPDFErrorCode kKeyMissingError = 0x80410604;    // "The key %key% is required but missing."
// This code has the warning bit 0x8000 where the one above has the error bit 0x80000000, so a test
// can change the level and keep the text.
constexpr TPDFErrorCode kKeyMissingWarning = 0x00418604;  // same template
constexpr TPDFErrorCode kEmptyObjectInfo = 0x00410305;    // "The object %obj% is empty (null)."
constexpr TPDFErrorCode kHeaderWarning = 0x00418105;      // a template without placeholders
constexpr TPDFErrorCode kCompareNotice = 0x0A180008;      // "Comparing file %s with %s.\n"
constexpr TPDFErrorCode kDctNotice = 0x03428976;          // "...component %d coefficient %d."
constexpr TPDFErrorCode kNoSuchFile = 2;                  // ENOENT
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Both types are 16 bits wide here; the cast lets a u"" literal go where the library takes
// unsigned short text.
const unsigned short* U16(const char16_t* text) {
    return reinterpret_cast<const unsigned short*>(text);
}

// A null message turns into a visible marker, because building a string from a null pointer is
// undefined.
std::u16string U16String(const unsigned short* text) {
    return text == nullptr ? u"<null>" : reinterpret_cast<const char16_t*>(text);
}

// The result belongs to the caller until it is reported. After that the caller must not touch it,
// since whoever takes the error may delete it.
CError* KeyError(TPDFErrorCode code, const char* key) {
    return new CError(code, "key", key);
}

// A context that adds one integer property, as a parser adds the number of the
// object it is reading.
class CPropertyContext : public CBasicErrorContext {
public:
    // The name is kept as a bare pointer, so it has to outlive the context; the tests pass
    // literals.
    CPropertyContext(IErrorContext* parent, const char* name, int value)
        : CBasicErrorContext(parent), m_name(name), m_value(value) {}

protected:
    // Add keeps the first value of a name, so when several contexts use the same name, the one
    // asked earliest decides.
    void OnAddContextInfo(CContextError* error) override { error->GetProperties().Add(m_name, m_value); }

private:
    const char* m_name;
    int m_value;
};

// Takes every error it is given and notes its code and its "obj" property.
class CRecordingObserver : public IErrorObserver {
public:
    void ErrorCallback(CContextError* error) override {
        const CErrorProperty* obj = error->GetProperties().Find("obj");
        // The property must be read before the error is deleted below. -1 notes that there was no
        // "obj".
        seen.emplace_back(error->GetErrorCode(), obj != nullptr ? obj->GetInteger() : -1);
        delete error;
    }

    std::vector<std::pair<TPDFErrorCode, int>> seen;
};

using filetest::CLogCapture;

// A stream handler printing UTF-8 into memory.
class StreamErrorHandlerTest : public testing::Test {
protected:
    // Everything written to the stream so far.
    std::string Written() {
        // The handler writes at the end of the stream, so the current position is also the number
        // of bytes written.
        const long long length = m_stream->Tell();
        std::string bytes(static_cast<size_t>(length), '\0');
        m_stream->Seek(0);
        m_stream->ReadAll(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size());
        // Going back to the end lets later messages append; otherwise they would overwrite the
        // text from where the reading stopped.
        m_stream->Seek(length);
        return bytes;
    }

    // What was printed after the byte-order mark (which stays in the writer's
    // buffer until something is printed).
    std::string Printed() {
        const std::string bytes = Written();
        // The mark may not have reached the stream yet, so it is stripped when present and not
        // required.
        return bytes.starts_with(kByteOrderMark) ? bytes.substr(kByteOrderMark.size()) : bytes;
    }

    void Report(CContextError* error) { IErrorContext::ReportError(&m_handler, error); }

    // The stream must be declared before the handler, because members are initialised in this
    // order and the handler is built from the stream.
    CObjectPtr<CMemoryStream> m_stream{new CMemoryStream(0, 256)};
    CStreamErrorHandler m_handler{m_stream, CTextStream::eUTF8};
};

TEST_F(StreamErrorHandlerTest, PrintsMessageLineThenPropertiesNotInTheMessage) {
    CPropertyContext file(&m_handler, "obj", 99);
    CPropertyContext parser(&file, "obj", 12);  // nearer the failure: its value wins
    // The two letters outside ASCII test the conversion to UTF-8: U+00F6 becomes C3 B6 and U+00DF
    // becomes C3 9F.
    auto* error = new CError(kKeyMissingError, "key", U16(u"Gr\u00F6\u00DFe"));
    error->GetProperties().Add("note", static_cast<const char*>(nullptr));
    IErrorContext::ReportError(&parser, error);

    // The literal is split after \x9F because a hexadecimal escape takes in any hex digits that
    // follow, and the "e" is one. The "key" property is missing from the list below the message
    // because the message already shows it.
    EXPECT_EQ(Written(),
              "\xEF\xBB\xBF"
              "0x80410604 - E - The key Gr\xC3\xB6\xC3\x9F"
              "e is required but missing.\n"
              "    - note: (null)\n"
              "    - obj: 12\n");
}

TEST_F(StreamErrorHandlerTest, ThresholdsFilterByLevelAndTrackEveryCode) {
    struct Case {
        std::uint32_t threshold;
        TPDFErrorCode code;
        const char* printed;
        std::uint32_t accumulated;
    };
    // The code 2 carries no level bits, so it is accumulated as 0x80000000 and not as 2, while the
    // last code stays 2. A threshold of 0xF0000000 silences even errors, yet both codes are still
    // recorded.
    const Case cases[] = {
        {CErrorHandler::kReportErrors, kKeyMissingWarning, "", kKeyMissingWarning},
        {CErrorHandler::kReportWarnings, kKeyMissingWarning,
         "0x00418604 - W - The key %key% is required but missing.\n", kKeyMissingWarning},
        {CErrorHandler::kReportWarnings, kEmptyObjectInfo, "", kEmptyObjectInfo},
        {CErrorHandler::kReportAll, kEmptyObjectInfo, "0x00410305 - I - The object %obj% is empty (null).\n",
         kEmptyObjectInfo},
        {CErrorHandler::kReportErrors, kNoSuchFile, "0x00000002 - E - No such file or directory\n",
         0x80000000},
        {CErrorHandler::kReportWarnings, kNoSuchFile, "0x00000002 - E - No such file or directory\n",
         0x80000000},
        {0xF0000000, kNoSuchFile, "", 0x80000000},
        {0xF0000000, kKeyMissingError, "", kKeyMissingError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.threshold << " " << c.code);
        // A new stream and handler for each case keep printed text and accumulated codes from
        // leaking into the next one.
        m_stream = new CMemoryStream(0, 256);
        CStreamErrorHandler handler(m_stream, CTextStream::eUTF8);
        handler.SetReportThreshold(c.threshold);
        // The cast gives both branches of the conditional the same base pointer type.
        IErrorContext::ReportError(&handler, kNoSuchFile == c.code
                                                 ? static_cast<CContextError*>(new CErrnoError(c.code))
                                                 : new CError(c.code));
        EXPECT_EQ(Printed(), c.printed);
        EXPECT_EQ(handler.GetLastCode(), c.code);
        EXPECT_EQ(handler.GetAccumulatedCodes(), c.accumulated);
    }
}

TEST_F(StreamErrorHandlerTest, ContextsAddInformationBeforeTheNewestObserverTakesTheError) {
    CPropertyContext registeredFirst(&m_handler, "page", 1);
    CPropertyContext registeredLast(&m_handler, "obj", 5);
    CPropertyContext parser(&m_handler, "obj", 7);
    CDynamicContextGuard first(&registeredFirst);
    CDynamicContextGuard last(&registeredLast);
    CRecordingObserver older;
    CRecordingObserver newer;
    m_handler.SetObserver(&older);
    // Setting a second observer displaces the first, which then sees nothing.
    m_handler.SetObserver(&newer);

    // The parent chain is asked before the registered contexts, so the parser's 7 is added first
    // and the 5 of the newest registration is dropped.
    IErrorContext::ReportError(&parser, KeyError(kKeyMissingError, "A"));
    // Reported straight to the handler, this error has no parser to pass. The newest registration
    // comes first and supplies 5.
    IErrorContext::ReportError(&m_handler, KeyError(kKeyMissingError, "B"));
    // A warning lies below the threshold in force here, so the observer does not receive it, but
    // its code still becomes the last one.
    IErrorContext::ReportError(&parser, KeyError(kKeyMissingWarning, "C"));  // not wanted

    EXPECT_EQ(newer.seen,
              (std::vector<std::pair<TPDFErrorCode, int>>{{kKeyMissingError, 7}, {kKeyMissingError, 5}}));
    EXPECT_TRUE(older.seen.empty());
    EXPECT_EQ(m_handler.GetLastCode(), kKeyMissingWarning);
    EXPECT_EQ(Printed(), "");
}

TEST_F(StreamErrorHandlerTest, SuppressorsDropWantedErrorsAndRestoreThePreviousObserver) {
    CRecordingObserver recorder;
    m_handler.SetObserver(&recorder);
    {
        CErrorSuppressor outer(&m_handler);
        {
            // Suppressors nest like a stack: each one puts back the observer it found, so they
            // must be destroyed in reverse order of creation.
            CErrorSuppressor inner(&m_handler);
            Report(KeyError(kKeyMissingError, "A"));
        }
        EXPECT_EQ(m_handler.GetObserver(), &outer);
        Report(KeyError(kKeyMissingError, "B"));
    }
    EXPECT_EQ(m_handler.GetObserver(), &recorder);
    EXPECT_TRUE(recorder.seen.empty());
    Report(KeyError(kKeyMissingError, "C"));
    EXPECT_EQ(recorder.seen.size(), 1u);

    // Without an observer, wanted errors go to the stream again. Only D is printed below: A and B
    // were suppressed, and C went to the recorder.
    m_handler.SetObserver(nullptr);
    Report(KeyError(kKeyMissingError, "D"));
    EXPECT_EQ(Printed(), "0x80410604 - E - The key D is required but missing.\n");
    EXPECT_EQ(m_handler.GetLastCode(), kKeyMissingError);
}

TEST_F(StreamErrorHandlerTest, InnerDynamicGuardRemovesTheFirstRegistration) {
    CPropertyContext a(&m_handler, "obj", 1);
    CPropertyContext b(&m_handler, "obj", 2);
    CRecordingObserver recorder;
    m_handler.SetObserver(&recorder);
    CDynamicContextGuard outerA(&a);
    CDynamicContextGuard middleB(&b);
    {
        // Registering the same context twice is allowed and makes two entries.
        CDynamicContextGuard innerA(&a);
        Report(new CError(kKeyMissingError));  // a, b, a: the newest a adds first
    }
    // Had the inner guard removed the newest entry instead, a and b would remain with b as the
    // newest, and this report would carry 2 and not 1.
    Report(new CError(kKeyMissingError));  // b, a remain: a is still newest
    EXPECT_EQ(recorder.seen,
              (std::vector<std::pair<TPDFErrorCode, int>>{{kKeyMissingError, 1}, {kKeyMissingError, 1}}));
}

TEST_F(StreamErrorHandlerTest, NoticesIndentOnlyAtLineStart) {
    CIndentOutput indent(&m_handler);
    // This template ends in a line break, so the next output starts a new line and is indented.
    IErrorContext::Report(&m_handler, kCompareNotice, U16(u"a.pdf"), U16(u"b.pdf"));
    Report(KeyError(kKeyMissingError, "A"));
    // This template has no line break at its end, so error B continues on the same line and gets
    // no indent.
    IErrorContext::Report(&m_handler, kDctNotice, 3, 14);
    Report(KeyError(kKeyMissingError, "B"));
    IErrorContext::Report(&m_handler, 0x80FFFFFE);  // no template: nothing printed

    EXPECT_EQ(Printed(),
              "  Comparing file a.pdf with b.pdf.\n"
              "  0x80410604 - E - The key A is required but missing.\n"
              "  Warning in DCT stream: Inconsistent progression sequence for component 3 coefficient 14."
              "0x80410604 - E - The key B is required but missing.\n");
}

TEST(StreamErrorHandler, WithoutAStreamPrintsNothingButTracksCodes) {
    CStreamErrorHandler handler(nullptr, CTextStream::eUTF8);
    IErrorContext::ReportError(&handler, KeyError(kKeyMissingError, "A"));
    // A notice is not an error: the last and accumulated codes checked below still come from the
    // report before it.
    IErrorContext::Report(&handler, kCompareNotice, U16(u"a"), U16(u"b"));
    EXPECT_EQ(handler.GetLastCode(), kKeyMissingError);
    EXPECT_EQ(handler.GetAccumulatedCodes(), kKeyMissingError);
}

TEST(ErrorContext, ErrorsThatReachNoContextAreLoggedAndDropped) {
    CLogCapture log;
    // A tiny pointer value such as 1 is treated like null and is not dereferenced.
    auto* smallValue = reinterpret_cast<IErrorContext*>(1);
    // This context exists but has no parent, so the climb ends without finding a handler.
    CPropertyContext orphan(nullptr, "obj", 3);

    IErrorContext::ReportError(nullptr, KeyError(kKeyMissingError, "A"));
    IErrorContext::ReportError(smallValue, new CError(kEmptyObjectInfo));
    IErrorContext::ReportError(&orphan, new CError(kKeyMissingWarning));
    IErrorContext::ReportError(nullptr, nullptr);
    IErrorContext::Report(nullptr, kCompareNotice, U16(u"a"), U16(u"b"));
    EXPECT_EQ(IErrorContext::GetErrorHandler(&orphan), nullptr);

    // Six calls leave five records, since reporting a null error adds none. The notice's code is
    // logged in decimal, 0x0A180008 being 169345032, and the final record comes from
    // GetErrorHandler.
    EXPECT_EQ(log.records, (std::vector<std::string>{
                               "Error 0X80410604 not reported.",
                               "Error 0X410305 not reported.",
                               "Error 0X418604 not reported.",
                               "Message 169345032 not reported.",
                               "No error context.",
                           }));
}

TEST(ErrorContextPlug, RoutesToThePluggedContextUntilReplaced) {
    CStreamErrorHandler first(nullptr, CTextStream::eUTF8);
    CStreamErrorHandler second(nullptr, CTextStream::eUTF8);
    CObjectPtr<CErrorContextPlug> plug(new CErrorContextPlug(&first));

    IErrorContext::ReportError(plug, new CError(kKeyMissingError));
    // Plug returns the context it replaces, which lets a caller put it back later.
    EXPECT_EQ(plug->Plug(&second), &first);
    EXPECT_EQ(IErrorContext::GetErrorHandler(plug), &second);
    IErrorContext::ReportError(plug, new CError(kEmptyObjectInfo));
    {
        // The guard plugs in the first handler for this block and remembers the second.
        CErrorContextPlugGuard guard(plug, &first);
        IErrorContext::ReportError(plug, new CError(kKeyMissingWarning));
        CLogCapture log;
        // A plug with nothing plugged in is valid: errors sent to it are logged and dropped.
        EXPECT_EQ(plug->Plug(nullptr), &first);
        IErrorContext::ReportError(plug, new CError(kKeyMissingError));
        EXPECT_EQ(log.records, std::vector<std::string>{"Error 0X80410604 not reported."});
    }
    // The guard restores the context it remembered, even though the plug was emptied in the
    // meantime.
    EXPECT_EQ(IErrorContext::GetErrorHandler(plug), &second);
    // The error reported while the plug was empty did not reach this handler, so its last code is
    // still the warning from the guarded block.
    EXPECT_EQ(first.GetLastCode(), kKeyMissingWarning);
    EXPECT_EQ(second.GetLastCode(), kEmptyObjectInfo);
}

// A plug plugged into itself, into a plug plugged into it, or into a context
// whose parent it is, would forward each error round the loop for ever: the
// plug refuses, keeps its context, and every error reported afterwards to any
// context of the chain reaches the handler once.
TEST(ErrorContextPlug, RefusesAContextThatLeadsBackToIt) {
    const char* const kRefused = "An error context that leads back to its plug is not plugged in.";
    enum TShape { eItself, eAPlugPluggedIntoIt, eAChildOfIt, eAGuardOfItself };
    for (const TShape shape : {eItself, eAPlugPluggedIntoIt, eAChildOfIt, eAGuardOfItself}) {
        SCOPED_TRACE(shape);
        CStreamErrorHandler handler(nullptr, CTextStream::eUTF8);
        CRecordingObserver recorder;
        handler.SetObserver(&recorder);
        CObjectPtr<CErrorContextPlug> plug(new CErrorContextPlug(&handler));
        // The chains start out without a loop: both other and child lead to plug, and plug leads
        // to the handler. Plugging either one into plug would close a ring.
        CObjectPtr<CErrorContextPlug> other(new CErrorContextPlug(plug));
        CPropertyContext child(plug, "obj", 4);
        CLogCapture log;
        switch (shape) {
            case eItself:
                // When it refuses, Plug returns the context that stays in place, the same value a
                // successful replacement would return here.
                EXPECT_EQ(plug->Plug(plug), &handler);
                break;
            case eAPlugPluggedIntoIt:
                EXPECT_EQ(plug->Plug(other), &handler);
                break;
            case eAChildOfIt:
                EXPECT_EQ(plug->Plug(&child), &handler);
                break;
            case eAGuardOfItself: {
                // The guard's request is refused too, so the error reported during its lifetime
                // still reaches the handler.
                const CErrorContextPlugGuard guard(plug, plug);
                IErrorContext::ReportError(plug, new CError(kKeyMissingError));
                break;
            }
        }
        // One record in each shape also shows that the guard logs nothing more when it puts the
        // old context back.
        EXPECT_EQ(log.records, std::vector<std::string>{kRefused});
        EXPECT_EQ(IErrorContext::GetErrorHandler(plug), &handler);
        for (IErrorContext* reporter :
             {static_cast<IErrorContext*>(plug.Get()), static_cast<IErrorContext*>(other.Get()),
              static_cast<IErrorContext*>(&child)})
            IErrorContext::ReportError(reporter, new CError(kKeyMissingError));
        // Each of the three reporters delivers one error, and the guard shape has one more from
        // inside its block, hence 4.
        EXPECT_EQ(recorder.seen.size(), shape == eAGuardOfItself ? 4u : 3u);
    }
}

// A context whose own chain loops without passing the plug does not stop
// the plug's walk from ending; such a context may be plugged in.
TEST(ErrorContextPlug, ALoopElsewhereEndsTheWalk) {
    // The parent link is not public, so this class opens it up; a ring can be closed only once its
    // members exist.
    class CRelinkable : public CPropertyContext {
    public:
        using CPropertyContext::CPropertyContext;
        void Link(IErrorContext* parent) { m_pParent = parent; }
    };
    CStreamErrorHandler handler(nullptr, CTextStream::eUTF8);
    CObjectPtr<CErrorContextPlug> plug(new CErrorContextPlug(&handler));
    for (int length : {1, 2, 3}) {
        SCOPED_TRACE(length);
        // The vector gets its full size at once, so the element addresses linked below stay valid.
        std::vector<CRelinkable> ring(length, CRelinkable(nullptr, "obj", 0));
        // With length 3 the links run 0 to 1, 1 to 2 and 2 to 0; with length 1 the element is its
        // own parent.
        for (int i = 0; i < length; ++i) ring[i].Link(&ring[(i + 1) % length]);
        // The lead stands outside the ring, so a walk that starts at it never meets it again.
        // Watching for the starting context alone would not end the walk.
        CRelinkable lead(&ring[0], "obj", 1);
        EXPECT_EQ(plug->Plug(&lead), &handler);
        // Getting the lead back proves that it was accepted. The handler also has to return to the
        // plug here, because the lead and the ring are destroyed at the end of each pass.
        EXPECT_EQ(plug->Plug(&handler), &lead);
    }
}

TEST(APIErrorHandler, KeepsTheLastErrorAndExplainsTheLastCode) {
    CAPIErrorHandler handler;
    // An error that is wanted is kept whole, so its message comes with the property filled in.
    IErrorContext::ReportError(&handler, KeyError(kKeyMissingError, "Root"));
    EXPECT_EQ(U16String(handler.GetLastErrorMessage()), u"The key Root is required but missing.");

    IErrorContext::ReportError(&handler, new CError(kHeaderWarning));  // not wanted, not kept
    EXPECT_EQ(U16String(handler.GetLastErrorMessage()), u"The file header must be located at the beginning.");

    // The warning is not kept, so its "key" value is lost and the code's template alone is left. A
    // template with an open placeholder gives null, not a text containing "%key%".
    IErrorContext::ReportError(&handler, KeyError(kKeyMissingWarning, "Root"));  // placeholder unfilled
    EXPECT_EQ(handler.GetLastErrorMessage(), nullptr);

    IErrorContext::ReportError(&handler, new CErrnoError(kNoSuchFile));
    EXPECT_EQ(U16String(handler.GetLastErrorMessage()), u"No such file or directory");
}

TEST(ErrorHandler, MessageOfACodeWithoutProperties) {
    unsigned short text[CErrorHandler::kMessageSize];
    // Asked for directly by code, the same kind of template is returned with its placeholder still
    // in it, unlike the last-error message above.
    ASSERT_TRUE(CErrorHandler::GetMessage(kKeyMissingError, text, CErrorHandler::kMessageSize));
    EXPECT_EQ(U16String(text), u"The key %key% is required but missing.");
    ASSERT_TRUE(CErrorHandler::GetMessage(kNoSuchFile, text, CErrorHandler::kMessageSize));
    EXPECT_EQ(U16String(text), u"No such file or directory");
    EXPECT_FALSE(CErrorHandler::GetMessage(0x80FFFFFE, text, CErrorHandler::kMessageSize));
}

TEST(ConsoleErrorHandler, PrintsIndentedLinesToStandardError) {
    CConsoleErrorHandler handler(CConsoleErrorHandler::eStandardError);
    CPropertyContext parser(&handler, "obj", 12);
    testing::internal::CaptureStderr();
    {
        // Within this block a line starts with two blanks, so a property line, which has four of
        // its own, ends up with six.
        CIndentOutput indent(&handler);
        // No line break ends this notice, so the next one follows on the same line without an
        // indent.
        IErrorContext::Report(&handler, kDctNotice, 1, 2);
        IErrorContext::Report(&handler, kCompareNotice, U16(u"a"), U16(u"b"));
        IErrorContext::ReportError(&parser, KeyError(kKeyMissingError, "Root"));
    }
    // The indent ended with the block above, so this line starts at the margin.
    IErrorContext::ReportError(&handler, KeyError(kKeyMissingError, "X"));
    // Flushing first makes sure that buffered text has reached the captured stream before it is
    // read.
    std::fflush(stderr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "  Warning in DCT stream: Inconsistent progression sequence for component 1 coefficient 2."
              "Comparing file a with b.\n"
              "  0x80410604 - E - The key Root is required but missing.\n"
              "      - obj: 12\n"
              "0x80410604 - E - The key X is required but missing.\n");
}

}  // namespace
}  // namespace ZAZ
