#pragma once
// The 3D check model of a pattern: every plate a solid of thickness S about the neutral surface,
// ruled through the lines of the surface the plate is cut and bent along (Plate::rolled), in
// the frame of the piece (the lower circle in z = 0 about the origin, millimetres). Open
// CASCADE builds, checks, meshes and writes it; none of its types appears here.
//
// The solids are the plates as rolled: without allowances or kerf, which are cut off or welded
// into the seam, so that neighbouring plates meet face to face along their joints and strake
// seams, and together make the piece.

#include <stdexcept>
#include <string>
#include <vector>

#include "model/plate_mesh.h"
#include "pattern/pattern.h"

namespace zem {

// The model cannot be made: the kernel failed or a solid came out invalid; what() says which
// plate and why.
class ModelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Each plate's solid triangulated, in the order of pattern.plates; the STL holds exactly these
// triangles. Throws ModelError.
std::vector<PlateMesh> MeshOf(const Pattern& pattern);

// The model as a STEP file (AP214, millimetres): the plates of a division as one assembly of
// parts, each a solid named as its plate; without plates, one part, the piece. Throws ModelError.
std::string StepBytes(const Pattern& pattern);

// Binary STL of the meshes, millimetres, every plate's triangles in turn.
std::string StlBytes(const std::vector<PlateMesh>& meshes);
// StlBytes(MeshOf(pattern)).
std::string StlBytes(const Pattern& pattern);

// The files a run asks for from one building of the solids, so that the STEP and the STL of
// one run hold the same solids and the kernel builds them once; a file not asked for is empty.
// Throws ModelError.
struct ModelFiles {
    std::string step;
    std::string stl;
};
ModelFiles ModelFilesOf(const Pattern& pattern, bool step, bool stl);

// The name of a plate's solid: the plate's own name in a division (as the DXF writes it);
// the one-piece pattern's single plate is named after the piece, "Dn400 Dv200 H300".
std::string SolidName(const Pattern& pattern, const Plate& plate);

}  // namespace zem
