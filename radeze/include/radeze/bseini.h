// INI files: named sections of key and value entries, read from and written
// to byte streams as text.
//
// Section names and keys are compared without regard to case. A loaded line
// is a comment (";" first), a section header ("[" name "]"), an entry
// (key "=" value) or ignored; names, keys and values may be of any length.
// Entries before the first header and entries with an empty value are
// ignored, a repeated header replaces the earlier section with its entries,
// a repeated key keeps the last value under the letter case last given.
// Store writes UTF-8 with a byte-order mark and LF line ends, section names
// folded to lower case and keys in their kept case.
//
// Nothing is reported: loading never fails (an unreadable stream gives no
// sections), and Store only tells whether it could write to the stream.
#pragma once

#include "radeze/bsecoll.h"
#include "radeze/bseobject.h"
#include "radeze/bsestream.h"
#include "radeze/bsetextstream.h"

namespace ZAZ {

class CIniFile : public CObject {
public:
    class CSection : public CObject {
    public:
        CSection() = default;
        ~CSection() override;
        CSection(const CSection&) = delete;
        CSection& operator=(const CSection&) = delete;

        bool OnIsValid() const override { return true; }

        // The value of `key` (any letter case), or null; valid until the
        // entry changes.
        const unsigned short* operator[](const unsigned short* key) const { return m_entries[key]; }
        // The entries in the order their keys were first added.
        const CCIPtrMap<unsigned short*, unsigned short*>& GetEntries() const { return m_entries; }

        // True for "TRUE", false for "FALSE" (any letter case); the default
        // for anything else, an absent key or a missing section.
        bool GetBoolValue(const unsigned short* key, bool defaultValue) const;
        // The value as zaz_wtol reads it; the default for an absent key or a
        // missing section.
        int GetIntValue(const unsigned short* key, int defaultValue) const;

        // Stores a copy of `value` (of its first `count` units) under `key`.
        void AddEntry(const unsigned short* key, const unsigned short* value);
        void AddEntry(const unsigned short* key, const unsigned short* value, unsigned long count);
        void Delete(const unsigned short* key);

    private:
        void Replace(const unsigned short* key, unsigned short* value);

        // Owns the values.
        CCIPtrMap<unsigned short*, unsigned short*> m_entries;
    };

    CIniFile() = default;

    // A file loaded from `stream`; never empty.
    static CObjectPtr<CIniFile> Create(IByteStream* stream, CTextStream::TEncoding encoding);

    bool OnIsValid() const override { return true; }

    // Adds the sections of the text in `stream` to this file; true.
    bool Load(IByteStream* stream, CTextStream::TEncoding encoding);
    // Writes the file to `stream`; false when no text could be written there.
    bool Store(IByteStream* stream) const;

    // The section named `name` (any letter case), or null.
    CSection* GetSection(const unsigned short* name);
    const CSection* GetSection(const unsigned short* name) const;

private:
    // Takes one line, which it may change; `current` is the section that
    // entries go to.
    void ParseLine(unsigned short* line, CObjectPtr<CSection>& current);

    CCIObjectMap<unsigned short*, CSection*> m_sections;
};

}  // namespace ZAZ
