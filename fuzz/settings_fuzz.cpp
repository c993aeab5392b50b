// Arbitrary bytes as the settings file's contents: the first-line rule must keep at most 10
// characters, never a line feed, and never crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "output/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string line = zem::ParseOsmodeLine(bytes);
    if (line.size() > 10 || line.find('\n') != std::string::npos || line.find('\x1a') != std::string::npos ||
        line.find('\r') != std::string::npos)
        std::abort();
    return 0;
}
