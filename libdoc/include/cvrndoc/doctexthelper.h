// The text helper of the format-neutral document model: CMap programs, the
// Identity CMaps and the predefined CMaps read as one sequence of entries;
// the code-range table that looks up character codes of one to four bytes;
// and the decoders that turn the codes of a font into Unicode text, glyph
// widths and vertical metrics.
//
// It reads CMaps with the PostScript scanner and the predefined CMaps, glyph
// list and character collections of the PDF fonts, so it is built into
// zidive, which links this library.
//
// CMaps come from untrusted files. Codes longer than four bytes, more tables
// than the 16-bit links reach, more listed strings than their 16-bit index
// reaches, CID ranges beyond kMaxCidCodes codes and base CMaps deeper than
// kMaxBaseDepth or met twice are refused and reported (0x80310016); parsing
// and loading go on with the rest.
//
// One header per part: doccmapsource.h, doccmapdecoder.h, doccmaploader.h,
// doctounicodedecoder.h and docmetricsdecoder.h.
#pragma once

#include "cvrndoc/doccmapdecoder.h"
#include "cvrndoc/doccmaploader.h"
#include "cvrndoc/doccmapsource.h"
#include "cvrndoc/docmetricsdecoder.h"
#include "cvrndoc/doctounicodedecoder.h"
