// Skeletal-style animations: the registry of loaded ".ExportJson" files and the Armature node
// that plays their movements (docs/animation-format.md).
//
//   eng::anim::ArmatureDataManager::getInstance().addFile("starEffect/starEffect.ExportJson");
//   auto star = eng::anim::Armature::create("starEffect");
//   star->getAnimation()->play("zoom-in", eng::anim::Loop::Once);
//
// Frames advance with the Director's dt while the node is running, never with the wall clock.
#pragma once

#include "engine/anim/AnimationData.h"
#include "engine/core/Node.h"
#include "engine/render/Texture.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace eng::anim {

class Armature;

class ArmatureDataManager {
public:
    static ArmatureDataManager& getInstance();

    /// Registers the armatures of a packaged file. Adding a file again does nothing and returns
    /// true. A missing or damaged file registers nothing, returns false and logs one line.
    bool addFile(std::string_view resourcePath);
    /// Registers the armatures of a document held in memory; `name` keys it like a path.
    bool addFileFromString(std::string_view json, std::string_view name);
    bool hasFile(std::string_view resourcePath) const;
    /// The armature of that name from any registered file (the first file registered wins).
    std::shared_ptr<const ArmatureData> getArmatureData(std::string_view name) const;
    void removeFile(std::string_view resourcePath);
    /// Forgets every file (tests).
    void clear();

private:
    struct Entry {
        std::string path;
        std::vector<std::shared_ptr<const ArmatureData>> armatures;
    };
    std::vector<Entry> m_files;
};

/// One bone: a pivot that shows one of its pictures centred on it, and carries its child bones.
class Bone : public Node {
public:
    explicit Bone(const BoneData& data);
    const std::string& getBoneName() const { return m_boneName; }
    /// -1 hides the picture (child bones still draw).
    void setDisplayIndex(int index);
    int getDisplayIndex() const { return m_display; }
    Texture* getDisplayTexture() const;
    /// Applies a sampled pose.
    void applyPose(const BonePose& pose);

    void draw(Renderer& renderer, const Affine& world) override;

private:
    std::string m_boneName;
    std::vector<RefPtr<Texture>> m_displays;
    int m_display = 0;
};

class ArmatureAnimation {
public:
    /// Called once when a movement played once reaches its end, with the movement's name.
    using CompletionCallback = std::function<void(Armature* armature, const std::string& movement)>;

    explicit ArmatureAnimation(Armature& owner)
        : m_owner(owner)
    {
    }

    /// Starts a movement from its first frame; false (and nothing changes) when there is none.
    bool play(std::string_view movement, Loop loop = Loop::Default);
    bool playWithIndex(int index, Loop loop = Loop::Default);
    void stop();
    void pause() { m_paused = true; }
    void resume() { m_paused = false; }

    /// True from play until a once-movement ends or stop.
    bool isPlaying() const { return m_clock.isPlaying(); }
    bool isPaused() const { return m_paused; }
    /// Name of the movement last started ("" before any).
    const std::string& getCurrentMovementID() const { return m_current; }
    int getMovementCount() const;
    /// The current frame at the file's rate, in [0, duration].
    double getCurrentFrame() const { return m_clock.frame(); }
    void setCompletionCallback(CompletionCallback callback) { m_onComplete = std::move(callback); }

    /// Moves time on by `dt` seconds (the Armature calls it every frame).
    void update(float dt);

private:
    void applyPose();

    Armature& m_owner;
    MovementClock m_clock;
    std::string m_current;
    bool m_paused = false;
    CompletionCallback m_onComplete;
};

class Armature : public Node {
public:
    /// An instance of a registered armature; nullptr and one log line when no registered file
    /// holds it.
    static RefPtr<Armature> create(std::string_view name);

    explicit Armature(std::shared_ptr<const ArmatureData> data);
    ~Armature() override;

    ArmatureAnimation* getAnimation() { return &m_animation; }
    const ArmatureData& getArmatureData() const { return *m_data; }
    /// A bone by name, or nullptr.
    Bone* getBone(std::string_view name) const;
    const std::vector<RefPtr<Bone>>& getBones() const { return m_bones; }

    void update(float dt) override;

private:
    friend class ArmatureAnimation;
    void fitContentSize();

    std::shared_ptr<const ArmatureData> m_data;
    /// Holds the root bones; shifted so the art's bounding box starts at the node's origin.
    RefPtr<Node> m_skeleton;
    std::vector<RefPtr<Bone>> m_bones; ///< by bone index
    ArmatureAnimation m_animation;
};

} // namespace eng::anim
