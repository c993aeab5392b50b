#pragma once
// A plate's solid as triangles: what the STL holds and the 3D view draws. Free of the modelling
// kernel, so the window can take it without its headers.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zem {

struct PlateMesh {               // one plate's solid, triangulated as in the STL
    std::string name;            // as in the DXF
    std::vector<std::array<float, 3>> vertices;  // mm
    std::vector<std::array<std::uint32_t, 3>> triangles;  // counterclockwise seen from outside
};

}  // namespace zem
