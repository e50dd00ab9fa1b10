// JPEG 2000 kit: reads and writes JP2 files and raw codestreams.
//
// The codestream coding is OpenJPEG's; this layer parses and writes the JP2
// boxes itself (image header, colour boxes, palette, component
// mapping, channel definitions, resolution), so the palette reaches the
// caller as a table and the samples stay palette indices.
//
// Data passes through caller callbacks:
// - the reader is asked for bytes at absolute offsets (the source must be
//   seekable and begin with the JP2 signature or the codestream);
// - decoded samples go to the output callback one component of one row
//   segment at a time, encoder samples come from the input callback likewise;
// - coded bytes go to the write callback at offsets from the file start.
// Samples in callback buffers take (depth + 7) / 8 bytes each, most
// significant byte first (one byte up to 8 bits, two up to 16, ...); signed
// components are shifted to unsigned.
//
// Results: 0 or positive on success, a negative JP2_Error otherwise. Handles
// are owned by the caller and freed by the matching End call; nothing throws
// and bad data never gets further than an error result.
#pragma once

#include <cstdint>

namespace ZAZ {

enum JP2_Error : long {
    JP2_Error_OK = 0,
    JP2_Error_Failure_Malloc = -1,
    JP2_Error_Failure_Read = -2,
    JP2_Error_Failure_Write = -3,
    JP2_Error_Invalid_Handle = -4,
    JP2_Error_Invalid_Pointer = -5,
    JP2_Error_Invalid_Number_Of_Components = -6,
    JP2_Error_Invalid_Component_Index = -7,
    JP2_Error_Invalid_Property_Value = -8,
    JP2_Error_Invalid_Property_Key = -9,
    JP2_Error_Invalid_Width = -10,
    JP2_Error_Invalid_Height = -11,
    JP2_Error_Invalid_Bits_Per_Sample = -12,
    JP2_Error_Invalid_Colorspace = -14,
    JP2_Error_Invalid_Component_Dimensions = -15,
    JP2_Error_Invalid_Stream = -19,
    JP2_Error_Input_Callback_Undefined = -28,
    JP2_Error_Write_Callback_Undefined = -29,
    JP2_Error_Read_Callback_Undefined = -30,
    JP2_Error_Not_Yet_Supported = -35,
    JP2_Error_Invalid_Resolution = -41,
    JP2_Error_More_Bytes_Required = -50,
    JP2_Error_Use_SetICC_Function = -57,
    JP2_Error_Missing_Palette = -59,
    JP2_Error_Invalid_Palette = -60,
    JP2_Error_Invalid_Component_Mapping = -62,
    JP2_Error_Invalid_Region = -67,
    JP2_Error_Invalid_Header = -71,
    JP2_Error_Fatal = -100,
};

// A positive result of a region's decoding: the rows were delivered, but the
// data end before the codestream does, and what they lack is left empty.
enum JP2_Warning : long {
    JP2_Warning_Premature_End = 1,
};

// Property keys.
enum JP2_Property : long {
    JP2_Prop_Width = 1,
    JP2_Prop_Height = 2,
    JP2_Prop_Components = 3,
    JP2_Prop_Bits_Per_Sample = 4,  // per component
    JP2_Prop_Rows_Per_Strip = 7,   // decoder: suggested rows per region
    JP2_Prop_File_Format = 9,      // encoder: 1 codestream, 2 JP2 file
    JP2_Prop_Colorspace = 20,
    JP2_Prop_Input_Callback = 40,
    JP2_Prop_Input_Parameter = 41,
    JP2_Prop_Write_Callback = 42,
    JP2_Prop_Write_Parameter = 43,
    JP2_Prop_Output_Callback = 50,
    JP2_Prop_Output_Parameter = 51,
    JP2_Prop_Quality = 64,       // encoder: 0..99 lossy quality
    JP2_Prop_Rate_Control = 71,  // encoder: 0 selects quality control
};

// Colour-space codes; one more than the code means the samples are indices
// into a palette of that colour space.
enum JP2_Colorspace : long {
    JP2_Colorspace_Unknown = 0,
    JP2_Colorspace_Gray = 10,
    JP2_Colorspace_RGB = 20,
    JP2_Colorspace_YCC = 30,
    JP2_Colorspace_ICC = 40,
    JP2_Colorspace_CMYK = 50,
    JP2_Colorspace_Lab = 60,
};

// Channel types of the channel definitions.
enum : std::int64_t {
    JP2_Channel_Color = 0,
    JP2_Channel_Opacity = 1,
    JP2_Channel_Premultiplied_Opacity = 2,
    JP2_Channel_Unspecified = 0xFFFF,
};

using JP2_Callback_Read = unsigned long (*)(unsigned char* buffer, unsigned long offset, unsigned long count,
                                            long parameter);
using JP2_Callback_Write = long (*)(unsigned char* data, unsigned long offset, unsigned long count,
                                    long parameter);
using JP2_Callback_Output = long (*)(unsigned char* samples, short component, unsigned long row,
                                     unsigned long x, unsigned long count, long parameter);
using JP2_Callback_Input = long (*)(unsigned char* buffer, short component, unsigned long row,
                                    unsigned long x, unsigned long count, long parameter);

struct JP2_Decomp;
struct JP2_Comp;
using JP2_Decomp_Handle = JP2_Decomp*;
using JP2_Comp_Handle = JP2_Comp*;

// A palette: `entries` rows of `columns` values; column c has depth
// depths[c] and is signed when isSigned[c]; values[c] holds its entries.
struct JP2_Palette_Params {
    long entries = 0;
    long columns = 0;
    const unsigned char* depths = nullptr;
    const bool* isSigned = nullptr;
    std::int64_t** values = nullptr;
};

// One "colr" box: its colour-space code, precedence and
// approximation.
struct JP2_Colorspec {
    std::int64_t colorspace;
    std::int64_t precedence;
    std::int64_t approximation;
};

// The definition of one codestream component.
struct JP2_Channel_Def {
    std::int64_t type;
    std::int64_t association;
};

// CIE Lab range and offset of L, a and b in turn, then the illuminant.
struct JP2_LAB_Values {
    std::int64_t values[7];
};

// A region of the image in rows and columns (right and bottom exclusive).
struct JP2_Rect {
    unsigned long left;
    unsigned long top;
    unsigned long right;
    unsigned long bottom;
};

// Reads the headers; the codestream is kept by the handle for later regions,
// and so is the decoder of a single-tile image, which decodes each region
// without reading the headers again. Images whose tile grid or rows would
// take more memory than a sound image needs are refused here.
// The four reserved arguments are for allocator hooks and must be null.
long JP2_Decompress_Start(JP2_Decomp_Handle* handle, void* reserved1, void* reserved2, void* reserved3,
                          void* reserved4, JP2_Callback_Read read, long readParameter);
// component selects a component for per-component keys (bits per sample).
long JP2_Decompress_GetProp(JP2_Decomp_Handle handle, long key, std::int64_t* value, long tile,
                            long component);
long JP2_Decompress_SetProp(JP2_Decomp_Handle handle, long key, long value);
// The palette stays the handle's; *palette is null without one.
long JP2_Decompress_GetPalette(JP2_Decomp_Handle handle, const JP2_Palette_Params** palette);
long JP2_Decompress_GetColorSpec(JP2_Decomp_Handle handle, long* count, const JP2_Colorspec** records);
// One definition per codestream component (defaults where the file has none).
long JP2_Decompress_GetChannelDefs(JP2_Decomp_Handle handle, const JP2_Channel_Def** definitions,
                                   long* count);
// Pixels per inch; 0 when the file does not say.
long JP2_Decompress_GetResolution(JP2_Decomp_Handle handle, unsigned long* vertical,
                                  unsigned long* horizontal, void* reserved, long reserved2, long reserved3);
// The embedded ICC profile, null with size 0 when there is none.
long JP2_Decompress_GetICC(JP2_Decomp_Handle handle, const unsigned char** profile, unsigned long* size);
// Decodes the rows of region and hands them to the output callback; rows are
// counted from the region's top, columns from its left. A codestream cut
// short gives what its data hold, with JP2_Warning_Premature_End.
long JP2_Decompress_Region(JP2_Decomp_Handle handle, JP2_Rect region);
// The whole image.
long JP2_Decompress_Image(JP2_Decomp_Handle handle);
long JP2_Decompress_End(JP2_Decomp_Handle handle);

long JP2_Compress_Start(JP2_Comp_Handle* handle, void* reserved1, void* reserved2, void* reserved3,
                        void* reserved4, short components);
// tile and component are accepted for every tile and component (-1).
long JP2_Compress_SetProp(JP2_Comp_Handle handle, long key, long value, long tile, unsigned long component);
long JP2_Compress_SetLAB(JP2_Comp_Handle handle, const JP2_LAB_Values* lab);
// Copies the palette.
long JP2_Compress_SetPalette(JP2_Comp_Handle handle, const JP2_Palette_Params* palette);
// Pixels per inch.
long JP2_Compress_SetResolution(JP2_Comp_Handle handle, unsigned long vertical, unsigned long horizontal,
                                void* reserved, long reserved2, long reserved3);
// Pulls every sample through the input callback, codes them and writes the
// file through the write callback.
long JP2_Compress_Image(JP2_Comp_Handle handle);
long JP2_Compress_End(JP2_Comp_Handle handle);

}  // namespace ZAZ
