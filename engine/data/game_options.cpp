// Options and header feature switches (stand-in until they are read here).
#include "engine/data/game_options.h"

namespace {
bool g_collisionTree = false;
uint64_t g_featureMask = ~uint64_t{0};
}  // namespace

bool Options_CollisionTree() {
    return g_collisionTree;
}
void Options_SetCollisionTree(bool on) {
    g_collisionTree = on;
}
uint64_t Header_FeatureMask() {
    return g_featureMask;
}
void Header_SetFeatureMask(uint64_t mask) {
    g_featureMask = mask;
}
