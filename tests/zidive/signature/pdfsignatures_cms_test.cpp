// What signed fields read from their CMS data: signer, date and its source,
// digest algorithm and description, over signatures and a time-stamp token
// made by openssl.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cvrnsig/sigcms.h"
#include "cvrnsig/sigmessage.h"
#include "cvrnsig/sigtstinfo.h"
#include "signature_support.h"
#include "tool_support.h"
#include "zidive/signature/pdfsignatures.h"

namespace PDF {
namespace {

using PDFSIG::CSignature;
using PDFSIG::CSignatureExtensions;
using PDFSIG::CSignatureField;
using PDFSIG::CSignedSignatureField;
namespace fs = std::filesystem;

// Wraps CMS values in small PDFs, loads them back as signature fields and checks what each field
// reports. The fixture has a shell script make the signatures once for the suite; the tests read
// its DER files, write them as hex into /Contents and take the first loaded field. Der and Decode
// turn CMS data to bytes and back, so that a test can alter a signature before embedding it. A few
// values are spelled out by hand, such as <00>, where a field has to cope without readable CMS
// data.
std::vector<unsigned char> Der(const ZAZ::CObjectPtr<SIG::CDataValue>& value) {
    SIG::CMessage message(std::size_t{0});
    message.Encode(value);
    return std::vector<unsigned char>(message.GetData(), message.GetData() + message.GetLength());
}

ZAZ::CObjectPtr<SIG::CDataValue> Decode(const std::vector<unsigned char>& bytes) {
    SIG::CMessage message(bytes.data(), bytes.size());
    return message.Decode();
}

std::string Oid(const ZAZ::CObjectPtr<SIG::CDataValue>& algorithm) {
    // Starts as an empty string, so the result is "" if GetOID writes nothing.
    char oid[64] = "";
    SIG::CAlgorithmIdentifier::GetOID(algorithm, oid, sizeof oid);
    return oid;
}

// A date to the second, in UTC.
std::string Text(ZAZ::CDate date) {
    // Converts the by-value copy, so the caller's date keeps its zone. The parts are joined
    // without padding, as in 2001-2-3 4:5:6: good for comparing two results of this function, not
    // for sorting.
    date.ToUTC();
    return std::to_string(date.GetYear()) + "-" + std::to_string(date.GetMonth()) + "-" +
           std::to_string(date.GetDay()) + " " + std::to_string(date.GetHour()) + ":" +
           std::to_string(date.GetMinute()) + ":" + std::to_string(date.GetSecond());
}

class SignatureCms : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The process id keeps test runs at the same time out of each other's folder.
        s_folder = fs::temp_directory_path() / ("cvrn-sigcms-" + std::to_string(getpid()));
        const std::string script = (fs::path(CVRN_TEST_DATA_DIR) / "cvrnsig" / "make_fixtures.sh").string();
        // The second run starts only if the first succeeds. If either fails, s_made stays false
        // and the tests of this suite are skipped instead of failing on absent files.
        s_made = Testing::Succeeds("sh '" + script + "' '" + s_folder.string() + "' cms") &&
                 Testing::Succeeds("sh '" + script + "' '" + s_folder.string() + "' ts");
    }
    static void TearDownTestSuite() { fs::remove_all(s_folder); }
    void SetUp() override {
        if (!s_made) GTEST_SKIP() << "needs openssl";
    }

    static std::vector<unsigned char> Load(const char* name) { return Testing::LoadFile(s_folder / name); }
    // The signature as its own file's /Contents.
    static std::string Contents(const std::vector<unsigned char>& value) {
        // Angle brackets make a PDF hex string: the two zero bytes become <0000>.
        return "<" + Testing::Hex(value) + ">";
    }

    // Static because googletest builds a new fixture object for each test, while the folder is
    // made once for the suite.
    static fs::path s_folder;
    static bool s_made;
};

fs::path SignatureCms::s_folder;
bool SignatureCms::s_made = false;

// The date of a CMS signature comes from its time-stamp token, else its
// signing-time attribute, else /M; the signer is the last SignerInfo's.
TEST_F(SignatureCms, DateSourcesAndSigner) {
    const std::vector<unsigned char> token = Load("token.der");
    const ZAZ::CObjectPtr<SIG::CDataValue> stamped = Decode(Load("plain.der"));
    // The stamped value is plain.der plus the token, so the first two cases below differ only in
    // the time stamp.
    ASSERT_TRUE(SIG::CCMS::SetTimeStamp(stamped, new SIG::CEncodedValue(token.data(), token.size())));
    ZAZ::CDate tokenTime;
    ASSERT_TRUE(SIG::CTSTInfo::GetGenTime(SIG::CTSTInfo::Create(Decode(token)), tokenTime));
    // The signing time of the last SignerInfo: each file is signed at its
    // own second.
    auto signingTime = [](const std::vector<unsigned char>& value) {
        // Stays a default date if the attribute is absent; the comparison in the loop would then
        // show it.
        ZAZ::CDate date;
        const ZAZ::CObjectPtr<SIG::CDataValue> time = SIG::CSignedData::GetSignedAttribute(
            SIG::CCMS::GetSignedData(Decode(value)), "1.2.840.113549.1.9.5");
        if (time != nullptr) time->OnGetDate(date);
        return date;
    };
    ZAZ::CDate modified;
    // The same moment as the /M entry written into each file below, D:20010203040506Z.
    modified.Set(2001, 2, 3, 4, 5, 6, 0, 0);
    struct Case {
        const char* what;
        std::vector<unsigned char> value;
        ZAZ::CDate date;
        bool fromTimeStamp;
        const char* signer;
    };
    // Each of the first three rows has one date source fewer than the row before. All files carry
    // /M and /Name (Entry), so the rows also show that /M yields to the CMS dates and that the
    // certificate's name wins over /Name.
    const Case cases[] = {
        {"time stamp and signing time", Der(stamped), tokenTime, true, "Signer"},
        {"signing time", Load("plain.der"), signingTime(Load("plain.der")), false, "Signer"},
        {"neither", Load("noattr.der"), modified, false, "Signer"},
        {"two signers", Load("two.der"), signingTime(Load("two.der")), false, "Second Signer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Testing::COpened file(
            Testing::SignedFile(Contents(c.value), " /M (D:20010203040506Z) /Name (Entry)"));
        Testing::TFields fields = file.Load();
        auto* field = dynamic_cast<CSignedSignatureField*>(fields[0]);
        ASSERT_NE(field, nullptr);
        ASSERT_NE(field->GetCMS(), nullptr) << Testing::LastError();
        EXPECT_FALSE(field->IsPreparedSignature());
        ZAZ::CDate date;
        // Starts as the opposite of the expected value, so the check below fails if GetDate never
        // sets it.
        bool fromTimeStamp = !c.fromTimeStamp;
        ASSERT_TRUE(field->GetDate(date, &fromTimeStamp));
        EXPECT_EQ(Text(date), Text(c.date));
        EXPECT_EQ(fromTimeStamp, c.fromTimeStamp);
        EXPECT_EQ(Testing::Narrow(field->GetName()), c.signer);
        EXPECT_EQ(Oid(field->GetMessageDigest()), "2.16.840.1.101.3.4.2.1");
    }
}

// The digest algorithm follows the sub-filter; a document time stamp's is
// its token's imprint algorithm, and its date only ever the token's.
TEST_F(SignatureCms, DigestAlgorithmBySubFilter) {
    struct Case {
        std::string entries;
        std::string value;
        std::string oid;  // "" for an error
        std::string error;
        int type;
    };
    const std::string plain = Contents(Load("plain.der"));
    // plain.der has a SHA-256 digest in the test above, yet adbe.pkcs7.sha1 gives SHA-1 here: that
    // sub-filter decides, not the CMS data. A sub-filter of 7 is no name and so sets no format;
    // the algorithm is then taken from the CMS data if it can be read (SHA-512 for sha512.der),
    // and is an error for <0000>. Its type is 0 either way.
    const Case cases[] = {
        {" /SubFilter /ETSI.CAdES.detached", Contents(Load("cades.der")), "2.16.840.1.101.3.4.2.1", "", 5},
        {" /SubFilter /adbe.pkcs7.sha1", plain, "1.3.14.3.2.26", "", 2},
        {" /SubFilter /adbe.x509.rsa_sha1", plain, "", "Unknown signature format 'adbe.x509.rsa_sha1'.", 0},
        {" /SubFilter /adbe.pkcs7.detached", "<0000>", "",
         "Message digest algorithm is missing in cryptographic message.", 1},
        {" /SubFilter 7", "<0000>", "", "Undefined signature format.", 0},
        {" /SubFilter 7", Contents(Load("sha512.der")), "2.16.840.1.101.3.4.2.3", "", 0},
        {" /Type /DocTimeStamp /SubFilter /ETSI.RFC3161 /M (D:20010203040506Z)", Contents(Load("token.der")),
         "2.16.840.1.101.3.4.2.3", "", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries);
        Testing::COpened file(Testing::SignedFile(c.value, c.entries));
        Testing::TFields fields = file.Load();
        auto* field = dynamic_cast<CSignedSignatureField*>(fields[0]);
        ASSERT_NE(field, nullptr);
        const ZAZ::CObjectPtr<SIG::CDataValue> digest = field->GetMessageDigest();
        // Read straight after GetMessageDigest, before another call can change the last error.
        // Rows that succeed expect it to be empty.
        EXPECT_EQ(Testing::LastError(), c.error);
        if (c.error.find("Unknown") == 0) EXPECT_EQ(ZAZ::IError::s_lastError.GetErrorCode(), 0x8030010Fu);
        // A null digest counts as "", which is how the rows with an error state their identifier.
        EXPECT_EQ(digest != nullptr ? Oid(digest) : "", c.oid);
        EXPECT_EQ(field->GetSignatureType(), c.type);
    }

    // A document time stamp without a token has no date, /M or not.
    Testing::COpened stamp(Testing::SignedFile(plain, " /Type /DocTimeStamp /M (D:20010203040506Z)"));
    Testing::TFields fields = stamp.Load();
    ZAZ::CDate date;
    EXPECT_FALSE(dynamic_cast<CSignedSignatureField*>(fields[0])->GetDate(date, nullptr));
}

// The name in a description comes from the certificate when the CMS data is readable. With <00> it
// falls back to /Name, here Jane, and a document time stamp shows no name at all.
TEST_F(SignatureCms, Descriptions) {
    struct Case {
        std::string entries;
        std::string value;
        std::string description;
    };
    const Case cases[] = {
        {"", Contents(Load("plain.der")), "document signature of 'Signer'"},
        {" /Reference [<< /TransformMethod /DocMDP >>] /Name (Jane)", "<00>",
         "document certification (MDP) signature of 'Jane'"},
        {" /Type /DocTimeStamp", "<00>", "document time-stamp"},
    };
    for (const Case& c : cases) {
        Testing::COpened file(Testing::SignedFile(c.value, c.entries));
        Testing::TFields fields = file.Load();
        PDFSIG::TText description;
        EXPECT_TRUE(CSignatureExtensions::GetSignatureDescription(fields[0], description, '\''));
        EXPECT_EQ(Testing::Narrow(description), c.description);
    }
    // Object 4 is a signature field without /V, so it is described as a form field. Its full name
    // joins the parent's /T and its own with a dot: Form and Sig1 give Form.Sig1.
    Testing::COpened form(
        Testing::File({"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [3 0 R] >> >>",
                       "<< /Type /Pages /Kids [] /Count 0 >>", "<< /T (Form) /Kids [4 0 R] >>",
                       "<< /FT /Sig /T (Sig1) /Parent 3 0 R >>"}));
    Testing::TFields fields = form.Load();
    PDFSIG::TText description;
    CSignatureExtensions::GetSignatureDescription(fields[0], description, '\'');
    EXPECT_EQ(Testing::Narrow(description), "signature form field 'Form.Sig1'");
}

}  // namespace
}  // namespace PDF
