// The big rock (one smooth mesh over 24 corners, with the two texture
// exceptions of its list) and the three cars (two stacked tapered boxes,
// flat shaded; car 2 and car 3 share one list).
#include "engine/script/stack_trace.h"
#include "game/game_names.h"
#include "game/game_values.h"
#include "game/models/prop_model_builder.h"

namespace {

// B1..B14 (0..13), M1..M8 (14..21), T1, T2 (22, 23), each with the normal
// and texture pair every vertex at it carries.
const PropVertex kRockCorners[24] = {
    {-2, 11, 0, -0.7709, -0.2469, 0.5872, 0, 0.0729},
    {0, 97, 0, -0.7147, 0.2606, 0.6491, 0, 0.6708},
    {8, 104, 0, -0.264, 0.751, 0.6052, 0.0463, 0.7438},
    {48, 107, 0, -0.5035, 0.6328, 0.5883, 0.2546, 0.7437},
    {54, 129, 0, -0.7795, 0.2905, 0.5549, 0.2546, 0.9188},
    {58, 136, 0, -0.4024, 0.7542, 0.5189, 0.3009, 0.9917},
    {210, 135, 0, 0.2506, 0.8108, 0.529, 0.9537, 0.9917},
    {215, 129, 0, 0.7967, 0.2799, 0.5357, 1, 0.9188},
    {218, 59, 0, 0.8712, -0.1962, 0.45, 1, 0.4083},
    {212, 48, 0, 0.4594, -0.7042, 0.5414, 0.9537, 0.3354},
    {160, 44, 0, 0.4366, -0.7064, 0.5571, 0.7222, 0.3354},
    {158, 7, 0, 0.8062, -0.2514, 0.5355, 0.7222, 0.0729},
    {151, -2, 0, 0.3458, -0.7828, 0.5173, 0.6759, 0},
    {5, 2, 0, -0.2655, -0.8026, 0.5341, 0.0463, 0},
    {30, 30, 50, -0.5366, -0.3256, 0.7785, 0.1389, 0.2187},
    {40, 72, 50, -0.4207, 0.4445, 0.7908, 0.1852, 0.525},
    {75, 82, 50, -0.4364, 0.4956, 0.7509, 0.3472, 0.5979},
    {85, 116, 50, -0.3367, 0.6132, 0.7146, 0.3935, 0.8458},
    {186, 106, 50, 0.4041, 0.5193, 0.753, 0.8611, 0.7729},
    {196, 76, 50, 0.5422, -0.424, 0.7254, 0.9074, 0.5542},
    {136, 66, 50, 0.513, -0.4376, 0.7385, 0.6296, 0.4813},
    {126, 20, 50, 0.3181, -0.611, 0.725, 0.5833, 0.1458},
    {80, 50, 70, -0.0424, -0.0288, 0.9987, 0.3704, 0.3646},
    {126, 88, 70, 0.0257, 0.0306, 0.9992, 0.5833, 0.6417},
};

// The enumerators are direct indexes into kRockCorners, so their order must match the rows of that
// table. Inserting or moving a name without its row would attach triangles to the wrong corners.
enum RockCorner {
    B1,
    B2,
    B3,
    B4,
    B5,
    B6,
    B7,
    B8,
    B9,
    B10,
    B11,
    B12,
    B13,
    B14,
    // M1 has the value 14 and starts the ring of eight corners at z = 50, after the fourteen
    // ground corners at z = 0.
    M1,
    M2,
    M3,
    M4,
    M5,
    M6,
    M7,
    M8,
    // T1 and T2 have the values 22 and 23 and form the ridge at z = 70.
    T1,
    T2
};

// Expands the indexed mesh into a plain list of 32 x 3 = 96 vertices. No smoothing call follows,
// because the table already holds finished normals; a corner repeated in several triangles brings
// the same normal each time, and that makes the surface look smooth.
std::vector<PropVertex> Rock() {
    // The side band (1..22) once round the rock, then the cap (23..32).
    static const RockCorner kTriangles[32][3] = {
        {M1, B1, B14},  {M1, M2, B2},   {B2, B1, M1},  {M2, B3, B2},   {M3, B4, B3},  {B3, M2, M3},
        {M3, B5, B4},   {M3, M4, B5},   {M4, B6, B5},  {B6, M4, B7},   {M4, M5, B7},  {M5, B8, B7},
        {B8, M5, M6},   {B8, M6, B9},   {M6, B10, B9}, {B11, B10, M6}, {M6, M7, B11}, {M7, M8, B12},
        {M7, B12, B11}, {B13, B12, M8}, {M8, M1, B14}, {B14, B13, M8}, {T1, M8, M7},  {T1, M1, M8},
        {T1, M2, M1},   {M3, M2, T1},   {T2, T1, M7},  {M3, T1, T2},   {M4, M3, T2},  {T2, M5, M4},
        {M5, T2, M6},   {T2, M7, M6},
    };
    std::vector<PropVertex> v;
    for (int t = 0; t < 32; ++t) {
        // The three corners are added in the written order, which sets the winding of the
        // triangle, so the entries of a row may be rotated but not swapped.
        for (RockCorner c : kTriangles[t]) {
            // This is a copy, so the adjustments below affect a single vertex and leave the table
            // as it is for the other triangles using that corner.
            PropVertex p = kRockCorners[c];
            // The two halfway values written the other way in one triangle.
            if (t + 1 == 5 && c == B3) p.v = 0.7437;
            // The numbers 5 and 21 count triangles from one, while t counts from zero. Triangle 5
            // is {M3, B4, B3} and triangle 21 is {M8, M1, B14}. Reordering kTriangles means
            // updating both numbers, otherwise the conditions stop matching or hit another
            // triangle.
            if (t + 1 == 21 && c == M1) p.v = 0.2188;
            v.push_back(p);
        }
    }
    return v;
}

// One flat face: four corners in order round the quad, each with position and texture pair, then
// the single normal that all of them receive. The tables below are filled by position, so the
// field order matters.
struct CarQuad {
    PropCorner a, b, c, d;
    double nx, ny, nz;
};

// The parameter is a reference to an array of exactly ten, so a table of another size does not
// compile. Normals are passed through as written and are not derived from the corners; moving a
// corner means working out its normal again.
std::vector<PropVertex> Quads(const CarQuad (&quads)[10]) {
    std::vector<PropVertex> v;
    for (const CarQuad& q : quads) PropModel_Quad(v, q.a, q.b, q.c, q.d, q.nx, q.ny, q.nz);
    return v;
}

// The first five quads are the lower box, from 80 x 40 at the ground to 72 x 36 at z = 10. The
// other five are the cabin, from z = 10 to z = 20. Neither box has an underside, and the top of
// the lower box is drawn whole, even beneath the cabin.
std::vector<PropVertex> Car() {
    // Normals follow from the slopes. The lower side moves in by 2 over a height of 10, so its
    // normal is (0, 10, 2) divided by its length, or 0.9806 and 0.1961. The windscreen end runs
    // from x = 19 to 7.6, giving (10, 0, 11.4) and so 0.6594 and 0.7518.
    static const CarQuad kQuads[10] = {
        {{-36, -18, 10, 0.05, 0.05},
         {36, -18, 10, 0.95, 0.05},
         {36, 18, 10, 0.95, 0.95},
         {-36, 18, 10, 0.05, 0.95},
         0,
         0,
         1},
        {{-40, 20, 0, 0, 1},
         {-36, 18, 10, 0.05, 0.95},
         {36, 18, 10, 0.95, 0.95},
         {40, 20, 0, 1, 1},
         0,
         0.9806,
         0.1961},
        {{40, -20, 0, 1, 0},
         {36, -18, 10, 0.95, 0.05},
         {-36, -18, 10, 0.05, 0.05},
         {-40, -20, 0, 0, 0},
         0,
         -0.9806,
         0.1961},
        {{-40, -20, 0, 0, 0},
         {-36, -18, 10, 0.05, 0.05},
         {-36, 18, 10, 0.05, 0.95},
         {-40, 20, 0, 0, 1},
         -0.9285,
         0,
         0.3714},
        {{40, 20, 0, 1, 1},
         {36, 18, 10, 0.95, 0.95},
         {36, -18, 10, 0.95, 0.05},
         {40, -20, 0, 1, 0},
         0.9285,
         0,
         0.3714},
        {{-33.6, -16.2, 20, 0.08, 0.095},
         {7.6, -16.2, 20, 0.5888, 0.095},
         {7.6, 16.2, 20, 0.5888, 0.905},
         {-33.6, 16.2, 20, 0.08, 0.905},
         0,
         0,
         1},
        {{-36, 18, 10, 0.05, 0.95},
         {-33.6, 16.2, 20, 0.08, 0.905},
         {7.6, 16.2, 20, 0.5888, 0.905},
         {19, 18, 10, 0.7313, 0.95},
         0,
         0.9842,
         0.1772},
        {{19, -18, 10, 0.7313, 0.05},
         {7.6, -16.2, 20, 0.5888, 0.095},
         {-33.6, -16.2, 20, 0.08, 0.095},
         {-36, -18, 10, 0.05, 0.05},
         0,
         -0.9842,
         0.1772},
        {{-36, -18, 10, 0.05, 0.05},
         {-33.6, -16.2, 20, 0.08, 0.095},
         {-33.6, 16.2, 20, 0.08, 0.905},
         {-36, 18, 10, 0.05, 0.95},
         -0.9724,
         0,
         0.2334},
        {{19, 18, 10, 0.7313, 0.95},
         {7.6, 16.2, 20, 0.5888, 0.905},
         {7.6, -16.2, 20, 0.5888, 0.095},
         {19, -18, 10, 0.7313, 0.05},
         0.6594,
         0,
         0.7518},
    };
    return Quads(kQuads);
}

// The lower box has the same positions as in Car, but the cabin starts at x = -26 instead of -36,
// which leaves a strip of deck 10 long uncovered behind it. The v values of the inner corners
// differ too, so the two tables cannot share rows for the lower box.
std::vector<PropVertex> FlatCabinCar() {
    // The cabin's rear face moves 12.4 in x over a height of 10, so its normal is (-10, 0, 12.4)
    // divided by its length, or -0.6278 and 0.7784.
    static const CarQuad kQuads[10] = {
        {{-36, -18, 10, 0.05, 0.0344},
         {36, -18, 10, 0.95, 0.0344},
         {36, 18, 10, 0.95, 0.9656},
         {-36, 18, 10, 0.05, 0.9656},
         0,
         0,
         1},
        {{-40, 20, 0, 0, 1},
         {-36, 18, 10, 0.05, 0.9656},
         {36, 18, 10, 0.95, 0.9656},
         {40, 20, 0, 1, 1},
         0,
         0.9806,
         0.1961},
        {{40, -20, 0, 1, 0},
         {36, -18, 10, 0.95, 0.0344},
         {-36, -18, 10, 0.05, 0.0344},
         {-40, -20, 0, 0, 0},
         0,
         -0.9806,
         0.1961},
        {{-40, -20, 0, 0, 0},
         {-36, -18, 10, 0.05, 0.0344},
         {-36, 18, 10, 0.05, 0.9656},
         {-40, 20, 0, 0, 1},
         -0.9285,
         0,
         0.3714},
        {{40, 20, 0, 1, 1},
         {36, 18, 10, 0.95, 0.9656},
         {36, -18, 10, 0.95, 0.0344},
         {40, -20, 0, 1, 0},
         0.9285,
         0,
         0.3714},
        {{-13.6, -16.2, 20, 0.33, 0.0794},
         {7.6, -16.2, 20, 0.5888, 0.0794},
         {7.6, 16.2, 20, 0.5888, 0.9206},
         {-13.6, 16.2, 20, 0.33, 0.9206},
         0,
         0,
         1},
        {{-26, 18, 10, 0.175, 0.9656},
         {-13.6, 16.2, 20, 0.33, 0.9206},
         {7.6, 16.2, 20, 0.5888, 0.9206},
         {19, 18, 10, 0.7313, 0.9656},
         0,
         0.9842,
         0.1772},
        {{19, -18, 10, 0.7313, 0.0344},
         {7.6, -16.2, 20, 0.5888, 0.0794},
         {-13.6, -16.2, 20, 0.33, 0.0794},
         {-26, -18, 10, 0.175, 0.0344},
         0,
         -0.9842,
         0.1772},
        {{-26, -18, 10, 0.175, 0.0344},
         {-13.6, -16.2, 20, 0.33, 0.0794},
         {-13.6, 16.2, 20, 0.33, 0.9206},
         {-26, 18, 10, 0.175, 0.9656},
         -0.6278,
         0,
         0.7784},
        {{19, 18, 10, 0.7313, 0.9656},
         {7.6, 16.2, 20, 0.5888, 0.9206},
         {7.6, -16.2, 20, 0.5888, 0.0794},
         {19, -18, 10, 0.7313, 0.0344},
         0.6594,
         0,
         0.7518},
    };
    return Quads(kQuads);
}

// The common last step of the rock and car scripts. It sets the script's return value to 0 and
// hands the finished vertices on together with the variable reference that tells the models apart.
RValue* Own(const CompiledVariableRef& global, const std::vector<PropVertex>& list, CInstance* self,
            CInstance* other, RValue* result) {
    *result = RValue::Real(0);
    // The vertex kind says that normals and texture pairs are present, which holds for the rock's
    // table rows and for the car quads alike.
    PropModel_Build(self, other, global, PropVertexScript::kNormalTexture, list);
    return result;
}

}  // namespace

RValue* vtl_Script_scr_mod_big_rock(CInstance* self, CInstance* other, RValue* result, int,
                                    RValue**) {
    StackTraceScope frame(__func__);
    // A function-local static is initialised once, on the first call, so the table expansion is
    // not repeated and the reference given to Own stays valid afterwards.
    static const std::vector<PropVertex> list = Rock();
    return Own(uv::mod_big_rock, list, self, other, result);
}

RValue* vtl_Script_scr_mod_car(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
    StackTraceScope frame(__func__);
    static const std::vector<PropVertex> list = Car();
    return Own(uv::mod_car, list, self, other, result);
}

RValue* vtl_Script_scr_mod_car_2(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
    StackTraceScope frame(__func__);
    // This script and the one for car 3 each keep their own static copy, filled by the same
    // function. A change to FlatCabinCar therefore reaches both cars, and a difference between
    // them would need a separate table.
    static const std::vector<PropVertex> list = FlatCabinCar();
    return Own(uv::mod_car_2, list, self, other, result);
}

RValue* vtl_Script_scr_mod_car_3(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
    StackTraceScope frame(__func__);
    static const std::vector<PropVertex> list = FlatCabinCar();
    // Only the variable reference differs from the car 2 script.
    return Own(uv::mod_car_3, list, self, other, result);
}
