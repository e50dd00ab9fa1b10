// The last-error exports, reference counting, the close entry shared by
// documents and generators, and the stream descriptors.
#include <sys/types.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

#include "calvorin_gantrel_c.h"
#include "calvorin_gantrel_content.h"
#include "calvorin_gantrel_error.h"
#include "calvorin_gantrel_failures.h"
#include "calvorin_gantrel_fonts.h"
#include "calvorin_gantrel_handles.h"
#include "calvorin_gantrel_paths.h"
#include "calvorin_gantrel_stream_adapter.h"
#include "calvorin_gantrel_text.h"

// ---- Last error ----------------------------------------------------------------

QLX_EXPORT TQlx_ErrorCode Qlx_GetLastError(void) {
    return Barrier([&]() -> TQlx_ErrorCode {
        ZAZ::IError* error = ZAZ::IError::s_lastError;
        if (const auto* apiError = dynamic_cast<const CAPIError*>(error)) return apiError->GetCode();
        if (const auto* coreError = dynamic_cast<const ZAZ::CContextError*>(error))
            return static_cast<TQlx_ErrorCode>(coreError->GetErrorCode());
        return QLX_ERROR_SUCCESS;
    });
}

QLX_EXPORT size_t Qlx_GetLastErrorMessageW(unsigned short* buffer, size_t size) {
    return Barrier([&]() -> size_t {
        ZAZ::IError* error = ZAZ::IError::s_lastError;
        return error->FormatMessage(buffer, static_cast<unsigned long>(size));
    });
}

QLX_EXPORT size_t Qlx_GetLastErrorMessageA(char* buffer, size_t size) {
    return Barrier([&]() -> size_t {
        const size_t length = Qlx_GetLastErrorMessageW(nullptr, 0);
        if (length == 0) return 0;
        ZAZ::CBasicString<unsigned short> message(static_cast<unsigned long>(length));
        Qlx_GetLastErrorMessageW(message, length);
        message.AdjustLength(ZAZ::CBasicString<unsigned short>::npos);
        return WriteTextA(message, buffer, size);
    });
}

QLX_EXPORT void Qlx_SetLastErrorW(int code, const unsigned short* message) {
    return Barrier([&]() -> void { ZAZ::IError::s_lastError.Replace(new CAPIError(code, message)); });
}

QLX_EXPORT void Qlx_SetLastErrorA(int code, const char* message) {
    return Barrier([&]() -> void { ZAZ::IError::s_lastError.Replace(new CAPIError(code, message)); });
}

// ---- Reference counts and closing ---------------------------------------------

QLX_EXPORT void Qlx_AddRef(void* handle) {
    return Barrier([&]() -> void {
        if (ZAZ::IsValidPointer(handle)) AsApiObject(handle)->OnAddRef();
    });
}

QLX_EXPORT void Qlx_Release(void* handle) {
    return Barrier([&]() -> void {
        if (handle == nullptr) return;
        if (ZAZ::IsValidPointer(handle)) AsApiObject(handle)->OnRelease();
        ZAZ::CAPIObject::ScheduleCleanup();
    });
}

namespace {

// Closes a handle of kind T for its caller, children first, takes over the
// last error its DoClose may have stored, and gives back the caller's
// reference. The handle is tested as every export tests its handles: a null
// value (or one below 4096) gives code 3; a handle of another kind, or one
// its caller closed already (and still holds through another reference),
// gives code 2 and is left alone, since closing it would end an object the
// caller did not name, or give back a reference no longer his; so does a
// handle an earlier close destroyed, which is not converted at all. A handle
// that only its document closed gives code 2 as every child of a closed
// document does, but its reference is given back all the same.
template <class T>
bool CloseForCaller(T* handle) {
    ZAZ::CLastErrorSetter lastError;
    if (!ZAZ::IsValidPointer(handle)) return Refused(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
    if (!CApiObject::IsLive(handle)) return Refused(lastError, QLX_ERROR_ILLEGAL_STATE);
    CApiObject* object = AsApiObject(handle);
    if (dynamic_cast<T*>(object) == nullptr || object->m_bClosedByCaller)
        return Refused(lastError, QLX_ERROR_ILLEGAL_STATE);
    object->m_bClosedByCaller = true;
    if (!object->OnIsValid()) {
        object->OnRelease();
        return Refused(lastError, QLX_ERROR_ILLEGAL_STATE);
    }
    // Only an error that closing stores is taken over, not an older one.
    ZAZ::IError::s_lastError.Replace(nullptr);
    const bool closed = object->Close();
    lastError.Propagate();
    object->OnRelease();
    return closed;
}

}  // namespace

QLX_EXPORT bool QlxPdf_Document_Close(TQlxPdf_Document* document) {
    return Barrier([&]() -> bool { return CloseForCaller(document); });
}

QLX_EXPORT bool QlxPdfContent_ContentGenerator_Close(TQlxPdfContent_ContentGenerator* generator) {
    return Barrier([&]() -> bool { return CloseForCaller(generator); });
}

QLX_EXPORT bool QlxPdfContent_PathGenerator_Close(TQlxPdfContent_PathGenerator* generator) {
    return Barrier([&]() -> bool { return CloseForCaller(generator); });
}

QLX_EXPORT bool QlxPdfContent_TextGenerator_Close(TQlxPdfContent_TextGenerator* generator) {
    return Barrier([&]() -> bool { return CloseForCaller(generator); });
}

// ---- Calls on stream descriptors -----------------------------------------------

namespace {

// Runs the callback of a usable descriptor. A missing descriptor or handle
// gives code 2, a missing callback code 1, a result that failed(result)
// failureCode; each failure returns failureValue.
template <class R, class Callback, class Call, class Failed>
R CallDescriptor(const TQlxSys_StreamDescriptor* descriptor, Callback TQlxSys_StreamDescriptor::*callback,
                 R failureValue, TQlx_ErrorCode failureCode, Call&& call, Failed&& failed) {
    ZAZ::CLastErrorSetter lastError;
    if (descriptor == nullptr || descriptor->handle == nullptr) {
        lastError = new CAPIError(QLX_ERROR_ILLEGAL_STATE);
        return failureValue;
    }
    if (descriptor->*callback == nullptr) {
        lastError = new CAPIError(QLX_ERROR_NOT_SUPPORTED);
        return failureValue;
    }
    const R result = call(descriptor->*callback);
    if (failed(result)) {
        lastError = new CAPIError(failureCode);
        return failureValue;
    }
    return result;
}

bool IsFailedPosition(int64_t result) {
    return result == -1;
}

// A transfer callback answering more than was asked, or less than -1, failed
// as well: its count cannot be used.
auto FailedTransferOf(size_t size) {
    return [size](int64_t result) { return result < 0 || static_cast<uint64_t>(result) > size; };
}

}  // namespace

QLX_EXPORT int64_t QlxSys_StreamDescriptor_GetLength(TQlxSys_StreamDescriptor* descriptor) {
    return Barrier([&]() -> int64_t {
        return CallDescriptor(
            descriptor, &TQlxSys_StreamDescriptor::getLength, int64_t{-1}, QLX_ERROR_NOT_SUPPORTED,
            [&](auto getLength) { return getLength(descriptor->handle); }, IsFailedPosition);
    });
}

QLX_EXPORT bool QlxSys_StreamDescriptor_Seek(TQlxSys_StreamDescriptor* descriptor, int64_t position) {
    return Barrier([&]() -> bool {
        return CallDescriptor(
            descriptor, &TQlxSys_StreamDescriptor::seek, false, QLX_ERROR_NOT_SUPPORTED,
            [&](auto seek) { return seek(descriptor->handle, position) != 0; },
            [](bool sought) { return !sought; });
    });
}

QLX_EXPORT int64_t QlxSys_StreamDescriptor_Tell(TQlxSys_StreamDescriptor* descriptor) {
    return Barrier([&]() -> int64_t {
        return CallDescriptor(
            descriptor, &TQlxSys_StreamDescriptor::tell, int64_t{-1}, QLX_ERROR_NOT_SUPPORTED,
            [&](auto tell) { return tell(descriptor->handle); }, IsFailedPosition);
    });
}

namespace {

// Reads into or writes from buffer through the read or write callback; a
// missing buffer is refused (code 3) once the descriptor and callback are
// known to be there.
template <class Callback, class Buffer>
int64_t CallTransfer(const TQlxSys_StreamDescriptor* descriptor, Callback TQlxSys_StreamDescriptor::*callback,
                     Buffer* buffer, size_t size) {
    if (buffer == nullptr && descriptor != nullptr && descriptor->handle != nullptr &&
        descriptor->*callback != nullptr) {
        ZAZ::CLastErrorSetter lastError;
        lastError = new CAPIError(QLX_ERROR_ILLEGAL_ARGUMENT);
        return -1;
    }
    return CallDescriptor(
        descriptor, callback, int64_t{-1}, QLX_ERROR_IO,
        [&](auto transfer) { return transfer(descriptor->handle, buffer, size); }, FailedTransferOf(size));
}

}  // namespace

QLX_EXPORT int64_t QlxSys_StreamDescriptor_Read(TQlxSys_StreamDescriptor* descriptor, void* buffer,
                                                size_t size) {
    return Barrier(
        [&]() -> int64_t { return CallTransfer(descriptor, &TQlxSys_StreamDescriptor::read, buffer, size); });
}

QLX_EXPORT int64_t QlxSys_StreamDescriptor_Write(TQlxSys_StreamDescriptor* descriptor, const void* buffer,
                                                 size_t size) {
    return Barrier([&]() -> int64_t {
        return CallTransfer(descriptor, &TQlxSys_StreamDescriptor::write, buffer, size);
    });
}

QLX_EXPORT void QlxSys_StreamDescriptor_Release(TQlxSys_StreamDescriptor* descriptor) {
    return Barrier([&]() -> void {
        if (descriptor != nullptr && descriptor->handle != nullptr && descriptor->release != nullptr)
            descriptor->release(descriptor->handle);
    });
}

// ---- Path stream descriptors ---------------------------------------------------

namespace {

FILE* FileOf(void* handle) {
    return static_cast<FILE*>(handle);
}

// The paths the open path descriptors were opened by, by their files: a
// path names the stream (an exchange file finds its PDF beside it). A
// descriptor the host never closes keeps its entry, as it keeps its file.
struct CDescriptorPaths {
    std::mutex mutex;
    std::unordered_map<const void*, std::string> paths;
};

CDescriptorPaths& DescriptorPaths() {
    static CDescriptorPaths paths;
    return paths;
}

int64_t FileGetLength(void* handle) {
    FILE* file = FileOf(handle);
    const off_t position = ftello(file);
    if (position < 0 || fseeko(file, 0, SEEK_END) != 0) return -1;
    const off_t length = ftello(file);
    if (fseeko(file, position, SEEK_SET) != 0) return -1;
    return length;
}

int FileSeek(void* handle, int64_t position) {
    return fseeko(FileOf(handle), static_cast<off_t>(position), SEEK_SET) == 0 ? 1 : 0;
}

int64_t FileTell(void* handle) {
    return ftello(FileOf(handle));
}

int64_t FileRead(void* handle, void* buffer, size_t size) {
    const size_t read = fread(buffer, 1, size, FileOf(handle));
    return read == size || ferror(FileOf(handle)) == 0 ? static_cast<int64_t>(read) : -1;
}

int64_t FileWrite(void* handle, const void* buffer, size_t size) {
    return fwrite(buffer, 1, size, FileOf(handle)) == size ? static_cast<int64_t>(size) : -1;
}

}  // namespace

std::string PathOfDescriptor(const TQlxSys_StreamDescriptor& descriptor) {
    if (descriptor.read != FileRead || descriptor.handle == nullptr) return {};
    CDescriptorPaths& registry = DescriptorPaths();
    const std::lock_guard<std::mutex> lock(registry.mutex);
    const auto found = registry.paths.find(descriptor.handle);
    return found != registry.paths.end() ? found->second : std::string();
}

QLX_EXPORT bool QlxSys_PathStreamDescriptor_CreateA(TQlxSys_StreamDescriptor* descriptor, const char* path,
                                                    bool readOnly) {
    return Barrier([&]() -> bool {
        if (descriptor == nullptr || path == nullptr) return false;
        FILE* file = fopen(path, readOnly ? "rb" : "wb+");
        if (file == nullptr) {
            fprintf(stderr, "Failed to open file \"%s\".\n", path);
            return false;
        }
        // The library reads through buffers of its own: a buffer of the C library
        // beneath them would turn every read after a seek into a read of the
        // block around the new position and then reads of the rest.
        if (readOnly) setvbuf(file, nullptr, _IONBF, 0);
        {
            CDescriptorPaths& registry = DescriptorPaths();
            const std::lock_guard<std::mutex> lock(registry.mutex);
            registry.paths[file] = path;
        }
        *descriptor = {FileGetLength, FileSeek, FileTell, FileRead, FileWrite, nullptr, file};
        return true;
    });
}

QLX_EXPORT bool QlxSys_PathStreamDescriptor_CreateW(TQlxSys_StreamDescriptor* descriptor,
                                                    const unsigned short* path, bool readOnly) {
    return Barrier([&]() -> bool {
        if (path == nullptr) return false;
        ZAZ::CStringAdapter<unsigned short, char> multibyte(path);
        return QlxSys_PathStreamDescriptor_CreateA(descriptor, multibyte, readOnly);
    });
}

QLX_EXPORT void QlxSys_PathStreamDescriptor_Close(TQlxSys_StreamDescriptor* descriptor) {
    return Barrier([&]() -> void {
        if (descriptor == nullptr || descriptor->handle == nullptr) return;
        {
            CDescriptorPaths& registry = DescriptorPaths();
            const std::lock_guard<std::mutex> lock(registry.mutex);
            registry.paths.erase(descriptor->handle);
        }
        fclose(FileOf(descriptor->handle));
        descriptor->handle = nullptr;
    });
}

// ---- Memory stream descriptors -------------------------------------------------

namespace {

// The initial capacity of a memory descriptor's buffer.
constexpr size_t kInitialMemoryCapacity = 1024;

struct TMemoryBuffer {
    unsigned char* bytes;
    size_t size;
    size_t capacity;
    int64_t position;
};

TMemoryBuffer* BufferOf(void* handle) {
    return static_cast<TMemoryBuffer*>(handle);
}

int64_t MemoryGetLength(void* handle) {
    return handle != nullptr ? static_cast<int64_t>(BufferOf(handle)->size) : -1;
}

int MemorySeek(void* handle, int64_t position) {
    TMemoryBuffer* memory = BufferOf(handle);
    if (memory == nullptr || position < 0 || static_cast<uint64_t>(position) > memory->size) return 0;
    memory->position = position;
    return 1;
}

int64_t MemoryTell(void* handle) {
    return handle != nullptr ? BufferOf(handle)->position : -1;
}

int64_t MemoryRead(void* handle, void* buffer, size_t size) {
    TMemoryBuffer* memory = BufferOf(handle);
    if (memory == nullptr) return -1;
    const size_t position = static_cast<size_t>(memory->position);
    const size_t count = std::min(size, memory->size - position);
    if (count != 0) memcpy(buffer, memory->bytes + position, count);
    memory->position += static_cast<int64_t>(count);
    return static_cast<int64_t>(count);
}

// Grows the buffer to hold size bytes, at least doubling its capacity.
bool Reserve(TMemoryBuffer& memory, size_t size) {
    if (size <= memory.capacity) return true;
    const size_t capacity = std::max(size, memory.capacity > SIZE_MAX / 2 ? SIZE_MAX : memory.capacity * 2);
    auto* bytes = static_cast<unsigned char*>(realloc(memory.bytes, capacity));
    if (bytes == nullptr) return false;
    memory.bytes = bytes;
    memory.capacity = capacity;
    return true;
}

int64_t MemoryWrite(void* handle, const void* buffer, size_t size) {
    TMemoryBuffer* memory = BufferOf(handle);
    if (memory == nullptr) return -1;
    const uint64_t position = static_cast<uint64_t>(memory->position);
    // The end must fit both the buffer and the positions and counts of the
    // callbacks.
    if (size > static_cast<uint64_t>(INT64_MAX) - position || position + size > SIZE_MAX) return -1;
    const size_t end = static_cast<size_t>(position + size);
    if (!Reserve(*memory, end)) return -1;
    if (size != 0) memcpy(memory->bytes + position, buffer, size);
    memory->size = std::max(memory->size, end);
    memory->position = static_cast<int64_t>(end);
    return static_cast<int64_t>(size);
}

}  // namespace

QLX_EXPORT bool QlxSys_MemoryStreamDescriptor_Create(TQlxSys_StreamDescriptor* descriptor) {
    return Barrier([&]() -> bool {
        if (descriptor == nullptr) return false;
        auto* memory = static_cast<TMemoryBuffer*>(malloc(sizeof(TMemoryBuffer)));
        if (memory == nullptr) return false;
        *memory = {static_cast<unsigned char*>(malloc(kInitialMemoryCapacity)), 0, kInitialMemoryCapacity, 0};
        if (memory->bytes == nullptr) {
            free(memory);
            return false;
        }
        *descriptor = {MemoryGetLength, MemorySeek, MemoryTell, MemoryRead, MemoryWrite, nullptr, memory};
        return true;
    });
}

QLX_EXPORT void QlxSys_MemoryStreamDescriptor_Close(TQlxSys_StreamDescriptor* descriptor) {
    return Barrier([&]() -> void {
        if (descriptor == nullptr || descriptor->handle == nullptr) return;
        free(BufferOf(descriptor->handle)->bytes);
        free(BufferOf(descriptor->handle));
        descriptor->handle = nullptr;
    });
}
