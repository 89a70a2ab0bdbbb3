// The vertices a prop model script writes, read back from the recorded
// vertex built-ins: one entry per model handle, in writing order.
#pragma once

#include <map>
#include <string>
#include <vector>

struct CapturedVertex {
    double x = 0, y = 0, z = 0;
    double colour = -1, alpha = -1;
    double u = 0, v = 0;
    bool hasNormal = false;
    double nx = 0, ny = 0, nz = 0;
};

// Parses "vertex_position_3d m x y z", "vertex_colour m c a",
// "vertex_texcoord m u v" and "vertex_normal m x y z" lines.
std::map<int, std::vector<CapturedVertex>> CapturedVertices(const std::vector<std::string>& calls);
