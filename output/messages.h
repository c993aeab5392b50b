#pragma once
#include <string>
#include <string_view>

namespace zem {

// The error box's rule: a full stop is appended when the message's last character comes
// after "." in character-code order (letters and digits do; a blank, a quotation mark, a
// bracket or "!" does not). Bytes compare unsigned, so a message ending in a Cyrillic
// letter (UTF-8 continuation byte, 0x80..0xBF) gets its full stop too.
std::string WithFullStop(std::string_view message);

// A window text with its carriage returns as line feeds, for a terminal or a Qt label.
std::string CrToLf(std::string_view text);

}  // namespace zem
