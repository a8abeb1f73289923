// Animation data read from ".ExportJson" files and the pure timing model that plays it: no scene
// graph here, so the timing rules are tested on their own. Format: docs/animation-format.md.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eng::anim {

/// The pose of one bone at one moment.
struct BonePose {
    float x = 0, y = 0;
    float scaleX = 1, scaleY = 1;
    float rotation = 0;
    float opacity = 255;
    /// Index into the bone's displays; -1 hides the bone.
    int display = 0;
};

struct Keyframe {
    int frame = 0;
    BonePose pose;
};

struct BoneData {
    std::string name;
    /// Index of the parent bone in the armature, -1 for a bone on the armature itself.
    int parent = -1;
    int zOrder = 0;
    std::vector<std::string> displays;
};

struct Track {
    int bone = 0; ///< index into ArmatureData::bones
    std::vector<Keyframe> frames; ///< at least one, increasing frame numbers
};

struct MovementData {
    std::string name;
    int duration = 1; ///< frames
    bool loop = true;
    std::vector<Track> tracks;
};

struct ArmatureData {
    std::string name;
    float frameRate = 60;
    std::vector<BoneData> bones;
    std::vector<MovementData> movements;

    const MovementData* movement(std::string_view name) const;
    int movementIndex(std::string_view name) const; ///< -1 when absent
};

struct AnimationFile {
    float frameRate = 60;
    std::vector<ArmatureData> armatures;
};

/// Parses a whole file. On failure returns nothing and sets `error` (JSON offset or the path of
/// the faulty object, such as "starEffect/zoom-in/star").
std::optional<AnimationFile> parseAnimationFile(std::string_view json, std::string& error);

/// The pose of a track at a (fractional) frame: linear between keyframes, display held from the
/// earlier keyframe, clamped before the first and after the last keyframe.
BonePose sampleTrack(const Track& track, double frame);

/// How a movement is started: as the file says, once, or looping.
enum class Loop { Default, Once, Forever };

/// Plays one movement: turns seconds of Director time into frames of the file's rate.
class MovementClock {
public:
    void start(const MovementData& movement, float frameRate, Loop loop);
    void stop();

    /// Advances by `dt` seconds. Returns true when a once-movement reached its end during this
    /// call (exactly once per play).
    bool advance(double dt);

    bool isPlaying() const { return m_playing; }
    bool isLooping() const { return m_loop; }
    /// The current frame, in [0, duration] (fractional).
    double frame() const { return m_frame; }
    const MovementData* movement() const { return m_movement; }

private:
    const MovementData* m_movement = nullptr;
    double m_frame = 0;
    double m_rate = 60;
    bool m_loop = false;
    bool m_playing = false;
};

} // namespace eng::anim
