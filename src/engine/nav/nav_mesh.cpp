/*
 * Runs triangles through the Recast voxel pipeline, wraps the result in a Detour mesh and answers
 * nearest-point queries on it. Both Build overloads end in BuildWithSolids, where each stage
 * consumes the output of the one before and a failed stage returns through Fail. The stages work
 * on local objects and touch impl_ only after the last one has succeeded, which is how a failed
 * build keeps the previous mesh. NavMeshGeometry supplies the input, with its boxes recorded both
 * as triangles and as solids.
 */
#include "engine/nav/nav_mesh.h"

#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <cmath>
#include <cstring>
#include <stdexcept>

#include "engine/nav/detail/nav_mesh_impl.h"

namespace Engine {

namespace {

// The one area and flag our meshes use: walkable ground.
constexpr unsigned short kWalkableFlag = 1;

// Recast objects must go back through their own free functions. With these deleters in unique_ptr,
// every early return in the build releases what was allocated so far.
struct HeightfieldDeleter {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
};
struct CompactDeleter {
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
};
struct ContourDeleter {
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
};
struct PolyMeshDeleter {
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
};
struct DetailDeleter {
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};
// Guards the tile data from its creation until the Detour mesh takes it over.
struct DtDataDeleter {
    void operator()(unsigned char* p) const { dtFree(p); }
};

NavMeshBuildResult Fail(const char* what) {
    return {false, what, 0};
}

}  // namespace

void NavMeshGeometry::AddGround(Vector3 c, float sizeX, float sizeZ) {
    // Indices are relative to the vertices already present, so several shapes can share the two
    // arrays.
    const int base = static_cast<int>(vertices.size());
    const float hx = sizeX * 0.5f, hz = sizeZ * 0.5f;
    vertices.push_back({c.x - hx, c.y, c.z - hz});
    vertices.push_back({c.x - hx, c.y, c.z + hz});
    vertices.push_back({c.x + hx, c.y, c.z + hz});
    vertices.push_back({c.x + hx, c.y, c.z - hz});
    // With positive sizes this winding faces up: for corners 0, 1, 2 the edges are (0, 0, sizeZ)
    // and (sizeX, 0, sizeZ), whose cross product is (0, sizeX * sizeZ, 0). The reverse order would
    // make the ground unwalkable.
    for (int i : {0, 1, 2, 0, 2, 3}) triangles.push_back(base + i);
}

void NavMeshGeometry::AddBox(Vector3 c, Vector3 size) {
    const int base = static_cast<int>(vertices.size());
    const Vector3 h = size * 0.5f;
    // The bits of i choose the corner: bit 0 is +x, bit 1 is +y, bit 2 is +z. Corner 6 (binary
    // 110) is therefore -x, +y, +z. The face table below relies on this numbering.
    for (int i = 0; i < 8; ++i)
        vertices.push_back({c.x + ((i & 1) ? h.x : -h.x), c.y + ((i & 2) ? h.y : -h.y),
                            c.z + ((i & 4) ? h.z : -h.z)});
    // Each face wound so that its normal points out of the box.
    static constexpr int kFaces[] = {
        2, 6, 7, 2, 7, 3,  // top (+y)
        0, 1, 5, 0, 5, 4,  // bottom (-y)
        0, 4, 6, 0, 6, 2,  // -x
        1, 3, 7, 1, 7, 5,  // +x
        0, 2, 3, 0, 3, 1,  // -z
        4, 5, 7, 4, 7, 6,  // +z
    };
    for (int i : kFaces) triangles.push_back(base + i);
    solids.push_back({c - h, c + h});
}

NavMesh::NavMesh() : impl_(std::make_unique<Impl>()) {}
NavMesh::~NavMesh() = default;

bool NavMesh::IsBuilt() const {
    return impl_->mesh != nullptr;
}
int NavMesh::PolygonCount() const {
    return impl_->polygons;
}
const NavMeshSettings& NavMesh::Settings() const {
    return impl_->settings;
}

NavMeshBuildResult NavMesh::Build(std::span<const Vector3> vertices, std::span<const int> triangles,
                                  const NavMeshSettings& settings) {
    // Bare triangles carry no solids, so ground inside a closed shape stays walkable where there
    // is enough headroom.
    return BuildWithSolids(vertices, triangles, {}, settings);
}

NavMeshBuildResult NavMesh::Build(const NavMeshGeometry& geometry,
                                  const NavMeshSettings& settings) {
    return BuildWithSolids(geometry.vertices, geometry.triangles, geometry.solids, settings);
}

NavMeshBuildResult NavMesh::BuildWithSolids(std::span<const Vector3> vertices,
                                            std::span<const int> triangles,
                                            std::span<const NavMeshGeometry::Solid> solids,
                                            const NavMeshSettings& s) {
    if (impl_->crowds > 0)
        throw std::logic_error(
            "NavMesh::Build: destroy the crowds on this mesh before rebuilding it");
    if (vertices.empty() || triangles.size() < 3 || triangles.size() % 3 != 0)
        return Fail("the geometry has no triangles");
    // Recast indexes the vertex array without checking, so a bad index has to be caught here.
    for (int i : triangles)
        if (i < 0 || static_cast<std::size_t>(i) >= vertices.size())
            return Fail("a triangle names a vertex that does not exist");
    // Written as !(x > 0) so that NaN is refused along with zero and negative values.
    if (!(s.cellSize > 0) || !(s.cellHeight > 0) || !(s.agentHeight > 0) || s.agentRadius < 0)
        return Fail("cell sizes and agent height must be positive");

    // Recast reads vertices as a packed float array; padding in Vector3 would shift every vertex
    // after the first.
    static_assert(sizeof(Vector3) == 3 * sizeof(float));
    const float* verts = &vertices[0].x;
    const int nv = static_cast<int>(vertices.size());
    const int nt = static_cast<int>(triangles.size() / 3);

    rcConfig cfg{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentMaxSlope;
    // Height and radius round up and climb rounds down, so rounding to voxels errs on the strict
    // side. With 0.25 cells a radius of 0.6 becomes 3 cells; with 0.2 cell height a climb of 0.5
    // becomes 2.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(s.edgeMaxLength / cfg.cs);
    cfg.maxSimplificationError = s.edgeMaxError;
    // The settings give the side of a square, Recast wants an area in cells: 8 becomes 64.
    cfg.minRegionArea = static_cast<int>(s.regionMinSize * s.regionMinSize);
    cfg.mergeRegionArea = static_cast<int>(s.regionMergeSize * s.regionMergeSize);
    cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
    cfg.detailSampleDist = s.detailSampleDistance < 0.9f ? 0 : cfg.cs * s.detailSampleDistance;
    cfg.detailSampleMaxError = cfg.ch * s.detailSampleMaxError;
    rcCalcBounds(verts, nv, cfg.bmin, cfg.bmax);
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    // The grid size is rounded to whole cells, so an extent below half a cell gives zero.
    if (cfg.width <= 0 || cfg.height <= 0) return Fail("the geometry has no horizontal extent");

    rcContext ctx(false);
    std::unique_ptr<rcHeightfield, HeightfieldDeleter> solid(rcAllocHeightfield());
    if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax,
                                       cfg.cs, cfg.ch))
        return Fail("could not create the height field");
    // Areas start at 0, Recast's null area, and the next call marks just the triangles that are
    // flat enough. Steep ones are still rasterised, as obstacles.
    std::vector<unsigned char> areas(static_cast<std::size_t>(nt), 0);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts, nv, triangles.data(), nt,
                            areas.data());
    if (!rcRasterizeTriangles(&ctx, verts, nv, triangles.data(), areas.data(), nt, *solid,
                              cfg.walkableClimb))
        return Fail("could not rasterise the triangles");
    // This filter can make spans walkable again, so it runs before the two that remove them; run
    // last, it could restore ledges already filtered out.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    std::unique_ptr<rcCompactHeightfield, CompactDeleter> chf(rcAllocCompactHeightfield());
    if (!chf ||
        !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf))
        return Fail("could not build the compact height field");
    solid.reset();
    // The triangles of a box only wrap it: the ground inside stays walkable wherever the box
    // leaves an agent's height above it. Its floor spans are taken out, up to a cell below the
    // top, so the top itself stays walkable.
    for (const NavMeshGeometry::Solid& b : solids) {
        // Both ends drop by one cell height. For a box from y = 0 to 3 with 0.2 cells, -0.2 to 2.8
        // is cleared: the ground at 0 goes, the top at 3 stays.
        const float lo[3] = {b.min.x, b.min.y - cfg.ch, b.min.z};
        const float hi[3] = {b.max.x, b.max.y - cfg.ch, b.max.z};
        rcMarkBoxArea(&ctx, lo, hi, RC_NULL_AREA, *chf);
    }
    // Runs after the solids are cleared, so the agent radius is kept from them as well as from
    // walls and edges.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf))
        return Fail("could not erode the walkable area");
    // The regions are grown from the distance field, so it has to be built first.
    if (!rcBuildDistanceField(&ctx, *chf) ||
        !rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea))
        return Fail("could not build regions");

    std::unique_ptr<rcContourSet, ContourDeleter> cset(rcAllocContourSet());
    if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset))
        return Fail("could not build contours");
    std::unique_ptr<rcPolyMesh, PolyMeshDeleter> pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh))
        return Fail("could not build the polygon mesh");
    std::unique_ptr<rcPolyMeshDetail, DetailDeleter> dmesh(rcAllocPolyMeshDetail());
    // Samples heights from the compact height field, which must therefore live until here.
    if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist,
                                         cfg.detailSampleMaxError, *dmesh))
        return Fail("could not build the detail mesh");
    if (pmesh->npolys == 0) return Fail("the geometry has no walkable area");

    // A Detour filter passes a polygon only if its flags share a bit with the filter's, so a
    // polygon left at 0 would never be found.
    for (int i = 0; i < pmesh->npolys; ++i)
        pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? kWalkableFlag : 0;

    dtNavMeshCreateParams params;
    // The optional inputs not set below, such as off-mesh connections, must read as absent.
    std::memset(&params, 0, sizeof(params));
    params.verts = pmesh->verts;
    params.vertCount = pmesh->nverts;
    params.polys = pmesh->polys;
    params.polyAreas = pmesh->areas;
    params.polyFlags = pmesh->flags;
    params.polyCount = pmesh->npolys;
    params.nvp = pmesh->nvp;
    params.detailMeshes = dmesh->meshes;
    params.detailVerts = dmesh->verts;
    params.detailVertsCount = dmesh->nverts;
    params.detailTris = dmesh->tris;
    params.detailTriCount = dmesh->ntris;
    // Detour takes these in world units, hence the settings and not the cell counts in cfg.
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.agentMaxClimb;
    std::memcpy(params.bmin, pmesh->bmin, sizeof(params.bmin));
    std::memcpy(params.bmax, pmesh->bmax, sizeof(params.bmax));
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;

    unsigned char* rawData = nullptr;
    int dataSize = 0;
    if (!dtCreateNavMeshData(&params, &rawData, &dataSize))
        return Fail("could not create the Detour mesh data");
    std::unique_ptr<unsigned char, DtDataDeleter> data(rawData);

    std::unique_ptr<dtNavMesh, DtNavMeshDeleter> mesh(dtAllocNavMesh());
    if (!mesh) return Fail("out of memory");
    // Ownership moves only when init succeeds, so the release comes after the check; on failure
    // the unique_ptr still frees the data.
    if (dtStatusFailed(mesh->init(data.get(), dataSize, DT_TILE_FREE_DATA)))
        return Fail("could not initialise the Detour mesh");
    (void)data.release();  // the mesh owns it now (DT_TILE_FREE_DATA)
    std::unique_ptr<dtNavMeshQuery, DtNavMeshQueryDeleter> query(dtAllocNavMeshQuery());
    if (!query || dtStatusFailed(query->init(mesh.get(), 2048)))
        return Fail("could not initialise the mesh query");

    // Nothing can fail from here on. The query is replaced first because the old one points into
    // the old mesh, which the next line frees.
    impl_->query = std::move(query);
    impl_->mesh = std::move(mesh);
    impl_->settings = s;
    impl_->polygons = pmesh->npolys;
    return {true, {}, pmesh->npolys};
}

std::optional<Vector3> NavMesh::NearestPoint(Vector3 position, Vector3 searchHalfExtents) const {
    if (!impl_->query) return std::nullopt;
    const float ext[3] = {searchHalfExtents.x, searchHalfExtents.y, searchHalfExtents.z};
    float out[3];
    dtPolyRef ref = 0;
    // Detour reports success even when no polygon lies in the box; ref then stays 0 and `out`
    // holds no usable point, so both are checked.
    if (dtStatusFailed(
            impl_->query->findNearestPoly(&position.x, ext, &impl_->filter, &ref, out)) ||
        ref == 0)
        return std::nullopt;
    return Vector3{out[0], out[1], out[2]};
}

}  // namespace Engine
