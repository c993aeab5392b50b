#pragma once
// What passes between the window and its 3D view module (libvok-trovelunk-view.so), the part
// of the view that needs Qt's OpenGL libraries: the window loads it only when a 3D view is
// opened, so that no start maps them. Both sides come from one build and share Qt.

#include <QImage>
#include <QWidget>
#include <array>
#include <cstdint>
#include <vector>

#include "model/plate_mesh.h"

namespace zem::view_module {

inline constexpr char kFileName[] = "libvok-trovelunk-view.so";
inline constexpr char kEntryName[] = "zem_view_module";

// Raised whenever the table or what it passes changes meaning.
inline constexpr std::uint32_t kVersion = 1;
// A module whose meshes are laid out otherwise is refused rather than read wrong.
inline constexpr std::uint64_t kLayout = std::uint64_t{sizeof(PlateMesh)} ^ (std::uint64_t{sizeof(QImage)} << 16);

using Rgb = std::array<float, 3>;

// The GL widget of the 3D view: one vertex buffer of all plates' triangles, an orbit camera
// about the middle of their box. Owned by its Qt parent.
class PlatesGl {
public:
    virtual QWidget* Widget() = 0;
    // The plates and each one's colour; the camera turns back to its starting angle.
    virtual void SetPlates(const std::vector<PlateMesh>& plates, const std::vector<Rgb>& colours) = 0;
    // What is drawn, as on the screen.
    virtual QImage Picture() = 0;

protected:
    ~PlatesGl() = default;
};

struct Table {
    std::uint32_t version;
    std::uint64_t layout;
    // A new GL widget, a child of parent. Only where an OpenGL context can be made current.
    PlatesGl* (*make)(QWidget* parent);
};

using Entry = const Table* (*)() noexcept;

}  // namespace zem::view_module
