// The JBIG2 kit: a small bi-level image encoder and a reader of JBIG2 files
// with the kit's calling conventions (JB2_ functions, callbacks for memory,
// messages, input and output, numbered properties, negative result codes).
//
// A compression handle collects the rows of one page (1 = black, most
// significant bit first, top row first); ending it yields a one-page document.
// Pages of such documents are gathered into one document by inserting them,
// and a document is exported through a write callback as a JBIG2 file (in
// sequential or random-access organisation, numbering the pages from 1) or,
// with one page, as the segments a PDF stream embeds. The page is coded
// losslessly as one immediate generic region, arithmetically coded with
// template 0 and its nominal adaptive pixels, without typical prediction.
//
// A document started on a read callback is a JBIG2 file in either
// organisation: starting it reads the file header and every segment header
// (the pages are those with a page information segment, in file order; the
// page count the header states is only checked against them), and decoding a
// page hands jbig2dec the file's global segments and the page's own, after the
// same screen the JBIG2 decode filter applies. The decoded rows go to an
// output callback, top row first.
//
// Results: 0 on success, a negative code on failure. Failures the caller
// could not see from the code alone are also sent to the message callback
// (level JB2_Message_Error). Memory comes from the allocation callback and
// goes back through the release callback.
#pragma once

#include <cstddef>
#include <cstdint>

using JB2_Error = long;

inline constexpr JB2_Error cJB2_Error_OK = 0;
inline constexpr JB2_Error cJB2_Error_Failure_Malloc = -1;
inline constexpr JB2_Error cJB2_Error_Invalid_Pointer = -6;
inline constexpr JB2_Error cJB2_Error_Invalid_Parameter = -7;
inline constexpr JB2_Error cJB2_Error_Invalid_State = -8;
inline constexpr JB2_Error cJB2_Error_Unsupported = -9;
// Not a JBIG2 file, a file damaged past reading, or a page jbig2dec cannot
// decode.
inline constexpr JB2_Error cJB2_Error_Invalid_Data = -20;
inline constexpr JB2_Error cJB2_Error_Missing_Data = -23;

// Levels of the message callback.
inline constexpr long cJB2_Message_Information = 1;
inline constexpr long cJB2_Message_Warning = 11;
inline constexpr long cJB2_Message_Error = 91;

// Property numbers of JB2_Compress_Set_Property and, for the selected page,
// of JB2_Document_Get_Property (with the page count).
inline constexpr unsigned long cJB2_Prop_Page_Count = 10;
inline constexpr unsigned long cJB2_Prop_Page_Width = 11;         // pixels
inline constexpr unsigned long cJB2_Prop_Page_Height = 12;        // pixels
inline constexpr unsigned long cJB2_Prop_Page_Resolution_X = 13;  // pixels per metre
inline constexpr unsigned long cJB2_Prop_Page_Resolution_Y = 14;  // pixels per metre
// Settings of symbol and refinement coding. The generic-region coder has no
// use for them; they are accepted so that callers tuning a symbol coder work
// unchanged.
inline constexpr unsigned long cJB2_Prop_Symbol_Threshold = 30;
inline constexpr unsigned long cJB2_Prop_Symbol_Refinement = 40;
inline constexpr unsigned long cJB2_Prop_Symbol_Refinement_Template = 41;
inline constexpr unsigned long cJB2_Prop_Text_Region = 50;
inline constexpr unsigned long cJB2_Prop_Text_Region_Strip = 51;
inline constexpr unsigned long cJB2_Prop_Generic_Template = 60;

// Organisations of JB2_Document_Export_Document.
// A file: its header, then each segment's header followed by its data.
inline constexpr long cJB2_Export_Sequential = 10;
// A file: its header, every segment header, then the segments' data.
inline constexpr long cJB2_Export_Random_Access = 11;
// The segments alone, as a PDF JBIG2Decode stream embeds them (no file
// header, no end-of-file segment).
inline constexpr long cJB2_Export_Embedded = 100;

using JB2_Callback_Alloc = void* (*)(size_t size, void* user);
// 0, or cJB2_Error_Invalid_Pointer for a null block.
using JB2_Callback_Free = JB2_Error (*)(void* block, void* user);
using JB2_Callback_Message = void (*)(const char* text, long level, void* user);
// Writes size bytes at offset from the start of the exported document; returns
// the bytes written (fewer on failure).
using JB2_Callback_Write = size_t (*)(const unsigned char* bytes, size_t offset, size_t size, void* user);
// Reads size bytes at offset from the start of the file; returns the bytes
// read (fewer at its end or on failure).
using JB2_Callback_Read = size_t (*)(unsigned char* buffer, size_t offset, size_t size, void* user);
// Takes one decoded row of (width + 7) / 8 bytes (1 = black) and its 0-based
// index; bitsPerPixel is 1. A result other than 0 ends the decoding with it.
using JB2_Callback_Output = JB2_Error (*)(const unsigned char* row, unsigned long index, unsigned long width,
                                          unsigned long bitsPerPixel, void* user);

struct JB2_Compress_Context;
struct JB2_Document_Context;
using JB2_Handle_Compress = JB2_Compress_Context*;
using JB2_Handle_Document = JB2_Document_Context*;

// Starts a compression; on failure *handle is null.
JB2_Error JB2_Compress_Start(JB2_Handle_Compress* handle, JB2_Callback_Alloc alloc, void* allocUser,
                             JB2_Callback_Free release, void* releaseUser, JB2_Callback_Message message,
                             void* messageUser);
// The page properties are fixed by the first row given.
JB2_Error JB2_Compress_Set_Property(JB2_Handle_Compress handle, unsigned long property, long long value);
// One row of (width + 7) / 8 bytes; the bits past the width are ignored.
// Rows beyond the height are refused; missing rows stay white.
JB2_Error JB2_Compress_Line(JB2_Handle_Compress handle, const unsigned char* row);
// Codes the page, frees the compression (*handle becomes null) and gives the
// page as a one-page document in *document (null on failure).
JB2_Error JB2_Compress_End(JB2_Handle_Compress* handle, JB2_Handle_Document* document);
// Inserts page sourcePage of source (a document of coded pages, left
// unchanged) before page index of document (index = page count appends).
JB2_Error JB2_Document_Insert_Page(JB2_Handle_Document document, unsigned long index,
                                   JB2_Handle_Document source, unsigned long sourcePage);
// Writes a document of coded pages; the embedded organisation takes one page.
JB2_Error JB2_Document_Export_Document(JB2_Handle_Document document, JB2_Callback_Write write, void* user,
                                       long organisation);

// Starts a document on the JBIG2 file that read gives; the first page is
// selected. On failure *document is null.
JB2_Error JB2_Document_Start(JB2_Handle_Document* document, JB2_Callback_Alloc alloc, void* allocUser,
                             JB2_Callback_Free release, void* releaseUser, JB2_Callback_Read read,
                             void* readUser, JB2_Callback_Message message, void* messageUser);
// The page count, or the width, height or a resolution of the selected page
// (pixels per metre, 0 where the file states none). The height of a striped
// page of open height is the one its last end-of-stripe segment gives.
JB2_Error JB2_Document_Get_Property(JB2_Handle_Document document, unsigned long property, uint64_t* value);
// Selects the 0-based page of a file being read.
JB2_Error JB2_Document_Set_Page(JB2_Handle_Document document, unsigned long page);
// Decodes the selected page and hands its rows to output. Only the whole page
// at full resolution is decoded: reductionX and reductionY 1, and the region
// (left, top, width, height) all 0.
JB2_Error JB2_Document_Decompress_Page(JB2_Handle_Document document, long reductionX, long reductionY,
                                       JB2_Callback_Output output, void* user, long left, long top,
                                       long width, long height);
// Frees the document; *document becomes null.
JB2_Error JB2_Document_End(JB2_Handle_Document* document);
