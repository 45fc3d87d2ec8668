/*
 * Shrinks a triangle mesh by repeatedly merging one end of an edge into the other, cheapest merge
 * first. The Simplifier constructor builds the face lists, the per-vertex error quadrics and the
 * group borders, and then queues the edges. Run pops candidates, drops those that are out of date
 * or refused by CanCollapse, and lets Collapse rewire the faces and queue the surviving vertex's
 * edges again. Result finally packs the remaining vertices and triangles. Queue entries are never
 * edited in place; version numbers per vertex show which of them still hold.
 */
#include "platform/render/MeshSimplifier.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <queue>

namespace Engine {

namespace {

/// A symmetric 4 × 4 quadric: the summed squared distances to a set of planes.
struct Quadric {
    std::array<double, 10> q{}; // xx xy xz xw yy yz yw zz zw ww

    // Stores the ten distinct products of (a, b, c, d) with itself, where the plane is n · p + d =
    // 0 and `n` has unit length, each scaled by `weight`.
    static Quadric Plane(const Vector3& n, double d, double weight) {
        const double a = n.x, b = n.y, c = n.z;
        Quadric r;
        r.q = {a * a, a * b, a * c, a * d, b * b, b * c, b * d, c * c, c * d, d * d};
        for (double& v : r.q) {
            v *= weight;
        }
        return r;
    }
    void Add(const Quadric& o) {
        for (std::size_t i = 0; i < q.size(); ++i) {
            q[i] += o.q[i];
        }
    }
    // Expands to weight × (n · p + d)² summed over the planes; the off-diagonal terms count twice
    // because just one half of the matrix is stored. For the plane y = 2 with weight 1, q[4] = 1,
    // q[6] = −2 and q[9] = 4, so a point at y = 5 gives 25 − 20 + 4 = 9, its distance 3 squared.
    double Error(const Vector3& p) const {
        const double x = p.x, y = p.y, z = p.z;
        return q[0] * x * x + 2 * q[1] * x * y + 2 * q[2] * x * z + 2 * q[3] * x + q[4] * y * y +
               2 * q[5] * y * z + 2 * q[6] * y + q[7] * z * z + 2 * q[8] * z + q[9];
    }
};

// A proposed move of `from` onto `to`, with the versions both vertices had when the cost was
// computed. If either has changed since, the cost and perhaps the edge itself are out of date.
struct Candidate {
    double cost;
    std::uint32_t from;
    std::uint32_t to;
    std::uint32_t fromVersion;
    std::uint32_t toVersion;
    // std::greater in the queue calls this, which puts the lowest cost on top.
    bool operator>(const Candidate& o) const { return cost > o.cost; }
};

class Simplifier {
public:
    // `groups` needs one entry per position and the indices must lie within the positions; neither
    // is checked. Indices left over after the last full three are ignored.
    Simplifier(const std::vector<Vector3>& positions, const std::vector<std::uint32_t>& indices,
               const std::vector<std::uint8_t>& groups, const MeshSimplifierSettings& settings)
        : p(positions)
        , groups(groups)
        , settings(settings)
        , vertexFaces(positions.size())
        , quadrics(positions.size())
        , versions(positions.size(), 0) {
        for (std::size_t f = 0; f + 2 < indices.size(); f += 3) {
            const auto face = static_cast<std::uint32_t>(faces.size());
            faces.push_back({indices[f], indices[f + 1], indices[f + 2]});
            alive.push_back(true);
            const Vector3 cross =
                Math::Cross(p[indices[f + 1]] - p[indices[f]], p[indices[f + 2]] - p[indices[f]]);
            const float area = Math::Magnitude(cross);
            // A triangle without area has no normal and adds no plane, but it is still listed as a
            // face below so that the connectivity stays complete. The cross product's length is
            // twice the triangle's area, a factor common to all faces, so the ranking of costs is
            // unaffected.
            if (area > 0.f) {
                const Vector3 n = cross / area;
                const Quadric plane =
                    Quadric::Plane(n, -static_cast<double>(Math::Dot(n, p[indices[f]])), area);
                for (int k = 0; k < 3; ++k) {
                    quadrics[indices[f + static_cast<std::size_t>(k)]].Add(plane);
                }
            }
            for (int k = 0; k < 3; ++k) {
                vertexFaces[indices[f + static_cast<std::size_t>(k)]].push_back(face);
            }
        }
        liveFaces = faces.size();
        // These flags are set once and need no update after a collapse. A vertex that is not on a
        // border has neighbours of its own group alone, so merging it into another brings no
        // foreign neighbour along.
        border.assign(p.size(), false);
        for (const auto& face : faces) {
            for (std::size_t k = 0; k < 3; ++k) {
                if (groups[face[k]] != groups[face[(k + 1) % 3]]) {
                    border[face[k]] = border[face[(k + 1) % 3]] = true;
                }
            }
        }
        // Each edge of a closed mesh runs a < b in one of its two triangles.
        for (const auto& face : faces) {
            for (int k = 0; k < 3; ++k) {
                const std::uint32_t a = face[static_cast<std::size_t>(k)];
                const std::uint32_t b = face[static_cast<std::size_t>((k + 1) % 3)];
                if (a < b) {
                    Push(a, b);
                }
            }
        }
    }

    SimplifiedMesh Run() {
        // On a closed mesh a collapse removes two triangles, so the result can end one below the
        // target: from 101 with a target of 100 it goes to 99. If the queue runs dry first, the
        // mesh stays above the target.
        while (liveFaces > settings.targetTriangles && !queue.empty()) {
            const Candidate c = queue.top();
            queue.pop();
            if (c.fromVersion != versions[c.from] || c.toVersion != versions[c.to] ||
                !CanCollapse(c.from, c.to)) {
                continue;
            }
            Collapse(c.from, c.to);
        }
        return Result();
    }

private:
    /// Whether `from` may move onto `to`: within one group, and a vertex on a border between groups
    /// only along that border, so the border stays where it was.
    bool Allowed(std::uint32_t from, std::uint32_t to) const {
        return groups[from] == groups[to] && (!border[from] || border[to]);
    }

    void Push(std::uint32_t a, std::uint32_t b) {
        // The cheaper way round that is allowed; should it be refused, the edge waits until its ends
        // change.
        Quadric sum = quadrics[a];
        sum.Add(quadrics[b]);
        // Infinity marks a direction that is not allowed. If `a` lies on a border and `b` of the
        // same group does not, only toA is finite and `b` moves onto `a`.
        const double toB = Allowed(a, b) ? sum.Error(p[b]) : std::numeric_limits<double>::infinity();
        const double toA = Allowed(b, a) ? sum.Error(p[a]) : std::numeric_limits<double>::infinity();
        if (std::isinf(toA) && std::isinf(toB)) {
            return;
        }
        if (toB <= toA) {
            queue.push({toB, a, b, versions[a], versions[b]});
        } else {
            queue.push({toA, b, a, versions[b], versions[a]});
        }
    }

    void Neighbours(std::uint32_t v, std::vector<std::uint32_t>& out) const {
        out.clear();
        for (const std::uint32_t f : vertexFaces[v]) {
            for (const std::uint32_t w : faces[f]) {
                if (w != v) {
                    out.push_back(w);
                }
            }
        }
        // Two faces around `v` usually name the same neighbour, so duplicates are removed; the
        // sorted order is also what set_intersection and binary_search in CanCollapse rely on.
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
    }

    bool CanCollapse(std::uint32_t from, std::uint32_t to) {
        Neighbours(from, around);
        Neighbours(to, aroundTo);
        shared.clear();
        std::set_intersection(around.begin(), around.end(), aroundTo.begin(), aroundTo.end(),
                              std::back_inserter(shared));
        // The two shared neighbours are the tips of the two triangles on the edge. A third one,
        // joined to both ends without a triangle between, would have its two edges merged into one
        // carrying four triangles. The search confirms that the ends are still joined.
        if (shared.size() != 2 || !std::binary_search(around.begin(), around.end(), to)) {
            return false;
        }
        // No remaining triangle of `from` may turn over or fold steeply.
        for (const std::uint32_t f : vertexFaces[from]) {
            const auto& face = faces[f];
            // Triangles holding both ends disappear in the collapse, so their direction does not
            // matter.
            if (std::find(face.begin(), face.end(), to) != face.end()) {
                continue;
            }
            std::array<Vector3, 3> moved{p[face[0]], p[face[1]], p[face[2]]};
            const Vector3 before = Math::Cross(moved[1] - moved[0], moved[2] - moved[0]);
            for (std::size_t k = 0; k < 3; ++k) {
                if (face[k] == from) {
                    moved[k] = p[to];
                }
            }
            const Vector3 after = Math::Cross(moved[1] - moved[0], moved[2] - moved[0]);
            if (Math::SqrMagnitude(before) <= 0.f) {
                continue; // a sliver the polygoniser left has no direction to keep
            }
            const float lengths = Math::Magnitude(before) * Math::Magnitude(after);
            // Multiplying by the lengths avoids a division. A cosine of 0.3 allows a turn of about
            // 72°, measured from the triangle as it stands now, after earlier collapses. A
            // triangle that would lose all its area is refused too.
            if (lengths <= 0.f || Math::Dot(before, after) < settings.minNormalCosine * lengths) {
                return false;
            }
        }
        return true;
    }

    // Expects CanCollapse to have just accepted the same pair.
    void Collapse(std::uint32_t from, std::uint32_t to) {
        for (const std::uint32_t f : vertexFaces[from]) {
            auto& face = faces[f];
            if (std::find(face.begin(), face.end(), to) != face.end()) {
                alive[f] = false;
                --liveFaces;
                for (const std::uint32_t w : face) {
                    // The list of `from` is being walked by the outer loop, so erasing from it
                    // here would invalidate the iteration; it is cleared as a whole afterwards.
                    if (w != from) {
                        auto& list = vertexFaces[w];
                        list.erase(std::remove(list.begin(), list.end(), f), list.end());
                    }
                }
                continue;
            }
            // Replacing the index in place keeps the triangle's winding.
            std::replace(face.begin(), face.end(), from, to);
            vertexFaces[to].push_back(f);
        }
        vertexFaces[from].clear();
        // The survivor inherits the planes of the merged vertex, so later costs still measure the
        // distance to the original surface rather than to the simplified one.
        quadrics[to].Add(quadrics[from]);
        // Makes every queued candidate that names either vertex stale. The edges around `to` are
        // then queued again with fresh costs, and those of `from` are gone.
        ++versions[from];
        ++versions[to];
        Neighbours(to, around);
        for (const std::uint32_t w : around) {
            Push(w, to);
        }
    }

    SimplifiedMesh Result() const {
        SimplifiedMesh out;
        std::vector<std::uint32_t> remap(p.size(), 0);
        for (std::uint32_t v = 0; v < p.size(); ++v) {
            // A vertex without live faces was merged away or never used. With vertices 0, 2 and 5
            // kept, remap[5] is 2.
            if (!vertexFaces[v].empty()) {
                remap[v] = static_cast<std::uint32_t>(out.keptVertices.size());
                out.keptVertices.push_back(v);
            }
        }
        for (std::size_t f = 0; f < faces.size(); ++f) {
            // Removed faces stay in the array with their old indices, so that face numbers remain
            // valid, and have to be skipped here.
            if (alive[f]) {
                for (const std::uint32_t v : faces[f]) {
                    out.indices.push_back(remap[v]);
                }
            }
        }
        return out;
    }

    // References to the caller's arrays, which must outlive this object.
    const std::vector<Vector3>& p;
    const std::vector<std::uint8_t>& groups;
    MeshSimplifierSettings settings;
    std::vector<std::array<std::uint32_t, 3>> faces;
    std::vector<bool> alive;
    std::vector<bool> border;
    std::size_t liveFaces = 0;
    // Per vertex, the live faces that use it; Collapse keeps this in step with `faces` and
    // `alive`.
    std::vector<std::vector<std::uint32_t>> vertexFaces;
    std::vector<Quadric> quadrics;
    std::vector<std::uint32_t> versions;
    std::priority_queue<Candidate, std::vector<Candidate>, std::greater<Candidate>> queue;
    // Scratch lists kept between calls to reuse their memory. Collapse walks `around` while
    // calling Push, so Push must not overwrite it.
    std::vector<std::uint32_t> around, aroundTo, shared;
};

} // namespace

SimplifiedMesh MeshSimplifier::Simplify(const std::vector<Vector3>& positions,
                                        const std::vector<std::uint32_t>& indices,
                                        const std::vector<std::uint8_t>& groups,
                                        const MeshSimplifierSettings& settings) {
    // The temporary Simplifier lasts until Run has returned its result by value, so its references
    // to the arguments stay valid throughout.
    return Simplifier(positions, indices, groups, settings).Run();
}

} // namespace Engine
