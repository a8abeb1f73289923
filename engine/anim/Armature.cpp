// Animation registry, bones and armature playback.
#include "engine/anim/Armature.h"

#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace eng::anim {

// Turns registered animation data into trees of bone nodes and plays movements on them. A file
// must be registered before create can find its armatures, and each armature then shares ownership
// of the constant data it was built from. On every update the armature passes the time to its
// animation, which advances the clock, samples the tracks at the new frame and writes the poses
// into the bones. Drawing later reads only what the bones hold. Tracks, bone data and bone nodes
// are matched by index, so their order must stay the same.
ArmatureDataManager& ArmatureDataManager::getInstance()
{
    static ArmatureDataManager manager;
    return manager;
}

bool ArmatureDataManager::hasFile(std::string_view resourcePath) const
{
    // Paths are compared as plain text, so two spellings of one path count as two files.
    return std::any_of(m_files.begin(), m_files.end(), [&](const Entry& e) { return e.path == resourcePath; });
}

bool ArmatureDataManager::addFileFromString(std::string_view json, std::string_view name)
{
    // A known name wins over new content: different JSON under the same name is not even parsed.
    // Call removeFile first to replace it.
    if (hasFile(name))
        return true;
    std::string error;
    auto file = parseAnimationFile(json, error);
    if (!file) {
        logError("animation \"" + std::string(name) + "\": " + error);
        return false;
    }
    Entry entry{std::string(name), {}};
    // Each armature gets its own shared pointer, so one still in use outlives removeFile and
    // clear. The entry joins the list only after the whole file has parsed.
    for (ArmatureData& a : file->armatures)
        entry.armatures.push_back(std::make_shared<const ArmatureData>(std::move(a)));
    m_files.push_back(std::move(entry));
    return true;
}

bool ArmatureDataManager::addFile(std::string_view resourcePath)
{
    if (hasFile(resourcePath))
        return true;
    auto text = FileUtils::getInstance().readText(resourcePath);
    if (!text) {
        logError("animation \"" + std::string(resourcePath) + "\": cannot read the file");
        return false;
    }
    return addFileFromString(*text, resourcePath);
}

std::shared_ptr<const ArmatureData> ArmatureDataManager::getArmatureData(std::string_view name) const
{
    // Files are searched in the order they were added. Removing the first holder of a name
    // therefore uncovers an armature of the same name in a later file.
    for (const Entry& e : m_files)
        for (const auto& a : e.armatures)
            if (a->name == name)
                return a;
    return nullptr;
}

void ArmatureDataManager::removeFile(std::string_view resourcePath)
{
    std::erase_if(m_files, [&](const Entry& e) { return e.path == resourcePath; });
}

void ArmatureDataManager::clear()
{
    m_files.clear();
}

Bone::Bone(const BoneData& data)
    : m_boneName(data.name)
{
    setName(data.name);
    // Every path adds one entry, whatever the cache returns, so display indices keep matching the
    // file.
    for (const std::string& path : data.displays) {
        // Display paths come from the file; the cache refuses any that leave the resources.
        m_displays.push_back(TextureCache::getInstance().get(path));
    }
    m_display = m_displays.empty() ? -1 : 0;
}

void Bone::setDisplayIndex(int index)
{
    // Any index outside the list becomes -1, which lets getDisplayTexture index without a range
    // check. With two displays, 1 is kept while 2 and -3 both hide the picture.
    m_display = index >= 0 && static_cast<std::size_t>(index) < m_displays.size() ? index : -1;
}

Texture* Bone::getDisplayTexture() const
{
    return m_display < 0 ? nullptr : m_displays[static_cast<std::size_t>(m_display)].get();
}

void Bone::applyPose(const BonePose& pose)
{
    setPosition(pose.x, pose.y);
    setScale(pose.scaleX, pose.scaleY);
    setRotation(pose.rotation);
    // Clamping comes before the narrowing cast, which would otherwise wrap: 300 becomes 255, not
    // 44.
    setOpacity(static_cast<uint8_t>(std::lround(std::clamp(pose.opacity, 0.f, 255.f))));
    setDisplayIndex(pose.display);
}

void Bone::draw(Renderer& renderer, const Affine& world)
{
    Texture* tex = getDisplayTexture();
    if (!tex || m_displayedOpacity == 0)
        return;
    // The picture is centred on the bone's pivot, so rotation and scale turn about it.
    const float w = tex->getSize().width, h = tex->getSize().height;
    TexturedQuad q;
    q.texture = tex;
    q.source = Rect({0, 0}, tex->getSize());
    // Each corner is transformed on its own, so a rotated picture stays rotated instead of
    // becoming an upright box. A 40 x 20 picture starts from (-20, -10), (20, -10), (20, 10) and
    // (-20, 10).
    q.dest = {world.apply({-w / 2, -h / 2}), world.apply({w / 2, -h / 2}), world.apply({w / 2, h / 2}),
        world.apply({-w / 2, h / 2})};
    q.color = {m_displayedColor.r, m_displayedColor.g, m_displayedColor.b, m_displayedOpacity};
    renderer.drawTexturedQuad(q);
}

int ArmatureAnimation::getMovementCount() const
{
    return static_cast<int>(m_owner.m_data->movements.size());
}

bool ArmatureAnimation::play(std::string_view movement, Loop loop)
{
    int index = m_owner.m_data->movementIndex(movement);
    if (index < 0) {
        // The key holds both armature and movement name, so asking every frame for a missing
        // movement logs one line, while another missing name still gets its own.
        logOnce("armature-movement:" + m_owner.m_data->name + ":" + std::string(movement), LogLevel::Warn,
            "armature \"" + m_owner.m_data->name + "\" has no movement \"" + std::string(movement) + "\"");
        return false;
    }
    return playWithIndex(index, loop);
}

bool ArmatureAnimation::playWithIndex(int index, Loop loop)
{
    const auto& movements = m_owner.m_data->movements;
    // The check precedes every change, so a bad index leaves the current movement playing.
    if (index < 0 || static_cast<std::size_t>(index) >= movements.size()) {
        logOnce("armature-index:" + m_owner.m_data->name + ":" + std::to_string(index), LogLevel::Warn,
            "armature \"" + m_owner.m_data->name + "\" has no movement " + std::to_string(index));
        return false;
    }
    const MovementData& m = movements[static_cast<std::size_t>(index)];
    m_current = m.name;
    m_paused = false;
    m_clock.start(m, m_owner.m_data->frameRate, loop);
    // Posing at once shows the new movement without waiting for the next update. The constructor
    // also relies on this to measure the bones.
    applyPose();
    return true;
}

void ArmatureAnimation::stop()
{
    // The bones are not posed again and the completion callback is not called.
    m_clock.stop();
}

void ArmatureAnimation::applyPose()
{
    const MovementData* m = m_clock.movement();
    if (!m)
        return;
    // Marks the bones that have a track. If two tracks name the same bone, the later one decides
    // its pose.
    std::vector<bool> posed(m_owner.m_bones.size(), false);
    for (const Track& t : m->tracks) {
        m_owner.m_bones[static_cast<std::size_t>(t.bone)]->applyPose(sampleTrack(t, m_clock.frame()));
        posed[static_cast<std::size_t>(t.bone)] = true;
    }
    // Bones the movement does not animate stand in their rest pose.
    for (std::size_t i = 0; i < posed.size(); ++i) {
        // Without this, a bone moved by the previous movement would keep its last pose after a
        // switch.
        if (!posed[i]) {
            BonePose rest;
            rest.display = m_owner.m_data->bones[i].displays.empty() ? -1 : 0;
            m_owner.m_bones[i]->applyPose(rest);
        }
    }
}

void ArmatureAnimation::update(float dt)
{
    // While paused the clock is not advanced, so resume continues from the same frame.
    if (m_paused || !m_clock.isPlaying())
        return;
    bool finished = m_clock.advance(dt);
    // The final pose is applied before the callback runs, so the callback sees the bones where the
    // movement ended.
    applyPose();
    if (finished && m_onComplete) {
        // The callback may drop the last outside reference to the armature, which would destroy
        // this object too. This reference keeps both alive until the call is over.
        RefPtr<Armature> keep(&m_owner);
        // Calling a copy lets the callback install another callback without destroying the one
        // that is running.
        CompletionCallback callback = m_onComplete;
        callback(&m_owner, m_current);
    }
}

RefPtr<Armature> Armature::create(std::string_view name)
{
    auto data = ArmatureDataManager::getInstance().getArmatureData(name);
    if (!data) {
        logError("armature \"" + std::string(name) + "\" is in no registered animation file");
        return nullptr;
    }
    return makeRef<Armature>(std::move(data));
}

Armature::Armature(std::shared_ptr<const ArmatureData> data)
    : m_data(std::move(data))
    , m_animation(*this)
{
    m_skeleton = Node::create();
    addChild(m_skeleton);
    for (const BoneData& b : m_data->bones) {
        RefPtr<Bone> bone = makeRef<Bone>(b);
        // A parent must come before its children in the data, because it is looked up among the
        // bones already built. A bone with parent 2 can stand at index 3 or later.
        Node* parent = b.parent < 0 ? m_skeleton.get() : m_bones[static_cast<std::size_t>(b.parent)].get();
        parent->addChild(bone, b.zOrder);
        m_bones.push_back(bone);
    }
    // The rest pose of the first movement gives the size, so anchors work as on a picture.
    if (!m_data->movements.empty()) {
        // Starting and stopping at once poses the bones without leaving the armature playing. It
        // has to happen before fitContentSize, which measures that pose.
        m_animation.playWithIndex(0, Loop::Default);
        m_animation.stop();
    }
    fitContentSize();
    scheduleUpdate();
}

Armature::~Armature() = default;

Bone* Armature::getBone(std::string_view name) const
{
    for (const RefPtr<Bone>& b : m_bones)
        if (b->getBoneName() == name)
            return b.get();
    return nullptr;
}

void Armature::fitContentSize()
{
    // The limits start inside out, so the first picture replaces all four. If minX is still above
    // maxX after the loop, no bone had a picture.
    float minX = std::numeric_limits<float>::max(), minY = minX;
    float maxX = std::numeric_limits<float>::lowest(), maxY = maxX;
    for (const RefPtr<Bone>& b : m_bones) {
        Texture* tex = b->getDisplayTexture();
        if (!tex)
            continue;
        // Bounds in skeleton space: the bone's transform up to the skeleton node.
        Affine t = b->getNodeToParentTransform();
        // Parent transforms are multiplied in on the left, from the nearest outwards. The walk
        // stops below the skeleton, whose own shift is what is being worked out.
        for (Node* p = b->getParent(); p && p != m_skeleton.get(); p = p->getParent())
            t = p->getNodeToParentTransform() * t;
        const float w = tex->getSize().width, h = tex->getSize().height;
        Rect r = t.applyToRect(Rect(-w / 2, -h / 2, w, h));
        minX = std::min(minX, r.minX());
        minY = std::min(minY, r.minY());
        maxX = std::max(maxX, r.maxX());
        maxY = std::max(maxY, r.maxY());
    }
    if (minX > maxX) {
        setContentSize({0, 0});
        return;
    }
    // One unrotated 100 x 40 picture centred at (0, 0) spans -50 to 50 and -20 to 20. The skeleton
    // moves by (50, 20) and the size becomes 100 x 40.
    m_skeleton->setPosition(-minX, -minY);
    setContentSize({maxX - minX, maxY - minY});
}

void Armature::update(float dt)
{
    m_animation.update(dt);
}

} // namespace eng::anim
