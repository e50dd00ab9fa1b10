// What a parser of a file's objects falls back to when, once the file is
// open, a reference names an object that the file's cross-reference tables
// lack: the file's repair scan, which the file implements it with. Declared
// for the parser, so that the parser reads the repair through it and the
// repair, which reads object headers through the parser, stays above it.
#pragma once

namespace PDF {

class IObjectRecovery {
public:
    // Moves the correction a scan of the file found for number into the
    // file's table; false when there is none.
    virtual bool RecoverObject(int number) = 0;

protected:
    ~IObjectRecovery() = default;
};

}  // namespace PDF
