// Arbitrary text into the number conversion: it must either return a value or throw one of
// its two documented errors, and never crash or trip a sanitizer.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "calc/fp_error.h"
#include "calc/inputs.h"
#include "output/format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const double v = zem::ConvertNumber(text);
        // Whatever was accepted must also format without trouble.
        (void)zem::FormatFixed(v, 10, 4);
        (void)zem::FormatFixed(v, 9, 2);
    } catch (const zem::ConversionError&) {
    } catch (const zem::FloatingPointError&) {
    }
    return 0;
}
