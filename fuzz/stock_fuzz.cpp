// Arbitrary bytes as a stock file (what --stock-file and the layout dialog read): never a
// crash; every item read is a sheet of positive finite size and a count from 1 to the most;
// a line that does not read leaves no item; and the items written back as a stock list read
// back as the same items, bit for bit.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "pattern/stock.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const zem::StockFile file = zem::ParseStockFile(bytes);
    if (file.badLine < 0) std::abort();
    if (file.badLine > 0 && !file.items.empty()) std::abort();
    for (const zem::StockItem& item : file.items) {
        if (!std::isfinite(item.size.width) || !std::isfinite(item.size.height) || !(item.size.width > 0) ||
            !(item.size.height > 0) || item.count < 1 || item.count > zem::kMaxStockCount)
            std::abort();
    }
    const auto back = zem::ParseStockList(zem::StockListText(file.items));
    if (!back || *back != file.items) std::abort();
    return 0;
}
