#include "tests/game/prop_model_capture.h"

#include <sstream>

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
            list.push_back(v);
            continue;
        }
        if (list.empty()) continue;
        CapturedVertex& v = list.back();
        if (name == "vertex_colour") in >> v.colour >> v.alpha;
        if (name == "vertex_texcoord") in >> v.u >> v.v;
        if (name == "vertex_normal") {
            v.hasNormal = true;
            in >> v.nx >> v.ny >> v.nz;
        }
    }
    return models;
}
