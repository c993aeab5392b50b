/*
 * Each function copies its text and edits the copy, so an empty text stays empty and the caller's
 * characters stay unchanged.
 */
#include "output/messages.h"

namespace zem {

std::string WithFullStop(std::string_view message) {
    std::string out(message);
    if (!out.empty() && static_cast<unsigned char>(out.back()) > static_cast<unsigned char>('.'))
        out += '.';
    return out;
}

std::string CrToLf(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c == '\r') c = '\n';
    return out;
}

}  // namespace zem
