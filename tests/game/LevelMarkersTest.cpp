// Level data places the markers of a level template: a prop marked "goal" or "deathTrigger" carries the
// component of that name in every instance of the level.

#include "game/DeathTrigger.h"
#include "game/Goal.h"
#include "game/LevelDataLoader.h"
#include "game/LevelRecipe.h"
#include "platform/core/Resources.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/VirtualJoystick.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "support/TestRuntime.h"

namespace {

using Json = nlohmann::json;

TEST(LevelMarkers, APropMarkedInTheDataCarriesItsMarkerInTheLevel) {
    Engine::RuntimeSettings settings;
    settings.resourceDirectory = MOSQUITO_ASSETS_DIR "/Resources";
    Testing::TestRuntime runtime(settings);
    const auto text = runtime->Resources().LoadText("Levels/01-bed.json");
    ASSERT_NE(text, nullptr);
    Json json = Json::parse(text->Text());
    // Props 1 and 2 get markers and prop 0 stays as the file has it for comparison, so three are
    // needed.
    ASSERT_GE(json["surroundings"].size(), 3u);
    json["surroundings"][1]["marker"] = "goal";
    json["surroundings"][2]["marker"] = "deathTrigger";
    // The edited document is turned back into text so that the marker names pass through the
    // loader's own parsing, as those in a file would.
    auto data = LevelDataLoader::Parse("Levels/01-bed.json", json.dump());
    ASSERT_TRUE(data.Ok()) << data.ErrorMessage();
    EXPECT_EQ(data->surroundings[0].marker, LevelData::Prop::Marker::None);
    EXPECT_EQ(data->surroundings[1].marker, LevelData::Prop::Marker::Goal);
    EXPECT_EQ(data->surroundings[2].marker, LevelData::Prop::Marker::DeathTrigger);

    // The joystick is made outside the template and handed over by pointer, so it must exist
    // before Make is called.
    auto& joystick = runtime.Create("Joystick").AddComponent<Engine::VirtualJoystick>();
    Engine::SceneObject& root = runtime->Instantiate(LevelRecipe::Make(*data, {.joystick = &joystick}));
    const std::vector<Goal*> goals = root.GetComponentsInChildren<Goal>(true);
    const std::vector<DeathTrigger*> deaths = root.GetComponentsInChildren<DeathTrigger>(true);
    // Exactly one of each also shows that the unmarked props received neither component.
    ASSERT_EQ(goals.size(), 1u);
    ASSERT_EQ(deaths.size(), 1u);
    // The name ties the component to the prop at the marked index; a marker placed on a
    // neighbouring prop would pass the counts but fail here.
    EXPECT_EQ(goals[0]->SceneObject().Name(), json["surroundings"][1]["name"].get<std::string>());
    EXPECT_EQ(deaths[0]->SceneObject().Name(), json["surroundings"][2]["name"].get<std::string>());
}

} // namespace
