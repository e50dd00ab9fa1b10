// Opening documents merged with annotation exchange files: the document's
// GetMergedPdf operations, defined here because the merger lies above the
// document.
//
// An exchange file opened in place of its PDF names that PDF itself. Such
// files come from outside (mailed back with forms), so by default the name
// is followed only to a file inside the exchange file's own folder; reading
// any file or sending requests wherever the name points needs the document's
// unconfined setting.
#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "radeze/bsecharset.h"
#include "radeze/bseerror.h"
#include "radeze/bsefilestream.h"
#include "radeze/bselog.h"
#include "radeze/bseurl.h"
#include "zidive/document/pdfcreator.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/document/pdffilereference.h"
#include "zidive/fdffile/fdffile.h"
#include "zidive/fdffile/fdfmerger.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfstring.h"

namespace PDF {

namespace {

constexpr TPDFErrorCode kCannotOpen = 0x80410101;    // "The file couldn't be opened."
constexpr TPDFErrorCode kCannotCreate = 0x80410102;  // "The file couldn't be created."
constexpr TPDFErrorCode kExchangeFileFailed =
    0x80410813;  // "An error occurred while processing an FDF or XFDF file."
constexpr TPDFErrorCode kUnknownFatal = 0x8030FFFF;  // "Unknown fatal error."

constexpr std::string_view kMergeFailed = "Unable to merge source and FDF/XFDF file.";

// Every record of the merged opening names the operation, whichever helper
// writes it.
void LogError(std::string_view format, ZAZ::Logging::TLogArgs args = {}) {
    using ZAZ::Logging::Level;
    const auto logger = ZAZ::Logging::CLogger::GetInstance().GetByName(ZAZ::Logging::sz_Zidive);
    if (logger->ShouldLog(Level::Error))
        logger->Write(Level::Error, ZAZ::Logging::SourceLocation{__FILE__, __LINE__, "GetMergedPdf"}, format,
                      args);
}

void Report(ZAZ::IErrorContext* context, TPDFErrorCode code) {
    ZAZ::IErrorContext::ReportError(context, new CError(code, 0));
}

// Set while this thread merges. The merger opens its source as a document
// does, so a source that is an exchange file again would be opened as the
// PDF it names, and one naming itself would recurse without end: while a
// merge runs, a source must be a PDF itself.
thread_local bool t_merging = false;

class CMergingScope {
public:
    CMergingScope() : m_outer(std::exchange(t_merging, true)) {}
    ~CMergingScope() { t_merging = m_outer; }
    CMergingScope(const CMergingScope&) = delete;
    CMergingScope& operator=(const CMergingScope&) = delete;

private:
    bool m_outer;
};

// The merge, with what it throws reported: nothing escapes into the open.
template <class TBody>
CByteStreamPtr Guarded(ZAZ::IErrorContext* context, TBody body) {
    const CMergingScope merging;
    try {
        return body();
    } catch (const ZAZ::CContextError& error) {
        LogError(kMergeFailed);
        ZAZ::IErrorContext::ReportError(context, error.Clone());
    } catch (...) {
        Report(context, kUnknownFatal);
    }
    return {};
}

// The exchange files of streams, in order, reporting to file; false at the
// first stream that is neither FDF nor XFDF.
bool OpenExchangeFiles(const ZAZ::CObjectArray<IByteStream*>& streams, CFile* file,
                       ZAZ::CObjectArray<FDF::CFile*>& files) {
    for (int index = 0; index < streams.size(); ++index) {
        const ZAZ::CObjectPtr<FDF::CFile> exchange = FDF::CFile::OpenFdf(streams[index], file, false);
        if (exchange == nullptr) {
            LogError("Unable to open FDF/XFDF file provided by the stream.");
            Report(file, kExchangeFileFailed);
            return false;
        }
        files.Add(exchange.Get());
    }
    return true;
}

// Opens source with the merger and writes the merged copy into a new
// temporary file; an unopened source logs openFailure with args.
CByteStreamPtr WriteMerged(FDF::CMerger& merger, IByteStream* source, const CTextString& password,
                           ZAZ::IErrorContext* context, std::string_view openFailure,
                           ZAZ::Logging::TLogArgs args = {}) {
    if (source == nullptr || !source->IsValid() || !merger.Open(source, password)) {
        LogError(openFailure, args);
        Report(context, kCannotOpen);
        return {};
    }
    const CByteStreamPtr merged(new ZAZ::CTempFileStream());
    if (!merger.SaveAs(merged, nullptr)) {
        LogError(kMergeFailed);
        Report(context, kCannotCreate);
        return {};
    }
    merger.Close();
    return merged;
}

// The name an exchange file gives its PDF, as UTF-16 and UTF-8 text; both
// empty without one.
struct TSourceName {
    ZAZ::CBasicString<unsigned short> wide;
    std::string text;
};

TSourceName SourceNameOf(FDF::CFile& fdf) {
    TSourceName name;
    CFileSpec fileSpec{CObjectPtr()};
    if (!fdf.GetFileSpec(fileSpec) || !fileSpec.GetFileName(name.wide, nullptr)) return {};
    const unsigned long size = UTF16_to_UTF8(name.wide, ~0ul, nullptr, 0);
    if (size == 0) return {};
    name.text.resize(size);
    UTF16_to_UTF8(name.wide, ~0ul, name.text.data(), size);
    name.text.resize(size - 1);
    return name;
}

// The folder of an exchange file's name with its last separator ("/" or
// "\"), which is looked for down to the second character; a bare file name
// lies in the process's folder, "./"; empty for no name or a name whose only
// separator is the first character.
std::string FolderOf(const char* fdfName) {
    const std::string name = fdfName != nullptr ? fdfName : "";
    if (name.empty()) return {};
    const std::size_t last = name.find_last_of("/\\");
    if (last == std::string::npos) return "./";
    if (last == 0) return {};
    return name.substr(0, last + 1);
}

bool IsAbsolute(const TSourceName& name) {
    return !name.text.empty() && (name.text[0] == '/' || name.text[0] == '\\');
}

// The last segment of an absolute local name, when it names a file: an
// exchange file written for a document made on an absolute path names it by
// that path, and the PDF is then looked for beside the exchange file under
// its own name. Empty otherwise.
std::string LastSegmentOf(const TSourceName& name) {
    const std::string segment = name.text.substr(name.text.find_last_of("/\\") + 1);
    return segment == "." || segment == ".." ? std::string() : segment;
}

// A name that cannot point above the folder it is read in: not empty, not
// absolute, no URL, and no ".." segment.
bool StaysInFolder(const TSourceName& name) {
    const std::string& text = name.text;
    if (text.empty() || IsAbsolute(name) || ZAZ::CURL::IsURL(name.wide)) return false;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find_first_of("/\\", start), text.size());
        if (text.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

// The path of a relative name inside folder with links followed, when that
// is a regular file still inside the folder; empty otherwise.
std::string ConfinedPath(const std::string& folder, const std::string& relative) {
    namespace fs = std::filesystem;
    if (folder.empty() || relative.empty()) return {};
    std::error_code error;
    const fs::path root = fs::canonical(folder, error);
    if (error) return {};
    const fs::path target = fs::canonical(fs::path(folder) / relative, error);
    if (error || !fs::is_regular_file(target, error)) return {};
    const auto inside = std::mismatch(root.begin(), root.end(), target.begin(), target.end());
    return inside.first == root.end() ? target.string() : std::string();
}

// Where the name points: the name itself (a file of the process's folder,
// any path, or an http: address), else a name of a local file next to the
// exchange file.
CByteStreamPtr OpenAnywhere(const TSourceName& name, const char* fdfName, ZAZ::IErrorContext* context) {
    const CByteStreamPtr source(ZAZ::CURLStream::Create(name.text.c_str(), context));
    if (source != nullptr && source->IsValid()) return source;
    const std::string folder = FolderOf(fdfName);
    if (ZAZ::CURL::IsURL(name.wide) || folder.empty()) return source;
    return CByteStreamPtr(ZAZ::CURLStream::Create((folder + name.text).c_str(), context));
}

// The stream of the PDF an exchange file names; null when there is none or
// its name is refused.
CByteStreamPtr OpenSource(const TSourceName& name, const char* fdfName, bool unconfined,
                          ZAZ::IErrorContext* context) {
    if (name.text.empty()) return {};
    if (unconfined) return OpenAnywhere(name, fdfName, context);
    const std::string folder = FolderOf(fdfName);
    std::string path;
    if (StaysInFolder(name))
        path = ConfinedPath(folder, name.text);
    else if (IsAbsolute(name))
        path = ConfinedPath(folder, LastSegmentOf(name));
    if (path.empty()) return {};
    return CByteStreamPtr(new ZAZ::CFileStream(path.c_str(), ZAZ::CFileStream::eRead, context));
}

}  // namespace

CByteStreamPtr CDocument::GetMergedPdf(IByteStream* stream, const CTextString& password) {
    if (t_merging) return {};
    const ZAZ::CObjectPtr<FDF::CFile> fdf = FDF::CFile::OpenFdf(stream, m_pErrorContext, false);
    if (fdf == nullptr) return {};
    TSourceName name;
    const CByteStreamPtr merged = Guarded(m_pErrorContext, [&] {
        ZAZ::CObjectArray<FDF::CFile*> files;
        files.Add(fdf.Get());
        FDF::CMerger merger(m_pFile, files);
        name = SourceNameOf(*fdf);
        const CByteStreamPtr source =
            OpenSource(name, fdf->GetFdfFileName(), m_bUnconfinedFdfSources, m_pErrorContext);
        const std::string shown = ZAZ::CURL::WithoutUserInfo(name.text.c_str());
        return WriteMerged(merger, source.Get(), password, m_pErrorContext,
                           "Unable to open source file \"{}\" referenced from FDF/XFDF file.", {shown});
    });
    if (merged != nullptr) m_pFile->SetFileName(name.text.empty() ? nullptr : name.text.c_str());
    return merged;
}

CByteStreamPtr CDocument::GetMergedPdf(IByteStream* stream,
                                       const ZAZ::CObjectArray<IByteStream*>& annotationStreams,
                                       const CTextString& password) {
    return Guarded(m_pFile, [&] {
        ZAZ::CObjectArray<FDF::CFile*> files;
        if (!OpenExchangeFiles(annotationStreams, m_pFile, files)) return CByteStreamPtr();
        FDF::CMerger merger(m_pFile, files);
        return WriteMerged(merger, stream, password, m_pFile,
                           "Unable to open source file provided by the stream.");
    });
}

CByteStreamPtr CCreator::GetMergedPdf(IByteStream* stream,
                                      const ZAZ::CObjectArray<IByteStream*>& annotationStreams,
                                      const CTextString& password) {
    CFile* const file = GetFile();
    return Guarded(file, [&] {
        ZAZ::CObjectArray<FDF::CFile*> files;
        if (!OpenExchangeFiles(annotationStreams, file, files)) return CByteStreamPtr();
        // Before the merger, which goes first.
        CDocument input(static_cast<ZAZ::IErrorContext*>(file));
        CCreator output(static_cast<ZAZ::IErrorContext*>(file));
        FDF::CMerger merger(&input, &output, files);
        return WriteMerged(merger, stream, password, file,
                           "Unable to open source file provided by the stream.");
    });
}

}  // namespace PDF
