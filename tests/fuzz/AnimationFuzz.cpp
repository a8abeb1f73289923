// The animation reader on any text, then every track of what it accepted sampled across and
// beyond its movement.
#include "FuzzSupport.h"

#include "engine/anim/AnimationData.h"

#include <cmath>
#include <limits>
#include <string>

// Runs arbitrary bytes through parseAnimationFile and checks what comes out. Refused input must
// leave a message, and the run ends there. Accepted input must be consistent: bone parents are -1
// or valid indices, movements can be found by name, and tracks point at a real bone and have
// frames. Only then is each track sampled.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto file = eng::anim::parseAnimationFile(text, error);
    FUZZ_CHECK(file || !error.empty());
    if (!file)
        return 0;
    for (const auto& armature : file->armatures) {
        FUZZ_CHECK(armature.movementIndex("") >= -1);
        for (const auto& bone : armature.bones)
            FUZZ_CHECK(bone.parent >= -1 && bone.parent < int(armature.bones.size()));
        for (const auto& movement : armature.movements) {
            FUZZ_CHECK(armature.movement(movement.name) != nullptr);
            for (const auto& track : movement.tracks) {
                FUZZ_CHECK(track.bone >= 0 && track.bone < int(armature.bones.size()) && !track.frames.empty());
                // Times before the start, between frames, at the end and far past it. The poses
                // must not be NaN; infinity is not checked for.
                for (double frame : {-1.0, 0.0, 0.5, double(movement.duration) / 3, double(movement.duration),
                         double(movement.duration) + 7.25, 1e12, std::numeric_limits<double>::max()}) {
                    const auto pose = eng::anim::sampleTrack(track, frame);
                    FUZZ_CHECK(!std::isnan(pose.x) && !std::isnan(pose.rotation) && !std::isnan(pose.opacity));
                }
            }
        }
    }
    return 0;
}
