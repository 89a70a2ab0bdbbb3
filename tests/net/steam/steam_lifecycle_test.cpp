// Starting Steam: the application id's sources and "steam_appid.txt", where
// the library is looked for (never the save area), the failures that keep
// Steam off for good (no library, no client, a missing entry point or
// interface) and the ones that do not, the tick, the shutdown and a start
// after it, and loading a real library through the dynamic loader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/net/steam/steam.h"
#include "tests/common/build_paths.h"
#include "tests/common/fake_steam.h"

namespace {

class SteamStart : public FakeSteamTest {
protected:
    // The log of a start with the id.
    std::string StartLog(int32_t appId) {
        return Logged([&] { Start(appId); });
    }
    static bool Has(const std::string& log, const std::string& text) {
        return log.find(text) != std::string::npos;
    }
};

TEST_F(SteamStart, ApplicationIdZeroWritesNothingAndLoadsNothing) {
    EXPECT_EQ(StartLog(0), "");
    EXPECT_FALSE(Steam_IsInitialised());
    EXPECT_TRUE(fake().opened.empty());
    EXPECT_EQ(save.Read("steam_appid.txt"), "<missing>");
    // Being off is not final: an id arriving later still starts Steam.
    EXPECT_TRUE(Start(480));
}

TEST_F(SteamStart, APositiveIdIsWrittenAsItsDigitsIntoTheSaveArea) {
    const std::string log = StartLog(2147483647);
    EXPECT_TRUE(Steam_IsInitialised()) << log;
    EXPECT_EQ(save.Read("steam_appid.txt"), "2147483647");
    EXPECT_TRUE(Has(log, "steamfile:" + save.File("steam_appid.txt") + "\n")) << log;
    EXPECT_TRUE(Has(log, "Steam - Steam_UGC_Init()\n"));
    EXPECT_TRUE(Has(log, "g_bSteamInitialised being set to true"));
    EXPECT_TRUE(Has(log, "LoadSteamLib and _steamInit both ok\n"));
    // The services registered their callbacks in their order.
    EXPECT_EQ(fake().calls[0], "RegisterCallback(1102)");
    EXPECT_EQ(fake().Called("RegisterCallback"), 8);
    EXPECT_EQ(fake().Called("RequestCurrentStats"), 1);
    EXPECT_EQ(fake().Called("HookScreenshots(1)"), 1);
}

TEST_F(SteamStart, AHostSettingsIdStartsSteamWithoutAFile) {
    struct Case {
        const char* text;
        const char* log;
        bool starts;
    } cases[] = {
        {"0", "MacAppSteamInit 0\n", false},
        {"steam", "MacAppSteamInit 0\n", false},
        {"", "MacAppSteamInit 0\n", false},
        {"480", "Steam being initialised with appId 480\n", true},
        {"-480", "Steam being initialised with appId 480\n", true},
        {" 77x", "Steam being initialised with appId 77\n", true},
    };
    for (const Case& c : cases) {
        Steam_Forget();
        const std::string log = Logged([&] { MacAppSteamInit(c.text); });
        EXPECT_TRUE(Has(log, c.log)) << c.text << ": " << log;
        EXPECT_EQ(Steam_IsInitialised(), c.starts) << c.text;
        if (!c.starts) {
            EXPECT_EQ(log, "MacAppSteamInit 0\n") << c.text;
        }
        EXPECT_EQ(save.Read("steam_appid.txt"), "<missing>") << c.text;
    }
}

TEST_F(SteamStart, TheFirstSourceToStartDecides) {
    MacAppSteamInit("99");
    ASSERT_TRUE(Steam_IsInitialised());
    EXPECT_EQ(StartLog(480), "Steam already initialised\n");
    EXPECT_EQ(Logged([] { MacAppSteamInit("5"); }),
              "MacAppSteamInit 5\nSteam already initialised\n");
    EXPECT_EQ(fake().opened.size(), 1u);
}

TEST_F(SteamStart, TheLibraryIsTakenFromBesideTheDataFileWhenNotBesideTheExecutable) {
    fake().libraryPaths = {"/games/zombies/libsteam_api.so"};
    fake().gameFilePath = "/games/zombies/game.ios";
    const std::string log = StartLog(480);
    EXPECT_TRUE(Steam_IsInitialised()) << log;
    EXPECT_EQ(fake().opened, (std::vector<std::string>{"/opt/tessrift/libsteam_api.so",
                                                       "/games/zombies/libsteam_api.so"}));
    EXPECT_TRUE(Has(log,
                    "Error: Failed to load libsteam_api.so from  "
                    "/opt/tessrift/libsteam_api.so\ndlerror:"))
        << log;
    // A path without a folder: the current folder's library, never a search
    // of the system's folders.
    Steam_Forget();
    fake().opened.clear();
    fake().executablePath = "tessrift";
    fake().gameFilePath = "game.ios";
    StartLog(480);
    EXPECT_EQ(fake().opened, (std::vector<std::string>{"./libsteam_api.so", "./libsteam_api.so"}));
}

TEST_F(SteamStart, NoLibraryLeavesSteamOffForGood) {
    fake().libraryPaths.clear();
    std::string log = StartLog(480);
    EXPECT_TRUE(Has(log, "GameName not set at this point\n")) << log;
    EXPECT_TRUE(Has(log, "SteamInit failed: Error loading libsteam_api.so\n")) << log;
    fake().libraryPaths = {"/opt/tessrift/libsteam_api.so"};
    EXPECT_EQ(StartLog(480), "Steam already initialised\n");
    EXPECT_FALSE(Steam_IsInitialised());
}

TEST_F(SteamStart, NativeCodeIsNeverLoadedFromTheSaveArea) {
    // A library planted beside a data file that lies in the save area.
    save.Write("libsteam_api.so", "planted");
    fake().libraryPaths.insert(save.File("libsteam_api.so"));
    fake().libraryPaths.erase("/opt/tessrift/libsteam_api.so");
    fake().gameFilePath = save.File("game.ios");
    const std::string log = StartLog(480);
    EXPECT_FALSE(Steam_IsInitialised());
    EXPECT_EQ(fake().opened, std::vector<std::string>{"/opt/tessrift/libsteam_api.so"});
    EXPECT_TRUE(Has(log, "never loaded from there")) << log;
}

TEST_F(SteamStart, AStartMissingAnythingItCallsFailsWithTheMissingName) {
    struct Case {
        const char* entryPoint;
        const char* interfaceVersion;
        bool initSafe;
        const char* error;
        int shutdowns;  // the client was started and is stopped again
    } cases[] = {
        {"SteamAPI_RunCallbacks", nullptr, true,
         "The Steam library has no entry point SteamAPI_RunCallbacks", 0},
        {"SteamAPI_UnregisterCallResult", nullptr, true,
         "The Steam library has no entry point SteamAPI_UnregisterCallResult", 0},
        {nullptr, nullptr, false,
         "Steam must be running to play this game (SteamAPI_InitSafe() failed)", 0},
        {nullptr, "STEAMUGC_INTERFACE_VERSION007", true,
         "The Steam client gave no ISteamUGC "
         "interface",
         1},
        // An interface the services never call, fetched before the ones they
        // do: the fetch stops there.
        {nullptr, "SteamMatchMakingServers002", true,
         "The Steam client gave no ISteamUserStats interface", 1},
    };
    for (const Case& c : cases) {
        Steam_Forget();
        fake().missingEntryPoints.clear();
        fake().missingInterfaces.clear();
        fake().shutdowns = 0;
        if (c.entryPoint) fake().missingEntryPoints.insert(c.entryPoint);
        if (c.interfaceVersion) fake().missingInterfaces.insert(c.interfaceVersion);
        fake().initSafe = c.initSafe;
        const std::string log = StartLog(480);
        EXPECT_FALSE(Steam_IsInitialised()) << c.error;
        EXPECT_TRUE(Has(log, std::string("SteamInit failed: ") + c.error + "\n")) << log;
        EXPECT_EQ(fake().shutdowns, c.shutdowns) << c.error;
        EXPECT_FALSE(fake().running) << c.error;
        EXPECT_EQ(fake().Registrations(), 0u) << c.error;
        EXPECT_EQ(StartLog(480), "Steam already initialised\n") << c.error;
        // Nothing runs while Steam is off.
        const size_t calls = fake().calls.size();
        Steam_Tick();
        Steam_Shutdown();
        EXPECT_EQ(fake().calls.size(), calls) << c.error;
    }
}

TEST_F(SteamStart, TheTickRunsCallbacksAndTheShutdownUndoesTheStart) {
    Steam_Tick();
    Steam_Shutdown();
    EXPECT_TRUE(fake().calls.empty());
    ASSERT_TRUE(Start());
    Tick(2);
    EXPECT_EQ(fake().Called("RunCallbacks"), 2);
    EXPECT_NE(fake().Registrations(), 0u);
    EXPECT_EQ(Logged([] { Steam_Shutdown(); }), "Steam_Shutdown\n");
    EXPECT_FALSE(Steam_IsInitialised());
    EXPECT_EQ(fake().Registrations(), 0u);
    EXPECT_EQ(fake().shutdowns, 1);
    // Shut down is not final.
    EXPECT_TRUE(Start());
    // The client's warnings go to the log unchanged.
    ASSERT_NE(fake().warningHook, nullptr);
    EXPECT_EQ(Logged([&] { fake().warningHook(1, "low disk\n"); }), "low disk\n");
}

std::string RealLibraryFolderExecutable() {
    return std::string(vttest::TestNativeDir()) + "/steam/tessrift";
}

TEST_F(SteamStart, ARealLibraryIsLoadedAndItsClientAsked) {
    CSteamLoader loader = SteamLoader_System();
    loader.executablePath = [] { return RealLibraryFolderExecutable(); };
    Steam.loader = loader;
    const std::string log = StartLog(480);
    EXPECT_FALSE(Steam_IsInitialised());
    EXPECT_FALSE(Has(log, "Failed to find function")) << log;
    EXPECT_TRUE(Has(log, "Steam - SteamAPI_InitSafe\nSteamAPI_InitSafe() failed\n")) << log;
}

}  // namespace
