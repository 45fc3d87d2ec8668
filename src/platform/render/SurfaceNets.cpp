#include "platform/render/SurfaceNets.h"

#include "platform/core/ParallelFor.h"
#include "platform/render/DistanceField.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Engine {

namespace {

constexpr int kBlock = 4; // cells along each side of a block

/// The grid of field values, with a vertex slot per cell.
struct Grid {
    Vector3 origin;
    float cell;
    int nx, ny, nz; // points per axis
    std::vector<float> values;
    std::vector<std::int32_t> cellVertex;

    std::size_t Point(int i, int j, int k) const {
        return (static_cast<std::size_t>(k) * static_cast<std::size_t>(ny) + static_cast<std::size_t>(j)) *
                   static_cast<std::size_t>(nx) +
               static_cast<std::size_t>(i);
    }
    std::size_t Cell(int i, int j, int k) const {
        return (static_cast<std::size_t>(k) * static_cast<std::size_t>(ny - 1) +
                static_cast<std::size_t>(j)) *
                   static_cast<std::size_t>(nx - 1) +
               static_cast<std::size_t>(i);
    }
    Vector3 Position(int i, int j, int k) const {
        return origin + Vector3(static_cast<float>(i), static_cast<float>(j), static_cast<float>(k)) * cell;
    }
};

struct BlockRange {
    int i0, j0, k0, i1, j1, k1; // points, inclusive
    std::vector<int> shapes;    // the shapes that reach the block
};

/// The blocks of one slab of the grid (one block thick) near the surface, and the field values its
/// blocks wrote, over the slab's points from k0 to k1 inclusive (the planes it shares with its
/// neighbours among them).
struct Slab {
    int k0 = 0;
    int k1 = 0;
    std::vector<BlockRange> active;
    std::vector<float> values;
    std::vector<bool> written;
    std::size_t evaluated = 0;
    // What PlaceVertices found in the slab's cells, in order.
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;
    std::vector<std::size_t> cells;
};

/// Evaluates the slab's blocks near the surface (blocks wholly inside are filled, wholly outside ones
/// are left alone); reads nothing of the grid but its shape.
void EvaluateSlab(const DistanceField& field, const Grid& grid, Slab& slab) {
    const std::size_t plane = static_cast<std::size_t>(grid.nx) * static_cast<std::size_t>(grid.ny);
    slab.values.assign(plane * static_cast<std::size_t>(slab.k1 - slab.k0 + 1), 0.f);
    slab.written.assign(slab.values.size(), false);
    const auto local = [&](int i, int j, int k) { return grid.Point(i, j, k - slab.k0); };
    std::vector<int> subset;
    for (int j0 = 0; j0 < grid.ny - 1; j0 += kBlock) {
        for (int i0 = 0; i0 < grid.nx - 1; i0 += kBlock) {
            BlockRange block{.i0 = i0,
                             .j0 = j0,
                             .k0 = slab.k0,
                             .i1 = std::min(i0 + kBlock, grid.nx - 1),
                             .j1 = std::min(j0 + kBlock, grid.ny - 1),
                             .k1 = slab.k1,
                             .shapes = {}};
            const Vector3 lo = grid.Position(block.i0, block.j0, block.k0);
            const Vector3 hi = grid.Position(block.i1, block.j1, block.k1);
            // A cell more than the block itself, for the gradient's steps around its vertices.
            const float reach = Math::Magnitude(hi - lo) * 0.5f + grid.cell;
            const int sign = field.Nearby((lo + hi) * 0.5f, reach, subset);
            if (sign > 0) {
                continue;
            }
            for (int k = block.k0; k <= block.k1; ++k) {
                for (int j = block.j0; j <= block.j1; ++j) {
                    for (int i = block.i0; i <= block.i1; ++i) {
                        const std::size_t at = local(i, j, k);
                        slab.written[at] = true;
                        if (sign < 0) {
                            slab.values[at] = -grid.cell;
                        } else {
                            slab.values[at] = field.Distance(grid.Position(i, j, k), subset);
                            ++slab.evaluated;
                        }
                    }
                }
            }
            if (sign == 0) {
                block.shapes = subset;
                slab.active.push_back(std::move(block));
            }
        }
    }
}

/// Evaluates the blocks near the surface, slab by slab on `threads` threads, and writes the values into
/// the grid slab after slab, so that on the planes two slabs share the later one's value stands, as
/// when the blocks are walked in order on one thread.
std::vector<Slab> EvaluateBlocks(const DistanceField& field, Grid& grid, std::size_t threads,
                                 std::size_t& evaluated) {
    std::vector<Slab> slabs;
    for (int k0 = 0; k0 < grid.nz - 1; k0 += kBlock) {
        Slab slab;
        slab.k0 = k0;
        slab.k1 = std::min(k0 + kBlock, grid.nz - 1);
        slabs.push_back(std::move(slab));
    }
    ParallelFor(slabs.size(), threads, [&](std::size_t s) { EvaluateSlab(field, grid, slabs[s]); });
    for (Slab& slab : slabs) {
        const std::size_t first = grid.Point(0, 0, slab.k0);
        for (std::size_t at = 0; at < slab.values.size(); ++at) {
            if (slab.written[at]) {
                grid.values[first + at] = slab.values[at];
            }
        }
        evaluated += slab.evaluated;
        slab.values = {};
        slab.written = {};
    }
    return slabs;
}

Vector3 Gradient(const DistanceField& field, const Vector3& p, float step, const std::vector<int>& subset) {
    const auto at = [&](const Vector3& q) { return field.Distance(q, subset); };
    return {at(p + Vector3(step, 0.f, 0.f)) - at(p - Vector3(step, 0.f, 0.f)),
            at(p + Vector3(0.f, step, 0.f)) - at(p - Vector3(0.f, step, 0.f)),
            at(p + Vector3(0.f, 0.f, step)) - at(p - Vector3(0.f, 0.f, step))};
}

/// One vertex per crossed cell of the slab, at the mean of the crossings on its edges; reads the grid's
/// values only.
void PlaceSlabVertices(const DistanceField& field, const Grid& grid, Slab& slab) {
    static constexpr std::array<std::array<int, 3>, 8> kCorners{
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}}};
    static constexpr std::array<std::array<int, 2>, 12> kEdges{
        {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3}, {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}}};
    for (const BlockRange& block : slab.active) {
        for (int k = block.k0; k < block.k1; ++k) {
            for (int j = block.j0; j < block.j1; ++j) {
                for (int i = block.i0; i < block.i1; ++i) {
                    std::array<float, 8> f{};
                    int inside = 0;
                    for (std::size_t c = 0; c < 8; ++c) {
                        f[c] = grid.values[grid.Point(i + kCorners[c][0], j + kCorners[c][1],
                                                      k + kCorners[c][2])];
                        inside += f[c] < 0.f ? 1 : 0;
                    }
                    if (inside == 0 || inside == 8) {
                        continue;
                    }
                    Vector3 sum{0.f};
                    int crossings = 0;
                    for (const auto& edge : kEdges) {
                        const float a = f[static_cast<std::size_t>(edge[0])];
                        const float b = f[static_cast<std::size_t>(edge[1])];
                        if ((a < 0.f) == (b < 0.f)) {
                            continue;
                        }
                        const float t = a / (a - b);
                        const auto& ca = kCorners[static_cast<std::size_t>(edge[0])];
                        const auto& cb = kCorners[static_cast<std::size_t>(edge[1])];
                        const Vector3 pa(static_cast<float>(ca[0]), static_cast<float>(ca[1]),
                                         static_cast<float>(ca[2]));
                        const Vector3 pb(static_cast<float>(cb[0]), static_cast<float>(cb[1]),
                                         static_cast<float>(cb[2]));
                        sum += pa + (pb - pa) * t;
                        ++crossings;
                    }
                    const Vector3 p =
                        grid.Position(i, j, k) + sum / static_cast<float>(crossings) * grid.cell;
                    slab.cells.push_back(grid.Cell(i, j, k));
                    slab.positions.push_back(p);
                    slab.normals.push_back(
                        Math::Normalize(Gradient(field, p, grid.cell * 0.5f, block.shapes)));
                }
            }
        }
    }
}

/// The vertices of every slab, on `threads` threads, numbered in slab order (as one thread walking the
/// blocks in order numbers them).
void PlaceVertices(const DistanceField& field, Grid& grid, std::vector<Slab>& slabs, std::size_t threads,
                   SurfaceNetsResult& out) {
    ParallelFor(slabs.size(), threads, [&](std::size_t s) { PlaceSlabVertices(field, grid, slabs[s]); });
    for (Slab& slab : slabs) {
        for (std::size_t v = 0; v < slab.cells.size(); ++v) {
            grid.cellVertex[slab.cells[v]] = static_cast<std::int32_t>(out.positions.size());
            out.positions.push_back(slab.positions[v]);
            out.normals.push_back(slab.normals[v]);
        }
    }
}

/// The quads around the crossed grid edges of one block's cells.
template <class Vertex, class Quad>
void JoinBlockQuads(const Grid& grid, const BlockRange& block, const Vertex& vertex, const Quad& quad) {
    for (int k = block.k0; k < block.k1; ++k) {
        for (int j = block.j0; j < block.j1; ++j) {
            for (int i = block.i0; i < block.i1; ++i) {
                if (vertex(i, j, k) < 0) {
                    continue;
                }
                // The three edges leaving the cell's lowest corner; each is crossed when its ends
                // differ in sign, and is faced outwards from its inside end.
                const bool here = grid.values[grid.Point(i, j, k)] < 0.f;
                if (j > 0 && k > 0 && here != (grid.values[grid.Point(i + 1, j, k)] < 0.f)) {
                    quad({vertex(i, j - 1, k - 1), vertex(i, j, k - 1), vertex(i, j, k), vertex(i, j - 1, k)},
                         !here);
                }
                if (i > 0 && k > 0 && here != (grid.values[grid.Point(i, j + 1, k)] < 0.f)) {
                    quad({vertex(i - 1, j, k - 1), vertex(i - 1, j, k), vertex(i, j, k), vertex(i, j, k - 1)},
                         !here);
                }
                if (i > 0 && j > 0 && here != (grid.values[grid.Point(i, j, k + 1)] < 0.f)) {
                    quad({vertex(i - 1, j - 1, k), vertex(i, j - 1, k), vertex(i, j, k), vertex(i - 1, j, k)},
                         !here);
                }
            }
        }
    }
}

/// A quad over the four cells around each crossed grid edge, split along its shorter diagonal.
void JoinQuads(const Grid& grid, const std::vector<Slab>& slabs, SurfaceNetsResult& out) {
    const auto quad = [&](std::array<std::int32_t, 4> v, bool flip) {
        if (flip) {
            std::swap(v[1], v[3]);
        }
        const auto at = [&](int n) {
            return out.positions[static_cast<std::size_t>(v[static_cast<std::size_t>(n)])];
        };
        const auto index = [&](int n) { return static_cast<std::uint32_t>(v[static_cast<std::size_t>(n)]); };
        if (Math::SqrMagnitude(at(0) - at(2)) <= Math::SqrMagnitude(at(1) - at(3))) {
            out.indices.insert(out.indices.end(),
                               {index(0), index(1), index(2), index(0), index(2), index(3)});
        } else {
            out.indices.insert(out.indices.end(),
                               {index(0), index(1), index(3), index(1), index(2), index(3)});
        }
    };
    const auto vertex = [&](int i, int j, int k) { return grid.cellVertex[grid.Cell(i, j, k)]; };
    for (const Slab& slab : slabs) {
        for (const BlockRange& block : slab.active) {
            JoinBlockQuads(grid, block, vertex, quad);
        }
    }
}

} // namespace

SurfaceNetsResult SurfaceNets::Polygonise(const DistanceField& field, const SurfaceNetsSettings& settings) {
    SurfaceNetsResult out;
    if (field.Count() == 0 || settings.cell <= 0.f) {
        return out;
    }
    Grid grid;
    grid.cell = settings.cell;
    // One cell of margin all round keeps the outermost grid points outside the surface.
    grid.origin = settings.min - Vector3(settings.cell);
    const Vector3 size = settings.max - settings.min + Vector3(2.f * settings.cell);
    grid.nx = static_cast<int>(std::ceil(size.x / settings.cell)) + 1;
    grid.ny = static_cast<int>(std::ceil(size.y / settings.cell)) + 1;
    grid.nz = static_cast<int>(std::ceil(size.z / settings.cell)) + 1;
    grid.values.assign(static_cast<std::size_t>(grid.nx) * static_cast<std::size_t>(grid.ny) *
                           static_cast<std::size_t>(grid.nz),
                       settings.cell);
    grid.cellVertex.assign(static_cast<std::size_t>(grid.nx - 1) * static_cast<std::size_t>(grid.ny - 1) *
                               static_cast<std::size_t>(grid.nz - 1),
                           -1);
    const std::size_t threads = std::max<std::size_t>(settings.threads, 1);
    std::vector<Slab> slabs = EvaluateBlocks(field, grid, threads, out.evaluated);
    PlaceVertices(field, grid, slabs, threads, out);
    JoinQuads(grid, slabs, out);
    return out;
}

} // namespace Engine
