// The JBIG2 kit: a small bi-level image encoder with the kit's calling
// conventions (JB2_ functions, callbacks for memory, messages and output,
// numbered properties, negative result codes).
//
// A compression handle collects the rows of one page (1 = black, most
// significant bit first, top row first); ending it yields a one-page document
// that is exported through a write callback and then freed. The page is coded
// losslessly as one immediate generic region, arithmetically coded with
// template 0 and its nominal adaptive pixels, without typical prediction.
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
inline constexpr JB2_Error cJB2_Error_Missing_Data = -23;

// Levels of the message callback.
inline constexpr long cJB2_Message_Information = 1;
inline constexpr long cJB2_Message_Warning = 11;
inline constexpr long cJB2_Message_Error = 91;

// Property numbers of JB2_Compress_Set_Property.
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
JB2_Error JB2_Document_Export_Document(JB2_Handle_Document document, JB2_Callback_Write write, void* user,
                                       long organisation);
// Frees the document; *document becomes null.
JB2_Error JB2_Document_End(JB2_Handle_Document* document);
