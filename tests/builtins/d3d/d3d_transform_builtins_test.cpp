// World transforms and their 51-entry stack, the matrix built-ins, the
// frustum and the layer format's matrix stack, checked on the numbers the
// renderer's world matrix and the results hold.
#include <cmath>

#include "engine/runtime/ref_array.h"
#include "tests/builtins/d3d/d3d_fixture.h"

namespace {

using D3DTransformBuiltins = D3DBuiltinsTest;
using D3DMatrixStackBuiltins = D3DLayerBuiltinsTest;

// Compares element by element within 1e-5, which allows for matrices held as floats. The size
// assertion returns from this helper only, so the calling test goes on after a mismatch.
void ExpectNear(const std::vector<double>& got, const std::vector<double>& want, const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-5) << what << " " << i;
}

// Sends a point through the current world matrix and returns the three coordinates, so a test can
// check what a transform does without naming matrix elements.
std::vector<double> Vertex(double x, double y, double z) {
    return D3DBuiltinsTest::Reals(CallBuiltin("d3d_transform_vertex", {N(x), N(y), N(z)}));
}

// Fixes the order of composition and the sense of rotation: a turn of 90 about z takes (1, 0, 0)
// to (0, -1, 0), and an added transform works on the result of the earlier ones.
TEST_F(D3DTransformBuiltins, SetReplacesAndAddAppliesAfterWhatIsThere) {
    Call("d3d_transform_set_rotation_z", {N(90)});
    ExpectNear(Vertex(1, 0, 0), {0, -1, 0}, "turned");
    Call("d3d_transform_add_translation", Ns({5, 0, 0}));
    ExpectNear(Vertex(1, 0, 0), {5, -1, 0}, "turned, then moved");
    // The other order moves first, then turns the moved point.
    Call("d3d_transform_set_translation", Ns({5, 0, 0}));
    // Traced for (1, 0, 0): the move gives (6, 0, 0) and the turn takes that to (0, -6, 0). The
    // set call before it has discarded the earlier turn; otherwise the point would be turned
    // twice.
    Call("d3d_transform_add_rotation_z", {N(90)});
    ExpectNear(Vertex(1, 0, 0), {0, -6, 0}, "moved, then turned");
    Call("d3d_transform_set_scaling", Ns({2, 3, 4}));
    ExpectNear(Vertex(1, 1, 1), {2, 3, 4}, "scaled");
    // The factors multiply with those already there: x becomes 2 * 2 = 4, while y and z keep 3 and
    // 4.
    Call("d3d_transform_add_scaling", Ns({2, 1, 1}));
    ExpectNear(Vertex(1, 1, 1), {4, 3, 4}, "scaled twice");
    Call("d3d_transform_set_identity");
    ExpectNear(Vertex(7, 8, 9), {7, 8, 9}, "identity");
}

TEST_F(D3DTransformBuiltins, AnAxisRotationAboutXOfAnyLengthIsRotationX) {
    for (double angle : {30.0, -75.0, 180.0}) {
        Call("d3d_transform_set_rotation_x", {N(angle)});
        // The reference matrix is copied before the axis form replaces the world matrix.
        const std::vector<double> x = World();
        for (double length : {1.0, 2.0}) {
            // Lengths 1 and 2 have to give the same matrix, which holds only if the axis is scaled
            // to length 1 before it is used.
            Call("d3d_transform_set_rotation_axis", Ns({length, 0, 0, angle}));
            ExpectNear(World(), x, "axis x");
        }
        Call("d3d_transform_set_rotation_y", {N(angle)});
        const std::vector<double> y = World();
        Call("d3d_transform_set_rotation_axis", Ns({0, 3, 0, angle}));
        ExpectNear(World(), y, "axis y");
    }
    // Added rotations turn after what is there, like the other add_ forms.
    Call("d3d_transform_set_translation", Ns({0, 1, 0}));
    Call("d3d_transform_add_rotation_axis", Ns({0, 0, 2, 90}));
    // The origin moves to (0, 1, 0) and the turn then takes it to (1, 0, 0). In the other order
    // the origin would stay put under the turn and end at (0, 1, 0).
    ExpectNear(Vertex(0, 0, 0), {1, 0, 0}, "moved then turned about z");
}

// Each saved matrix is a move by its own index, so popping shows both how many were kept and in
// what order.
TEST_F(D3DTransformBuiltins, TheStackHoldsFiftyOneMatricesAndRefusesTheFiftySecond) {
    EXPECT_EQ(Call("d3d_transform_stack_empty"), 1);
    for (int i = 0; i < 51; ++i) {
        Call("d3d_transform_set_translation", Ns({static_cast<double>(i), 0, 0}));
        ASSERT_EQ(Call("d3d_transform_stack_push"), 1) << i;
    }
    // The matrix offered to the full stack is a move by 99, a value that would stand out if the
    // refused push had overwritten a saved entry.
    Call("d3d_transform_set_translation", Ns({99, 0, 0}));
    EXPECT_EQ(Call("d3d_transform_stack_push"), 0);
    // The 51 saved ones are intact: they come back newest first.
    for (int i = 50; i >= 0; --i) {
        ASSERT_EQ(Call("d3d_transform_stack_pop"), 1) << i;
        // Element 12 is the x part of the translation, since moves are held in the last row of the
        // sixteen values.
        EXPECT_EQ(World()[12], i);
    }
    // With the stack empty again, pop, top and discard all answer 0. The move by 3 is set first to
    // show that none of them alters the world matrix.
    Call("d3d_transform_set_translation", Ns({3, 0, 0}));
    for (const char* name :
         {"d3d_transform_stack_pop", "d3d_transform_stack_top", "d3d_transform_stack_discard"})
        EXPECT_EQ(Call(name), 0) << name;
    EXPECT_EQ(World()[12], 3);
}

TEST_F(D3DTransformBuiltins, TopRestoresWithoutDroppingAndDiscardDropsWithoutRestoring) {
    Call("d3d_transform_set_translation", Ns({1, 2, 3}));
    Call("d3d_transform_stack_push");
    // Runs twice with the identity set in between: the second round can succeed only if the first
    // top left the entry on the stack.
    for (int i = 0; i < 2; ++i) {
        Call("d3d_transform_set_identity");
        EXPECT_EQ(Call("d3d_transform_stack_top"), 1);
        ExpectNear(Vertex(0, 0, 0), {1, 2, 3}, "top");
    }
    EXPECT_EQ(Call("d3d_transform_stack_empty"), 0);
    // The scaling differs from the saved move, so if discard restored the matrix as pop does, (1,
    // 1, 1) would come out as (2, 3, 4) and not (2, 2, 2).
    Call("d3d_transform_set_scaling", Ns({2, 2, 2}));
    EXPECT_EQ(Call("d3d_transform_stack_discard"), 1);
    ExpectNear(Vertex(1, 1, 1), {2, 2, 2}, "after discard");
    EXPECT_EQ(Call("d3d_transform_stack_empty"), 1);
    Call("d3d_transform_stack_push");
    Call("d3d_transform_stack_clear");
    EXPECT_EQ(Call("d3d_transform_stack_empty"), 1);
}

// The nine arguments are the move, the three angles and the three scales. Unit vectors are sent
// through combined turns because the order of the rotations shows only when two of them are
// present.
TEST_F(D3DTransformBuiltins, MatrixBuildTurnsAboutYThenXThenZScalesAndMoves) {
    auto Build = [](std::initializer_list<double> a) {
        return CallBuiltin("matrix_build", D3DBuiltinsTest::Ns(a));
    };
    ExpectNear(Reals(Build({4, 5, 6, 0, 0, 0, 1, 1, 1})),
               {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1}, "plain move");
    // With x before z, (0, 0, 1) goes to (0, 1, 0) and then to (1, 0, 0). With z first, (1, 0, 0)
    // would end at (0, 0, 1) and not at the wanted (0, -1, 0).
    RValue m = Build({0, 0, 0, 90, 0, 90, 1, 1, 1});
    struct Row {
        double x, y, z;
        std::vector<double> want;
    };
    for (const Row& r :
         {Row{1, 0, 0, {0, -1, 0}}, Row{0, 1, 0, {0, 0, -1}}, Row{0, 0, 1, {1, 0, 0}}})
        ExpectNear(Reals(CallBuiltin("matrix_transform_vertex", {m, N(r.x), N(r.y), N(r.z)})),
                   r.want, "x and z turned");
    // Turned about y before x: (1, 0, 0) goes to (0, 0, 1), then to (0, 1, 0).
    m = Build({0, 0, 0, 90, 90, 0, 1, 1, 1});
    ExpectNear(Reals(CallBuiltin("matrix_transform_vertex", {m, N(1), N(0), N(0)})), {0, 1, 0},
               "y turned before x");
    // Tells scaling after the turn from scaling before it. The point (1, 0, 0) turns to (0, -1,
    // 0), where a stretch of x has no effect, and (0, 1, 0) turns to (1, 0, 0) and is then doubled
    // to (2, 0, 0).
    m = Build({0, 0, 0, 0, 0, 90, 2, 1, 1});
    ExpectNear(Reals(CallBuiltin("matrix_transform_vertex", {m, N(1), N(0), N(0)})), {0, -1, 0},
               "stretched after the turn");
    ExpectNear(Reals(CallBuiltin("matrix_transform_vertex", {m, N(0), N(1), N(0)})), {2, 0, 0},
               "stretched after the turn");
    // Three arguments in place of nine are refused with an error.
    Build({1, 2, 3});
    EXPECT_TRUE(Raised("Illegal argument count or type"));
}

// From e = (2, 3, 4) towards a point 10 along +x with up 5 along +z: the
// forward axis d = (1, 0, 0), right r = up x d = (0, 1, 0), up u = d x r =
// (0, 0, 1) as the columns of the first three rows, and row 3 the eye's
// coordinates along each, negated.
TEST_F(D3DTransformBuiltins, LookAtRowsHoldRightUpAndForward) {
    // The last row follows from the eye (2, 3, 4): its coordinate along right is 3, along up 4 and
    // along forward 2, giving -3, -4, -2. The up vector has length 5, so the unit axes also show
    // that it is normalised.
    ExpectNear(Reals(CallBuiltin("matrix_build_lookat", Ns({2, 3, 4, 12, 3, 4, 0, 0, 5}))),
               {0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, -3, -4, -2, 1}, "look-at");
    // The same camera through d3d_set_projection lands in the view slot.
    Call("d3d_set_projection", Ns({2, 3, 4, 12, 3, 4, 0, 0, 5}));
    ExpectNear(std::vector<double>(MatrixState.slots[kMatrixView],
                                   MatrixState.slots[kMatrixView] + 16),
               {0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, -3, -4, -2, 1}, "view");
}

TEST_F(D3DTransformBuiltins, MatrixSetAndGetRoundTripAndRefuseBadMatrices) {
    std::vector<double> values;
    // Adding 0.1 gives values a float cannot hold exactly, so what comes back is the narrowed
    // number. The expected list is cast to float for that reason and can then be compared for
    // equality.
    for (int i = 0; i < 16; ++i) values.push_back(i + 0.1);
    CallBuiltin("matrix_set", {N(2), Array(values)});
    std::vector<double> want;
    for (double v : values) want.push_back(static_cast<float>(v));
    EXPECT_EQ(Reals(CallBuiltin("matrix_get", {N(2)})), want);
    // Matrix type 2 is the world matrix: what was set through the built-in is what the renderer's
    // world slot holds.
    EXPECT_EQ(World(), want);
    // Elements that are not reals are read as numbers: a string by its
    // leading number, a boolean widened.
    RValue mixed = Array(values);
    const RValue text = S("7.25 units"), flag = RValue::Bool(true);
    SetArrayElement(&mixed, &text, 3);
    SetArrayElement(&mixed, &flag, 4);
    CallBuiltin("matrix_set", {N(2), mixed});
    std::vector<double> read = want;
    // Both replacements, 7.25 and 1, are exact in a float and need no narrowing.
    read[3] = 7.25;
    read[4] = 1;
    EXPECT_EQ(World(), read);
    // Puts the plain matrix back, so that after the refused calls below the world can be compared
    // with the original list.
    CallBuiltin("matrix_set", {N(2), Array(values)});

    // Fifteen elements, one short of a matrix. The same list serves again for
    // matrix_transform_vertex further down.
    values.pop_back();
    CallBuiltin("matrix_set", {N(2), Array(values)});
    EXPECT_TRUE(Raised("Illegal matrix"));
    CallBuiltin("matrix_set", {N(2), N(5)});
    EXPECT_TRUE(Raised("Illegal matrix"));
    // Neither the short array nor the plain number has changed any element: the argument is
    // checked before the world matrix is written.
    EXPECT_EQ(World(), want);
    // Types 0 to 2 are the slots the tests here set; 3 is refused by the getter with a message of
    // its own.
    CallBuiltin("matrix_get", {N(3)});
    EXPECT_TRUE(Raised("Illegal matrix type"));
    // A short matrix is refused rather than read past its end.
    CallBuiltin("matrix_transform_vertex", {Array(values), N(1), N(1), N(1)});
    EXPECT_TRUE(Raised("Illegal matrix"));
    // A value that is no array gets a different message here than a short array does, while
    // matrix_set reports both as an illegal matrix.
    CallBuiltin("matrix_transform_vertex", {N(1), N(1), N(1), N(1)});
    EXPECT_TRUE(Raised("Illegal argument type"));
}

// The wanted elements follow from the arguments. Orthographic with depths 1 and 11 has a depth
// scale of 1/(11 - 1) = 0.1 and an offset of -0.1. Perspective with size 2 by 4 and depths 1 and 3
// has 2 * 1/2 = 1, 2 * 1/4 = 0.5, 3/(3 - 1) = 1.5 and -1.5.
TEST_F(D3DTransformBuiltins, ProjectionsAndTheirZeroChecks) {
    ExpectNear(Reals(CallBuiltin("matrix_build_projection_ortho", Ns({640, 480, 1, 11}))),
               {2.0 / 640, 0, 0, 0, 0, 2.0 / 480, 0, 0, 0, 0, 0.1, 0, 0, 0, -0.1, 1}, "ortho");
    ExpectNear(Reals(CallBuiltin("matrix_build_projection_perspective", Ns({2, 4, 1, 3}))),
               {1, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, 1.5, 1, 0, 0, -1.5, 0}, "perspective");
    const std::vector<double> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Equal depths would divide by zero. The builder answers the identity for them, whereas a
    // width or height of zero raises an error.
    ExpectNear(Reals(CallBuiltin("matrix_build_projection_perspective", Ns({2, 4, 5, 5}))),
               identity, "znear = zfar");
    // The orthographic builder never refuses: degenerate sizes give the identity.
    ExpectNear(Reals(CallBuiltin("matrix_build_projection_ortho", Ns({0, 480, 1, 11}))), identity,
               "ortho, width 0");
    ExpectNear(Reals(CallBuiltin("matrix_build_projection_ortho", Ns({640, 480, 7, 7}))),
               identity, "ortho, znear = zfar");
    // NaN is unequal to zero, so a plain comparison with zero would let it through; the identity
    // is expected here all the same.
    ExpectNear(Reals(CallBuiltin("matrix_build_projection_ortho", Ns({640, std::nan(""), 1, 11}))),
               identity, "ortho, height NaN");
    EXPECT_FALSE(Raised(""));
    CallBuiltin("matrix_build_projection_perspective", Ns({2, 0, 1, 3}));
    EXPECT_TRUE(Raised("can't have width or height of zero"));
    CallBuiltin("matrix_build_projection_perspective_fov", Ns({0, 1, 1, 3}));
    EXPECT_TRUE(Raised("can't have fov or aspect of zero"));
    // A NaN aspect is refused with the same message as a zero one.
    CallBuiltin("matrix_build_projection_perspective_fov", Ns({60, std::nan(""), 1, 3}));
    EXPECT_TRUE(Raised("can't have fov or aspect of zero"));
    // Half of 90 degrees has a tangent of 1, so the y scale is 1 and the x scale is that divided
    // by the aspect, 0.5. The depths 1 and 3 give the same 1.5 and -1.5 as above.
    ExpectNear(Reals(CallBuiltin("matrix_build_projection_perspective_fov", Ns({90, 2, 1, 3}))),
               {0.5, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.5, 1, 0, 0, -1.5, 0}, "fov");
}

// The origin tells the two orders apart: moved to (1, 0, 0) and then turned it ends at (0, -1, 0),
// while turned first it would end at (1, 0, 0).
TEST_F(D3DTransformBuiltins, MatrixMultiplyAppliesTheFirstFirst) {
    const RValue move = CallBuiltin("matrix_build", Ns({1, 0, 0, 0, 0, 0, 1, 1, 1}));
    const RValue turn = CallBuiltin("matrix_build", Ns({0, 0, 0, 0, 0, 90, 1, 1, 1}));
    const RValue both = CallBuiltin("matrix_multiply", {move, turn});
    ExpectNear(Reals(CallBuiltin("matrix_transform_vertex", {both, N(0), N(0), N(0)})), {0, -1, 0},
               "moved, then turned");
    // The three refusals differ in message: the number of arguments, an argument that is no array,
    // and an array that does not have 16 elements.
    CallBuiltin("matrix_multiply", {move});
    EXPECT_TRUE(Raised("Illegal argument count expected 2 got 1"));
    CallBuiltin("matrix_multiply", {move, N(3)});
    EXPECT_TRUE(Raised("Illegal argument type expected array"));
    CallBuiltin("matrix_multiply", {move, Array({1, 2, 3})});
    EXPECT_TRUE(Raised("Illegal matrix expected array with 16 elements"));
}

TEST_F(D3DTransformBuiltins, TheFrustumCullsSpheresAgainstTheCamera) {
    // Before any build every plane is (-99999, -99999, -99999, 0).
    EXPECT_EQ(Call("frustum_test_sphere", Ns({0, 0, 0, 0})), 1);
    // Against such a plane the centre (1, 0, 0) scores -99999. A radius of 0 leaves it outside,
    // and a radius of 99999 just reaches the plane, which counts as inside.
    EXPECT_EQ(Call("frustum_test_sphere", Ns({1, 0, 0, 0})), 0);
    EXPECT_EQ(Call("frustum_test_sphere", Ns({1, 0, 0, 99999})), 1);
    // A camera at the origin looking along +z, 90 degrees wide and high.
    CallBuiltin("matrix_set", {N(0), CallBuiltin("matrix_build_identity")});
    CallBuiltin("matrix_set", {N(1), CallBuiltin("matrix_build_projection_perspective_fov",
                                                 Ns({90, 1, 1, 100}))});
    // The planes are derived from the matrices set just before, so the build has to come after
    // both calls and again after any change of camera.
    EXPECT_EQ(Call("frustum_build"), 0);
    // At 90 degrees the sides lie where x equals z. At depth 10, x = 12 is 2/sqrt(2), about 1.41,
    // outside and beyond a radius of 1, while x = 11 is about 0.71 outside and within it. The near
    // side is at 1, so a centre at 0.5 needs the radius of 0.6 to reach in.
    struct Row {
        double x, y, z, r;
        double in;
    } rows[] = {
        {0, 0, 50, 1, 1},   {0, 0, -5, 1, 0},    {0, 0, 200, 1, 0},
        {12, 0, 10, 1, 0},  {11, 0, 10, 1, 1},  // just outside the right side, radius reaching in
        {0, -12, 10, 1, 0}, {0, 0, 0.5, 0.6, 1},
        {std::nan(""), 0, 50, 1, 0},  // a sum that is not a number is outside
    };
    for (const Row& r : rows)
        EXPECT_EQ(Call("frustum_test_sphere", Ns({r.x, r.y, r.z, r.r})), r.in)
            << r.x << " " << r.y << " " << r.z;
}

// The stack has a base matrix that does not count as an entry: it is reported empty while only the
// base is there, and 50 pushes fit on top of it.
TEST_F(D3DMatrixStackBuiltins, PushesMultiplyOntoTheTopAndTheFiftyFirstIsRefused) {
    EXPECT_EQ(Call("matrix_stack_is_empty"), 1);
    const RValue move = CallBuiltin("matrix_build", Ns({1, 0, 0, 0, 0, 0, 1, 1, 1}));
    const RValue turn = CallBuiltin("matrix_build", Ns({0, 0, 0, 0, 0, 90, 1, 1, 1}));
    CallBuiltin("matrix_stack_push", {turn});
    CallBuiltin("matrix_stack_push", {move});
    // The new matrix applies first, then everything below it.
    const RValue top = CallBuiltin("matrix_stack_top");
    // The origin is moved to (1, 0, 0) by the matrix pushed last and then turned to (0, -1, 0) by
    // the one below. The other order would give (1, 0, 0).
    ExpectNear(Reals(CallBuiltin("matrix_transform_vertex", {top, N(0), N(0), N(0)})), {0, -1, 0},
               "moved, then turned");
    Call("matrix_stack_pop");
    Call("matrix_stack_pop");
    EXPECT_EQ(Call("matrix_stack_is_empty"), 1);
    // Popping the base resets it to the identity.
    CallBuiltin("matrix_stack_set", {move});
    Call("matrix_stack_pop");
    ExpectNear(Reals(CallBuiltin("matrix_stack_top")),
               {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, "base");
    // Fifty pushes without an argument fill the stack exactly, so no error may appear until the
    // next one.
    for (int i = 0; i < 50; ++i) Call("matrix_stack_push");
    EXPECT_FALSE(Raised("stack is full"));
    Call("matrix_stack_push");
    EXPECT_TRUE(Raised("matrix_stack_push() - stack is full"));
    Call("matrix_stack_clear");
    EXPECT_EQ(Call("matrix_stack_is_empty"), 1);
    CallBuiltin("matrix_stack_push", {N(3)});
    EXPECT_TRUE(Raised("matrix_stack_push() - argument must be matrix"));
    CallBuiltin("matrix_stack_set", {Array({1, 2})});
    EXPECT_TRUE(Raised("matrix_stack_set() - Illegal matrix"));
    // Neither refused call has added a level: a bad argument is caught before the stack grows.
    EXPECT_EQ(Call("matrix_stack_is_empty"), 1);
    // A short row pushed is refused and nothing moves.
    CallBuiltin("matrix_stack_push", {Array({1, 2, 3})});
    // The message names matrix_stack_multiply although push was called, so anyone matching error
    // texts has to expect that name for an array of the wrong length.
    EXPECT_TRUE(Raised("matrix_stack_multiply() - matrix not valid"));
    EXPECT_EQ(Call("matrix_stack_is_empty"), 1);
    ExpectNear(Reals(CallBuiltin("matrix_stack_top")),
               {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, "base after a refused push");
    // A number passed to set is reported differently from the two-element array above: the one is
    // no matrix at all, the other a matrix of the wrong size.
    CallBuiltin("matrix_stack_set", {N(3)});
    EXPECT_TRUE(Raised("matrix_stack_set() - expects matrix"));
}

}  // namespace
