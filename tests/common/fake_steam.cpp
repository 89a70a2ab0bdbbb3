// The fake client's loader, entry points, delivery and interface getters,
// and the fixture that starts the layer on it.
#include "tests/common/fake_steam.h"

#include <algorithm>
#include <cstring>

#include "engine/support/async_requests.h"
#include "engine/support/ds_handles.h"
#include "engine/support/ds_list.h"
#include "engine/support/ds_map.h"
#include "engine/support/ds_values.h"
#include "engine/support/save_area.h"
#include "tests/common/builtin_call.h"

namespace {

// Null except between SetUp and TearDown of FakeSteamTest. TheFakeSteam dereferences it unchecked,
// so nothing may reach the fake outside that span.
std::unique_ptr<FakeSteam> g_fake;
// The text is held apart from the pending flag, so the pointer FakeError returns stays usable
// after the error counts as taken, until the next failure overwrites it.
std::string g_loaderError;
bool g_loaderErrorPending = false;

void SetLoaderError(const std::string& text) {
    g_loaderError = text;
    g_loaderErrorPending = true;
}

// --- Entry points --------------------------------------------------------------

bool EntryInit() {
    return true;
}
bool EntryInitSafe() {
    // Assigned rather than only set to true, so a refused start also clears a running state left
    // by an earlier one.
    TheFakeSteam().running = TheFakeSteam().initSafe;
    return TheFakeSteam().initSafe;
}
ISteamClient* EntryClient() {
    return &TheFakeSteam();
}
void EntryRunCallbacks() {
    TheFakeSteam().RunCallbacks();
}
void EntryShutdown() {
    TheFakeSteam().running = false;
    ++TheFakeSteam().shutdowns;
}
HSteamUser EntryGetUser() {
    return 1;
}
HSteamPipe EntryGetPipe() {
    return 2;
}
void EntryRegisterCallback(CSteamReceiver* r, int32_t id) {
    TheFakeSteam().RegisterCallback(r, id);
}
void EntryUnregisterCallback(CSteamReceiver* r) {
    TheFakeSteam().UnregisterCallback(r);
}
void EntryRegisterCallResult(CSteamReceiver* r, SteamAPICall_t call) {
    TheFakeSteam().RegisterCallResult(r, call);
}
void EntryUnregisterCallResult(CSteamReceiver* r, SteamAPICall_t call) {
    TheFakeSteam().UnregisterCallResult(r, call);
}

// --- Loader ----------------------------------------------------------------------

void* FakeOpen(const char* path) {
    FakeSteam& f = TheFakeSteam();
    // Recorded before the lookup, so a test can check the whole search order, failed paths
    // included.
    f.opened.push_back(path);
    // The handle only has to be non-null: FakeSymbol ignores it and FakeClose does nothing,
    // because g_fake owns the object.
    if (f.libraryPaths.count(path)) return &f;
    SetLoaderError(std::string(path) + ": cannot open shared object file");
    return nullptr;
}

void* FakeSymbol(void*, const char* name) {
    const std::map<std::string, void*> table = {
        {"SteamAPI_Init", reinterpret_cast<void*>(&EntryInit)},
        {"SteamAPI_InitSafe", reinterpret_cast<void*>(&EntryInitSafe)},
        {"SteamClient", reinterpret_cast<void*>(&EntryClient)},
        {"SteamAPI_RunCallbacks", reinterpret_cast<void*>(&EntryRunCallbacks)},
        {"SteamAPI_Shutdown", reinterpret_cast<void*>(&EntryShutdown)},
        {"SteamAPI_GetHSteamUser", reinterpret_cast<void*>(&EntryGetUser)},
        {"SteamAPI_GetHSteamPipe", reinterpret_cast<void*>(&EntryGetPipe)},
        {"SteamAPI_RegisterCallback", reinterpret_cast<void*>(&EntryRegisterCallback)},
        {"SteamAPI_UnregisterCallback", reinterpret_cast<void*>(&EntryUnregisterCallback)},
        {"SteamAPI_RegisterCallResult", reinterpret_cast<void*>(&EntryRegisterCallResult)},
        {"SteamAPI_UnregisterCallResult", reinterpret_cast<void*>(&EntryUnregisterCallResult)},
    };
    const auto found = table.find(name);
    // A name fails either because the table lacks it or because the test listed it as missing;
    // both give the same error text.
    if (found == table.end() || TheFakeSteam().missingEntryPoints.count(name)) {
        SetLoaderError(std::string("undefined symbol: ") + name);
        return nullptr;
    }
    return found->second;
}

// Reports each failure once, like dlerror: the first call after a failed open or symbol lookup
// gives the text, the next gives null until something fails again.
const char* FakeError() {
    if (!g_loaderErrorPending) return nullptr;
    g_loaderErrorPending = false;
    return g_loaderError.c_str();
}

void FakeClose(void*) {}

std::string FakeExecutablePath() {
    return TheFakeSteam().executablePath;
}
std::string FakeGameFilePath() {
    return TheFakeSteam().gameFilePath;
}

}  // namespace

FakeSteam& TheFakeSteam() {
    return *g_fake;
}

CSteamLoader FakeSteamLoader() {
    return {FakeOpen, FakeSymbol, FakeError, FakeClose, FakeExecutablePath, FakeGameFilePath};
}

// --- Delivery --------------------------------------------------------------------------

void FakeSteam::RunCallbacks() {
    Log("RunCallbacks()");
    std::vector<Pending> now;
    // Taking the whole queue first leaves m_pending empty, so whatever a receiver queues while
    // handling a result waits for the next run and cannot invalidate this loop.
    now.swap(m_pending);
    for (const Pending& p : now) {
        if (p.callResult) {
            const auto found = m_callResults.find(p.call);
            // An answer that has no receiver armed by now is dropped, not kept for a later run.
            if (found == m_callResults.end()) continue;
            CSteamReceiver* receiver = found->second;
            // Disarmed before the call, since a call result is delivered once and the receiver may
            // arm itself for another call from inside OnCallResult, changing this map.
            m_callResults.erase(found);
            receiver->OnCallResult(p.result.get(), p.ioFailure, p.call);
        } else {
            // The matching receivers are copied out first because OnCallback may register or
            // unregister, which would invalidate an iteration over m_callbacks.
            std::vector<CSteamReceiver*> receivers;
            for (const auto& [r, id] : m_callbacks)
                if (id == p.id) receivers.push_back(r);
            for (CSteamReceiver* r : receivers) r->OnCallback(p.result.get());
        }
    }
}

void FakeSteam::RegisterCallback(CSteamReceiver* receiver, int32_t id) {
    Log("RegisterCallback(" + std::to_string(id) + ")");
    m_callbacks.emplace_back(receiver, id);
}

void FakeSteam::UnregisterCallback(CSteamReceiver* receiver) {
    // Drops the receiver's registrations for all ids, not just one.
    std::erase_if(m_callbacks, [receiver](const auto& c) { return c.first == receiver; });
}

void FakeSteam::RegisterCallResult(CSteamReceiver* receiver, SteamAPICall_t call) {
    m_callResults[call] = receiver;
}

void FakeSteam::UnregisterCallResult(CSteamReceiver* receiver, SteamAPICall_t call) {
    const auto found = m_callResults.find(call);
    // Only the receiver armed for the call can disarm it; if another has since replaced it in
    // RegisterCallResult, that one stays.
    if (found != m_callResults.end() && found->second == receiver) m_callResults.erase(found);
}

// Matches the start of the logged text, so "RunCallbacks" counts the delivery runs, while a longer
// prefix with arguments narrows the count to particular calls. An empty prefix counts the entire
// log.
int FakeSteam::Called(const std::string& prefix) const {
    return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const std::string& c) {
        return c.compare(0, prefix.size(), prefix) == 0;
    }));
}

// --- ISteamClient ------------------------------------------------------------------------

template <class I>
I* FakeSteam::Offer(I* object, const char* version) {
    return missingInterfaces.count(version) ? nullptr : object;
}

ISteamUser* FakeSteam::GetISteamUser(HSteamUser, HSteamPipe, const char* v) {
    // Naming the interface converts this to the pointer of that base class; the getters that hand
    // out a member object need no such conversion.
    return Offer<ISteamUser>(this, v);
}
ISteamFriends* FakeSteam::GetISteamFriends(HSteamUser, HSteamPipe, const char* v) {
    return Offer<ISteamFriends>(this, v);
}
ISteamUtils* FakeSteam::GetISteamUtils(HSteamPipe, const char* v) {
    return Offer<ISteamUtils>(this, v);
}
ISteamMatchmaking* FakeSteam::GetISteamMatchmaking(HSteamUser, HSteamPipe, const char* v) {
    return Offer(&m_matchmaking, v);
}
ISteamMatchmakingServers* FakeSteam::GetISteamMatchmakingServers(HSteamUser, HSteamPipe,
                                                                 const char* v) {
    return Offer(&m_matchmakingServers, v);
}
ISteamUserStats* FakeSteam::GetISteamUserStats(HSteamUser, HSteamPipe, const char* v) {
    return Offer<ISteamUserStats>(this, v);
}
ISteamApps* FakeSteam::GetISteamApps(HSteamUser, HSteamPipe, const char* v) {
    return Offer<ISteamApps>(this, v);
}
ISteamNetworking* FakeSteam::GetISteamNetworking(HSteamUser, HSteamPipe, const char* v) {
    return Offer(&m_networking, v);
}
ISteamRemoteStorage* FakeSteam::GetISteamRemoteStorage(HSteamUser, HSteamPipe, const char* v) {
    return Offer<ISteamRemoteStorage>(this, v);
}
ISteamScreenshots* FakeSteam::GetISteamScreenshots(HSteamUser, HSteamPipe, const char* v) {
    return Offer<ISteamScreenshots>(this, v);
}
ISteamHTTP* FakeSteam::GetISteamHTTP(HSteamUser, HSteamPipe, const char* v) {
    return Offer(&m_http, v);
}
ISteamUnifiedMessages* FakeSteam::GetISteamUnifiedMessages(HSteamUser, HSteamPipe, const char* v) {
    return Offer(&m_unifiedMessages, v);
}
ISteamController* FakeSteam::GetISteamController(HSteamUser, HSteamPipe, const char* v) {
    return Offer(&m_controller, v);
}
ISteamUGC* FakeSteam::GetISteamUGC(HSteamUser, HSteamPipe, const char* v) {
    return Offer<ISteamUGC>(this, v);
}
ISteamAppList* FakeSteam::GetISteamAppList(HSteamUser, HSteamPipe, const char* v) {
    return Offer(&m_appList, v);
}
ISteamMusic* FakeSteam::GetISteamMusic(HSteamUser, HSteamPipe, const char* v) {
    return Offer(&m_music, v);
}
ISteamMusicRemote* FakeSteam::GetISteamMusicRemote(HSteamUser, HSteamPipe, const char* v) {
    return Offer(&m_musicRemote, v);
}
ISteamHTMLSurface* FakeSteam::GetISteamHTMLSurface(HSteamUser, HSteamPipe, const char* v) {
    return Offer(&m_htmlSurface, v);
}
ISteamInventory* FakeSteam::GetISteamInventory(HSteamUser, HSteamPipe, const char* v) {
    return Offer(&m_inventory, v);
}
ISteamVideo* FakeSteam::GetISteamVideo(HSteamUser, HSteamPipe, const char* v) {
    return Offer(&m_video, v);
}

// --- The fixture -------------------------------------------------------------------------------

void FakeSteamTest::SetUp() {
    RecordErrorsTest::SetUp();
    Steam_Forget();
    g_fake = std::make_unique<FakeSteam>();
    // The loader error is a global that outlives the fake, so one left unread by the previous test
    // is discarded here.
    g_loaderErrorPending = false;
    Steam.loader = FakeSteamLoader();
    SaveArea_SetDirectory(save.Path().c_str());
    AsyncRequest_FreeAll();
}

void FakeSteamTest::TearDown() {
    // The layer lets go while the fake still exists, because the loader's entry points all go
    // through g_fake; the fake is destroyed only after the loader has been put back.
    Steam_Forget();
    Steam.loader = SteamLoader_System();
    AsyncRequest_FreeAll();
    DS_FreeAll();
    FileAreas_ClearAllowed();
    SaveArea_SetDirectory(nullptr);
    g_fake.reset();
    RecordErrorsTest::TearDown();
}

// The application id is set before Steam_Init runs. The result is the layer's own state
// afterwards, so a test of a failing start expects false.
bool FakeSteamTest::Start(int32_t appId) {
    Steam_SetApplicationId(appId);
    Steam_Init();
    return Steam_IsInitialised();
}

void FakeSteamTest::Tick(int n) {
    for (int i = 0; i < n; ++i) Steam_Tick();
}

namespace {

// Declared ahead because MapText and ValueText call each other for nested data.
std::string ValueText(const RValue& v);

std::string MapText(const CDS_Map* map) {
    std::string text;
    // Pairs follow the map's own iteration order, with a space before each but the first: keys a
    // and b holding texts x and y give "a=x b=y".
    for (const DsMapNode* n = map->First(); n; n = map->Next(n))
        text += (text.empty() ? "" : " ") + ResultText(n->key) + "=" + ValueText(n->value);
    return text;
}

std::string ValueText(const RValue& v) {
    // The list mark is a flag within kind, and the value itself is then the list's handle stored
    // as a number. A handle that finds no list gives "[]".
    if (v.kind & DS_MARK_LIST) {
        const CDS_List* list = Ds.lists.Get(static_cast<int32_t>(v.val));
        std::string text = "[";
        for (int32_t i = 0; list && i < list->Size(); ++i) {
            const RValue* e = list->GetItem(i);
            const CDS_Map* map =
                (e->kind & DS_MARK_MAP) ? Ds.maps.Get(static_cast<int32_t>(e->val)) : nullptr;
            // A marked map is expanded in braces only as a list element, so a list of two maps
            // reads "[{a=x} {a=y}]". An element whose map is not found falls back to its plain
            // text, and a nested list recurses.
            text += (i ? " " : "") + (map ? "{" + MapText(map) + "}" : ValueText(*e));
        }
        return text + "]";
    }
    // The prefix keeps a 64-bit integer distinct from other kinds with the same digits: 5 becomes
    // "int64 5".
    if (v.Kind() == VALUE_INT64) return "int64 " + std::to_string(v.v64);
    return ResultText(v);
}

// Static storage because the delivery lambda in SteamEvents captures nothing and so has no other
// way to hand its results back.
std::vector<SteamEventFields>& Delivered() {
    static std::vector<SteamEventFields> events;
    return events;
}

}  // namespace

std::vector<SteamEventFields> FakeSteamTest::SteamEvents() {
    Delivered().clear();
    AsyncRequests_Deliver([](int32_t subtype) {
        // Asynchronous events of other kinds are delivered by the same call but left out of the
        // result.
        if (subtype != ASYNC_EVENT_STEAM) return;
        SteamEventFields fields;
        DsLock lock;
        // The fields are copied out as text during delivery, while loadMap names this event's map.
        // If no map is found, the event is still added, with no fields.
        if (const CDS_Map* map = Ds.maps.Get(AsyncRequests.loadMap))
            for (const DsMapNode* n = map->First(); n; n = map->Next(n))
                fields[ResultText(n->key)] = ValueText(n->value);
        Delivered().push_back(fields);
    });
    // Moves the list out, which is why each call begins by clearing it.
    return std::move(Delivered());
}

std::vector<SteamEventFields> FakeSteamTest::Settle() {
    // Several ticks can be needed, as a handler that makes a new call queues an answer for the
    // following run. The limit of 100 ends the loop when the queue never empties, for instance
    // when the layer is not running.
    for (int i = 0; i < 100 && !fake().Idle(); ++i) Tick();
    return SteamEvents();
}
