// The media-management update: a new instance identifier and history events
// written in their field order, the modes that update only present data or
// remove both, and no identifier at all when the random generator fails.
#include "cvrnxmp/xmpmediamanagement.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "radeze/bselibrary.h"
#include "xmptest_support.h"

namespace XMP {
namespace {

using Testing::CFindings;

const unsigned short* U(const char16_t* text) {
    return reinterpret_cast<const unsigned short*>(text);
}

std::string Narrow(const unsigned short* text) {
    return text != nullptr ? XML::Testing::Narrow(text) : std::string("(none)");
}

class MediaManagement : public ::testing::Test {
protected:
    MediaManagement() : root(new CMeta(nullptr, nullptr, &findings)) {
        mm = root->GetPredefinedSchema(eSchemaXMPMediaManagement);
        evt = root->GetPredefinedSchema(eFSchemaResourceEvent);
        date.Set(2024, 1, 2, 3, 4, 5, -1, 60);
    }

    std::string InstanceId() { return Narrow(root->GetProperty(mm, U(u"InstanceID"))->GetTextContent()); }
    CArray* History() { return dynamic_cast<CArray*>(root->GetProperty(mm, U(u"History"))); }
    // The fields of an event as "prefix:name=text" joined by blanks.
    std::string Fields(CNode* node) {
        auto* event = dynamic_cast<CStructure*>(node);
        if (event == nullptr) return "no structure";
        std::string text;
        for (int i = event->GetPropertyBegin(); i != event->GetPropertyEnd(); i = event->GetPropertyNext(i)) {
            text += Narrow(root->GetPrefix(event->GetSchema(i))) + ":" + Narrow(event->GetName(i)) + "=" +
                    Narrow(event->GetPropertyValue(i)->GetTextContent()) + " ";
        }
        return text;
    }

    CFindings findings;
    ZAZ::CObjectPtr<CMeta> root;
    XML::CUri* mm;
    XML::CUri* evt;
    ZAZ::CDate date;
};

TEST_F(MediaManagement, AlwaysMakesIdentifierAndEventInFieldOrder) {
    ASSERT_TRUE(CMediaManagement::Update(root, CMediaManagement::eAlways, false, U(u"Agent"), date,
                                         U(u"Converted"), nullptr));
    const std::string id = InstanceId();
    // Version 4 in the third group, the RFC 4122 variant in the fourth.
    EXPECT_TRUE(
        std::regex_match(id, std::regex("urn:uuid:[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-"
                                        "[0-9A-F]{12}")))
        << id;
    ASSERT_NE(dynamic_cast<CSeq*>(History()), nullptr);
    ASSERT_EQ(History()->size(), 1);
    EXPECT_EQ(Fields((*History())[0]),
              "stEvt:action=Converted stEvt:instanceID=" + id +
                  " stEvt:softwareAgent=Agent stEvt:when=2024-01-02T03:04:05+01:00 ");
    EXPECT_EQ(Narrow(root->GetPrefix(mm)), "xmpMM");
    EXPECT_TRUE(findings.seen.empty());

    // Kept: the identifier stays and the next event records none.
    ASSERT_TRUE(CMediaManagement::Update(root, CMediaManagement::eIfPresent, true, nullptr, date, U(u"Saved"),
                                         U(u"p")));
    EXPECT_EQ(InstanceId(), id);
    EXPECT_EQ(Fields((*History())[1]),
              "stEvt:action=Saved stEvt:parameters=p stEvt:when=2024-01-02T03:04:05+01:00 ");
    // Without action only the identifier changes.
    CMediaManagement::Update(root, CMediaManagement::eIfPresent, false, nullptr, date, nullptr, nullptr);
    EXPECT_NE(InstanceId(), id);
    EXPECT_EQ(History()->size(), 2);
}

TEST_F(MediaManagement, ModesAndHistoriesOfOtherForms) {
    // Only present data is updated.
    CMediaManagement::Update(root, CMediaManagement::eIfPresent, false, nullptr, date, U(u"Saved"), nullptr);
    EXPECT_EQ(root->GetPropertyEnd(), root->GetPropertyBegin());
    // A History that is no array is replaced; a Bag is appended to.
    root->SetPropertyLiteral(mm, U(u"History"), U(u"text"));
    CMediaManagement::Update(root, CMediaManagement::eIfPresent, false, nullptr, date, U(u"Saved"), nullptr);
    ASSERT_NE(dynamic_cast<CSeq*>(History()), nullptr);
    EXPECT_EQ(History()->size(), 1);
    root->SetPropertyBag(mm, U(u"History"), U(u"old"));
    CMediaManagement::Update(root, CMediaManagement::eAlways, false, nullptr, date, U(u"Saved"), nullptr);
    ASSERT_NE(dynamic_cast<CBag*>(History()), nullptr);
    EXPECT_EQ(History()->size(), 2);
    // Removing leaves the document identifier; other modes change nothing.
    root->SetPropertyLiteral(mm, U(u"DocumentID"), U(u"doc"));
    CMediaManagement::Update(root, static_cast<CMediaManagement::TMode>(3), false, nullptr, date, U(u"x"),
                             nullptr);
    EXPECT_EQ(History()->size(), 2);
    CMediaManagement::Update(root, CMediaManagement::eRemove, false, nullptr, date, nullptr, nullptr);
    EXPECT_EQ(History(), nullptr);
    EXPECT_EQ(root->GetProperty(mm, U(u"InstanceID")), nullptr);
    EXPECT_NE(root->GetProperty(mm, U(u"DocumentID")), nullptr);
    EXPECT_TRUE(
        CMediaManagement::Update(nullptr, CMediaManagement::eAlways, false, nullptr, date, nullptr, nullptr));
}

// A generator that fails every request.
bool FailBytes(void*, std::size_t) {
    return false;
}

TEST_F(MediaManagement, FailedGeneratorWritesNoIdentifier) {
    root->SetPropertyLiteral(mm, U(u"InstanceID"), U(u"urn:uuid:old"));
    const ZAZ::CLibrary::TSecureRandomSource previous = ZAZ::CLibrary::SetSecureRandomSource(FailBytes);
    CMediaManagement::Update(root, CMediaManagement::eAlways, false, nullptr, date, U(u"Saved"), nullptr);
    ZAZ::CLibrary::SetSecureRandomSource(previous);
    EXPECT_EQ(InstanceId(), "urn:uuid:old");
    ASSERT_EQ(History()->size(), 1);
    EXPECT_EQ(Fields((*History())[0]), "stEvt:action=Saved stEvt:when=2024-01-02T03:04:05+01:00 ");
    ASSERT_EQ(findings.seen.size(), 1u);
    EXPECT_EQ(findings.seen[0], "0A09C414");
}

}  // namespace
}  // namespace XMP
