// Annotation exchange files: FDF files (PDF syntax) and XFDF files (XML),
// each naming a PDF document and holding annotations for its pages. CFile
// tells the format of a stream by its first bytes, opens it, and hands out
// the annotations of one page as objects of a target document; the FDF kind
// is CFdfFile, over a file layer of its own.
//
// An exchange file, its annotations and the documents it copies into are
// used by one thread at a time; nothing is locked.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "radeze/bsecoll.h"
#include "radeze/bseerrorcontext.h"
#include "radeze/bseobject.h"
#include "zidive/document/pdffilereference.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfobject.h"

namespace PDF {
class CDocument;
}

namespace FDF {

class CAnnotCopier;
class CFdfAnnotation;
class CXfdfAnnotation;

// Turns exchange-file annotations into annotation dictionaries of a target
// document; each Visit gives the dictionary made, or an empty pointer.
class IVisitor {
public:
    virtual PDF::CObjectPtr Visit(CFdfAnnotation& annotation) = 0;
    virtual PDF::CObjectPtr Visit(CXfdfAnnotation& annotation) = 0;
    virtual ~IVisitor() = default;
};

// One annotation of an exchange file.
class CAnnotation : public ZAZ::CObject {
public:
    bool OnIsValid() const override { return true; }
    // The page it belongs to, counting from 1; 64 bits, since the file's
    // zero-based index plus 1 may leave 32.
    virtual long long GetPage() const = 0;
    // What the visitor's Visit gives for it.
    virtual PDF::CObjectPtr Accept(IVisitor& visitor) = 0;
};

// An annotation dictionary of an FDF file (referenced while it lives).
class CFdfAnnotation : public CAnnotation {
public:
    explicit CFdfAnnotation(const PDF::CObjectPtr& dictionary) : m_dictionary(dictionary) {}
    // "Page" plus 1; 1 without "Page" or dictionary.
    long long GetPage() const override;
    PDF::CObjectPtr Accept(IVisitor& visitor) override { return visitor.Visit(*this); }
    const PDF::CObjectPtr& GetDictionary() const { return m_dictionary; }

    // The one-based page of an FDF annotation dictionary, as GetPage.
    static long long PageOf(const PDF::CObjectPtr& dictionary);

private:
    PDF::CObjectPtr m_dictionary;
};

class CFile : public ZAZ::CObject {
public:
    // The exchange file of stream, opened (read and write with update):
    // FDF for a stream beginning "%FDF-", XFDF for "<?xml"; null for no
    // stream, another beginning, fewer than five bytes, or a failed open
    // (which reports to context; nothing else is reported).
    static ZAZ::CObjectPtr<CFile> OpenFdf(PDF::IByteStream* stream, ZAZ::IErrorContext* context, bool update);

    bool OnIsValid() const override { return true; }

    // Appends to annotations the objects, now of document's file, made for
    // the file's annotations of page (counting from 1), in file order.
    virtual void CopyAnnotsForPage(int page, PDF::CDocument* document,
                                   ZAZ::CObjectArray<PDF::CObject*>& annotations) = 0;
    virtual bool OnOpen(PDF::IByteStream* stream, bool update) = 0;
    virtual bool Create(PDF::IByteStream* stream) = 0;
    // Writes what is pending and releases the stream; false when none is
    // attached.
    virtual bool Close() = 0;
    // Binds fileSpec to the Filespec of the PDF the file names; false
    // when the file names none.
    virtual bool GetFileSpec(PDF::CFileSpec& fileSpec) = 0;
    // The file name of the stream read, or null.
    virtual const char* GetFdfFileName() const = 0;
    // The name the file goes by: the one set, else the stream's; null for
    // neither.
    virtual const char* GetFileName() const = 0;
    virtual void SetFileName(const char* name) = 0;
};

// An FDF file. Read: the header is "%FDF-" and any version, the objects are
// found by scanning the whole file (FDF files usually have no
// cross-reference data), and the annotations are the entries of the root's
// FDF dictionary's Annots, each placed on its page by its zero-based "Page"
// (page 1 without). Written: "%FDF-1.2", the objects, and a trailer naming
// the root, without cross-reference data (ISO 32000-1, 12.7.8).
class CFdfFile : public CFile {
public:
    // Errors go to context (not owned; may be null).
    explicit CFdfFile(ZAZ::IErrorContext* context);
    ~CFdfFile() override;

    void CopyAnnotsForPage(int page, PDF::CDocument* document,
                           ZAZ::CObjectArray<PDF::CObject*>& annotations) override;
    // False, reported, for a stream that cannot be attached, a header that
    // does not parse, a failed scan or a file without root.
    bool OnOpen(PDF::IByteStream* stream, bool update) override;
    // False, with "The file couldn't be created." reported, for a stream
    // that cannot be written.
    bool Create(PDF::IByteStream* stream) override;
    // Writes the trailer when an object was written, then forgets the root,
    // the table and the files copiers registered.
    bool Close() override;
    bool IsOpen() const { return m_file.IsOpen(); }
    // The F entry of the FDF dictionary (an empty Filespec without one);
    // false without root or FDF dictionary.
    bool GetFileSpec(PDF::CFileSpec& fileSpec) override;
    const char* GetFdfFileName() const override;
    const char* GetFileName() const override { return m_file.GetFileName(); }
    void SetFileName(const char* name) override { m_file.SetFileName(name); }

    // The file layer the objects live in.
    PDF::CFile* GetPdfFile() { return &m_file; }
    // The entries of Annots (references as listed), in file order.
    PDF::CObjectPtr GetAnnots();

    // ---- separating the annotations of a document into this file

    // The annotations of a page to separate, by zero-based index into its
    // Annots; keyed by one-based page number.
    using TPageMap = ZAZ::CValueKeyPtrMap<int, ZAZ::CBasicArray<int>*>;

    // Starts collecting copies of the markup annotations of document's
    // pages (a collection started before is dropped); with remove they are
    // taken off their pages too. False, changing nothing, without document
    // or with its file not open.
    bool StartSeparateAnnotations(PDF::CDocument* document, bool remove);
    // Copies the markup annotations of page (null: the document's page
    // numbered pageNumber) into this file, each with Page = pageNumber - 1
    // and stored at once; indices, when given, limits the page's Annots
    // entries considered. Exactly fourteen subtypes are separated (Text,
    // Highlight, FreeText, Line, Square, Circle, Polygon, PolyLine,
    // Underline, Squiggly, StrikeOut, Stamp, Caret, Ink); links, widgets,
    // file attachments, popups and the rest stay on the page with an info
    // line. A popup is listed right before its parent. False when no
    // separation was started.
    bool SeparateAnnotationsFromPage(const PDF::CObjectPtr& page, int pageNumber,
                                     const ZAZ::CBasicArray<int>* indices);
    // Separates every page of document without removing anything, each page
    // limited by its entry of pages (may be null), then ends. False, without
    // ending, when the start or a page fails. The file is not used.
    bool SeparateAnnotations(PDF::CFile* file, PDF::CDocument* document, const TPageMap* pages);
    // Writes the FDF dictionary (Annots, F: the document's file name, ID:
    // its file identifiers) into a new root object, stored at once; Close
    // then writes the trailer naming it. A document without file name gives
    // an empty F.
    void EndSeparateAnnotations();

private:
    struct TSeparation;

    // Copies entry into the FDF file with its popup, both given Page.
    void AppendSeparated(const PDF::CObjectPtr& entry, int pageNumber);
    void RemoveSeparated(const PDF::CObjectPtr& page, const PDF::CObjectPtr& annots,
                         std::vector<int>& separated);

    // The entries of Annots by one-based page, built at the first request:
    // each page then costs what its own annotations cost, not a walk over
    // every annotation of the file.
    const std::vector<PDF::CObjectPtr>* AnnotsOfPage(long long page);

    PDF::CFile m_file;
    std::unique_ptr<std::unordered_map<long long, std::vector<PDF::CObjectPtr>>> m_pPages;
    // Null while no separation was started.
    std::unique_ptr<TSeparation> m_pSeparation;
};

}  // namespace FDF
