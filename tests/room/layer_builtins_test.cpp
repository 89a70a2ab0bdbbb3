// The layer family's built-ins on a running room and on a template: layers,
// background and sprite elements, instances on layers, element moves, the
// target room and the forced draw depth, with their count and lookup messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/builtins/layer/layer_builtins.h"
#include "engine/room/layers.h"
#include "engine/room/room.h"
#include "engine/room/room_table.h"
#include "engine/room/run_rooms.h"
#include "engine/run/instance_commands.h"
#include "engine/runtime/header_flags.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/instance_queue.h"
#include "engine/runtime/ref_array.h"
#include "engine/script/builtin_args.h"
#include "tests/common/builtin_call.h"
#include "tests/room/room_fixture.h"

namespace {

using Builtin = void (*)(RValue&, CInstance*, CInstance*, int, RValue*);

// Collects the ids handed to the destroyInstances hook, in call order. It sits at namespace scope
// because the lambda that fills it captures nothing, and SetUp empties it so one test's ids do not
// reach the next.
std::vector<int32_t> g_destroyed;

// Fixture that swaps process-wide state (layer hooks, instance queues, current room, target room,
// forced depth) for values a test can inspect. The replacement hook records ids and destroys
// nothing, so a test can still read an instance after its layer has been destroyed.
class LayerBuiltins : public RoomTest {
protected:
    // The objects go into the game before Load. obj_child names obj_parent as its parent, which
    // the object lookups further down rely on.
    void SetUp() override {
        RoomTest::SetUp();
        parent = game.AddObject("obj_parent");
        child = game.AddObject("obj_child", parent);
        other = game.AddObject("obj_other");
        std::string error;
        ASSERT_TRUE(game.Load(&error)) << error;
        Header_SetSecondGeneration(true);
        g_destroyed.clear();
        // The whole table is copied before one entry is replaced, so TearDown can put every hook
        // back with a single assignment.
        savedHooks = LayerHooks;
        LayerHooks.destroyInstances = [](int32_t id) { g_destroyed.push_back(id); };
        savedQueues[0] = Instances.activationQueue;
        savedQueues[1] = Instances.depthChangeQueue;
        // Both global pointers now lead to members of this fixture, which lets a test count what
        // was queued. They have to be put back before the fixture object goes away, or they would
        // dangle.
        Instances.activationQueue = &activations;
        Instances.depthChangeQueue = &depthChanges;
        // With no target room set, the built-ins act on the current room, so this makes their
        // changes land in the room the tests look at.
        RunRooms.current = &room;
        // Instance ids above every object index, as a data file's are.
        Room_SetLastInstanceId(100000);
        // Comes last so that nothing written during loading can satisfy a later Logged check.
        ClearLog();
    }
    // Undoes what SetUp and the test body changed in global state. The target room, forced depth
    // and script instance are reset here as well, because they live outside the fixture and would
    // otherwise carry over into the next test.
    void TearDown() override {
        Instances.activationQueue = savedQueues[0];
        Instances.depthChangeQueue = savedQueues[1];
        activations.Clear();
        depthChanges.Clear();
        Layer_SetTargetRoom(-1);
        Layer_ForceDrawDepth(false, 0);
        Layer_FreeScriptInstance();
        LayerHooks = savedHooks;
        Header_SetSecondGeneration(false);
        RoomTest::TearDown();
    }

    // Runs a built-in with null for both instance arguments, so what is tested here must not need
    // a calling instance. The arguments are taken by value and stay alive in the vector for the
    // whole call; an empty list passes a count of 0.
    static RValue CallValue(Builtin f, std::vector<RValue> args = {}) {
        BuiltinTextScope texts;
        RValue result;
        f(result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
        return result;
    }
    // Reads the result as a real. A string result has to go through CallValue instead, and an
    // array result through Reals.
    static double Call(Builtin f, std::vector<RValue> args = {}) {
        return CallValue(f, std::move(args)).val;
    }
    // The reals of a one-row array result.
    static std::vector<double> Reals(Builtin f, std::vector<RValue> args = {}) {
        // A result that is no array becomes a list of one value, so an expected {-1} matches both
        // the array [-1] and a plain -1. An array with no row or an empty row gives an empty list.
        RValue array = CallValue(f, std::move(args));
        std::vector<double> out;
        const ArrayRow* row = array.IsArray() ? ArrayRowAt(array.pArray, 0) : nullptr;
        for (int32_t i = 0; row && i < row->m_Length; ++i) out.push_back(row->m_Elements[i].val);
        if (!array.IsArray()) out.push_back(array.val);
        return out;
    }
    // Searches everything logged since the last ClearLog, so a message from an earlier step of the
    // same test also counts. A text ending in \n also checks where the message ends.
    bool Logged(const std::string& text) const { return Log().find(text) != std::string::npos; }

    // Follows the links from the first layer, so the result shows the order of the list as well as
    // its members.
    std::vector<int32_t> LayerIds() const {
        std::vector<int32_t> ids;
        for (const CLayer* l = room.m_Layers.first; l; l = l->m_next) ids.push_back(l->m_id);
        return ids;
    }

    // Short name for the fixture game's room. The built-ins reach the same object through
    // RunRooms.current.
    CRoom& room = game.room;
    int parent = 0, child = 0, other = 0;
    LayerHookTable savedHooks;
    InstanceQueue activations{2};
    InstanceQueue depthChanges{1};
    InstanceQueue* savedQueues[2] = {};
};

TEST_F(LayerBuiltins, LayersAreMadeFoundAndDestroyed) {
    const double nameless = Call(F_LayerCreate, {N(50)});
    const double top = Call(F_LayerCreate, {N(50), S("Top")});
    // The list runs from the lowest depth to the highest, and a layer joining others of equal
    // depth goes after them. Depths 50, 50 and -10, made in that order, therefore end up as five,
    // nameless, top.
    const double five = Call(F_LayerCreate, {N(-10), S("5")});
    EXPECT_EQ(LayerIds(), (std::vector<int32_t>{int32_t(five), int32_t(nameless), int32_t(top)}));
    // A layer made without a name holds a null pointer, not an empty string, so code that compares
    // names has to allow for null.
    EXPECT_EQ(Layer_FindById(&room, int32_t(nameless))->m_name, nullptr);

    // A number given to layer_get_id is a name.
    EXPECT_EQ(Call(F_LayerGetId, {S("tOP")}), top);
    EXPECT_EQ(Call(F_LayerGetId, {N(5)}), five);
    EXPECT_EQ(Call(F_LayerGetId, {S("missing")}), -1);
    EXPECT_EQ(Call(F_LayerExists, {S("TOP")}), 1);
    // Adding 100 to a known id gives one that no layer in this small room has. The same trick is
    // used for missing layers in later tests.
    EXPECT_EQ(Call(F_LayerExists, {N(top + 100)}), 0);
    EXPECT_EQ(Call(F_LayerGetDepth, {N(top)}), 50);

    // Dynamic layers are never listed by depth; no layer gives [-1].
    Command_InstanceCreateDepth(parent, 50, 0, 0);
    // Three layers were made by hand, and the instance brought a fourth with it. It did not join
    // nameless or top, although both already lie at its depth of 50.
    ASSERT_EQ(room.m_Layers.count, 4);
    EXPECT_EQ(Reals(F_LayerGetIdAtDepth, {N(50)}), (std::vector<double>{nameless, top}));
    EXPECT_EQ(Reals(F_LayerGetIdAtDepth, {N(7)}), (std::vector<double>{-1}));
    EXPECT_EQ(Reals(F_LayerGetIdAtDepth), (std::vector<double>{-1}));
    EXPECT_TRUE(Logged("layer_get_id_at_depth() - takes a single argument"));

    // The instance starts on a dynamic layer of its own at depth 0 and is then moved to top, so
    // that destroying top has an instance to hand to the hook.
    CInstance* onTop = Command_InstanceCreateDepth(parent, 0, 0, 0);
    Call(F_LayerAddInstance, {N(top), N(onTop->i_id)});
    // The -1 here is no sign of failure: layer_destroy gives it after finding the layer by name.
    // Success shows in the recorded id and in the layer no longer existing.
    EXPECT_EQ(Call(F_LayerDestroy, {S("top")}), -1);
    EXPECT_EQ(g_destroyed, (std::vector<int32_t>{onTop->i_id}));
    EXPECT_EQ(Call(F_LayerExists, {N(top)}), 0);
    EXPECT_EQ(Call(F_LayerGetDepth, {N(top)}), -1);
    EXPECT_TRUE(Logged("layer_get_depth() - layer not found in current room\n"));
    Call(F_LayerDestroy, {N(top)});
    EXPECT_TRUE(Logged("layer_destroy() - layer not found in current room\n"));
    EXPECT_EQ(Call(F_LayerCreate), -1);
    EXPECT_TRUE(Logged("layer_create() - must have at least 1 argument"));
}

// Table-driven: each row sets a field by layer id, reads it back by name in another case, and then
// tries both calls on an id that no layer has.
TEST_F(LayerBuiltins, LayerFieldsAreSetAndRead) {
    const double id = Call(F_LayerCreate, {N(0), S("fields")});
    const double missing = id + 100;
    struct Case {
        Builtin set;
        Builtin get;
        double value;
        // What the getter answers when the layer is not found. It differs by field: 0 for
        // positions, speeds and visibility, -1 for scripts and shader.
        double missingValue;
    };
    const std::vector<Case> cases = {
        {F_LayerX, F_LayerGetX, 2.5, 0},
        {F_LayerY, F_LayerGetY, -3, 0},
        {F_LayerHspeed, F_LayerGetHspeed, 0.25, 0},
        {F_LayerVspeed, F_LayerGetVspeed, 4, 0},
        {F_LayerScriptBegin, F_LayerGetScriptBegin, 3, -1},
        {F_LayerScriptEnd, F_LayerGetScriptEnd, 6, -1},
        {F_LayerShader, F_LayerGetShader, 2, -1},
        {F_LayerSetVisible, F_LayerGetVisible, 0, 0},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        // Setters answer -1 whether or not the layer exists, so the read on the next line is what
        // proves the value was stored.
        EXPECT_EQ(Call(c.set, {N(id), N(c.value)}), -1) << i;
        EXPECT_EQ(Call(c.get, {S("FIELDS")}), c.value) << i;
        EXPECT_EQ(Call(c.get, {N(missing)}), c.missingValue) << i;
        EXPECT_EQ(Call(c.set, {N(missing), N(c.value)}), -1) << i;
    }
    EXPECT_TRUE(Logged("layer_get_visible() - could not find specified layer in current room\n"));
    EXPECT_TRUE(Logged("layer_set_visible() - could not find specified layer in current room\n"));
    ClearLog();
    // The last table row hid this layer, so 0 is its real state. A missing layer also reads 0, and
    // the logged message is what tells the two apart.
    EXPECT_EQ(Call(F_LayerGetVisible, {N(id)}), 0);
    Call(F_LayerScriptBegin, {N(id), N(-1)});
    EXPECT_EQ(Call(F_LayerGetScriptBegin, {N(id)}), -1);

    // A wrong count shows the member's message and returns its preset.
    EXPECT_EQ(Call(F_LayerX, {N(id)}), -1);
    EXPECT_TRUE(Logged("ERROR!!! :: layer_x() - wrong number of arguments"));
    EXPECT_EQ(Call(F_LayerGetVisible, {}), 0);
    EXPECT_TRUE(Logged("layer_get_visible() - wrong number of arguments"));
    // The one-argument layer_x call above must not touch the field, so it still holds the 2.5 from
    // the first table row. That value is exact in a float, which makes the plain comparison sound.
    EXPECT_EQ(Layer_FindById(&room, int32_t(id))->m_x, 2.5f);
}

TEST_F(LayerBuiltins, AScriptMakesTheInstanceLayerScriptsRunAsUntilRoomEnd) {
    const double id = Call(F_LayerCreate, {N(0), S("scripted")});
    // A script index of -1 stands for no script, so it must not bring the script instance into
    // being. The end script 2 set below does.
    Call(F_LayerScriptBegin, {N(id), N(-1)});
    EXPECT_EQ(Layer_ScriptInstance(), nullptr);
    Call(F_LayerScriptEnd, {N(id), N(2)});
    CInstance* made = Layer_ScriptInstance();
    ASSERT_NE(made, nullptr);
    // The instance has id 0 and no object, so code that runs layer scripts with it cannot count on
    // i_object being set.
    EXPECT_EQ(made->i_id, 0);
    EXPECT_EQ(made->i_object, nullptr);
    Call(F_LayerScriptBegin, {N(id), N(3)});
    // Setting a second script reuses the instance already made; there is one for both the begin
    // and the end script.
    EXPECT_EQ(Layer_ScriptInstance(), made);
    Layer_RoomEnd(&room);
    EXPECT_EQ(Layer_ScriptInstance(), nullptr);
}

TEST_F(LayerBuiltins, InstancesMoveBetweenLayersAndAreFoundByObject) {
    const double named = Call(F_LayerCreate, {N(10), S("named")});
    CInstance* a = Command_InstanceCreateDepth(child, 30, 0, 0);
    // Kept in a local because a->i_layer changes with the move, while the checks below still need
    // the old layer's id.
    const int32_t dynamic = a->i_layer;

    // Re-adding to its own dynamic layer keeps the layer.
    Call(F_LayerAddInstance, {N(dynamic), N(a->i_id)});
    // Taking the instance off first would leave the layer empty, and an empty dynamic layer is
    // removed, as the next move shows. The layer has to survive, with a count of 1 showing that no
    // second element was added.
    ASSERT_NE(Layer_FindById(&room, dynamic), nullptr);
    EXPECT_EQ(a->i_layer, dynamic);
    EXPECT_EQ(Layer_FindById(&room, dynamic)->m_count, 1);

    // Moving it empties the dynamic layer, which goes.
    Call(F_LayerAddInstance, {S("Named"), N(a->i_id)});
    EXPECT_EQ(Layer_FindById(&room, dynamic), nullptr);
    EXPECT_EQ(a->i_layer, int32_t(named));
    // An instance takes on the depth of the layer it joins: it was created at 30 and now reads 10.
    EXPECT_EQ(a->i_depth, 10.0f);

    struct Case {
        double which;
        double expected;
    };
    // The second argument may be an instance id or an object index; ids start above 100000 here,
    // so the two cannot be confused. The instance is an obj_child, so its own object and its
    // parent both match, while obj_other does not. The answers are 1 and -1, not 1 and 0.
    const std::vector<Case> cases = {
        {double(a->i_id), 1}, {double(child), 1}, {double(parent), 1}, {double(other), -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(Call(F_LayerHasInstance, {N(named), N(c.which)}), c.expected) << c.which;
    }
    CInstance* b = Command_InstanceCreateDepth(other, 99, 0, 0);
    // An instance that exists on another layer gives the same -1 as an unknown id. The unknown id
    // also logs a message.
    EXPECT_EQ(Call(F_LayerHasInstance, {N(named), N(b->i_id)}), -1);
    EXPECT_EQ(Call(F_LayerHasInstance, {N(named), N(123456)}), -1);
    EXPECT_TRUE(Logged("layer_has_instance() - could not find specified instance\n"));

    Call(F_LayerAddInstance, {N(named), N(123456)});
    EXPECT_TRUE(Logged("layer_add_instance() - could not find specified instance"));
    Call(F_LayerAddInstance, {S("nowhere"), N(a->i_id)});
    EXPECT_TRUE(Logged("layer_add_instance() - could not find specified layer in current room"));

    // layer_destroy_instances leaves the layer and its other elements.
    Call(F_LayerAddInstance, {N(named), N(b->i_id)});
    const double sprite = Call(F_LayerSpriteCreate, {N(named), N(0), N(0), N(1)});
    Call(F_LayerDestroyInstances, {N(named)});
    // The newest instance comes first: b joined the layer after a, so its id is recorded before
    // a's.
    EXPECT_EQ(g_destroyed, (std::vector<int32_t>{b->i_id, a->i_id}));
    EXPECT_EQ(Reals(F_LayerGetAllElements, {N(named)}), (std::vector<double>{sprite}));
    // The hook only recorded the id, so a is still there to read, and the cleared flag is the work
    // of the layer code itself.
    EXPECT_FALSE(a->i_onlayer);
    Call(F_LayerDestroyInstances, {N(named + 100)});
    EXPECT_TRUE(Logged("layer_destroy_instances() - can't find specified layer\n"));
}

// instance_create_layer files the instance on the layer found by id or by
// name (any case) at that layer's depth; instance_copy puts the copy on the
// layer of its source.
TEST_F(LayerBuiltins, CreatedAndCopiedInstancesJoinTheirLayer) {
    const int32_t upper = static_cast<int32_t>(Call(F_LayerCreate, {N(-20), S("Upper")}));
    // With an id of -1 the layer is looked up by name; the next call passes an id and a null name
    // instead.
    CInstance* byName = Command_InstanceCreateLayer(child, -1, "uPPer", 5, 6);
    CInstance* byId = Command_InstanceCreateLayer(other, upper, nullptr, 7, 8);
    ASSERT_NE(byName, nullptr);
    ASSERT_NE(byId, nullptr);
    for (const CInstance* i : {byName, byId}) {
        EXPECT_EQ(i->i_layer, upper);
        EXPECT_EQ(i->i_depth, -20.0f);
    }
    EXPECT_EQ(Layer_FindById(&room, upper)->m_count, 2);

    CInstance* copy = Command_InstanceCopy(byName, false);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->i_layer, upper);
    EXPECT_TRUE(copy->i_onlayer);
    EXPECT_EQ(Layer_FindById(&room, upper)->m_count, 3);
    EXPECT_EQ(Call(F_LayerHasInstance, {N(upper), N(copy->i_id)}), 1);
}

TEST_F(LayerBuiltins, BackgroundElementsAreMadeChangedAndRead) {
    const double layer = Call(F_LayerCreate, {N(0), S("sky")});
    const double bg = Call(F_LayerBackgroundCreate, {S("SKY"), N(3)});
    ASSERT_GE(bg, 0);
    // On the running room a new element is built at once. On a room template it stays unbuilt, as
    // the target room test shows.
    EXPECT_TRUE(Layer_FindElement(&room, int32_t(bg))->m_built);
    // Defaults of a new element; its speed counts frames per second.
    const struct {
        Builtin get;
        double initial;
    } fresh[] = {{F_LayerBackgroundGetSprite, 3},  {F_LayerBackgroundGetVisible, 1},
                 {F_LayerBackgroundGetBlend, -1},  {F_LayerBackgroundGetSpeed, 1},
                 {F_LayerBackgroundGetHtiled, 0},  {F_LayerBackgroundGetVtiled, 0},
                 {F_LayerBackgroundGetXscale, 1},  {F_LayerBackgroundGetYscale, 1},
                 {F_LayerBackgroundGetStretch, 0}, {F_LayerBackgroundGetAlpha, 1},
                 {F_LayerBackgroundGetIndex, 0}};
    for (const auto& f : fresh) EXPECT_EQ(Call(f.get, {N(bg)}), f.initial);
    // The cast holds because bg was made as a background. The element owns the data, so this raw
    // pointer is good for as long as bg exists, and no step below destroys it.
    auto* data = static_cast<CLayerBackgroundElement*>(Layer_FindElement(&room, int32_t(bg)))->m_data.get();
    EXPECT_EQ(data->speedType, 0);
    EXPECT_EQ(Call(F_LayerBackgroundExists, {N(layer), N(bg)}), 1);
    // Only the layer named is searched.
    const double elsewhere = Call(F_LayerCreate, {N(1), S("elsewhere")});
    EXPECT_EQ(Call(F_LayerBackgroundExists, {N(elsewhere), N(bg)}), 0);
    // Nameless: never found by the layer's name.
    EXPECT_EQ(Call(F_LayerBackgroundGetId, {N(layer)}), -1);

    struct Case {
        Builtin set;
        Builtin get;
        double value;
        // What the getter gives for an id that is no background element: 1 for visibility and the
        // two scales, -1 for the rest.
        double missing;
    };
    const std::vector<Case> cases = {
        {F_LayerBackgroundVisible, F_LayerBackgroundGetVisible, 0, 1},
        {F_LayerBackgroundHtiled, F_LayerBackgroundGetHtiled, 1, -1},
        {F_LayerBackgroundVtiled, F_LayerBackgroundGetVtiled, 1, -1},
        {F_LayerBackgroundStretch, F_LayerBackgroundGetStretch, 1, -1},
        {F_LayerBackgroundXscale, F_LayerBackgroundGetXscale, 2.5, 1},
        {F_LayerBackgroundYscale, F_LayerBackgroundGetYscale, -1.5, 1},
        {F_LayerBackgroundBlend, F_LayerBackgroundGetBlend, 0x00FF00, -1},
        {F_LayerBackgroundAlpha, F_LayerBackgroundGetAlpha, 0.5, -1},
        {F_LayerBackgroundIndex, F_LayerBackgroundGetIndex, 7, -1},
        {F_LayerBackgroundSpeed, F_LayerBackgroundGetSpeed, 0.25, -1},
        {F_LayerBackgroundSprite, F_LayerBackgroundGetSprite, 9, -1},
    };
    // An element of another type on the same layer, used to show that the background getters check
    // the type as well as the id.
    const double sprite = Call(F_LayerSpriteCreate, {N(layer), N(0), N(0), N(1)});
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(Call(c.set, {N(bg), N(c.value)}), -1) << i;
        EXPECT_EQ(Call(c.get, {N(bg)}), c.value) << i;
        // A wrong count leaves the element as it is.
        EXPECT_EQ(Call(c.set, {N(bg), N(c.value + 1), N(0)}), -1) << i;
        EXPECT_EQ(Call(c.get, {N(bg)}), c.value) << i;
        // A missing id and an element of another type read the same.
        EXPECT_EQ(Call(c.get, {N(12345)}), c.missing) << i;
        EXPECT_EQ(Call(c.get, {N(sprite)}), c.missing) << i;
        // A wrong count gives -1 from every getter, including visibility and the scales, which
        // read 1 when the element is missing.
        EXPECT_EQ(Call(c.get, {}), -1) << i;
    }
    EXPECT_TRUE(Logged("layer_background_get_xscale() - wrong number of arguments"));
    // The lookups, create and destroy answer their preset to a wrong count.
    EXPECT_EQ(Call(F_LayerBackgroundGetId, {}), -1);
    EXPECT_EQ(Call(F_LayerBackgroundExists, {N(layer)}), 0);
    EXPECT_EQ(Call(F_LayerBackgroundCreate, {N(layer)}), -1);
    EXPECT_EQ(Call(F_LayerBackgroundDestroy, {}), -1);
    EXPECT_TRUE(Logged("layer_background_exists() - wrong number of arguments"));
    EXPECT_EQ(Call(F_LayerBackgroundExists, {N(layer), N(sprite)}), 0);
    // The speed keeps counting as the element counts it: per game frame here.
    data->speedType = 1;
    // The setter writes the number without converting it. The type was switched to 1 by hand, and
    // 2 is stored as 2 with the type unchanged.
    Call(F_LayerBackgroundSpeed, {N(bg), N(2)});
    EXPECT_EQ(data->speedType, 1);
    EXPECT_EQ(data->imageSpeed, 2.0f);

    // Destroying takes any element; the last one of a dynamic layer takes it along.
    EXPECT_EQ(Call(F_LayerBackgroundDestroy, {N(sprite)}), -1);
    EXPECT_EQ(Layer_FindElement(&room, int32_t(sprite)), nullptr);
    CInstance* i = Command_InstanceCreateDepth(parent, 77, 0, 0);
    const int32_t dynamic = i->i_layer;
    const double onDynamic = Call(F_LayerBackgroundCreate, {N(dynamic), N(1)});
    // The instance joined this dynamic layer before the background did, so its element is the
    // first one. Removing it leaves the background behind, which keeps the layer alive.
    Call(F_LayerBackgroundDestroy, {N(Layer_FindById(&room, dynamic)->m_first->m_id)});
    // Removing the element takes the instance off its layer but does not destroy it, so the hook
    // has recorded nothing.
    EXPECT_TRUE(i->i_onlayer == false && g_destroyed.empty());
    Call(F_LayerBackgroundDestroy, {N(onDynamic)});
    EXPECT_EQ(Layer_FindById(&room, dynamic), nullptr);

    Call(F_LayerBackgroundCreate, {S("nowhere"), N(1)});
    EXPECT_TRUE(
        Logged("layer_background_create() - could not find specified layer in current room"));
}

TEST_F(LayerBuiltins, ABackgroundFromTheRoomDataCarriesItsLayersName) {
    CLayer* layer = Layer_Create(&room, 0, "Backdrop");
    // The type tag passed in and the cast have to agree, since the cast is not checked at run
    // time.
    auto* e = static_cast<CLayerBackgroundElement*>(Layer_NewElement(LAYER_ELEMENT_BACKGROUND));
    e->m_data = std::make_unique<CLayerBackgroundData>();
    // Giving the element its layer's name is what lets layer_background_get_id find it. Elements
    // from layer_background_create have no name, so that lookup gives -1 for them.
    e->m_name = layer->m_name;
    const int32_t id = Layer_AddElement(&room, layer, e, true);
    EXPECT_EQ(Call(F_LayerBackgroundGetId, {S("backdrop")}), id);
    // A newer element of the same name of another type hides it.
    auto* s = static_cast<CLayerSpriteElement*>(Layer_NewElement(LAYER_ELEMENT_SPRITE));
    s->m_name = layer->m_name;
    Layer_AddElement(&room, layer, s, true);
    // The lookup stops at the newest element with the name and then checks its type. It finds the
    // sprite and answers -1 rather than going on to the background.
    EXPECT_EQ(Call(F_LayerBackgroundGetId, {N(layer->m_id)}), -1);
    EXPECT_EQ(Call(F_LayerSpriteGetId, {N(layer->m_id), S("BACKDROP")}), s->m_id);
}

TEST_F(LayerBuiltins, SpriteElementsAreMadeChangedAndRead) {
    const double layer = Call(F_LayerCreate, {N(0), S("props")});
    const double sp = Call(F_LayerSpriteCreate, {S("props"), N(12), N(-4), N(5)});
    ASSERT_GE(sp, 0);
    struct Field {
        Builtin get;
        double initial;
        double missing;
    };
    // The blend starts as 4294967295, all 32 bits set, because the sprite getter reads the colour
    // as unsigned. The background getter reads its own default blend as -1.
    const std::vector<Field> fresh = {
        {F_LayerSpriteGetSprite, 5, -1},
        {F_LayerSpriteGetIndex, 0, -1},
        {F_LayerSpriteGetSpeed, 1, 0},
        {F_LayerSpriteGetXscale, 1, 1},
        {F_LayerSpriteGetYscale, 1, 1},
        {F_LayerSpriteGetAngle, 0, 0},
        {F_LayerSpriteGetBlend, 4294967295.0, 0},
        {F_LayerSpriteGetAlpha, 1, 0},
        {F_LayerSpriteGetX, 12, 0},
        {F_LayerSpriteGetY, -4, 0},
    };
    const double background = Call(F_LayerBackgroundCreate, {N(layer), N(1)});
    for (size_t i = 0; i < fresh.size(); ++i) {
        EXPECT_EQ(Call(fresh[i].get, {N(sp)}), fresh[i].initial) << i;
        EXPECT_EQ(Call(fresh[i].get, {N(background)}), fresh[i].missing) << i;
        // One argument too many gives -1 from every getter, even where a missing element reads 0
        // or 1.
        EXPECT_EQ(Call(fresh[i].get, {N(sp), N(1)}), -1) << i;
    }
    struct Case {
        Builtin set;
        Builtin get;
        double value;
        // What the getter should return, which differs from the value set in one row: a blend of
        // -256 has the bits 0xFFFFFF00 and reads back as 4294967296 - 256 = 4294967040.
        double read;
    };
    // Stored as given: a negative colour keeps its 32-bit pattern.
    const std::vector<Case> cases = {
        {F_LayerSpriteChange, F_LayerSpriteGetSprite, 8, 8},
        {F_LayerSpriteIndex, F_LayerSpriteGetIndex, 99, 99},
        {F_LayerSpriteSpeed, F_LayerSpriteGetSpeed, -2, -2},
        {F_LayerSpriteXscale, F_LayerSpriteGetXscale, 3, 3},
        {F_LayerSpriteYscale, F_LayerSpriteGetYscale, 0.5, 0.5},
        {F_LayerSpriteAngle, F_LayerSpriteGetAngle, 450, 450},
        {F_LayerSpriteBlend, F_LayerSpriteGetBlend, -256, 4294967040.0},
        {F_LayerSpriteAlpha, F_LayerSpriteGetAlpha, 7, 7},
        {F_LayerSpriteX, F_LayerSpriteGetX, -1, -1},
        {F_LayerSpriteY, F_LayerSpriteGetY, 1e6, 1e6},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(Call(cases[i].set, {N(sp), N(cases[i].value)}), -1) << i;
        EXPECT_EQ(Call(cases[i].get, {N(sp)}), cases[i].read) << i;
        EXPECT_EQ(Call(cases[i].set, {N(sp)}), -1) << i;
    }
    EXPECT_TRUE(Logged("ERROR!!! :: layer_sprite_angle() - wrong number of arguments"));

    EXPECT_EQ(Call(F_LayerSpriteExists, {N(layer), N(sp)}), 1);
    EXPECT_EQ(Call(F_LayerSpriteExists, {N(layer), N(background)}), 0);
    EXPECT_EQ(Call(F_LayerSpriteExists, {S("nowhere"), N(sp)}), 0);
    Call(F_LayerSpriteCreate, {S("nowhere"), N(0), N(0), N(1)});
    EXPECT_TRUE(Logged("layer_sprite_create() - could not find specified layer in current room\n"));

    // The sprite element left alone on a layer made by layer_create keeps it.
    Call(F_LayerBackgroundDestroy, {N(background)});
    Call(F_LayerSpriteDestroy, {N(sp)});
    EXPECT_EQ(Call(F_LayerSpriteExists, {N(layer), N(sp)}), 0);
    EXPECT_EQ(Call(F_LayerExists, {N(layer)}), 1);
}

TEST_F(LayerBuiltins, ATargetRoomTakesChangesIntoItsTemplateUnbuilt) {
    const int r = game.file.AddRoom("rm_other");
    std::string error;
    ASSERT_TRUE(LoadRooms(&error)) << error;
    // Set again after LoadRooms so that the fixture's room is certain to be the current one, apart
    // from the template the test aims at.
    RunRooms.current = &room;
    CRoom* templ = Room_Data(r);
    ASSERT_NE(templ, nullptr);
    CInstance* live = Command_InstanceCreateDepth(parent, 0, 0, 0);
    // Remembered to show later that adding this id to the template leaves the live instance on its
    // own layer.
    const int32_t liveLayer = live->i_layer;

    Call(F_LayerSetTargetRoom, {N(r)});
    EXPECT_EQ(Call(F_LayerGetTargetRoom), r);
    const double layer = Call(F_LayerCreate, {N(5), S("far")});
    const double sp = Call(F_LayerSpriteCreate, {N(layer), N(0), N(0), N(2)});
    EXPECT_FALSE(Layer_FindElement(templ, int32_t(sp))->m_built);
    const double bg = Call(F_LayerBackgroundCreate, {N(layer), N(2)});
    EXPECT_FALSE(Layer_FindElement(templ, int32_t(bg))->m_built);
    Call(F_LayerBackgroundDestroy, {N(bg)});
    EXPECT_EQ(Layer_FindElement(&room, int32_t(sp)), nullptr);
    // Any instance id is taken: it waits for an instance in a live copy.
    Call(F_LayerAddInstance, {N(layer), N(live->i_id)});
    Call(F_LayerAddInstance, {N(layer), N(live->i_id)});
    // The two are the sprite and one instance element. The background has been destroyed, and
    // adding the same id a second time made no second element.
    EXPECT_EQ(Layer_FindById(templ, int32_t(layer))->m_count, 2);
    EXPECT_EQ(live->i_layer, liveLayer);
    // Adding again to a dynamic layer it alone is on keeps that layer.
    const int32_t dynamic = Layer_CreateDynamic(templ, 9)->m_id;
    Call(F_LayerAddInstance, {N(dynamic), N(live->i_id)});
    Call(F_LayerAddInstance, {N(dynamic), N(live->i_id)});
    ASSERT_NE(Layer_FindById(templ, dynamic), nullptr);
    EXPECT_EQ(Layer_FindById(templ, dynamic)->m_count, 1);
    // An id sits on one layer of the template at a time: adding it to the dynamic layer took it
    // off this one, which leaves the sprite.
    EXPECT_EQ(Layer_FindById(templ, int32_t(layer))->m_count, 1);

    // An index that names no room acts on the current room.
    Call(F_LayerSetTargetRoom, {N(r + 40)});
    // The index is kept as given and not checked here; what it refers to is worked out when a
    // built-in needs the room.
    EXPECT_EQ(Call(F_LayerGetTargetRoom), r + 40);
    // The layer "far" exists in the template alone, so not finding it shows that the current room
    // was searched.
    EXPECT_EQ(Call(F_LayerExists, {S("far")}), 0);
    Call(F_LayerResetTargetRoom);
    EXPECT_EQ(Call(F_LayerGetTargetRoom), -1);
    // The template is a different room from the fixture's, so the test removes the layers it added
    // there itself.
    Layer_DestroyAll(templ);
}

TEST_F(LayerBuiltins, ListsNamesAndElementMoves) {
    const double b = Call(F_LayerCreate, {N(20), S("B")});
    const double a = Call(F_LayerCreate, {N(-5), S("A")});
    const double unnamed = Call(F_LayerCreate, {N(30)});
    CInstance* i = Command_InstanceCreateDepth(parent, 25, 0, 0);
    // Sorted by depth (-5, 20, 30) and not by creation. The instance's dynamic layer at 25 would
    // fall between b and unnamed, but it is left out.
    EXPECT_EQ(Reals(F_LayerGetAll), (std::vector<double>{a, b, unnamed}));
    EXPECT_EQ(Reals(F_LayerGetAll, {N(1)}), (std::vector<double>{-1}));
    EXPECT_TRUE(Logged("layer_get_all() - doesn't take any arguments"));

    const double e1 = Call(F_LayerSpriteCreate, {N(a), N(0), N(0), N(1)});
    const double e2 = Call(F_LayerBackgroundCreate, {N(a), N(1)});
    const double e3 = Call(F_LayerSpriteCreate, {N(a), N(0), N(0), N(1)});
    EXPECT_EQ(Reals(F_LayerGetAllElements, {S("a")}), (std::vector<double>{e3, e2, e1}));
    // A layer without elements gives an empty array, which callers can tell from the [-1] of a
    // missing layer.
    EXPECT_EQ(Reals(F_LayerGetAllElements, {N(b)}), (std::vector<double>{}));
    EXPECT_EQ(Reals(F_LayerGetAllElements, {N(999)}), (std::vector<double>{-1}));
    EXPECT_TRUE(Logged("layer_get_all_elements() - can't find specified layer\n"));

    RValue name = CallValue(F_LayerGetName, {S("b")});
    ASSERT_EQ(name.Kind(), VALUE_STRING);
    EXPECT_STREQ(name.pString->Text(), "B");
    name = CallValue(F_LayerGetName, {N(unnamed)});
    ASSERT_EQ(name.Kind(), VALUE_STRING);
    // A nameless layer gives an empty string although its stored name is null. A missing layer
    // gives the real -1, so the kind of the result tells the two apart.
    EXPECT_STREQ(name.pString->Text(), "");
    EXPECT_EQ(Call(F_LayerGetName, {N(999)}), -1);
    EXPECT_TRUE(Logged("layer_get_name() - can't find specified layer\n"));

    // The instance is alone on its dynamic layer, so the last element is the one that holds it.
    const double instanceElement = Layer_FindById(&room, i->i_layer)->m_last->m_id;
    EXPECT_EQ(Call(F_LayerGetElementType, {N(e2)}), 1);
    EXPECT_EQ(Call(F_LayerGetElementType, {N(instanceElement)}), 2);
    EXPECT_EQ(Call(F_LayerGetElementType, {N(e1)}), 4);
    EXPECT_EQ(Call(F_LayerGetElementType, {N(12345)}), -1);
    EXPECT_TRUE(Logged("layer_get_element_type() - can't find specified element\n"));
    EXPECT_EQ(Call(F_LayerInstanceGetInstance, {N(instanceElement)}), i->i_id);
    // An element of another type and a missing argument both give -4 here, not the -1 of most
    // lookups in this test.
    EXPECT_EQ(Call(F_LayerInstanceGetInstance, {N(e1)}), -4);
    EXPECT_EQ(Call(F_LayerInstanceGetInstance, {}), -4);

    // Moving by layer id only; onto its own layer changes nothing.
    Call(F_LayerElementMove, {N(e1), N(a)});
    // The unchanged order is the proof. Taking e1 off and adding it again would make it the newest
    // and list it first.
    EXPECT_EQ(Reals(F_LayerGetAllElements, {N(a)}), (std::vector<double>{e3, e2, e1}));
    Call(F_LayerElementMove, {N(e1), N(999)});
    EXPECT_TRUE(Logged("layer_element_move() - can't find target layer\n"));
    Call(F_LayerElementMove, {N(e1), N(b)});
    EXPECT_EQ(Call(F_LayerGetElementLayer, {N(e1)}), b);
    EXPECT_EQ(Reals(F_LayerGetAllElements, {N(a)}), (std::vector<double>{e3, e2}));
    Call(F_LayerElementMove, {N(instanceElement), N(b)});
    EXPECT_EQ(Call(F_LayerGetElementLayer, {N(instanceElement)}), b);
    // Moving the element also updates the layer id kept in the instance, so the two stay in
    // agreement.
    EXPECT_EQ(i->i_layer, int32_t(b));
    Call(F_LayerElementMove, {N(e1)});
    EXPECT_TRUE(Logged("layer_element_move() - takes two parameters"));
}

TEST_F(LayerBuiltins, LayerDepthMovesTheLayerAndQueuesItsInstancesOnce) {
    const double a = Call(F_LayerCreate, {N(10), S("a")});
    const double b = Call(F_LayerCreate, {N(20), S("b")});
    CInstance* i = Command_InstanceCreateDepth(parent, 0, 0, 0);
    Call(F_LayerAddInstance, {N(a), N(i->i_id)});
    Call(F_LayerDepth, {N(a), N(10)});
    // Setting the depth a layer already has queues nothing.
    EXPECT_EQ(depthChanges.Count(), 0);
    Call(F_LayerDepth, {S("A"), N(30)});
    // Going from 10 to 30 carries a past b at 20, so the layer is put back into the list at its
    // new place and does not just get a new number.
    EXPECT_EQ(LayerIds(), (std::vector<int32_t>{int32_t(b), int32_t(a)}));
    EXPECT_EQ(i->i_depth, 30.0f);
    Call(F_LayerDepth, {N(a), N(40)});
    // The depth changed twice, to 30 and then 40, yet the instance is queued once. Its depth was
    // already updated directly after the first change.
    EXPECT_EQ(depthChanges.Count(), 1);
    Call(F_LayerDepth, {N(999), N(1)});
    EXPECT_TRUE(Logged("layer_depth() - can't find specified layer\n"));
    Call(F_LayerDepth, {N(a)});
    EXPECT_TRUE(Logged("layer_depth() - wrong number of parameters"));

    EXPECT_EQ(Call(F_LayerIsDrawDepthForced), 0);
    EXPECT_EQ(Call(F_LayerGetForcedDepth), 0);
    Call(F_LayerForceDrawDepth, {N(1), N(-7)});
    EXPECT_EQ(Call(F_LayerIsDrawDepthForced), 1);
    Call(F_LayerForceDrawDepth, {N(0), N(3)});
    EXPECT_EQ(Call(F_LayerIsDrawDepthForced), 0);
    // The depth is stored even when forcing is switched off, so the flag has to be read together
    // with it.
    EXPECT_EQ(Call(F_LayerGetForcedDepth), 3);
    Call(F_LayerForceDrawDepth, {N(1)});
    EXPECT_TRUE(Logged("layer_force_draw_depth() - takes two parameters"));
    // The one-argument call asked for forcing to be on. With the wrong count it changes nothing,
    // so the flag stays at 0 from the call before.
    EXPECT_EQ(Call(F_LayerIsDrawDepthForced), 0);
}

TEST_F(LayerBuiltins, ALayersInstancesAreActivatedAndDeactivatedTogether) {
    const double layer = Call(F_LayerCreate, {N(0), S("crowd")});
    std::vector<CInstance*> all;
    for (int n = 0; n < 3; ++n) {
        all.push_back(Command_InstanceCreateDepth(parent, 0, 0, 0));
        // Each instance leaves the dynamic layer it was created on and joins the crowd, so the
        // vector holds them from oldest to newest.
        Call(F_LayerAddInstance, {N(layer), N(all.back()->i_id)});
    }
    // The newest is deactivated but still at the newest end: the walk stops at once.
    all[2]->i_deactivated = true;
    Call(F_InstanceDeactivateLayer, {N(layer)});
    EXPECT_FALSE(all[0]->i_deactivated);
    // Nothing was queued, so the two older instances were not reached at all.
    EXPECT_EQ(activations.Count(), 0);

    all[2]->i_deactivated = false;
    // A successful call returns 0 here, unlike the -1 that the layer setters give.
    EXPECT_EQ(Call(F_InstanceDeactivateLayer, {S("CROWD")}), 0);
    for (CInstance* i : all) EXPECT_TRUE(i->i_deactivated);
    EXPECT_EQ(activations.Count(), 3);
    // Nothing in this test works through the queue, so it is emptied by hand. Otherwise the count
    // after activation would include these three entries.
    activations.Clear();
    Call(F_InstanceActivateLayer, {N(layer)});
    for (CInstance* i : all) EXPECT_FALSE(i->i_deactivated);
    ASSERT_EQ(activations.Count(), 3);
    // Oldest first: the deactivation left them in the layer's first-to-last order.
    EXPECT_EQ(activations.At(0), all[0]);
    // Deactivated instances stay on their layer, which is how the activation could find them
    // again; the count is 3 throughout.
    EXPECT_EQ(Layer_FindById(&room, int32_t(layer))->m_count, 3);
    Call(F_InstanceActivateLayer, {});
    EXPECT_TRUE(Logged("instance_activate_layer() - wrong number of arguments"));
}

}  // namespace
