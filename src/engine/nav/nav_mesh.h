// The navigation mesh of one scene, built with Recast from the scene's ground geometry and
// queried with Detour. Agents move on it through a NavCrowd.
//
// Units: world units (metres), Y up. Not thread-safe: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace Engine {

// Build parameters. Sizes in world units, the slope in degrees. The agent values describe the
// largest agent the mesh is made for: the mesh keeps `agentRadius` away from walls and drops
// places lower than `agentHeight`.
struct NavMeshSettings {
    float cellSize = 0.25f;   // horizontal voxel size
    float cellHeight = 0.2f;  // vertical voxel size
    float agentRadius = 0.5f;
    float agentHeight = 2.0f;
    float agentMaxClimb = 0.4f;         // steps up to this height are walkable
    float agentMaxSlope = 45.0f;        // degrees
    float regionMinSize = 8.0f;         // cells (side of a square); smaller islands are dropped
    float regionMergeSize = 20.0f;      // cells (side of a square)
    float edgeMaxLength = 12.0f;        // world units
    float edgeMaxError = 1.3f;          // cells
    float detailSampleDistance = 6.0f;  // cells
    float detailSampleMaxError = 1.0f;  // cell heights
};

// A triangle soup to build from. A triangle is walkable when
// Cross(v1 - v0, v2 - v0) points up (that is, v0, v1, v2 run clockwise seen from above).
struct NavMeshGeometry {
    // An axis-aligned box nothing inside of which is walkable.
    struct Solid {
        Vector3 min, max;
    };

    std::vector<Vector3> vertices;
    std::vector<int> triangles;  // three vertex indices per triangle
    // The boxes added with AddBox: the ground running under one stays out of the mesh even
    // where the box is tall enough to stand in (its top stays walkable).
    std::vector<Solid> solids;

    // A horizontal rectangle at `center` with full sizes along X and Z.
    void AddGround(Vector3 center, float sizeX, float sizeZ);
    // A solid axis-aligned box (all six faces), e.g. an obstacle standing on the ground.
    void AddBox(Vector3 center, Vector3 size);
};

struct NavMeshBuildResult {
    bool ok = false;
    std::string error;  // what failed, when !ok
    int polygons = 0;   // walkable polygons of the finished mesh
};

class NavMesh {
public:
    NavMesh();
    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    // Builds (or rebuilds) the mesh; on failure the previous mesh is kept. Every NavCrowd made
    // on this mesh must be destroyed before a rebuild (else std::logic_error) and before the
    // mesh itself.
    [[nodiscard]] NavMeshBuildResult Build(std::span<const Vector3> vertices,
                                           std::span<const int> triangles,
                                           const NavMeshSettings& settings = {});
    // The same from a geometry, whose solids are kept out of the mesh.
    [[nodiscard]] NavMeshBuildResult Build(const NavMeshGeometry& geometry,
                                           const NavMeshSettings& settings = {});

    [[nodiscard]] bool IsBuilt() const;
    [[nodiscard]] int PolygonCount() const;
    [[nodiscard]] const NavMeshSettings& Settings() const;

    // The point of the mesh nearest to `position` within the box ±`searchHalfExtents` around
    // it; nothing when no polygon lies in the box or the mesh is not built.
    [[nodiscard]] std::optional<Vector3> NearestPoint(Vector3 position,
                                                      Vector3 searchHalfExtents = {2, 4, 2}) const;

    struct Impl;
    // For NavCrowd: the Detour mesh behind this object.
    [[nodiscard]] Impl& Internals() const { return *impl_; }

private:
    NavMeshBuildResult BuildWithSolids(std::span<const Vector3> vertices,
                                       std::span<const int> triangles,
                                       std::span<const NavMeshGeometry::Solid> solids,
                                       const NavMeshSettings& settings);

    std::unique_ptr<Impl> impl_;
};

}  // namespace Engine
