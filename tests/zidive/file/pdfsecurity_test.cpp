// The standard security handler: the Encrypt dictionaries it accepts, the
// passwords it takes for each revision, the dictionaries it makes for new
// files, and string encryption with per-object keys.
#include "zidive/file/pdfsecurity.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "pdfbuilder.h"
#include "radeze/bseerror.h"
#include "radeze/bsememorystream.h"
#include "stream_support.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/object/pdfevents.h"

namespace {

using PDF::CFile;
using PDF::CObjectPtr;
using PDF::CStandardSecurityHandler;
using PDF::CString;
using PDF::CTextString;

// The length is passed along with the data, so zero bytes inside the text are kept and do not end
// it.
CString Bytes(const std::string& text) {
    CString bytes;
    bytes.Copy(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    return bytes;
}

std::string Text(const CString& bytes) {
    return std::string(bytes.ToStringView());
}

// A file whose trailer names the Encrypt dictionary given (entries only).
class EncryptDictionaryTest : public ::testing::Test {
protected:
    // Only errors get past this threshold. The lists of expected codes therefore hold no
    // information messages, and an empty list does not prove that nothing milder was said.
    EncryptDictionaryTest() { m_handler.SetReportThreshold(ZAZ::CErrorHandler::kReportErrors); }
    // Closes the file for tests that return with it open. After the loop over the accepted and
    // refused dictionaries it is a second Close in a row.
    ~EncryptDictionaryTest() override { m_file.Close(); }

    // Builds a two-object file around the entries, opens it and asks for a handler directly,
    // without any password. The caller owns the result. The file stays open, so a test that calls
    // this again has to close it first.
    std::unique_ptr<PDF::CSecurityHandler> Create(const std::string& entries) {
        PDF::Testing::CPdfBuilder pdf;
        pdf.Object(1, "<</Type /Catalog>>");
        pdf.Object(2, "<<" + entries + ">>");
        // Object 2 is reached through the trailer only. Size 3 counts object 0 as well, and the
        // first identifier is 16 bytes long, the second a single one.
        pdf.XRefTable(" /Size 3 /Root 1 0 R /Encrypt 2 0 R /ID [<0123456789abcdef0123456789abcdef> <00>]");
        EXPECT_TRUE(m_file.Open(PDF::Testing::Memory(pdf.Text()), false));
        // Whatever opening the file reported is dropped here, so that the codes a test compares
        // come from CreateHandler alone.
        m_handler.m_codes.clear();
        return std::unique_ptr<PDF::CSecurityHandler>(PDF::CSecurityHandler::CreateHandler(&m_file));
    }

    // Declared before the file, which takes its address: members are destroyed in reverse order,
    // so the file goes first and never points at a dead handler.
    PDF::Testing::CRecordingHandler m_handler;
    CFile m_file{&m_handler};
};

// Two hex digits make a byte, so 64 digits are a string of 32 bytes, the length O and U have up to
// revision 4.
const std::string kO32 = " /O <" + std::string(64, '1') + ">";
const std::string kU32 = " /U <" + std::string(64, '2') + ">";
// Built from the two constants above, which works because objects of one source file are
// initialised in the order of their definitions. Moving it above them would join strings not yet
// constructed.
const std::string kLegacyStrings = kO32 + kU32 + " /P -4";
// Revision 6 has longer strings: 96 digits give 48 bytes for O and U, 64 give 32 for OE and UE,
// and 32 give 16 for Perms.
const std::string kAES256Strings = " /O <" + std::string(96, '1') + "> /U <" + std::string(96, '2') +
                                   "> /OE <" + std::string(64, '3') + "> /UE <" + std::string(64, '4') +
                                   "> /Perms <" + std::string(32, '5') + "> /P -4";

// The strings are filler that no password was used to make. What is tested is the form of the
// dictionary: the combination of V, R, Length and crypt filters, and the lengths of the strings.
TEST_F(EncryptDictionaryTest, AcceptedAndRefusedDictionaries) {
    const std::string aesFilters = " /CF <</StdCF <</CFM /AESV2>>>> /StmF /StdCF /StrF /StdCF";
    struct TCase {
        const char* what;
        std::string entries;
        bool accepted;
    };
    // Most refused cases differ from an accepted one in a single respect. For example, Length 136
    // is 17 bytes where V 2 ends at 16, and the short O is one byte instead of 32.
    const TCase cases[] = {
        {"RC4 40", "/Filter /Standard /V 1 /R 2" + kLegacyStrings, true},
        {"V 2 with 40 bits", "/Filter /Standard /V 2 /R 3 /Length 40" + kLegacyStrings, true},
        {"V 2 with 136 bits", "/Filter /Standard /V 2 /R 3 /Length 136" + kLegacyStrings, false},
        {"V 1 with R 4", "/Filter /Standard /V 1 /R 4" + kLegacyStrings, false},
        {"short O", "/Filter /Standard /V 1 /R 2 /O <11> /P -4" + kU32, false},
        {"AES-128", "/Filter /Standard /V 4 /R 4 /Length 128" + aesFilters + kLegacyStrings, true},
        {"V 4 without Length", "/Filter /Standard /V 4 /R 4" + aesFilters + kLegacyStrings, false},
        {"strings Identity, streams AES",
         "/Filter /Standard /V 4 /R 4 /Length 128 /CF <</StdCF <</CFM /AESV2>>>> /StmF /StdCF /StrF "
         "/Identity" +
             kLegacyStrings,
         false},
        // Without crypt filters nothing is encrypted: the default filter is
        // Identity, not RC4.
        {"V 4 without crypt filters", "/Filter /Standard /V 4 /R 4 /Length 128" + kLegacyStrings, true},
        {"unknown method",
         "/Filter /Standard /V 4 /R 4 /Length 128 /CF <</StdCF <</CFM /Magic>>>> /StmF /StdCF /StrF /StdCF" +
             kLegacyStrings,
         false},
        {"AES-256",
         "/Filter /Standard /V 5 /R 6 /Length 256 /CF <</StdCF <</CFM /AESV3>>>> /StmF /StdCF /StrF /StdCF" +
             kAES256Strings,
         true},
        // A 32-byte key cannot key the per-object ciphers of AES-128.
        {"V 5 with AESV2", "/Filter /Standard /V 5 /R 6 /Length 256" + aesFilters + kAES256Strings, false},
    };
    for (const TCase& c : cases) {
        const auto handler = Create(c.entries);
        EXPECT_EQ(handler != nullptr, c.accepted) << c.what;
        // A refusal is reported exactly once and with the same code whatever the reason, so the
        // name of the case is what tells the failures apart.
        const std::vector<TPDFErrorCode> expected =
            c.accepted ? std::vector<TPDFErrorCode>{} : std::vector<TPDFErrorCode>{0x80410118};
        EXPECT_EQ(m_handler.m_codes, expected) << c.what;
        // Makes the file ready for the next Create. The handler of this round is destroyed only at
        // the end of the loop body, after the file has been closed.
        m_file.Close();
    }
}

// An unknown Filter gets the same code as a malformed standard dictionary, while the public-key
// filter has a code of its own. Callers can thus tell the two refusals apart by the code, although
// both return null.
TEST_F(EncryptDictionaryTest, DictionariesOfOtherHandlers) {
    EXPECT_EQ(Create("/Filter /Other"), nullptr);
    EXPECT_EQ(m_handler.m_codes, std::vector<TPDFErrorCode>{0x80410118});
    m_file.Close();
    EXPECT_EQ(Create("/Filter /Adobe.PubSec /SubFilter /adbe.pkcs7.s5"), nullptr);
    EXPECT_EQ(m_handler.m_codes, std::vector<TPDFErrorCode>{0x80410119});
}

// Encrypt is the number 5 here and not a dictionary. The file then counts as having no handler,
// which is no error: null comes back and, unlike for a refused dictionary, no error is reported.
TEST_F(EncryptDictionaryTest, NoDictionaryNoHandlerNoReport) {
    PDF::Testing::CPdfBuilder pdf;
    pdf.Object(1, "<</Type /Catalog>>");
    pdf.XRefTable(" /Size 2 /Root 1 0 R /Encrypt 5");
    ASSERT_TRUE(m_file.Open(PDF::Testing::Memory(pdf.Text()), false));
    m_handler.m_codes.clear();
    EXPECT_EQ(PDF::CSecurityHandler::CreateHandler(&m_file), nullptr);
    EXPECT_TRUE(m_handler.m_codes.empty());
}

// ---------------------------------------------------------- new documents

struct TNewCase {
    const char* what;
    // The key size asked for, in bits. The AES methods fix their own size: 40 bits with AESV2
    // still gives a key of 16 bytes, and 128 bits with AESV3 one of 32.
    int bits;
    const char* method;
    // What the handler must arrive at. keyLength is in bytes, and oLength is the length of O and
    // of U alike.
    int v, r, keyLength, oLength;
};

const TNewCase kNewCases[] = {
    {"RC4 40", 40, "V2", 1, 2, 5, 32},
    {"RC4 128", 128, "V2", 2, 3, 16, 32},
    {"AES-128", 40, "AESV2", 4, 4, 16, 32},
    {"AES-256", 128, "AESV3", 5, 6, 32, 48},
};

TEST(StandardSecurityHandlerTest, NewDocumentEntries) {
    CFile file(nullptr);
    for (const TNewCase& c : kNewCases) {
        CStandardSecurityHandler handler(&file, CTextString("user"), CTextString("owner"), 0, c.bits,
                                         c.method, c.method);
        ASSERT_TRUE(handler.OnIsValid()) << c.what;
        EXPECT_TRUE(handler.IsAuthenticated()) << c.what;
        EXPECT_EQ(handler.GetV(), c.v) << c.what;
        EXPECT_EQ(handler.GetRevision(), c.r) << c.what;
        EXPECT_EQ(handler.GetKeyLength(), c.keyLength) << c.what;
        // No permission is granted. The word still has every bit set outside 0xF3C except the
        // lowest two, which makes 0xFFFFF0C0, or -3904 as a signed number.
        EXPECT_EQ(handler.GetP(), -3904) << c.what;
        const CObjectPtr encrypt = handler.CreateObject(&file);
        ASSERT_NE(encrypt, nullptr);
        // A reader needs this dictionary before it can decrypt anything, object streams included,
        // so it must not be put into one.
        EXPECT_EQ(encrypt->GetObjStmCategory(), PDF::kNoObjectStream);
        // This Length counts bits, while the one inside the crypt filter further down counts
        // bytes: for a 16-byte key they are 128 and 16.
        EXPECT_EQ(encrypt->GetEntry("Length")->GetIntegerValue(), c.keyLength * 8) << c.what;
        EXPECT_EQ(encrypt->GetEntry("O")->GetLength(), c.oLength) << c.what;
        EXPECT_EQ(encrypt->GetEntry("U")->GetLength(), c.oLength) << c.what;
        // Crypt filters come with revision 4. For the two RC4 cases the entry has to be absent.
        const CObjectPtr filters = encrypt->GetEntry("CF");
        EXPECT_EQ(filters != nullptr, c.r >= 4) << c.what;
        if (c.r == 6) {
            EXPECT_EQ(encrypt->GetEntry("OE")->GetLength(), 32);
            EXPECT_EQ(encrypt->GetEntry("UE")->GetLength(), 32);
            EXPECT_EQ(encrypt->GetEntry("Perms")->GetLength(), 16);
        }
        if (filters != nullptr) {
            const CObjectPtr standard = filters->GetEntry("StdCF");
            EXPECT_TRUE(standard->GetEntry("CFM")->NameIs(c.method)) << c.what;
            EXPECT_EQ(standard->GetEntry("Length")->GetIntegerValue(), c.keyLength) << c.what;
            EXPECT_TRUE(encrypt->GetEntry("StmF")->NameIs("StdCF"));
            EXPECT_TRUE(encrypt->GetEntry("StrF")->NameIs("StdCF"));
        }
    }
}

TEST(StandardSecurityHandlerTest, NewDocumentTakesItsOwnPasswords) {
    CFile file(nullptr);
    for (const TNewCase& c : kNewCases) {
        CStandardSecurityHandler handler(&file, CTextString("user"), CTextString("owner"), 0xF3C, c.bits,
                                         c.method, c.method);
        // All permission bits together fill the gap in the word: 0xFFFFF0C0 with 0xF3C added is
        // 0xFFFFFFFC, which is -4.
        EXPECT_EQ(handler.GetP(), -4);
        // The file key of a new document is the one every password unlocks.
        handler.SetObject(7, 0);
        // Sealed with the key the constructor made, before any login. Each login below replaces
        // the key by the one it recovers, so decrypting this text again shows that both passwords
        // lead back to the same key.
        CString sealed;
        ASSERT_TRUE(handler.Encrypt(Bytes("a secret"), sealed));
        // Starts as true so that the login with the user password has to write false; a flag left
        // untouched would fail the check.
        bool owner = true;
        EXPECT_TRUE(handler.Authenticate(CTextString("user"), &owner)) << c.what;
        EXPECT_FALSE(owner) << c.what;
        CString opened;
        handler.Decrypt(sealed, opened);
        EXPECT_EQ(Text(opened), "a secret") << c.what;
        EXPECT_TRUE(handler.Authenticate(CTextString("owner"), &owner)) << c.what;
        EXPECT_TRUE(owner) << c.what;
        handler.Decrypt(sealed, opened);
        EXPECT_EQ(Text(opened), "a secret") << c.what;
        // The flag is still true from the owner's login and the handler is still authenticated. A
        // wrong password must undo both, not just return false.
        EXPECT_FALSE(handler.Authenticate(CTextString("wrong"), &owner)) << c.what;
        EXPECT_FALSE(handler.IsAuthenticated()) << c.what;
        EXPECT_FALSE(owner) << c.what;
    }
}

// Writes a hex string as it stands in a PDF file, high digit first: the bytes 0x0A 0xFF become
// <0aff>, and no bytes become <>.
std::string Hex(const CString& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex = "<";
    for (int i = 0; i < bytes.GetLength(); ++i) {
        hex += kDigits[bytes[i] >> 4];
        hex += kDigits[bytes[i] & 0xF];
    }
    return hex + ">";
}

// The Encrypt dictionary a new handler makes, with the entry key replaced
// by value when key is given, written into a file with the handler's
// identifier and read back.
std::string EncryptEntries(CStandardSecurityHandler& handler, CFile& file, const char* key,
                           const CString& value) {
    // The dictionary is turned back into text because the test file is assembled as text. Every
    // other entry keeps the value the handler gave it, so a test changes exactly one thing.
    const CObjectPtr encrypt = handler.CreateObject(&file);
    std::string entries;
    for (int p = encrypt->GetBegin(); p != encrypt->GetEnd(); p = encrypt->GetNext(p)) {
        const std::string name = encrypt->GetKey(p);
        const CObjectPtr entry = encrypt->GetValue(p);
        entries += " /" + name + " ";
        // The replacement is looked for before the type tests, so it wins for the named entry.
        // Strings are written in hex since their bytes may be parentheses or backslashes. The last
        // branch is for the CF dictionary, rebuilt with the one method that streams and strings
        // share here.
        if (key != nullptr && name == key)
            entries += Hex(value);
        else if (entry->IsString())
            entries += Hex(entry->GetStringValue());
        else if (entry->IsName())
            entries += std::string("/") + entry->GetName();
        else if (entry->IsInteger())
            entries += std::to_string(entry->GetIntegerValue());
        else if (entry->IsBoolean())
            entries += "false";
        else
            entries += "<</StdCF <</CFM /" + std::string(handler.GetStreamAlgorithm()->GetName()) + ">>>>";
    }
    return entries;
}

// Each case goes a full round: a handler makes the entries, one byte may be changed, the text is
// opened as a new file, and both passwords are tried on that.
TEST(StandardSecurityHandlerTest, StoredEntriesDecideWhatOpens) {
    struct TCase {
        const char* what;
        int bits;
        const char* method;
        const char* key;  // the entry changed
        int byte;         // at this index, XORed with 1
        bool opens;
    };
    const TCase cases[] = {
        {"R 3 as made", 128, "V2", nullptr, 0, true},
        // Only the first 16 bytes of U are compared.
        {"R 3, U changed after 16 bytes", 128, "V2", "U", 20, true},
        {"R 3, U changed in 16 bytes", 128, "V2", "U", 3, false},
        {"R 6 as made", 256, "AESV3", nullptr, 0, true},
        // The passwords verify through U and O: the file opens with a
        // warning and the permissions of P.
        {"R 6, Perms damaged", 256, "AESV3", "Perms", 10, true},
        {"R 6, U hash damaged", 256, "AESV3", "U", 3, false},
    };
    for (const TCase& c : cases) {
        CFile writer(nullptr);
        CStandardSecurityHandler made(&writer, CTextString("user"), CTextString("owner"), 0, c.bits, c.method,
                                      c.method);
        CString changed;
        if (c.key != nullptr) {
            // The string to damage is taken from a dictionary made just for this. EncryptEntries
            // makes another one and puts the changed string in place of its own.
            changed = made.CreateObject(&writer)->GetEntry(c.key)->GetStringValue();
            // Flipping a bit is sure to change the byte, whereas a fixed value could happen to be
            // the one already there.
            changed.GetData()[c.byte] ^= 1;
        }
        // Up to revision 4 the file key depends on the first identifier. The new file must carry
        // the writer's identifiers, or even the undamaged case would not open.
        const std::pair<CString, CString>& ids = writer.GetIdentifiers();
        PDF::Testing::CPdfBuilder pdf;
        pdf.Object(1, "<</Type /Catalog /Title (x)>>");
        pdf.Object(2, "<<" + EncryptEntries(made, writer, c.key, changed) + ">>");
        pdf.XRefTable(" /Size 3 /Root 1 0 R /Encrypt 2 0 R /ID [" + Hex(ids.first) + Hex(ids.second) + "]");
        PDF::Testing::CRecordingHandler errors;
        CFile file(&errors);
        // Opening succeeds for the damaged files too. The stored strings are not put to the test
        // until a password is given.
        ASSERT_TRUE(file.Open(PDF::Testing::Memory(pdf.Text()), false)) << c.what;
        EXPECT_EQ(file.Authenticate(CTextString("user")), c.opens) << c.what;
        const bool permsDamaged = c.key != nullptr && std::string(c.key) == "Perms";
        // Counted after one login and before the second, so the number tells what a single
        // Authenticate reports.
        EXPECT_EQ(std::count(errors.m_codes.begin(), errors.m_codes.end(), 0x0041811Cu), permsDamaged ? 1 : 0)
            << c.what;
        // A damaged U shuts out the owner as well. In revision 3 the owner password leads to the
        // user password, which is then checked against U; in revision 6 the owner's hash takes in
        // U.
        EXPECT_EQ(file.Authenticate(CTextString("owner")), c.opens) << c.what;
        if (c.opens) {
            const auto* handler = dynamic_cast<const CStandardSecurityHandler*>(file.GetHandler());
            ASSERT_NE(handler, nullptr) << c.what;
            // The last login was the owner's, yet the permissions reported are still those stored
            // in P.
            EXPECT_EQ(handler->GetPermissions(), made.GetP() & CStandardSecurityHandler::ePermAll) << c.what;
        }
        file.Close();
    }
}

// What `qpdf --json` tells of the encryption of bytes opened with password,
// or "" when qpdf refuses them or their check finds a fault.
std::string QpdfEncryption(const std::string& bytes, const std::string& name, const std::string& password) {
    // The process id keeps runs of the tests beside each other apart.
    const std::string path = ::testing::TempDir() + name + "-" + std::to_string(getpid()) + ".pdf";
    // The stream is a temporary, closed at the end of this statement, so the file is complete on
    // disk before qpdf reads it.
    std::ofstream(path, std::ios::binary) << bytes;
    // The path is quoted in the commands because case names such as "RC4 40" contain a space. The
    // password goes in bare, so it has to be a single plain word.
    const std::string qpdf = "qpdf --password=" + password + " ";
    // Any exit status but 0 counts as a refusal, and qpdf returns a nonzero one for mere warnings
    // too.
    if (std::system((qpdf + "--check '" + path + "' > /dev/null 2>&1").c_str()) != 0) return "";
    const std::string json = path + ".json";
    if (std::system((qpdf + "--json --json-key=encrypt '" + path + "' > '" + json + "'").c_str()) != 0)
        return "";
    std::ifstream in(json);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Sets an independent reader against the writer: qpdf must accept the file with either password
// and read the same V, R and P from it, and then the library reads its own output back.
TEST(EncryptedWriteTest, WrittenFilesPassQpdfCheckWithBothPasswords) {
    if (std::system("qpdf --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "qpdf (Debian package qpdf) missing";
    for (const TNewCase& c : kNewCases) {
        PDF::Testing::CRecordingHandler errors;
        const ZAZ::CObjectPtr<ZAZ::CMemoryStream> output(new ZAZ::CMemoryStream);
        CFile file(&errors);
        ASSERT_TRUE(file.Create(output.Get(), CString(), c.r >= 4)) << c.what;
        // 1.7 is the highest version any of the four handlers needs, as MinimalVersions shows, so
        // one setting serves every case.
        ASSERT_TRUE(file.SetVersion({1, 7}));
        // Secured before the first object is stored, so that the strings and streams are written
        // encrypted from the start.
        ASSERT_TRUE(file.Secure(new CStandardSecurityHandler(
            &file, CTextString("user"), CTextString("owner"),
            CStandardSecurityHandler::ePermPrint | CStandardSecurityHandler::ePermCopy, c.bits, c.method,
            c.method)))
            << c.what;
        // Wraps a direct value in an indirect object. Number 0 asks for no particular object, so
        // that the catalog, the page tree and the information dictionary each get their own.
        auto object = [&file](PDF::CObject* value) {
            CObjectPtr created = file.CreateObject(0, 0, 0);
            created->SetValueObject(value);
            return created;
        };
        auto* pages = new PDF::CDictionaryObject;
        pages->AddEntry("Type", new PDF::CNameObject("Pages"));
        pages->AddEntry("Count", new PDF::CIntegerObject(0));
        pages->AddEntry("Kids", new PDF::CArrayObject);
        auto* catalog = new PDF::CDictionaryObject;
        catalog->AddEntry("Type", new PDF::CNameObject("Catalog"));
        catalog->AddEntry("Pages", object(pages));
        // A compressed stream, so that the file has stream data to encrypt and not only strings.
        // It hangs below the catalog, since nothing else refers to it.
        CObjectPtr content = file.CreateObject(0, 0, 0);
        content->Encode(PDF::Testing::Memory("0 0 m 100 100 l S\n"), "FlateDecode", nullptr);
        catalog->AddEntry("Drawing", content);
        const CObjectPtr root = object(catalog);
        auto* info = new PDF::CDictionaryObject;
        info->AddEntry("Title", new PDF::CStringObject(Bytes("A secret title")));
        const CObjectPtr infoObject = object(info);
        file.SetRoot(root);
        file.SetInfo(infoObject);
        // Only the root and the information dictionary are stored by name here; the page tree and
        // the drawing are reached through the root.
        ASSERT_TRUE(file.StoreObject(root, true)) << c.what;
        ASSERT_TRUE(file.StoreObject(infoObject, true)) << c.what;
        ASSERT_TRUE(file.Close()) << c.what;
        // The stream stands at its end after writing and has to be rewound before it is read. The
        // local pointer has kept it alive past Close.
        output->Reset();
        const std::string bytes = PDF::Testing::ReadAll(output.Get());
        EXPECT_EQ(bytes.find("A secret title"), std::string::npos) << c.what;

        for (const char* password : {"user", "owner"}) {
            const std::string shown = QpdfEncryption(bytes, std::string("encrypted-") + c.what, password);
            // QpdfEncryption returns an empty string when qpdf refuses the file, and then none of
            // the searches finds anything. A refusal therefore shows up here.
            EXPECT_NE(shown.find("\"V\": " + std::to_string(c.v)), std::string::npos) << c.what << shown;
            EXPECT_NE(shown.find("\"R\": " + std::to_string(c.r)), std::string::npos) << c.what << shown;
            // Printing is 4 and copying 16, so the word is -3904 + 20 = -3884.
            EXPECT_NE(shown.find("\"P\": -3884"), std::string::npos) << c.what << shown;
        }
        CFile reread(nullptr);
        ASSERT_TRUE(reread.Open(PDF::Testing::Memory(bytes), false)) << c.what;
        ASSERT_TRUE(reread.Authenticate(CTextString("user"))) << c.what;
        EXPECT_EQ(Text(reread.GetInfo()->GetEntry("Title")->GetStringValue()), "A secret title") << c.what;
        reread.Close();
    }
}

// The flag starts as false, and the user password must set it: with no owner password given,
// whoever opens the file as the user is its owner too.
TEST(StandardSecurityHandlerTest, EmptyOwnerPasswordIsTheUserPassword) {
    CFile file(nullptr);
    CStandardSecurityHandler handler(&file, CTextString("user"), CTextString(), 0, 128, "AESV3", "AESV3");
    bool owner = false;
    EXPECT_TRUE(handler.Authenticate(CTextString("user"), &owner));
    EXPECT_TRUE(owner);
}

TEST(StandardSecurityHandlerTest, LongPasswordsCountTheirFirst127Bytes) {
    CFile file(nullptr);
    const std::string password(127, 'x');
    // The password is 131 bytes long, of which the last four must not count. Both logins below
    // agree with it in the first 127 bytes and are accepted, while substr(1) leaves 126 and is
    // refused.
    CStandardSecurityHandler handler(&file, CTextString((password + "tail").c_str()), CTextString("owner"), 0,
                                     256, "AESV3", "AESV3");
    EXPECT_TRUE(handler.Authenticate(CTextString(password.c_str()), nullptr));
    EXPECT_TRUE(handler.Authenticate(CTextString((password + "other").c_str()), nullptr));
    EXPECT_FALSE(handler.Authenticate(CTextString(password.substr(1).c_str()), nullptr));
}

TEST(StandardSecurityHandlerTest, MixedMethodsAreInvalid) {
    CFile file(nullptr);
    CStandardSecurityHandler handler(&file, CTextString("u"), CTextString("o"), 0, 128, "AESV2", "AESV3");
    // The stronger of the two methods sets V, even though the pair is refused. The constructor
    // does not fail, so a caller learns of the bad pair from OnIsValid.
    EXPECT_EQ(handler.GetV(), 5);
    EXPECT_FALSE(handler.OnIsValid());
    EXPECT_FALSE(handler.IsAuthenticated());
}

// Letters add their bits: "pc" is 4 + 0x10 = 0x14. An unknown letter makes the whole result -1,
// but a 0 starts afresh, so "x0p" gives 4 where "xp" gives -1. Empty and null flags give -1, not a
// word without permissions.
TEST(StandardSecurityHandlerTest, ConvertFlags) {
    const struct {
        const char* flags;
        int word;
    } cases[] = {{"pc", 0x14}, {"x", -1}, {"x0p", 0x4},  {"xp", -1},
                 {"0p", 0x4},  {"", -1},  {nullptr, -1}, {"pmcofsad", 0xF3C}};
    for (const auto& c : cases)
        EXPECT_EQ(CStandardSecurityHandler::ConvertFlags(c.flags), c.word) << (c.flags ? c.flags : "null");
}

// -------------------------------------------------------------- strings

TEST(SecurityHandlerStringTest, AESStringsCarryVectorAndPadding) {
    CFile file(nullptr);
    CStandardSecurityHandler handler(&file, CTextString(""), CTextString("o"), 0, 128, "AESV2", "AESV2");
    handler.SetObject(3, 0);
    // The lengths lie on both sides of the 16-byte block, where the padding changes size, and
    // include the empty string.
    for (const int length : {0, 15, 16, 17}) {
        const CString plain = Bytes(std::string(static_cast<std::size_t>(length), 'p'));
        CString sealed, opened;
        ASSERT_TRUE(handler.Encrypt(plain, sealed));
        // The 16-byte vector comes first and the padding always adds 1 to 16 bytes. Lengths 0 and
        // 15 thus give 32 bytes, while 16 and 17 give 48, a full block of padding being added at
        // 16.
        EXPECT_EQ(sealed.GetLength(), 16 * ((length + 32) / 16)) << length;
        handler.Decrypt(sealed, opened);
        EXPECT_EQ(opened, plain) << length;
        // Another object's key does not open it (an empty string has no
        // bytes to tell).
        handler.SetObject(4, 0);
        // The result still holds the plain text from the call before, so the wrong key must also
        // replace it and not leave it standing.
        handler.Decrypt(sealed, opened);
        if (length > 0) {
            EXPECT_NE(opened, plain) << length;
        }
        // Back to the first object, or the next length would be sealed with the key of object 4.
        handler.SetObject(3, 0);
    }
    // A lone vector is the empty string; a string shorter than a block is
    // left as the result held it.
    CString opened = Bytes("kept");
    handler.Decrypt(Bytes(std::string(16, 'v')), opened);
    EXPECT_TRUE(opened.IsEmpty());
    opened = Bytes("kept");
    handler.Decrypt(Bytes("short"), opened);
    EXPECT_EQ(Text(opened), "kept");
}

// Streams name their object in the call, strings use the one last set. Making a stream for object
// 9 1 must leave 3 0 current, or strings handled afterwards would get the wrong key.
TEST(SecurityHandlerStringTest, DecryptedStreamKeepsTheCurrentObject) {
    CFile file(nullptr);
    CStandardSecurityHandler handler(&file, CTextString(""), CTextString("o"), 0, 128, "V2", "V2");
    handler.SetObject(3, 0);
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> source(new ZAZ::CMemoryStream);
    source->Write(reinterpret_cast<const unsigned char*>("data"), 4);
    source->Seek(0);
    const PDF::CByteStreamPtr decrypted = handler.CreateDecryptedStream(source, 9, 1);
    EXPECT_NE(decrypted.Get(), source.Get());
    EXPECT_EQ(handler.GetObjNumber(), 3);
    EXPECT_EQ(handler.GetGenNumber(), 0);
}

TEST(SecurityHandlerStringTest, MinimalVersions) {
    CFile file(nullptr);
    for (const TNewCase& c : kNewCases) {
        CStandardSecurityHandler handler(&file, CTextString("u"), CTextString("o"), 0, c.bits, c.method,
                                         c.method);
        const ZAZ::CMajorMinorVersion version = handler.GetMinimalVersion();
        // The first branch covers V 1 and 2, and with no V 3 among the cases the last one is left
        // to V 5.
        const ZAZ::CMajorMinorVersion expected = c.v <= 2   ? ZAZ::CMajorMinorVersion{1, 2}
                                                 : c.v == 4 ? ZAZ::CMajorMinorVersion{1, 6}
                                                            : ZAZ::CMajorMinorVersion{1, 7};
        EXPECT_TRUE(version == expected) << c.what;
    }
}

}  // namespace
