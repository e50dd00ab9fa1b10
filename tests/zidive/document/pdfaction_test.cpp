#include "zidive/document/pdfaction.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>

#include "radeze/bsememorystream.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

CObjectPtr Name(const char* name) {
    return CObjectPtr(new CNameObject(name));
}

CObjectPtr Bytes(const std::string& bytes) {
    return CObjectPtr(new CStringObject(reinterpret_cast<const unsigned char*>(bytes.data()),
                                        static_cast<int>(bytes.size())));
}

CObjectPtr Action(const char* type) {
    const CObjectPtr action(new CDictionaryObject());
    if (type != nullptr) action->AddEntry("S", Name(type));
    return action;
}

std::u16string Units(const unsigned short* text) {
    return text != nullptr ? std::u16string(reinterpret_cast<const char16_t*>(text)) : std::u16string();
}

std::u16string Text(const CTextString& text) {
    return Units(static_cast<const unsigned short*>(text));
}

std::u16string AllText(ZAZ::CTextInputStream* reader) {
    std::u16string text;
    for (int unit; (unit = reader->OnReadChar()) >= 0;) text += static_cast<char16_t>(unit);
    return text;
}

TEST(Action, FactoryPicksTheClassOfS) {
    const struct {
        const char* type;
        const char* name;  // of the class, as typeid shows it; null: none
    } cases[] = {
        {"GoTo", typeid(CActionGoTo).name()},
        {"GoToE", typeid(CActionGoToE).name()},
        {"URI", typeid(CActionURI).name()},
        {"ImportData", typeid(CActionImportData).name()},
        {"JavaScript", typeid(CActionJavaScript).name()},
        {"Rendition", nullptr},
        {nullptr, nullptr},
    };
    for (const auto& c : cases) {
        const std::unique_ptr<CAction> made(CAction::Create(Action(c.type)));
        if (c.name == nullptr) {
            EXPECT_EQ(made, nullptr) << (c.type != nullptr ? c.type : "no S");
            continue;
        }
        ASSERT_NE(made, nullptr) << c.type;
        const CAction& action = *made;
        EXPECT_STREQ(typeid(action).name(), c.name);
        EXPECT_STREQ(made->GetType(), c.type);
        EXPECT_TRUE(made->GetNext().IsEmpty());
    }
    EXPECT_EQ(CAction::Create(CObjectPtr()), nullptr);
    const CAction none;
    EXPECT_EQ(none.GetType(), nullptr);
    EXPECT_EQ(none.GetDestination(), nullptr);
    EXPECT_TRUE(none.GetURI().IsEmpty());
}

TEST(Action, AddressOfUriAndScriptActions) {
    const struct {
        const char* type;
        std::string uri;     // empty: none
        std::string script;  // empty: none
        const char* address;
    } cases[] = {
        {"URI", "http://a.example/", "", "http://a.example/"},
        {"JavaScript", "", "app.launchURL(\"http://b.example/x\", true);", "http://b.example/x"},
        {"JavaScript", "", "x = 1; app.launchURL('http://c.example/');", "http://c.example/"},
        {"JavaScript", "", "x = 1;\napp.launchURL('http://d.example/');", ""},  // second line only
        {"JavaScript", "", "app.launchURL('http://e.example/", ""},             // no closing quote
        {"JavaScript", "", "app.launchURL(", ""},
        {"JavaScript", "http://f.example/", "app.launchURL('http://g.example/')", "http://f.example/"},
        {"URI", "", "", ""},
    };
    for (const auto& c : cases) {
        const CObjectPtr action = Action(c.type);
        if (!c.uri.empty()) action->AddEntry("URI", Bytes(c.uri));
        if (!c.script.empty()) action->AddEntry("JS", Bytes(c.script));
        const std::string address(c.address);
        EXPECT_EQ(Text(CAction(action).GetURI()), std::u16string(address.begin(), address.end())) << c.script;
    }
}

TEST(Action, ScriptsReadAsUnicodeFromUtf16AndPdfDocEncoding) {
    // "é€x": PDFDocEncoding E9 A0 78; UTF-16 with its byte-order mark.
    const std::u16string expected = u"\u00E9\u20ACx";
    const std::string forms[] = {"\xE9\xA0x", std::string("\xFE\xFF\x00\xE9\x20\xAC\x00x", 8),
                                 std::string("\xFF\xFE\xE9\x00\xAC\x20x\x00", 8)};
    for (const std::string& bytes : forms) {
        const CObjectPtr action = Action("JavaScript");
        action->AddEntry("JS", Bytes(bytes));
        const auto reader = CActionJavaScript(action).GetJavaScript();
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(AllText(reader.Get()), expected);
    }
    // Bytes without a character of their own (0x7F, 0x9F, 0xAD) keep the
    // text whole.
    const CObjectPtr action = Action("JavaScript");
    action->AddEntry("JS", Bytes(std::string("a\x7F"
                                             "b\x9F"
                                             "c\xAD"
                                             "d",
                                             7)));
    EXPECT_EQ(AllText(CActionJavaScript(action).GetJavaScript().Get()), u"a\uFFFDb\uFFFDc\uFFFDd");
    action->AddEntry("JS", Name("notascript"));
    EXPECT_EQ(CActionJavaScript(action).GetJavaScript(), nullptr);
}

TEST(Action, NewGoToEmbeddedGoToAndUriActions) {
    const CObjectPtr destination(new CArrayObject());
    const CActionGoTo goTo = CActionGoTo::CreateNew(destination);
    EXPECT_STREQ(goTo.GetType(), "GoTo");
    EXPECT_EQ(goTo.GetDestination().Get(), destination.Get());
    EXPECT_EQ(goTo.GetObject()->GetObjNumber(), 0);

    CActionGoToE embedded = CActionGoToE::CreateNew(3, 0);
    const CObjectPtr target = embedded.GetObject()->GetEntry("T");
    EXPECT_TRUE(target->GetEntry("R")->NameIs("C"));
    EXPECT_EQ(target->GetEntry("P")->GetIntegerValue(), 3);
    EXPECT_EQ(target->GetEntry("A")->GetIntegerValue(), 0);
    const CObjectPtr view = embedded.GetDestination();
    ASSERT_EQ(view->GetSize(), 5);
    EXPECT_EQ(view->GetAt(0)->GetIntegerValue(), 0);
    EXPECT_TRUE(view->GetAt(1)->NameIs("XYZ"));
    EXPECT_EQ(view->GetAt(2), nullptr);
    const std::u16string name = u"r\u00E9sum\u00E9.pdf";
    const CActionGoToE named = CActionGoToE::CreateNew(reinterpret_cast<const unsigned short*>(name.c_str()));
    EXPECT_EQ(Text(CTextString(CString(named.GetObject()->GetEntry("T")->GetEntry("N")->GetStringValue()))),
              name);

    bool window = false;
    EXPECT_FALSE(embedded.GetNewWindow(window));
    embedded.GetObject()->AddEntry("NewWindow", CObjectPtr(new CIntegerObject(1)));
    EXPECT_FALSE(embedded.GetNewWindow(window));
    const CActionGoToE copy = embedded;  // shares the dictionary
    embedded.SetNewWindow(true);
    EXPECT_TRUE(copy.GetNewWindow(window));
    EXPECT_TRUE(window);
    embedded.ClearNewWindow();
    EXPECT_FALSE(copy.GetNewWindow(window));

    const struct {
        std::u16string uri;
        std::string bytes;
    } addresses[] = {
        {u"http://a.example/p?q=1#f", "http://a.example/p?q=1#f"},
        {u"http://b.example/\u00FCber", "http://b.example/%C3%BCber"},
        {u"http://c.example/\u20AC\U0001F600", "http://c.example/%E2%82%AC%F0%9F%98%80"},
        {u"x\xD800y", "x%EF%BF%BDy"},  // a lone surrogate
        {u"", ""},
    };
    for (const auto& a : addresses) {
        const CActionURI uri = CActionURI::CreateNew(reinterpret_cast<const unsigned short*>(a.uri.c_str()));
        const CString& bytes = uri.GetObject()->GetEntry("URI")->GetStringValue();
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.GetData()), bytes.GetLength()), a.bytes);
        EXPECT_STREQ(uri.GetType(), "URI");
    }
}

}  // namespace
}  // namespace PDF
