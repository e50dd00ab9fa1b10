// Byte streams over a crypt algorithm: the decrypt filter reads an object's
// encrypted stream data and yields the plain data, the encrypt filter takes
// plain data and writes their encrypted form into its target.
//
// Both take a private copy of the algorithm given and must be keyed for
// their object (SetDecryptKey / SetEncryptKey) before use; they are usable
// only when IsValid is true after keying. RC4 preserves the length; AES data
// begin with a 16-byte initialisation vector and end with a padded block.
// The filters report no errors of their own.
#pragma once

#include <memory>

#include "radeze/bsebufferedstream.h"
#include "zidive/file/pdfcrypt.h"

namespace PDF {

class CDecryptFilter : public ZAZ::CBufferedDecodeFilter {
public:
    // algorithm is only copied (Create), never kept; null leaves the filter
    // invalid.
    CDecryptFilter(ZAZ::IByteStream* source, const CCryptAlgorithm* algorithm);
    ~CDecryptFilter() override;

    // Keys the copy for the object of source and sizes the input buffer;
    // false when there is no algorithm, the key cannot be made or the buffer
    // cannot be had. An empty RC4 source leaves the filter invalid.
    bool SetDecryptKey(const TObjectKeySource& source);
    // The stream of the encrypted data.
    ZAZ::IByteStream* GetSource() const { return m_stream.Get(); }

    bool OnIsValid() const override;
    // The source's length for RC4; unknown (-1) for AES.
    long long OnGetLength() const override;
    bool OnReset() override;
    unsigned long OnGetPreferredBufferSize() const override;
    unsigned long OnRead(unsigned char* buffer, unsigned long count) override;

private:
    unsigned long ReadStreamCipher(unsigned char* buffer, unsigned long count);
    unsigned long ReadBlockCipher(unsigned char* buffer, unsigned long count);
    bool ReadInitialisationVector();
    unsigned long DeliverPending(unsigned char* buffer, unsigned long count);
    // Moves the next block of the source into the carry; false when the
    // source ends before a whole block.
    bool CarryNextBlock();
    // Decrypts the last block read into the block buffer: the final block
    // (padding removed) when no whole block follows it.
    void DecryptLastBlock(const unsigned char* block);

    std::unique_ptr<CCryptAlgorithm> m_algorithm;
    int m_ivLength = 0;
    std::unique_ptr<unsigned char[]> m_inputBuffer;
    unsigned long m_chunkSize = 0;
    bool m_keyed = false;
    bool m_started = false;
    // Plain bytes of the last block decrypted, of which the first
    // m_blockOffset were delivered.
    unsigned char m_block[kAESBlockSize] = {};
    unsigned long m_blockCount = 0;
    unsigned long m_blockOffset = 0;
    // Encrypted bytes read ahead to learn whether a block is the final one;
    // the next read starts with them.
    unsigned char m_carry[kAESBlockSize] = {};
    unsigned long m_carryCount = 0;
};

class CEncryptFilter : public ZAZ::CEncodeFilter {
public:
    // algorithm is only copied (Create), never kept; null leaves the filter
    // invalid.
    CEncryptFilter(ZAZ::IByteStream* target, const CCryptAlgorithm* algorithm);
    // Writes the final padded block of AES data that did not end in a short
    // write: data of a multiple of 16 bytes get their whole padding block,
    // and data of no bytes at all their initialisation vector and one.
    ~CEncryptFilter() override;

    // Keys the copy for the object of source and sizes the output buffer by
    // the target's preferred buffer size, which for AES must be a multiple
    // of 16; false (the filter invalid) otherwise.
    bool SetEncryptKey(const TObjectKeySource& source);

    bool OnIsValid() const override;
    bool OnIsSeekable() const override { return false; }
    bool OnReset() override { return false; }
    unsigned long OnGetPreferredBufferSize() const override;
    // AES data must come in pieces of a multiple of 16 bytes: the first
    // piece with a shorter remainder ends the data, and later writes take
    // nothing. Returns the bytes taken; 0 also when the initialisation
    // vector could not be drawn.
    unsigned long OnWrite(const unsigned char* data, unsigned long count) override;

private:
    bool Start();
    unsigned long WritePieces(const unsigned char* data, unsigned long count);

    std::unique_ptr<CCryptAlgorithm> m_algorithm;
    int m_ivLength = 0;
    std::unique_ptr<unsigned char[]> m_outputBuffer;
    unsigned long m_chunkSize = 0;
    bool m_started = false;
    bool m_finished = false;
    // The random source failed: nothing may reach the target any more.
    bool m_broken = false;
};

}  // namespace PDF
