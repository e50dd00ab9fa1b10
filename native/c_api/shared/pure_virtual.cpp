// The shared library's own handler of a call to a pure virtual function, in
// place of the C++ runtime's: every empty slot of the library's vtables (some
// 6,600 of them) names it, and a process that loads the library applied each
// of those relocations by symbol at start, where one bound inside the library
// is a packed relative relocation. It does what the runtime's does: it says
// so on the standard error and terminates.
#include <unistd.h>

#include <exception>

extern "C" __attribute__((visibility("hidden"))) void __cxa_pure_virtual() {
    static constexpr char kMessage[] = "pure virtual method called\n";
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
    std::terminate();
}
