// The 3D family registered on the null GL device, for either data-file
// format, with every piece of state the family and the renderer keep put
// back to its start after each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/builtins/d3d/d3d_builtins.h"
#include "engine/builtins/graphic/graphic_builtins.h"
#include "engine/graphics/draw_colour.h"
#include "engine/graphics/lights.h"
#include "engine/graphics/matrices.h"
#include "engine/graphics/model_3d.h"
#include "engine/graphics/primitives_3d.h"
#include "engine/graphics/render_state.h"
#include "engine/runtime/header_flags.h"
#include "tests/common/builtin_call.h"
#include "tests/common/graphics_fixture.h"

// Each test starts from a known state: the base brings up the null device, ResetAll clears what an
// earlier test left, and the format flag is set before Init3DFunctions so that registration runs
// under it. TearDown undoes this in reverse and resets while the device is still up.
class D3DBuiltinsTest : public NullDeviceTest {
protected:
    explicit D3DBuiltinsTest(bool layers = false) : m_layers(layers) {}
    void SetUp() override {
        NullDeviceTest::SetUp();
        ResetAll();
        FreeBuiltinFunctions();
        Header_SetSecondGeneration(m_layers);
        Init3DFunctions();
    }
    void TearDown() override {
        FreeBuiltinFunctions();
        Header_SetSecondGeneration(false);
        ResetAll();
        NullDeviceTest::TearDown();
    }

public:
    // Public and static because D3DScene, which derives from PixelTest instead, calls it as well.
    static void ResetAll() {
        D3DLights_Reset();
        D3DMatrixStack_Reset();
        D3DFrustum_Reset();
        D3DModel_FreeAll();
        GR_Light_Reset();
        MatrixState.mode3D = false;
        MatrixState.depth = 0;
        MatrixState.top = -1;
        for (int s = 0; s < kMatrixSlots; ++s) {
            float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
            for (int i = 0; i < 16; ++i) MatrixState.slots[s][i] = m[i];
        }
        RenderFrontEnd = CRenderFrontEnd();
        RenderStateManager.SetDefaults();
        DrawColour = CDrawColour();
        // Tests point this at a recorder on their own stack, so it must not outlast the test that
        // set it.
        Primitive3D.recording = nullptr;
        Primitive3D.kind = 0;
        Primitive3D.count = 0;
        Primitive3D.capacity = 0;
    }
    static double Call(const char* name, std::vector<RValue> args = {}) {
        return CallBuiltin(name, std::move(args)).val;
    }
    // The list takes doubles, so an int variable needs a cast at the call: narrowing inside braces
    // does not compile.
    static std::vector<RValue> Ns(std::initializer_list<double> values) {
        std::vector<RValue> out;
        for (double v : values) out.push_back(N(v));
        return out;
    }
    // The reals of a one-row array result.
    static std::vector<double> Reals(const RValue& array) {
        std::vector<double> out;
        // Anything but an array with a row gives an empty vector, so callers should check the size
        // before they index.
        if (!array.IsArray() || array.pArray->m_RowCount < 1) return out;
        for (int32_t i = 0; i < array.pArray->m_Rows[0].m_Length; ++i)
            out.push_back(array.pArray->m_Rows[0].m_Elements[i].val);
        return out;
    }
    // A one-row array of the values.
    static RValue Array(const std::vector<double>& values) {
        RValue a;
        SetResultRealArray(a, static_cast<int32_t>(values.size()), values.data());
        return a;
    }
    // Returns a copy, so a test can keep it and compare it with the matrix after a later call.
    static std::vector<double> World() {
        return std::vector<double>(MatrixState.slots[kMatrixWorld],
                                   MatrixState.slots[kMatrixWorld] + 16);
    }

private:
    bool m_layers;
};

class D3DLayerBuiltinsTest : public D3DBuiltinsTest {
protected:
    D3DLayerBuiltinsTest() : D3DBuiltinsTest(true) {}
};
