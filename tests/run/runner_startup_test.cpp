// The runner's start-up: a data file whose header the pre-scan rejects stops
// the first phase before the window opens.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "app/engine_modules.h"
#include "engine/run/runner_startup.h"
#include "engine/runtime/platform_services.h"
#include "platform/video/video.h"
#include "tests/common/loader_fixture.h"

namespace {

class RunnerStartupTest : public LoaderTest {
protected:
    void TearDown() override {
        // The test hands its video object to the global Engine, so the platform is released here,
        // before the base fixture's teardown.
        Engine_ReleasePlatform();
        LoaderTest::TearDown();
    }
};

TEST_F(RunnerStartupTest, RejectedHeaderStopsBeforeTheWindowOpens) {
    auto owned = std::make_unique<TNullVideo>();
    // The move below empties the unique_ptr, so this raw pointer is what lets the test ask about
    // the window while Engine owns the object.
    TNullVideo* video = owned.get();
    Engine.video = std::move(owned);
    const std::string broken = temp.File("broken.ios");
    // The temporary stream closes at the semicolon, so the text is on disk before start-up reads
    // it.
    std::ofstream(broken) << "FORM this is not a data file";

    RunnerConfig config;
    config.modules = Engine_Modules();
    config.arguments = {"tessrift", "-game", broken};
    EXPECT_FALSE(RunnerStartup(config));
    EXPECT_FALSE(video->IsOpen());
    EXPECT_EQ(CountLines("Failed to load the game"), 1);
    ShutdownGame(config);
}

}  // namespace
