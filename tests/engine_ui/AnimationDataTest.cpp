// Animation files and the timing model: keyframe sampling and the movement clock.
#include "engine/anim/AnimationData.h"

#include <gtest/gtest.h>

namespace {

using eng::anim::Loop;
using eng::anim::MovementClock;

// The keys leave fields out on purpose: the second sets only "scaleX" and the last only a
// position. "walk" has no loop flag and "zoom-in" has no tracks, and both must still parse.
constexpr const char* kFile = R"({
  "version": 1, "frameRate": 30,
  "armatures": [ {
    "name": "hero",
    "bones": [ { "name": "body", "displays": ["a.png", "b.png"] },
               { "name": "arm", "parent": "body", "zOrder": 2 } ],
    "movements": [
      { "name": "walk", "duration": 10, "tracks": [
        { "bone": "body", "frames": [
          { "frame": 0, "x": 0, "y": 10, "scale": 1, "rotation": 0, "opacity": 255, "display": 0 },
          { "frame": 4, "x": 40, "y": 10, "scaleX": 2, "rotation": 90, "opacity": 55, "display": 1 },
          { "frame": 10, "x": 40, "y": 70 } ] } ] },
      { "name": "zoom-in", "duration": 19, "loop": false }
    ] } ] })";

// If parsing fails, the parser's message is recorded and an empty file is returned, because
// reading the value of an empty optional would be undefined.
eng::anim::AnimationFile load()
{
    std::string error;
    auto file = eng::anim::parseAnimationFile(kFile, error);
    EXPECT_TRUE(file) << error;
    return file.value_or(eng::anim::AnimationFile{});
}

TEST(AnimationData, ParsesArmaturesBonesAndMovements)
{
    auto file = load();
    ASSERT_EQ(file.armatures.size(), 1u);
    const auto& a = file.armatures[0];
    EXPECT_FLOAT_EQ(a.frameRate, 30);
    ASSERT_EQ(a.bones.size(), 2u);
    // A parent is named in the file but kept as an index into the bones, here 0 for "body".
    EXPECT_EQ(a.bones[1].parent, 0);
    EXPECT_EQ(a.bones[1].zOrder, 2);
    // Movement indexes follow the order in the file, and an unknown name gives -1.
    EXPECT_EQ(a.movementIndex("zoom-in"), 1);
    EXPECT_EQ(a.movementIndex("run"), -1);
    // A movement without a loop flag loops.
    EXPECT_TRUE(a.movements[0].loop);
    EXPECT_FALSE(a.movement("zoom-in")->loop);
}

TEST(AnimationData, SamplingInterpolatesLinearlyAndHoldsTheDisplay)
{
    const auto file = load();
    const auto& track = file.armatures[0].movements[0].tracks[0];
    // Frame 2 is halfway between the keys at 0 and 4: x is (0 + 40) / 2 = 20 and opacity is (255 +
    // 55) / 2 = 155. The vertical scale stays 1, as the second key changes only the horizontal
    // one.
    auto mid = eng::anim::sampleTrack(track, 2);
    EXPECT_FLOAT_EQ(mid.x, 20);
    EXPECT_FLOAT_EQ(mid.scaleX, 1.5f);
    EXPECT_FLOAT_EQ(mid.scaleY, 1);
    EXPECT_FLOAT_EQ(mid.rotation, 45);
    EXPECT_FLOAT_EQ(mid.opacity, 155);
    EXPECT_EQ(mid.display, 0); // changes only at the keyframe
    EXPECT_EQ(eng::anim::sampleTrack(track, 4).display, 1);
    // Frame 7 is halfway between the keys at 4 and 10, so y is 10 + 60 * 3 / 6 = 40.
    EXPECT_FLOAT_EQ(eng::anim::sampleTrack(track, 7).y, 40);
    EXPECT_FLOAT_EQ(eng::anim::sampleTrack(track, 10).y, 70);
    // Outside the keys nothing is extrapolated: past the last key its values hold, and before the
    // first key the first one's do.
    EXPECT_FLOAT_EQ(eng::anim::sampleTrack(track, 50).y, 70);
    EXPECT_FLOAT_EQ(eng::anim::sampleTrack(track, -1).x, 0);
}

TEST(AnimationData, OnceMovementEndsAfterExactlyItsFramesAtTheFileRate)
{
    auto file = load();
    const auto& zoom = *file.armatures[0].movement("zoom-in");
    // 19 frames at 30 per second: 38 Director frames of 1/60 s, given as whole microseconds
    // the way a microsecond clock delivers them.
    MovementClock clock;
    clock.start(zoom, 30, Loop::Default);
    int completions = 0;
    long long micros = 0;
    for (int step = 1; step <= 37; ++step) {
        // Adding 30 before dividing by 60 rounds to the nearest microsecond, so step 1 ends at
        // 16667 and step 2 at 33333. Each delta is the difference of two rounded totals, which
        // keeps rounding errors from adding up.
        long long next = (step * 1'000'000LL + 30) / 60;
        // The call returns true on the step that completes the movement, so the sum counts
        // completions.
        completions += clock.advance(static_cast<double>(next - micros) / 1e6);
        micros = next;
        ASSERT_TRUE(clock.isPlaying()) << "ended early at step " << step;
    }
    // Step 38 ends at 633333 microseconds, a third of a microsecond short of 19 / 30 s. The clock
    // has to accept this as the end and report frame 19 exactly; a strict comparison would finish
    // one step late.
    completions += clock.advance((38 * 1'000'000LL + 30) / 60 / 1e6 - micros / 1e6);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(clock.isPlaying());
    EXPECT_DOUBLE_EQ(clock.frame(), 19);
    EXPECT_FALSE(clock.advance(1.0)); // the end is reported once
}

TEST(AnimationData, LoopingWrapsAndNeverCompletes)
{
    auto file = load();
    const auto& walk = file.armatures[0].movements[0];
    MovementClock clock;
    clock.start(walk, 30, Loop::Default);
    EXPECT_TRUE(clock.isLooping());
    // Ten steps of one frame make one full round of the 10-frame movement. A sum that rounds to
    // just under 10 must also wrap, since a frame of 9.999... would be far from the 0 expected
    // below.
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE(clock.advance(1.0 / 30));
    EXPECT_NEAR(clock.frame(), 0, 1e-9);
    // 13 frames are one round and 3 more.
    EXPECT_FALSE(clock.advance(13.0 / 30));
    EXPECT_NEAR(clock.frame(), 3, 1e-9);
    EXPECT_TRUE(clock.isPlaying());

    // The caller's choice overrides the file's loop flag both ways.
    clock.start(walk, 30, Loop::Once);
    // Ten frames are the whole length of "walk", so playing it once completes here although the
    // file lets it loop.
    EXPECT_TRUE(clock.advance(10.0 / 30));
    clock.start(*file.armatures[0].movement("zoom-in"), 30, Loop::Forever);
    // The new start begins again from 0, so 25 frames of a 19-frame movement leave 6.
    EXPECT_FALSE(clock.advance(25.0 / 30));
    EXPECT_NEAR(clock.frame(), 6, 1e-9);
}

TEST(AnimationData, RejectsBrokenFilesWithThePath)
{
    // The expected text is only a part of the message. Broken JSON is reported by offset, wrong
    // content by the field or path at fault. The last valid frame equals the duration, so with
    // duration 5 frame 6 is refused, and a bone with one display has no display 1.
    struct Case {
        const char* json;
        const char* expected;
    } cases[] = {
        {R"({"version": 1, "armatures": [)", "offset"},
        {R"({"version": 1, "armatures": []})", "armatures"},
        {R"({"version": 1, "frameRate": 0, "armatures": [{}]})", "frameRate"},
        {R"({"version": 1, "armatures": [{"name": "a", "bones": [], "movements": [
            {"name": "m", "duration": 5, "tracks": [{"bone": "ghost", "frames": [{"frame": 0}]}]}]}]})",
            "a/m/ghost: unknown bone"},
        {R"({"version": 1, "armatures": [{"name": "a", "bones": [{"name": "b", "parent": "c"}], "movements": []}]})",
            "parent \"c\""},
        {R"({"version": 1, "armatures": [{"name": "a", "bones": [{"name": "b"}], "movements": [
            {"name": "m", "duration": 5, "tracks": [{"bone": "b", "frames": [{"frame": 3}, {"frame": 2}]}]}]}]})",
            "increasing"},
        {R"({"version": 1, "armatures": [{"name": "a", "bones": [{"name": "b"}], "movements": [
            {"name": "m", "duration": 5, "tracks": [{"bone": "b", "frames": [{"frame": 6}]}]}]}]})",
            "0..5"},
        {R"({"version": 1, "armatures": [{"name": "a", "bones": [{"name": "b", "displays": ["x.png"]}], "movements": [
            {"name": "m", "duration": 5, "tracks": [{"bone": "b", "frames": [{"frame": 0, "display": 1}]}]}]}]})",
            "display"},
        {R"({"version": 1, "armatures": [{"name": "a", "bones": [], "movements": [{"name": "m", "duration": 0}]}]})",
            "duration"},
    };
    for (const Case& c : cases) {
        // A fresh string for each case, so a message left by the one before cannot satisfy the
        // search.
        std::string error;
        EXPECT_FALSE(eng::anim::parseAnimationFile(c.json, error)) << c.json;
        // The message must also name the cause; a refusal for some other reason fails here.
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.json << "\n gave: " << error;
    }
}

} // namespace
