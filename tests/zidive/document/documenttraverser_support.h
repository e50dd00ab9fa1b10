// A document traverser that records what a walk meets in the lines
// tests/data/doctraverse/walk.py prints and the pages as qpdf --show-pages
// shows them, over a document opened from bytes.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "document_support.h"
#include "pdffile_double.h"
#include "stream_support.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/document/pdfdocumenttraverser.h"

namespace PDF::TraverserPeer {

namespace fs = std::filesystem;

// Records what a walk meets in the lines tests/data/doctraverse/walk.py
// prints, and the pages with their content streams as qpdf --show-pages
// shows them.
class CRecordingTraverser : public CDocumentTraverser {
public:
    // Each callback sets the scope before calling the base class, so that resources reported
    // during that call carry the right prefix in OnResource.
    bool OnCatalog(const CObjectPtr& catalog) override {
        m_scope = "dr";
        return CDocumentTraverser::OnCatalog(catalog);
    }
    // A null node is recorded as number 0.
    bool OnPageTree(const CObjectPtr& node, int& pageNumber) override {
        m_scope = "node " + std::to_string(node != nullptr ? node->GetObjNumber() : 0);
        return CDocumentTraverser::OnPageTree(node, pageNumber);
    }
    bool OnPage(const CObjectPtr& page, int pageNumber) override {
        m_page = pageNumber;
        m_scope = "page " + std::to_string(pageNumber);
        m_pages.push_back(page->GetObjNumber());
        m_shown << "page " << pageNumber << ": " << Reference(page) << "\n  content:\n";
        // The base call comes first, so the page is walked before the count can stop the walk.
        // With m_stopAfterPages at 2 the second page returns false; the default 0 never matches,
        // since this page has just been added.
        return CDocumentTraverser::OnPage(page, pageNumber) && m_pages.size() != m_stopAfterPages;
    }
    // The page's scope is put back afterwards, so that later resources of the page are not listed
    // under the annotation's prefix.
    bool OnAnnot(const CObjectPtr& annot, const CObjectPtr& page) override {
        m_scope = "ap " + std::to_string(m_page);
        const bool result = CDocumentTraverser::OnAnnot(annot, page);
        m_scope = "page " + std::to_string(m_page);
        return result;
    }
    bool OnResource(const char* category, const char* name, const CObjectPtr&) override {
        m_lines.push_back(m_scope + " " + category + " " + name);
        // Compares text, not pointers. The resource that stops the walk has already been recorded.
        return m_stopAtResource != name;
    }
    // Relies on OnPage having set m_page and written the page's heading to m_shown.
    bool OnContent(const CObjectPtr& stream) override {
        m_lines.push_back("content " + std::to_string(m_page) + " " + std::to_string(stream->GetObjNumber()));
        m_shown << "    " << Reference(stream) << "\n";
        return true;
    }

    static std::string Reference(const CObjectPtr& object) {
        return std::to_string(object->GetObjNumber()) + " " + std::to_string(object->GetGenNumber()) + " R";
    }

    // Sorts a copy; m_lines keeps the order of the walk.
    std::vector<std::string> SortedLines() const {
        std::vector<std::string> lines = m_lines;
        std::sort(lines.begin(), lines.end());
        return lines;
    }

    std::string m_scope;
    int m_page = 0;
    std::vector<std::string> m_lines;
    std::vector<int> m_pages;
    std::ostringstream m_shown;
    std::string m_stopAtResource;
    std::size_t m_stopAfterPages = 0;
};

// Member order matters: document takes the address of context, and both it and stream outlive
// traverser, which points to document. Check opened before walking.
struct COpened {
    explicit COpened(const std::string& bytes) : stream(Testing::Memory(bytes)) {
        opened = document.Open(stream, CTextString(), false);
        traverser.OnSetDocument(&document);
    }
    ZAZ::CObjectPtr<ZAZ::IByteStream> stream;
    Testing::CCollectingContext context;
    CDocument document{&context};
    bool opened = false;
    CRecordingTraverser traverser;
};

// Gives an empty string when the file cannot be opened.
inline std::string Slurp(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

}  // namespace PDF::TraverserPeer
