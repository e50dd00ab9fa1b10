/*
 * Checks the links between files, their listeners and their errors: who is told of a load, which
 * output object stands for which input object, and what a recorder keeps of the errors passing
 * through a handler. Files and listeners, and input and output files, know each other in both
 * directions, so the tests destroy either side first to see that the other lets go. An output file
 * must have its input added before objects can be associated, and a recorder hears errors between
 * Start and Stop.
 */
#include "zidive/object/pdfevents.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "pdffile_double.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

using Testing::CFakeFile;
using Testing::CLogCapture;

class CLoadListener : public CFileEventListener {
public:
    void CFileEvent_OnLoadObject(CFile*, int number, int generation) override {
        m_loads.emplace_back(number, generation);
    }
    std::vector<std::pair<int, int>> m_loads;
};

TEST(FileEvents, ListenersHearLoadsOfNumberedObjectsUntilEitherSideGoes) {
    auto file = std::make_unique<CFakeFile>();
    file->Add(4, 100, [] { return CObjectPtr(new CDictionaryObject()); });
    CLoadListener listener;
    file->AddEventListener(&listener);
    // Had the second call added the listener again, the one load below would be recorded twice.
    file->AddEventListener(&listener);  // once only
    file->GetObject(4, 0)->Load();
    CObjectPtr special = new CIndirectObject(CIndirectObject::eSpecialParsed, file.get(), 0);
    special->Load();  // no number: not told
    EXPECT_EQ(listener.m_loads, (std::vector<std::pair<int, int>>{{4, 0}}));

    file->RemoveEventListener(&listener);
    file->GetObject(4, 0)->Load();
    EXPECT_EQ(listener.m_loads.size(), 1u);

    // A listener destroyed first leaves the file; a file destroyed first
    // leaves its listeners.
    {
        CLoadListener shortLived;
        file->AddEventListener(&shortLived);
    }
    // The short-lived listener is gone by now; if its destructor had not taken it off the file,
    // this load would call a destroyed object.
    file->GetObject(4, 0)->Load();
    file->AddEventListener(&listener);
    // The special object was made with a plain pointer to the file, so it is released before the
    // file is.
    special = nullptr;
    // The file goes while the listener is still added. The listener's own destructor runs at the
    // end of the test and must no longer reach for the file.
    file.reset();
}

TEST(ObjectMap, PagesAreAllocatedWhereNumbersAreStored) {
    // 0 means that nothing is stored, whether the number was never written, was deleted or lies
    // outside the map, as -1 does. A stored 0 could not be told from that.
    CObjectMap map;
    map.AddEntry(5000, 7);
    EXPECT_EQ(map.GetEntry(5000), 7);
    EXPECT_EQ(map.GetEntry(4999), 0);  // same page, never written
    EXPECT_EQ(map.GetEntry(10), 0);    // page never allocated
    EXPECT_EQ(map.GetEntry(1 << 20), 0);
    EXPECT_EQ(map.GetEntry(-1), 0);
    map.Delete(5000);
    EXPECT_EQ(map.GetEntry(5000), 0);
    map.AddEntry(3, 9);
    map.Clear();
    EXPECT_EQ(map.GetEntry(3), 0);
}

TEST(ObjectAssociation, OutputObjectsFollowTheirInputNumbers) {
    CLogCapture log;
    CFakeFile input, output;
    EXPECT_EQ(output.GetOutputObject(&input, 5), nullptr);
    EXPECT_EQ(log.Count("Input file not found."), 1);
    EXPECT_EQ(output.GetOutputObject(nullptr, 5), nullptr);
    EXPECT_EQ(log.Count("Invalid file."), 1);

    EXPECT_TRUE(output.AddInputFile(&input));
    EXPECT_TRUE(input.AddOutputFile(&output));
    EXPECT_EQ(output.GetInputFileNo(&input), 0);
    // With the input known, an object without a partner is an ordinary null result; number 0 is
    // refused with a message.
    EXPECT_EQ(output.GetOutputObject(&input, 5), nullptr);
    EXPECT_EQ(output.GetOutputObject(&input, 0), nullptr);
    EXPECT_EQ(log.Count("Invalid object number 0."), 1);

    output.CreateObject(12, 0, kNoObjectStream);
    output.SetAssociation(&input, 5, 12);
    EXPECT_EQ(output.GetOutputObject(&input, 5)->GetObjNumber(), 12);
    output.RemoveAssociation(&input, 5);
    EXPECT_EQ(output.GetOutputObject(&input, 5), nullptr);

    bool created = false;
    // Number 12 is the highest in use, so the new object gets 13.
    CObjectPtr first = output.CreateOutputObject(&input, 7, created, 2);
    EXPECT_TRUE(created);
    EXPECT_EQ(first->GetObjNumber(), 13);
    EXPECT_EQ(first->GetObjStmCategory(), 2);
    // A second request for the same input object returns the first result and sets the flag back
    // to false, so the caller can tell whether the object still has to be filled.
    EXPECT_EQ(output.CreateOutputObject(&input, 7, created, 2), first);
    EXPECT_FALSE(created);
    // The association can also be removed by passing the input object instead of its number.
    output.RemoveAssociation(&input, input.CreateObject(7, 0, kNoObjectStream));
    EXPECT_EQ(output.GetOutputObject(&input, 7), nullptr);

    // A file removed and added again gets a new number and an empty map.
    output.SetAssociation(&input, 5, 12);
    // The number 0 is not given out again after the removal, and -1 stands for a file that is not
    // known. The association of 5 with 12 must not come back with the file.
    output.RemoveInputFile(&input);
    EXPECT_EQ(output.GetInputFileNo(&input), -1);
    output.AddInputFile(&input);
    EXPECT_EQ(output.GetInputFileNo(&input), 1);
    EXPECT_EQ(output.GetOutputObject(&input, 5), nullptr);
}

TEST(ObjectAssociation, DestroyingEitherFileDissolvesIt) {
    CFakeFile output;
    {
        CFakeFile input;
        output.AddInputFile(&input);
        input.AddOutputFile(&output);
    }
    // Inputs are told apart by address, so an entry left behind by the destroyed file could pass
    // for this new one.
    CFakeFile later;  // may reuse the address of the destroyed input
    EXPECT_EQ(output.GetInputFileNo(&later), -1);

    auto gone = std::make_unique<CFakeFile>();
    CFakeFile input;
    gone->AddInputFile(&input);
    input.AddOutputFile(gone.get());
    gone.reset();
    input.AddOutputFile(&output);  // takes the freed slot; nothing dangles
}

TEST(PdfError, CarriesTheObjectNumberUnlessZero) {
    const CError without(0x00418309, 0);
    // An object number of 0 means that no object is concerned, so the property is left out instead
    // of being stored as 0.
    EXPECT_EQ(without.GetProperties().Find(CError::g_szObjNo), nullptr);
    const CError with(0x00418309, 17);
    ASSERT_NE(with.GetProperties().Find(CError::g_szObjNo), nullptr);
    EXPECT_EQ(with.GetProperties().Find(CError::g_szObjNo)->GetInteger(), 17);
    std::unique_ptr<CError> copy(with.Clone());
    EXPECT_EQ(copy->GetProperties().Find(CError::g_szObjNo)->GetInteger(), 17);
}

class CCountingRecorder : public CErrorRecorder {
public:
    using CErrorRecorder::CErrorRecorder;
    // The counter is mutable because this callback is const. It is called for a new record, not
    // for a repeat of an error already held.
    void OnNewError(const CError&) const override { ++m_nNew; }
    mutable int m_nNew = 0;
};

void ReportOnPage(ZAZ::CErrorHandler& handler, TPDFErrorCode code, int page,
                  const char* contextDesc = nullptr) {
    // The error is created here but not deleted, as ReportError takes it over. Properties have to
    // be added before that call.
    auto* error = new ZAZ::CError(code, ZAZ::CError::g_szPageNo, page);
    if (contextDesc != nullptr) error->GetProperties().Add("ContextDesc", contextDesc);
    ZAZ::IErrorContext::ReportError(&handler, error);
}

TEST(ErrorRecorder, CountsEqualErrorsAndKeepsTheirOrder) {
    ZAZ::CConsoleErrorHandler handler(ZAZ::CConsoleErrorHandler::eStandardError);
    // Everything is let through, so that the threshold does not keep any of the errors below from
    // the recorder.
    handler.SetReportThreshold(ZAZ::CErrorHandler::kReportAll);
    CCountingRecorder recorder(&handler);
    EXPECT_TRUE(recorder.Start());
    ReportOnPage(handler, 0x80410201, 2);
    ReportOnPage(handler, 0x00418309, 1);
    ReportOnPage(handler, 0x80410201, 2, "content");
    ReportOnPage(handler, 0x80410201, 2);
    ReportOnPage(handler, 0x80410201, 3);
    // Five reports make three records, because code and page decide whether errors are equal: code
    // 0x80410201 on page 2 came three times. The description "content" does not make a separate
    // record, but it is kept in the shared one.
    ASSERT_EQ(recorder.GetCount(), 3);
    EXPECT_EQ(recorder.m_nNew, 3);

    // GetError takes a position in the current order, so the records are first sorted by arrival.
    recorder.Sort(CErrorRecorder::eByIndex);
    const auto& first = recorder.GetError(0);
    EXPECT_EQ(first.code, 0x80410201u);
    EXPECT_EQ(first.nPageNo, 2);
    EXPECT_EQ(first.nCount, 3);
    EXPECT_TRUE(first.bHasContextDesc);
    EXPECT_TRUE(first.contextDesc == reinterpret_cast<const unsigned short*>(u"content"));
    EXPECT_EQ(recorder.GetError(1).code, 0x00418309u);
    EXPECT_EQ(recorder.GetError(2).nPageNo, 3);

    // Moving appends behind the own records; stopping restores the handler.
    CErrorRecorder other(&handler);
    // Both recorders use the same handler, which has a single observer, so this one stops before
    // the other starts.
    recorder.Stop();
    other.Start();
    ReportOnPage(handler, 0x00418309, 9);
    other.Stop();
    EXPECT_EQ(handler.GetObserver(), nullptr);
    // The moved record comes after indexes 0 to 2 and is renumbered to 3. The other recorder ends
    // up empty, and the earlier sort order no longer holds. Its code is already recorded for page
    // 1, but page 9 keeps it separate.
    recorder.MoveErrors(other);
    EXPECT_EQ(other.GetCount(), 0);
    ASSERT_EQ(recorder.GetCount(), 4);
    EXPECT_EQ(recorder.GetError(3).nIndex, 3);
    EXPECT_EQ(recorder.GetOrder(), CErrorRecorder::eUnsorted);
}

}  // namespace
}  // namespace PDF
