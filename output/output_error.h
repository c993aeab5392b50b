#pragma once
// The one way every writer fails: the bytes of a file cannot be made, with the reason.

#include <stdexcept>

namespace zem {

class OutputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace zem
