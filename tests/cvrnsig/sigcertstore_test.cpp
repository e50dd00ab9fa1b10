// Certificate stores over hierarchies that tests/data/cvrnsig/make_chains.py
// makes at test time: chains as openssl verify -show_chain builds them,
// lookups by fingerprint, names and serial numbers, issuers by key
// identifier and by Name, and signers of CMS made by openssl cms as
// openssl cms -verify -signer names them.
#include "cvrnsig/sigcertstore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cvrnsig/sigcms.h"
#include "cvrnsig/sigdistinguished.h"
#include "cvrnsig/sighash.h"
#include "cvrnsig/sigmessage.h"
#include "sigsupport.h"

namespace SIG {
namespace {

using Testing::CTempFolder;
using Testing::Quoted;
using Testing::ReadFile;
using Testing::RunCommand;
using ZAZ::CObjectPtr;
namespace fs = std::filesystem;

using TChain = ZAZ::CObjectArray<CCertificate*>;

// A file that yields no bytes gives null instead of a certificate, so callers can go on and
// compare it through Fingerprint.
CObjectPtr<CCertificate> Load(const fs::path& path) {
    const std::vector<unsigned char> bytes = ReadFile(path);
    if (bytes.empty()) return nullptr;
    return new CEmbeddedCertificate(new CEncodedValue(bytes.data(), bytes.size()));
}

// Certificates from different files or lists are different objects, so the tests compare them by
// SHA-1 in hexadecimal. A null certificate, or one without a fingerprint, gives the empty string,
// which differs from the text of every real fingerprint.
std::string Fingerprint(const CCertificate* certificate) {
    const CObjectPtr<CDataValue> sha1 = certificate != nullptr ? certificate->GetSha1FP() : nullptr;
    return sha1 != nullptr ? Testing::ToHex(sha1->OnGetData(), sha1->OnGetSize()) : "";
}

// Each char becomes one unit, which is right for ASCII text only. The closing zero is needed
// because FindCertificate gets bare pointers without lengths: "Serial" becomes seven units.
std::vector<unsigned short> Utf16(const std::string& text) {
    std::vector<unsigned short> units(text.begin(), text.end());
    units.push_back(0);
    return units;
}

// The generated files are shared by the whole suite, while loaded certificates belong to one test,
// since GoogleTest builds a new fixture object for each.
class SigCertStoreTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_folder = new CTempFolder("stores");
        const fs::path script = fs::path(CVRN_TEST_DATA_DIR) / "cvrnsig" / "make_chains.py";
        // The outcome is only recorded here; SetUp turns a failure into a skip of each test, so a
        // machine without the Python module reports no failures.
        s_made = Testing::Succeeds("/usr/bin/python3 " + Quoted(script) + " " + Quoted(s_folder->Path()));
    }
    static void TearDownTestSuite() {
        delete s_folder;
        s_folder = nullptr;
    }
    void SetUp() override {
        if (!s_made) GTEST_SKIP() << "needs python3-cryptography";
    }

    static fs::path Path(const std::string& label) { return s_folder->Path() / (label + ".der"); }
    static fs::path Pem(const std::string& label) { return s_folder->Path() / (label + ".pem"); }
    // Within one test the same label gives the same object, which is what lets tests compare
    // results with Get(...) by pointer. The pointer is borrowed: m_loaded owns the certificate
    // until the fixture goes. A label whose file cannot be loaded stays null and is tried again at
    // the next call.
    CCertificate* Get(const std::string& label) {
        CObjectPtr<CCertificate>& kept = m_loaded[label];
        if (kept == nullptr) kept = Load(Path(label));
        return kept;
    }
    // The labels' order is the order in which certificates enter the list, and some cases depend
    // on it. The list receives the very objects that Get returns, not fresh loads.
    CObjectPtr<CCertificateList> List(const std::vector<std::string>& labels) {
        CObjectPtr<CCertificateList> list(new CCertificateList("test"));
        for (const std::string& label : labels) list->AddCertificate(Get(label));
        return list;
    }
    // The subjects of openssl verify -show_chain, leaf first, or empty when
    // openssl refuses the chain.
    std::vector<std::string> OpenSslChain(const std::string& leaf, const std::string& trusted,
                                          const std::vector<std::string>& untrusted) {
        // Every call overwrites this one bundle, so its content holds only until the next call.
        const fs::path bundle = s_folder->Path() / "untrusted-bundle.pem";
        std::vector<unsigned char> pem;
        for (const std::string& label : untrusted) {
            // PEM blocks can simply be joined end to end, which gives openssl all intermediates in
            // a single -untrusted file.
            const std::vector<unsigned char> one = ReadFile(Pem(label));
            pem.insert(pem.end(), one.begin(), one.end());
        }
        Testing::WriteFile(bundle, pem.data(), pem.size());
        const std::string others = untrusted.empty() ? "" : " -untrusted " + Quoted(bundle);
        // Error output is merged in so that a refusal is read from the same text as a success; the
        // verdict comes from the ": OK" line, not from an exit code.
        std::istringstream lines(RunCommand("openssl verify -show_chain -CAfile " + Quoted(Pem(trusted)) +
                                            others + " " + Quoted(Pem(leaf)) + " 2>&1"));
        std::vector<std::string> chain;
        bool accepted = false;
        for (std::string line; std::getline(lines, line);) {
            if (line.find(": OK") != std::string::npos) accepted = true;
            // Takes what follows the first ": ", so "depth=1: CN = A (untrusted)" is kept as "CN =
            // A (untrusted)". Depth 0 is the leaf and is printed first, which gives the order the
            // callers compare.
            if (line.rfind("depth=", 0) == 0) chain.push_back(line.substr(line.find(": ") + 2));
        }
        // The depth lines alone prove nothing, so whatever was collected is dropped unless openssl
        // accepted the chain.
        if (!accepted) return {};
        // A subject without the suffix stays whole, because find then returns npos and substr runs
        // to the end.
        for (std::string& subject : chain) subject = subject.substr(0, subject.find(" (untrusted)"));
        return chain;
    }
    // A certificate's subject in openssl's one-line form, by its own
    // fingerprint looked up among the files made.
    static std::string OneLine(const CCertificate* certificate) {
        // The match is made by fingerprint and not by file name, as other tests write .der files
        // of their own into this folder.
        for (const auto& entry : fs::directory_iterator(s_folder->Path())) {
            if (entry.path().extension() != ".der") continue;
            const CObjectPtr<CCertificate> made = Load(entry.path());
            if (Fingerprint(made) != Fingerprint(certificate)) continue;
            std::string line =
                RunCommand("openssl x509 -noout -subject -inform DER -in " + Quoted(entry.path()));
            // Cuts at the first '=', the one after "subject", and leaves those inside the name.
            // Were there none, npos + 1 wraps to 0 and the whole line stays.
            line = line.substr(line.find('=') + 1);
            // Each pass removes a trailing newline, a leading space or both, so " CN = A\n"
            // becomes "CN = A". The inner check for emptiness is needed because pop_back may have
            // removed the last character.
            while (!line.empty() && (line.back() == '\n' || line.front() == ' ')) {
                if (line.back() == '\n') line.pop_back();
                if (!line.empty() && line.front() == ' ') line.erase(line.begin());
            }
            return line;
        }
        // No subject reads like this, so a certificate that matches no file shows up as a mismatch
        // in the comparison with openssl.
        return "?";
    }

    static inline CTempFolder* s_folder = nullptr;
    static inline bool s_made = false;
    // Owns what Get hands out, so raw pointers from Get, also those kept in stores, are valid for
    // the length of the test.
    std::map<std::string, CObjectPtr<CCertificate>> m_loaded;
};

// Each chain is checked twice: by fingerprint against the expected labels, and by subject against
// what openssl prints for the same files.
TEST_F(SigCertStoreTest, ChainsAreThoseOpenSslBuilds) {
    struct TCase {
        const char* leaf;
        const char* trusted;
        // Includes the trusted root, because GetCertificateChain finds issuers only in the stores
        // it is given, while openssl gets the root separately.
        std::vector<std::string> stores;
        std::vector<std::string> expected;  // labels, leaf first
    };
    const TCase cases[] = {
        {"leaf", "root", {"inter", "root"}, {"leaf", "inter", "root"}},
        // Key rollover: the first CA of the name has another key.
        {"rolled", "root", {"rollover1", "rollover2", "root"}, {"rolled", "rollover2", "root"}},
        {"crossed", "root", {"cross", "root"}, {"crossed", "cross", "root"}},
        // Equal simple names, other Names: the leaf is not self-issued.
        {"lookleaf", "lookalike", {"lookalike"}, {"lookleaf", "lookalike"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.leaf);
        TChain chain;
        EXPECT_TRUE(CCertificateStore::GetCertificateChain(chain, Get(c.leaf), {List(c.stores)}));
        // Must be an ASSERT: the loop below indexes c.expected by chain position, which is in
        // range only when the sizes agree.
        ASSERT_EQ(chain.size(), static_cast<int>(c.expected.size()));
        for (int i = 0; i < chain.size(); ++i)
            EXPECT_EQ(Fingerprint(chain[i]), Fingerprint(Get(c.expected[static_cast<std::size_t>(i)])));
        // The trusted certificate goes to openssl through -CAfile, so it is taken out here:
        // {"inter", "root"} leaves {"inter"}. For "lookleaf" nothing remains and -untrusted is
        // omitted.
        std::vector<std::string> untrusted = c.stores;
        std::erase(untrusted, std::string(c.trusted));
        std::vector<std::string> ours;
        for (int i = 0; i < chain.size(); ++i) ours.push_back(OneLine(chain[i]));
        EXPECT_EQ(ours, OpenSslChain(c.leaf, c.trusted, untrusted));
    }
}

TEST_F(SigCertStoreTest, ChainsThatCannotEndAreIncomplete) {
    // One object serves all the calls. The expected sizes run 3, 1, 1, 3, so each call has to
    // start the chain afresh and not append to the previous one.
    TChain chain;
    // Two CAs that issue each other: the walk stops where an issuer repeats.
    EXPECT_FALSE(CCertificateStore::GetCertificateChain(chain, Get("looped"), {List({"loopx", "loopy"})}));
    // The leaf and each of the two CAs once; the next issuer would be one already in the chain.
    // The part that was built is kept even though the result is false.
    EXPECT_EQ(chain.size(), 3);
    EXPECT_TRUE(OpenSslChain("looped", "loopx", {"loopy"}).empty());
    // A missing intermediate leaves the leaf alone.
    EXPECT_FALSE(CCertificateStore::GetCertificateChain(chain, Get("leaf"), {List({"root"})}));
    EXPECT_EQ(chain.size(), 1);
    // A self-issued certificate is a chain of itself, with no store at all;
    // null stores are skipped and the first store that knows the issuer
    // answers.
    EXPECT_TRUE(CCertificateStore::GetCertificateChain(chain, Get("root"), {}));
    EXPECT_EQ(chain.size(), 1);
    // The store with only "inter" answers for the leaf but does not know the root, so the search
    // for the next issuer has to go on to the last store.
    EXPECT_TRUE(CCertificateStore::GetCertificateChain(chain, Get("leaf"),
                                                       {nullptr, List({"inter"}), List({"inter", "root"})}));
    EXPECT_EQ(chain.size(), 3);
}

TEST_F(SigCertStoreTest, IssuersByNameWhenThereIsNoKeyIdentifier) {
    // PrintableString against UTF8String of the same text: the RFC 4514
    // texts are equal although the DER is not.
    const CObjectPtr<CCertificateList> list = List({"root", "printable"});
    EXPECT_EQ(Fingerprint(list->GetIssuerCertificate(Get("utf8"))), Fingerprint(Get("printable")));
    // The leaf's issuer is "inter", which is not in the list; the answer is null, not some other
    // CA.
    EXPECT_EQ(list->GetIssuerCertificate(Get("leaf")), nullptr);
}

TEST_F(SigCertStoreTest, LookupsByFingerprintNameAndSerial) {
    const CObjectPtr<CCertificateList> list = List({"root", "inter", "serial"});
    const auto root = Utf16("Test Root");
    const auto serial = Utf16("Serial");
    // Serial numbers as hexadecimal text, separators and an odd digit count
    // allowed; over 256 digits finds nothing.
    for (const char* text : {"0a:1B", "A1B", "0A1B"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(list->FindCertificate(nullptr, nullptr, root.data(), Utf16(text).data()), Get("serial"));
    }
    // 257 digits is the first length beyond the limit.
    EXPECT_EQ(list->FindCertificate(nullptr, nullptr, root.data(), Utf16(std::string(257, 'A')).data()),
              nullptr);
    // The second argument is the subject and the third the issuer. The subject alone is enough
    // here, yet adding an issuer that does not fit, as in the next call, finds nothing: all given
    // criteria must hold.
    EXPECT_EQ(list->FindCertificate(nullptr, serial.data(), nullptr, nullptr), Get("serial"));
    EXPECT_EQ(list->FindCertificate(nullptr, serial.data(), serial.data(), nullptr), nullptr);
    // No criteria means no result, not the first certificate.
    EXPECT_EQ(list->FindCertificate(nullptr, nullptr, nullptr, nullptr), nullptr);
    // By fingerprint, also for a certificate added after the index was made.
    const CObjectPtr<CDataValue> fingerprint = Get("inter")->GetSha1FP();
    // The fingerprint is passed without a length, so it must point to the full 20 bytes of a SHA-1
    // value, and the object that holds them must live through the call.
    EXPECT_EQ(list->FindCertificate(static_cast<const unsigned char*>(fingerprint->OnGetData()), nullptr,
                                    nullptr, nullptr),
              Get("inter"));
    // The lookup above has already used the fingerprint index, so the next one succeeds only if
    // the index takes in later additions.
    list->AddCertificate(Get("leaf"));
    const CObjectPtr<CDataValue> added = Get("leaf")->GetSha1FP();
    EXPECT_EQ(list->FindCertificate(static_cast<const unsigned char*>(added->OnGetData()), nullptr, nullptr,
                                    nullptr),
              Get("leaf"));
    // Three from the start and one added, so valid indexes are 0 to 3; the index just past the end
    // and a negative one give null.
    EXPECT_EQ(list->GetSize(), 4);
    EXPECT_EQ((*list)[4], nullptr);
    EXPECT_EQ((*list)[-1], nullptr);
}

// A lazy store fills its list once, at its first use of any kind.
class CCountingStore : public CLazyLoadingStore {
public:
    CCountingStore(CCertificate* certificate) : CLazyLoadingStore("counting"), m_pCertificate(certificate) {}
    int loads = 0;

protected:
    void LoadCertificates(CObjectPtr<CCertificateList>& list) override {
        // Counted on each call, so a second load would show even if the list looked right. The
        // list arrives ready to be filled, and this override only adds to it.
        ++loads;
        list->AddCertificate(m_pCertificate);
    }

private:
    // A bare pointer, not an owner: the certificate must outlive the first use of the store. In
    // the test the fixture's m_loaded sees to that.
    CCertificate* m_pCertificate;
};

TEST_F(SigCertStoreTest, LazyStoresLoadOnce) {
    const CObjectPtr<CCountingStore> store(new CCountingStore(Get("inter")));
    // Constructing the store must not load anything; the issuer lookup that follows triggers the
    // load, and GetSize then has to reuse it.
    EXPECT_EQ(store->loads, 0);
    EXPECT_EQ(store->GetIssuerCertificate(Get("leaf")), Get("inter"));
    EXPECT_EQ(store->GetSize(), 1);
    EXPECT_EQ(store->loads, 1);
}

class CTestSession : public CSession {};

constexpr char kSigningCertificate[] = "1.2.840.113549.1.9.16.2.12";
constexpr char kSigningCertificateV2[] = "1.2.840.113549.1.9.16.2.47";

// The signing-certificate attribute (either version) of the signed
// attributes, whole; null when there is none.
CObjectPtr<CDataValue> SigningCertificateAttribute(const CDataValue* signedData) {
    const CObjectPtr<CDataValue> attributes = CSignedData::GetSignedAttributes(signedData);
    // The null check sits in the loop condition, so a signer without signed attributes falls
    // through to the null result. The first attribute of either type wins.
    for (int i = 0; attributes != nullptr && i < attributes->OnGetCount(); ++i) {
        CDataValue* attribute = attributes->OnGetAt(i);
        if (CAttribute::EqualsOID(attribute, kSigningCertificate) ||
            CAttribute::EqualsOID(attribute, kSigningCertificateV2))
            return attribute;
    }
    return nullptr;
}

// SigningCertificate(V2) { certs { certId } } as an attribute of that type.
CObjectPtr<CDataValue> SigningCertificate(const char* type, CDataValue* certId) {
    // Built from the inside out: certId goes into certs, certs into the value, and the value into
    // the attribute. The optional policies are left out.
    CObjectPtr<CDataValue> certs(new CSequence);
    certs->OnAdd(certId);
    CObjectPtr<CDataValue> value(new CSequence);
    value->OnAdd(certs);
    return new CAttribute(type, value);
}

// Hashes the complete DER encoding of the certificate, which is what certHash covers; with SHA-1
// this is the same value as the fingerprint.
CObjectPtr<CDataValue> Digest(const char* oid, const CCertificate* certificate) {
    CTestSession session;
    const CObjectPtr<CHash> hash = session.CreateHash(oid);
    const CObjectPtr<CDataValue> der = certificate->GetDataValue();
    hash->AddData(der->OnGetData(), static_cast<unsigned long>(der->OnGetSize()));
    return hash->GetValue();
}

// The signer of CMS that openssl cms makes with the signer's key, the
// intermediate and root as further certificates, read back by the store
// as openssl cms -verify names it.
TEST_F(SigCertStoreTest, SignersAreThoseOpenSslNames) {
    const fs::path folder = s_folder->Path();
    // The length 7 leaves out the literal's terminating zero.
    Testing::WriteFile(folder / "content.bin", "content", 7);
    struct TCase {
        const char* signer;
        const char* options;
        std::vector<std::string> store;
    };
    // Together the cases cover a signer named by issuer and serial number, one named by key
    // identifier (-keyid), and a CMS without the signing-certificate attribute (no -cades). In the
    // last case "twin1" stands first in the store, so a lookup content with issuer and serial
    // number would return the wrong twin.
    const TCase cases[] = {
        {"leaf", "-cades", {"inter", "root", "leaf"}},
        {"leaf", "-cades -keyid", {"inter", "leaf"}},
        {"leaf", "", {"root", "leaf"}},
        // Same issuer and serial number: the hash of the signing-certificate
        // attribute tells the twins apart.
        {"twin2", "-cades", {"twin1", "twin2"}},
    };
    CTestSession session;
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.signer) + " " + c.options);
        const fs::path out = folder / "signed.der";
        const fs::path named = folder / "named.pem";
        // The content is not embedded, since -nodetach is not given, and -binary keeps openssl
        // from converting line ends. The output files are overwritten in every round, so each step
        // must succeed before the next reads them.
        ASSERT_TRUE(Testing::Succeeds(
            "openssl cms -sign -binary -in " + Quoted(folder / "content.bin") + " -signer " +
            Quoted(Pem(c.signer)) + " -inkey " + Quoted(folder / (std::string(c.signer) + ".key")) +
            " -certfile " + Quoted(Pem("inter")) + " " + c.options + " -outform DER -out " + Quoted(out)));
        // The detached content has to be supplied again. -noverify skips only the check of the
        // signer's chain; the signature is still verified, so the certificate written by -signer
        // is the one whose key fits.
        ASSERT_TRUE(Testing::Succeeds("openssl cms -verify -noverify -binary -inform DER -in " + Quoted(out) +
                                      " -content " + Quoted(folder / "content.bin") + " -signer " +
                                      Quoted(named) + " -out /dev/null"));
        // openssl writes the signer as PEM, while Load expects DER.
        ASSERT_TRUE(Testing::Succeeds("openssl x509 -in " + Quoted(named) + " -outform DER -out " +
                                      Quoted(folder / "named.der")));
        const std::vector<unsigned char> bytes = ReadFile(out);
        CMessage message(bytes.data(), bytes.size());
        const CObjectPtr<CDataValue> cms = message.Decode();
        const CObjectPtr<CDataValue> signedData = CCMS::GetSignedData(cms);
        const CObjectPtr<CDataValue> attribute = SigningCertificateAttribute(signedData);
        // Confirms the input before the lookup is judged: the attribute is there exactly when
        // -cades was asked for, so the third case really runs with a null attribute.
        EXPECT_EQ(attribute != nullptr, std::string(c.options).find("-cades") != std::string::npos);
        const CObjectPtr<CCertificate> found = List(c.store)->FindSignerCertificate(
            &session, CSignedData::GetSignerIdentifier(signedData), attribute);
        EXPECT_EQ(Fingerprint(found), Fingerprint(Load(folder / "named.der")));
    }
}

// The signer identifier comes from a real CMS and names "leaf" throughout, so in the table below
// the handmade attribute alone decides whether the signer is found.
TEST_F(SigCertStoreTest, SigningCertificateAttributesOfEveryForm) {
    CTestSession session;
    const fs::path out = s_folder->Path() / "plain.der";
    Testing::WriteFile(s_folder->Path() / "content.bin", "content", 7);
    ASSERT_TRUE(Testing::Succeeds("openssl cms -sign -binary -in " +
                                  Quoted(s_folder->Path() / "content.bin") + " -signer " +
                                  Quoted(Pem("leaf")) + " -inkey " + Quoted(s_folder->Path() / "leaf.key") +
                                  " -outform DER -out " + Quoted(out)));
    const std::vector<unsigned char> bytes = ReadFile(out);
    CMessage message(bytes.data(), bytes.size());
    const CObjectPtr<CDataValue> cms = message.Decode();
    const CObjectPtr<CDataValue> identifier = CSignedData::GetSignerIdentifier(CCMS::GetSignedData(cms));
    const CObjectPtr<CCertificateList> list = List({"root", "leaf"});

    // Keeps the elements in the order given, which matters for ESSCertIDv2: the hash algorithm,
    // when present, comes before certHash.
    auto certId = [](std::initializer_list<CObjectPtr<CDataValue>> elements) {
        CObjectPtr<CDataValue> id(new CSequence);
        for (const CObjectPtr<CDataValue>& element : elements) id->OnAdd(element);
        return id;
    };
    const CObjectPtr<CDataValue> sha512(new CAlgorithmIdentifier(g_szOID_OIWSEC_sha512, nullptr));
    // Has the length of a SHA-1 value, so it must be rejected for its content and not for its
    // size.
    const CObjectPtr<CDataValue> wrong(new COctetStringValue("0123456789abcdefghij", 20));
    struct TCase {
        const char* what;
        CObjectPtr<CDataValue> attribute;
        bool found;
    };
    // The entry at index 3 is used again after the loop, so new entries belong behind it.
    const TCase cases[] = {
        {"ESSCertID, SHA-1",
         SigningCertificate(kSigningCertificate, certId({Digest(g_szOID_OIWSEC_sha1, Get("leaf"))})), true},
        {"ESSCertID, another hash", SigningCertificate(kSigningCertificate, certId({wrong})), false},
        {"another type read as ESSCertID",
         SigningCertificate("1.2.3.4", certId({Digest(g_szOID_OIWSEC_sha1, Get("leaf"))})), true},
        {"ESSCertIDv2, SHA-256 by default",
         SigningCertificate(kSigningCertificateV2, certId({Digest(g_szOID_OIWSEC_sha256, Get("leaf"))})),
         true},
        {"ESSCertIDv2, SHA-512",
         SigningCertificate(kSigningCertificateV2,
                            certId({sha512, Digest(g_szOID_OIWSEC_sha512, Get("leaf"))})),
         true},
        {"ESSCertIDv2, SHA-512 named, SHA-256 given",
         SigningCertificate(kSigningCertificateV2,
                            certId({sha512, Digest(g_szOID_OIWSEC_sha256, Get("leaf"))})),
         false},
        {"ESSCertIDv2 without certHash", SigningCertificate(kSigningCertificateV2, certId({sha512})), false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(list->FindSignerCertificate(&session, identifier, c.attribute) != nullptr, c.found);
    }
    // With no attribute to check, the identifier alone picks the signer.
    EXPECT_EQ(list->FindSignerCertificate(&session, identifier, nullptr), Get("leaf"));
    // Without a session, an ESSCertIDv2 cannot be checked.
    EXPECT_EQ(list->FindSignerCertificate(nullptr, identifier, cases[3].attribute), nullptr);
    // Without an identifier there is nothing to match, and no certificate is returned even though
    // "leaf" is in the list.
    EXPECT_EQ(list->FindSignerCertificate(&session, nullptr, nullptr), nullptr);
}

}  // namespace
}  // namespace SIG
