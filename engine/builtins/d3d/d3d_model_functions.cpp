// Immediate 3D primitives and shapes, and the model table: models record the
// same commands and draw them through a per-texture recording. Texture
// arguments are read with GetArgPtrOrInt and resolved by the renderer on
// every use (engine/graphics/texture_values.h); one that names no texture
// draws untextured.
//
// Sections: [primitives] [shapes] [models] [model files] [blocks]
#include <string>

#include "engine/builtins/d3d/d3d_builtins.h"
#include "engine/graphics/model_3d.h"
#include "engine/graphics/primitives_3d.h"
#include "engine/runtime/console.h"
#include "engine/runtime/memory_manager.h"
#include "engine/script/builtin_args.h"
#include "engine/support/buffer.h"
#include "engine/support/buffer_table.h"
#include "engine/support/file_paths.h"
#include "engine/support/save_area.h"

namespace {

// Arguments read here are rounded to single precision, which holds whole numbers exactly up to
// 16777216. That suits coordinates, normals, repeats and alpha, but not a packed colour, which
// goes through C instead.
float F(RValue* args, int n) {
    return GetArgFloat(args, n);
}
// Reads a colour as a 32-bit integer and keeps its bit pattern in the unsigned result, so a
// negative value such as -1 becomes 0xFFFFFFFF.
uint32_t C(RValue* args, int n) {
    return static_cast<uint32_t>(GetArgInt32(args, n));
}

// [primitives] -----------------------------------------------------------------

D3D_BUILTIN(F_PrimitiveBegin) {
    // The -1 stands in the texture slot that d3d_primitive_begin_texture fills from its second
    // argument, so both names share one renderer entry point.
    GR_3D_Primitive_Begin(GetArgInt32(args, 0), -1);
}
D3D_BUILTIN(F_PrimitiveBeginTexture) {
    GR_3D_Primitive_Begin(GetArgInt32(args, 0), GetArgPtrOrInt(args, 1));
}
D3D_BUILTIN(F_PrimitiveEnd) {
    // Closes the primitive opened by either begin function; the vertex calls a script makes in
    // between supply its points.
    GR_3D_Primitive_End();
}
D3D_BUILTIN(F_Vertex) {
    GR_3D_Vertex(F(args, 0), F(args, 1), F(args, 2));
}
D3D_BUILTIN(F_VertexColour) {
    GR_3D_Vertex_Colour(F(args, 0), F(args, 1), F(args, 2), C(args, 3), F(args, 4));
}
// Arguments 3 and 4 are the texture coordinates here, whereas the colour form has its colour and
// alpha in those places.
D3D_BUILTIN(F_VertexTexture) {
    GR_3D_Vertex_Texture(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4));
}
// The texture coordinates push colour and alpha back to arguments 5 and 6. The colour must go
// through C and the alpha through F.
D3D_BUILTIN(F_VertexTextureColour) {
    GR_3D_Vertex_Texture_Colour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4),
                                C(args, 5), F(args, 6));
}
// The normal forms keep one order: position in 0..2, normal in 3..5, then texture coordinates if
// present, then colour and alpha if present.
D3D_BUILTIN(F_VertexNormal) {
    GR_3D_Vertex_Normal(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5));
}
// With no texture coordinates the colour follows the normal directly, at argument 6.
D3D_BUILTIN(F_VertexNormalColour) {
    GR_3D_Vertex_Normal_Colour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4),
                               F(args, 5), C(args, 6), F(args, 7));
}
D3D_BUILTIN(F_VertexNormalTexture) {
    GR_3D_Vertex_Normal_Texture(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4),
                                F(args, 5), F(args, 6), F(args, 7));
}
// The fullest form, ten arguments: texture coordinates at 6 and 7 move the colour to 8 and the
// alpha to 9.
D3D_BUILTIN(F_VertexNormalTextureColour) {
    GR_3D_Vertex_Normal_Texture_Colour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4),
                                       F(args, 5), F(args, 6), F(args, 7), C(args, 8), F(args, 9));
}

// [shapes] ---------------------------------------------------------------------

// x1, y1, z1, x2, y2, z2, texture, hrepeat, vrepeat[, closed][, steps].
D3D_BUILTIN(F_DrawBlock) {
    // Scripts pass the texture between the corners and the repeats, but the renderer takes it
    // first. That is why the float indices jump from 5 to 7 here and in the other shapes.
    GR_3D_Draw_Block(GetArgPtrOrInt(args, 6), F(args, 0), F(args, 1), F(args, 2), F(args, 3),
                     F(args, 4), F(args, 5), F(args, 7), F(args, 8));
}
D3D_BUILTIN(F_DrawCylinder) {
    // The closed flag and the step count come last from the script (9 and 10) yet go to the
    // renderer right after the texture. Keep the two orders apart when changing either side.
    GR_3D_Draw_Cylinder(GetArgPtrOrInt(args, 6), GetArgBool(args, 9), GetArgInt32(args, 10),
                        F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5),
                        F(args, 7), F(args, 8));
}
D3D_BUILTIN(F_DrawCone) {
    GR_3D_Draw_Cone(GetArgPtrOrInt(args, 6), GetArgBool(args, 9), GetArgInt32(args, 10), F(args, 0),
                    F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 7),
                    F(args, 8));
}
D3D_BUILTIN(F_DrawEllipsoid) {
    // An ellipsoid has no closed flag, so its step count sits at argument 9, not at 10 as for the
    // cylinder and cone.
    GR_3D_Draw_Ellipsoid(GetArgPtrOrInt(args, 6), GetArgInt32(args, 9), F(args, 0), F(args, 1),
                         F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 7), F(args, 8));
}
D3D_BUILTIN(F_DrawWall) {
    GR_3D_Draw_Wall(GetArgPtrOrInt(args, 6), F(args, 0), F(args, 1), F(args, 2), F(args, 3),
                    F(args, 4), F(args, 5), F(args, 7), F(args, 8));
}
D3D_BUILTIN(F_DrawFloor) {
    GR_3D_Draw_Floor(GetArgPtrOrInt(args, 6), F(args, 0), F(args, 1), F(args, 2), F(args, 3),
                     F(args, 4), F(args, 5), F(args, 7), F(args, 8));
}

// [models] ---------------------------------------------------------------------

int32_t ModelArg(RValue* args) {
    // Every model function except create takes the model's id as its first argument, so the other
    // arguments sit behind it from index 1.
    return GetArgInt32(args, 0);
}

D3D_BUILTIN(F_ModelCreate) {
    // The returned id is the handle the script passes to the other model functions; the model's
    // commands are kept in the model table, not in the script value.
    result = RValue::Real(D3DModel_Create());
}
D3D_BUILTIN(F_ModelDestroy) {
    D3DModel_Destroy(ModelArg(args));
}
D3D_BUILTIN(F_ModelClear) {
    D3DModel_Clear(ModelArg(args));
}
D3D_BUILTIN(F_ModelDraw) {
    // The texture is chosen at draw time, from the last argument, and goes in ahead of the offset.
    // Recorded commands carry no texture, so one model can be drawn with different ones.
    D3DModel_Draw(ModelArg(args), GetArgPtrOrInt(args, 4), F(args, 1), F(args, 2), F(args, 3));
}
D3D_BUILTIN(F_ModelPrimitiveBegin) {
    // Recording stores a command code and a list of doubles instead of calling the renderer. The
    // primitive kind is an int32, which a double holds exactly.
    D3DModel_Add(ModelArg(args), kModelBegin, {static_cast<double>(GetArgInt32(args, 1))});
}
D3D_BUILTIN(F_ModelPrimitiveEnd) {
    // The end command has no parameters, but it must still be recorded, since it marks where the
    // preceding vertices stop.
    D3DModel_Add(ModelArg(args), kModelEnd, {});
}
D3D_BUILTIN(F_ModelVertex) {
    D3DModel_Add(ModelArg(args), kModelVertex, {F(args, 1), F(args, 2), F(args, 3)});
}
D3D_BUILTIN(F_ModelVertexColour) {
    // The colour is recorded as a signed int32 widened to double, with no unsigned cast as in C: a
    // word with its top bit set is stored as a negative number with the same low 32 bits.
    D3DModel_Add(ModelArg(args), kModelVertexColour,
                 {F(args, 1), F(args, 2), F(args, 3), static_cast<double>(GetArgInt32(args, 4)),
                  F(args, 5)});
}
D3D_BUILTIN(F_ModelVertexTexture) {
    D3DModel_Add(ModelArg(args), kModelVertexTexture,
                 {F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5)});
}
D3D_BUILTIN(F_ModelVertexTextureColour) {
    // Parameters are stored in the order of the immediate form d3d_vertex_texture_colour; the
    // argument indices are one higher because of the model id.
    D3DModel_Add(ModelArg(args), kModelVertexTextureColour,
                 {F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5),
                  static_cast<double>(GetArgInt32(args, 6)), F(args, 7)});
}
D3D_BUILTIN(F_ModelVertexNormal) {
    D3DModel_Add(ModelArg(args), kModelVertexNormal,
                 {F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6)});
}
D3D_BUILTIN(F_ModelVertexNormalColour) {
    // Colour and alpha are stored after the normal, as the seventh and eighth values, with no gap
    // for the absent texture coordinates.
    D3DModel_Add(ModelArg(args), kModelVertexNormalColour,
                 {F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6),
                  static_cast<double>(GetArgInt32(args, 7)), F(args, 8)});
}
D3D_BUILTIN(F_ModelVertexNormalTexture) {
    D3DModel_Add(ModelArg(args), kModelVertexNormalTexture,
                 {F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6),
                  F(args, 7), F(args, 8)});
}
D3D_BUILTIN(F_ModelVertexNormalTextureColour) {
    // Ten values, the longest vertex record. The position of a value in this list is what gives it
    // its meaning, so the order must match what reads the command back.
    D3DModel_Add(ModelArg(args), kModelVertexNormalTextureColour,
                 {F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6),
                  F(args, 7), F(args, 8), static_cast<double>(GetArgInt32(args, 9)), F(args, 10)});
}

// x1, y1, z1, x2, y2, z2, hrepeat, vrepeat after the model.
void AddShape(RValue* args, int32_t type) {
    // The repeats are at 7 and 8 just as in the immediate shapes: the model id adds one argument
    // in front, and the missing texture takes one away.
    D3DModel_Add(ModelArg(args), type,
                 {F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6),
                  F(args, 7), F(args, 8)});
}

D3D_BUILTIN(F_ModelBlock) {
    AddShape(args, kModelBlock);
}
D3D_BUILTIN(F_ModelWall) {
    AddShape(args, kModelWall);
}
D3D_BUILTIN(F_ModelFloor) {
    AddShape(args, kModelFloor);
}

// Records the eight values AddShape does, then closed as 1 or 0 and the step count, since a
// command's parameters are all numbers.
void AddRound(RValue* args, int32_t type) {
    D3DModel_Add(
        ModelArg(args), type,
        {F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6), F(args, 7),
         F(args, 8), GetArgBool(args, 9) ? 1.0 : 0.0, static_cast<double>(GetArgInt32(args, 10))});
}

D3D_BUILTIN(F_ModelCylinder) {
    AddRound(args, kModelCylinder);
}
D3D_BUILTIN(F_ModelCone) {
    AddRound(args, kModelCone);
}
D3D_BUILTIN(F_ModelEllipsoid) {
    // Does not use AddRound because there is no closed flag: the step count is the ninth value,
    // read from argument 9.
    D3DModel_Add(ModelArg(args), kModelEllipsoid,
                 {F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6),
                  F(args, 7), F(args, 8), static_cast<double>(GetArgInt32(args, 9))});
}

// [model files] ----------------------------------------------------------------

// The save area first, then the bundle. A name neither has answers 0 and
// leaves the model alone; a found file clears the model and answers 1 even
// when its text is not a model (the model then stays empty).
D3D_BUILTIN(F_ModelLoad) {
    const int32_t id = ModelArg(args);
    const char* name = GetArgString(args, 1);
    if (!FileExistsSaveOrBundle(name)) {
        ReleaseConsole.Output("d3d_model_load - unable to find file %s\n", name);
        result = RValue::Real(0);
        return;
    }
    result = RValue::Real(1);
    int64_t length = 0;
    // The file was found, but reading can still fail and give null. The model is then emptied and
    // the answer stays 1, as it was set above.
    void* data = ReadSaveOrBundleFile(name, &length);
    if (!data) {
        D3DModel_Clear(id);
        return;
    }
    // The length is passed along with the text, and the block is freed after parsing, so the parse
    // must finish with the bytes before this function returns.
    D3DModel_FromText(id, static_cast<const char*>(data), static_cast<size_t>(length));
    MemoryManager::Free(data);
}

// Written beside the old file and then put in its place, so a failed write
// leaves the old model whole.
D3D_BUILTIN(F_ModelSave) {
    const D3DModel* m = D3DModel_Get(ModelArg(args));
    const char* name = GetArgString(args, 1);
    // An id that names no model writes no file, so a save already there under that name is kept.
    if (!m) return;
    const std::string text = D3DModel_ToText(*m);
    WriteSaveFile(name, text.data(), text.size());
}

D3D_BUILTIN(F_ModelLoadBuffer) {
    const int32_t id = ModelArg(args);
    ReleaseConsole.Output("Calling d3d_model_load_buffer");
    IBuffer* buffer = GetBuffer(GetArgInt32(args, 1));
    // A missing buffer empties the model, much as an unreadable file does in d3d_model_load; the
    // script gets no result value set here.
    if (buffer)
        D3DModel_LoadBuffer(id, buffer);
    else
        D3DModel_Clear(id);
}

D3D_BUILTIN(F_ModelSaveBuffer) {
    const int32_t id = ModelArg(args);
    // With no such buffer nothing is written and the model is untouched, unlike the load, which
    // clears it.
    if (IBuffer* buffer = GetBuffer(GetArgInt32(args, 1))) D3DModel_SaveBuffer(id, buffer);
}

// [blocks] ---------------------------------------------------------------------

const D3DEntry kPrimitiveEntries[] = {
    {"d3d_primitive_begin", F_PrimitiveBegin, 1},
    {"d3d_primitive_begin_texture", F_PrimitiveBeginTexture, 2},
    {"d3d_primitive_end", F_PrimitiveEnd, 0},
    {"d3d_vertex", F_Vertex, 3},
    {"d3d_vertex_color", F_VertexColour, 5},
    {"d3d_vertex_colour", F_VertexColour, 5},
    {"d3d_vertex_texture", F_VertexTexture, 5},
    {"d3d_vertex_texture_color", F_VertexTextureColour, 7},
    {"d3d_vertex_texture_colour", F_VertexTextureColour, 7},
    {"d3d_vertex_normal", F_VertexNormal, 6},
    {"d3d_vertex_normal_color", F_VertexNormalColour, 8},
    {"d3d_vertex_normal_colour", F_VertexNormalColour, 8},
    {"d3d_vertex_normal_texture", F_VertexNormalTexture, 8},
    {"d3d_vertex_normal_texture_color", F_VertexNormalTextureColour, 10},
    {"d3d_vertex_normal_texture_colour", F_VertexNormalTextureColour, 10},
    {"d3d_draw_block", F_DrawBlock, 9},
    {"d3d_draw_cylinder", F_DrawCylinder, 11},
    {"d3d_draw_cone", F_DrawCone, 11},
    {"d3d_draw_ellipsoid", F_DrawEllipsoid, 10},
    {"d3d_draw_wall", F_DrawWall, 9},
    {"d3d_draw_floor", F_DrawFloor, 9},
};

// Counts include the model id. A vertex takes 4 against 3 for d3d_vertex, while a block takes 9 in
// both tables, since the id replaces the texture. The color and colour spellings share a function
// but hold separate positions.
const D3DEntry kModelEntries[] = {
    {"d3d_model_create", F_ModelCreate, 0},
    {"d3d_model_destroy", F_ModelDestroy, 1},
    {"d3d_model_clear", F_ModelClear, 1},
    {"d3d_model_load", F_ModelLoad, 2},
    {"d3d_model_save", F_ModelSave, 2},
    {"d3d_model_load_buffer", F_ModelLoadBuffer, 2},
    {"d3d_model_save_buffer", F_ModelSaveBuffer, 2},
    {"d3d_model_draw", F_ModelDraw, 5},
    {"d3d_model_primitive_begin", F_ModelPrimitiveBegin, 2},
    {"d3d_model_primitive_end", F_ModelPrimitiveEnd, 1},
    {"d3d_model_vertex", F_ModelVertex, 4},
    {"d3d_model_vertex_color", F_ModelVertexColour, 6},
    {"d3d_model_vertex_colour", F_ModelVertexColour, 6},
    {"d3d_model_vertex_texture", F_ModelVertexTexture, 6},
    {"d3d_model_vertex_texture_color", F_ModelVertexTextureColour, 8},
    {"d3d_model_vertex_texture_colour", F_ModelVertexTextureColour, 8},
    {"d3d_model_vertex_normal", F_ModelVertexNormal, 7},
    {"d3d_model_vertex_normal_color", F_ModelVertexNormalColour, 9},
    {"d3d_model_vertex_normal_colour", F_ModelVertexNormalColour, 9},
    {"d3d_model_vertex_normal_texture", F_ModelVertexNormalTexture, 9},
    {"d3d_model_vertex_normal_texture_color", F_ModelVertexNormalTextureColour, 11},
    {"d3d_model_vertex_normal_texture_colour", F_ModelVertexNormalTextureColour, 11},
    {"d3d_model_block", F_ModelBlock, 9},
    {"d3d_model_cylinder", F_ModelCylinder, 11},
    {"d3d_model_cone", F_ModelCone, 11},
    {"d3d_model_ellipsoid", F_ModelEllipsoid, 10},
    {"d3d_model_wall", F_ModelWall, 9},
    {"d3d_model_floor", F_ModelFloor, 9},
};

}  // namespace

D3DBlock D3DPrimitiveBlock() {
    return MakeD3DBlock(kPrimitiveEntries);
}
D3DBlock D3DModelBlock() {
    return MakeD3DBlock(kModelEntries);
}
