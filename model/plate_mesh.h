#pragma once
// One plate's solid as triangles: what the STL holds and the window's 3D view draws. Plain
// types only, so that a front end includes it without the modelling kernel's headers.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zem {

struct PlateMesh {
    std::string name;  // as in the DXF (UTF-8)
    std::vector<std::array<float, 3>> vertices;             // mm, in the piece's frame
    std::vector<std::array<std::uint32_t, 3>> triangles;    // counterclockwise seen from outside
};

}  // namespace zem
