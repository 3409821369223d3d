// Internal: the Detour objects behind a NavMesh, shared with NavCrowd. Not a public header.
#pragma once

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <memory>

#include "engine/nav/nav_mesh.h"

namespace Engine {

struct DtNavMeshDeleter {
    void operator()(dtNavMesh* p) const { dtFreeNavMesh(p); }
};
struct DtNavMeshQueryDeleter {
    void operator()(dtNavMeshQuery* p) const { dtFreeNavMeshQuery(p); }
};

struct NavMesh::Impl {
    std::unique_ptr<dtNavMesh, DtNavMeshDeleter> mesh;
    std::unique_ptr<dtNavMeshQuery, DtNavMeshQueryDeleter> query;
    dtQueryFilter filter;  // default filter: every walkable polygon, unit costs
    NavMeshSettings settings;
    int polygons = 0;
    int crowds = 0;  // NavCrowds standing on this mesh; a rebuild would pull it from under them
};

}  // namespace Engine
