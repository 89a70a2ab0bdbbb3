#include "tests/game/prop_model_capture.h"

#include <cmath>
#include <sstream>

namespace {

// The buffer holds 32-bit floats; every literal of the lists has at most
// four decimals, which a float of these magnitudes keeps, so the value is
// read back to four decimals.
double Literal(double stored) {
    const double r = std::round(stored * 10000.0) / 10000.0;
    return r == 0 ? 0.0 : r;
}

}  // namespace

std::map<int, std::vector<CapturedVertex>> CapturedVertices(const std::vector<std::string>& calls) {
    std::map<int, std::vector<CapturedVertex>> models;
    for (const std::string& line : calls) {
        std::istringstream in(line);
        std::string name;
        double m = 0;
        in >> name >> m;
        const bool element = name == "vertex_position_3d" || name == "vertex_colour" ||
                             name == "vertex_texcoord" || name == "vertex_normal";
        if (!element) continue;
        std::vector<CapturedVertex>& list = models[static_cast<int>(m)];
        if (name == "vertex_position_3d") {
            CapturedVertex v;
            in >> v.x >> v.y >> v.z;
            v.x = Literal(v.x), v.y = Literal(v.y), v.z = Literal(v.z);
            list.push_back(v);
            continue;
        }
        if (list.empty()) continue;
        CapturedVertex& v = list.back();
        if (name == "vertex_colour") in >> v.colour >> v.alpha;
        if (name == "vertex_texcoord") {
            in >> v.u >> v.v;
            v.u = Literal(v.u), v.v = Literal(v.v);
        }
        if (name == "vertex_normal") {
            v.hasNormal = true;
            in >> v.nx >> v.ny >> v.nz;
            v.nx = Literal(v.nx), v.ny = Literal(v.ny), v.nz = Literal(v.nz);
        }
    }
    return models;
}
