// ".ExportJson" parsing, keyframe sampling and the movement clock.
#include "engine/anim/AnimationData.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace eng::anim {

// The pointer reaches into the movements vector, so it is good only while that vector is neither
// changed nor destroyed. An unknown name gives null, which callers have to check.
const MovementData* ArmatureData::movement(std::string_view n) const
{
    int i = movementIndex(n);
    return i < 0 ? nullptr : &movements[static_cast<std::size_t>(i)];
}

// A linear search for an exact match. The parser calls it before adding a movement to refuse
// duplicates, so in parsed data at most one entry can match.
int ArmatureData::movementIndex(std::string_view n) const
{
    for (std::size_t i = 0; i < movements.size(); ++i)
        if (movements[i].name == n)
            return static_cast<int>(i);
    return -1;
}

namespace {

using Value = rapidjson::Value;

// Checks the JSON and fills the data structs in one pass. A false result travels straight up
// through the callers, and the message stays in error for parseAnimationFile to hand out.
struct Parser {
    std::string error;

    // Its result is false in every case, so a check can record its message and leave in one return
    // statement. A later call replaces the message of an earlier one.
    bool fail(const std::string& path, const std::string& what)
    {
        error = path + ": " + what;
        return false;
    }

    // FindMember needs a JSON object, so callers test IsObject first. Null means the key is
    // absent; a key with the wrong type still comes back and is judged by the caller.
    static const Value* member(const Value& v, const char* key)
    {
        auto it = v.FindMember(key);
        return it == v.MemberEnd() ? nullptr : &it->value;
    }

    bool name(const Value& v, const std::string& path, std::string& out)
    {
        const Value* n = member(v, "name");
        if (!n || !n->IsString() || n->GetStringLength() == 0)
            return fail(path, "missing \"name\"");
        out.assign(n->GetString(), n->GetStringLength());
        return true;
    }

    // An absent key counts as success and leaves out as it was, so the caller's preset value acts
    // as the default. Only a present but unusable value fails.
    bool number(const Value& v, const char* key, float& out, const std::string& path)
    {
        const Value* n = member(v, key);
        if (!n)
            return true;
        // Checked as the float it is stored in: 1e300 is a finite double but no float.
        if (!n->IsNumber() || !(std::fabs(n->GetDouble()) <= std::numeric_limits<float>::max()))
            return fail(path, "\"" + std::string(key) + "\" must be a number");
        out = n->GetFloat();
        return true;
    }

    // Keys that are missing leave the defaults of the pose in place. Both ends of the frame range
    // are allowed: with a duration of 30, frames 0 and 30 pass and 31 is refused.
    bool keyframe(const Value& v, const std::string& path, int duration, const BoneData& bone, Keyframe& out)
    {
        if (!v.IsObject())
            return fail(path, "a keyframe must be an object");
        const Value* f = member(v, "frame");
        if (!f || !f->IsInt() || f->GetInt() < 0 || f->GetInt() > duration)
            return fail(path, "\"frame\" must be an integer 0.." + std::to_string(duration));
        out.frame = f->GetInt();
        BonePose& p = out.pose;
        float scale = 1;
        if (!number(v, "x", p.x, path) || !number(v, "y", p.y, path) || !number(v, "scale", scale, path))
            return false;
        // The common scale is written to both axes before the per-axis keys are read, so those
        // override it. With "scale" 2 and "scaleY" 3 the pose gets 2 and 3; with none of them, 1
        // and 1.
        p.scaleX = p.scaleY = scale;
        if (!number(v, "scaleX", p.scaleX, path) || !number(v, "scaleY", p.scaleY, path)
            || !number(v, "rotation", p.rotation, path) || !number(v, "opacity", p.opacity, path))
            return false;
        if (p.opacity < 0 || p.opacity > 255)
            return fail(path, "\"opacity\" must be 0..255");
        // The size is cast to int because -1 compared with an unsigned size would turn into a huge
        // number. A bone with two displays accepts -1, 0 and 1.
        if (const Value* d = member(v, "display")) {
            if (!d->IsInt() || d->GetInt() < -1 || d->GetInt() >= static_cast<int>(bone.displays.size()))
                return fail(path, "\"display\" must be -1 or an index into the bone's displays");
            p.display = d->GetInt();
        } else if (bone.displays.empty()) {
            // Without displays no index could be valid, so the pose must not keep a default that
            // points at one.
            p.display = -1;
        }
        return true;
    }

    // Bones are read before movements because tracks name their bone and are resolved against
    // out.bones. On failure out is left half filled and has to be thrown away, as
    // parseAnimationFile does.
    bool armature(const Value& v, ArmatureData& out)
    {
        if (!v.IsObject())
            return fail("armatures", "an armature must be an object");
        if (!name(v, "armature", out.name))
            return false;
        const std::string& path = out.name;

        const Value* bones = member(v, "bones");
        if (!bones || !bones->IsArray())
            return fail(path, "\"bones\" must be an array");
        for (const Value& b : bones->GetArray()) {
            BoneData bone;
            if (!b.IsObject() || !name(b, path + "/bones", bone.name))
                return fail(path, "each bone needs a \"name\"");
            std::string bonePath = path + "/" + bone.name;
            // Parents and tracks find bones by name, so a repeated name would make those lookups
            // ambiguous.
            for (const BoneData& other : out.bones)
                if (other.name == bone.name)
                    return fail(bonePath, "duplicate bone");
            if (const Value* parent = member(b, "parent")) {
                if (!parent->IsString())
                    return fail(bonePath, "\"parent\" must be a string");
                std::string_view pn(parent->GetString(), parent->GetStringLength());
                // An empty parent string is treated like an absent one: the bone keeps its default
                // parent value.
                if (!pn.empty()) {
                    auto it = std::find_if(
                        out.bones.begin(), out.bones.end(), [&](const BoneData& o) { return o.name == pn; });
                    if (it == out.bones.end())
                        return fail(bonePath, "parent \"" + std::string(pn) + "\" is not declared before it");
                    // The bone itself is appended only further down, so a parent index is smaller
                    // than the bone's own. The bone at index 2 can have parent 0 or 1, which rules
                    // out cycles and self-parenting.
                    bone.parent = static_cast<int>(it - out.bones.begin());
                }
            }
            if (const Value* z = member(b, "zOrder")) {
                if (!z->IsInt())
                    return fail(bonePath, "\"zOrder\" must be an integer");
                bone.zOrder = z->GetInt();
            }
            if (const Value* d = member(b, "displays")) {
                if (!d->IsArray())
                    return fail(bonePath, "\"displays\" must be an array of paths");
                for (const Value& p : d->GetArray()) {
                    if (!p.IsString())
                        return fail(bonePath, "\"displays\" must be an array of paths");
                    bone.displays.emplace_back(p.GetString(), p.GetStringLength());
                }
            }
            out.bones.push_back(std::move(bone));
        }

        const Value* movements = member(v, "movements");
        if (!movements || !movements->IsArray())
            return fail(path, "\"movements\" must be an array");
        for (const Value& m : movements->GetArray()) {
            MovementData mov;
            if (!m.IsObject() || !name(m, path + "/movements", mov.name))
                return fail(path, "each movement needs a \"name\"");
            std::string movPath = path + "/" + mov.name;
            if (out.movementIndex(mov.name) >= 0)
                return fail(movPath, "duplicate movement");
            // At least 1, since the clock takes the frame modulo the duration when looping, and a
            // zero would give NaN there.
            const Value* dur = member(m, "duration");
            if (!dur || !dur->IsInt() || dur->GetInt() < 1)
                return fail(movPath, "\"duration\" must be an integer of at least 1");
            mov.duration = dur->GetInt();
            if (const Value* loop = member(m, "loop")) {
                if (!loop->IsBool())
                    return fail(movPath, "\"loop\" must be true or false");
                mov.loop = loop->GetBool();
            }
            if (const Value* tracks = member(m, "tracks")) {
                if (!tracks->IsArray())
                    return fail(movPath, "\"tracks\" must be an array");
                for (const Value& t : tracks->GetArray()) {
                    const Value* bn = t.IsObject() ? member(t, "bone") : nullptr;
                    if (!bn || !bn->IsString())
                        return fail(movPath, "each track needs a \"bone\"");
                    std::string_view boneName(bn->GetString(), bn->GetStringLength());
                    std::string trackPath = movPath + "/" + std::string(boneName);
                    auto it = std::find_if(
                        out.bones.begin(), out.bones.end(), [&](const BoneData& o) { return o.name == boneName; });
                    if (it == out.bones.end())
                        return fail(trackPath, "unknown bone");
                    Track track;
                    // Stored as an index rather than a pointer, so it stays right when the
                    // armature is moved into the file's vector.
                    track.bone = static_cast<int>(it - out.bones.begin());
                    const Value* frames = member(t, "frames");
                    if (!frames || !frames->IsArray() || frames->Empty())
                        return fail(trackPath, "\"frames\" must be a non-empty array");
                    for (const Value& f : frames->GetArray()) {
                        Keyframe k;
                        if (!keyframe(f, trackPath, mov.duration, *it, k))
                            return false;
                        // Strictly increasing frames are what sampleTrack relies on: its binary
                        // search needs sorted keys, and its division needs two neighbours to
                        // differ. Frames 0, 10, 10 fail at the third.
                        if (!track.frames.empty() && k.frame <= track.frames.back().frame)
                            return fail(trackPath, "keyframes must have increasing \"frame\"");
                        track.frames.push_back(k);
                    }
                    mov.tracks.push_back(std::move(track));
                }
            }
            out.movements.push_back(std::move(mov));
        }
        return true;
    }
};

// The end values are floats but t is a double, so the product and sum are computed in double and
// rounded once at the end.
float lerp(float a, float b, double t)
{
    return static_cast<float>(a + (b - a) * t);
}

} // namespace

// Gives either a complete file or nullopt with error set; one bad armature rejects the whole
// document. On success error is not touched.
std::optional<AnimationFile> parseAnimationFile(std::string_view json, std::string& error)
{
    rapidjson::Document doc;
    // Iterative parsing: a damaged file with deep nesting cannot exhaust the stack.
    doc.Parse<rapidjson::kParseIterativeFlag>(json.data(), json.size());
    if (doc.HasParseError()) {
        error = std::string("JSON error at offset ") + std::to_string(doc.GetErrorOffset()) + ": "
            + rapidjson::GetParseError_En(doc.GetParseError());
        return std::nullopt;
    }
    if (!doc.IsObject()) {
        error = "the document must be an object";
        return std::nullopt;
    }
    auto version = doc.FindMember("version");
    if (version == doc.MemberEnd() || !version->value.IsInt() || version->value.GetInt() != 1) {
        error = "missing or unsupported \"version\"";
        return std::nullopt;
    }
    AnimationFile file;
    Parser parser;
    if (!parser.number(doc, "frameRate", file.frameRate, "document")) {
        error = parser.error;
        return std::nullopt;
    }
    // The clock multiplies elapsed time by this rate, so zero would stop it and a negative rate
    // would run it backwards. An absent key leaves the struct's default, which is checked here
    // too.
    if (!(file.frameRate > 0 && file.frameRate <= 1000)) {
        error = "\"frameRate\" must be above 0";
        return std::nullopt;
    }
    auto arms = doc.FindMember("armatures");
    if (arms == doc.MemberEnd() || !arms->value.IsArray() || arms->value.Empty()) {
        error = "\"armatures\" must be a non-empty array";
        return std::nullopt;
    }
    for (const Value& a : arms->value.GetArray()) {
        ArmatureData data;
        // Each armature carries its own copy of the rate, so it can be played without the file
        // around it.
        data.frameRate = file.frameRate;
        if (!parser.armature(a, data)) {
            error = parser.error;
            return std::nullopt;
        }
        for (const ArmatureData& other : file.armatures) {
            if (other.name == data.name) {
                error = data.name + ": duplicate armature";
                return std::nullopt;
            }
        }
        file.armatures.push_back(std::move(data));
    }
    return file;
}

// Frames before the first key or after the last hold that key's pose; nothing is extrapolated.
// With x 0 at frame 0 and x 50 at frame 10, frame 4 gives t = 0.4 and x = 20.
BonePose sampleTrack(const Track& track, double frame)
{
    const auto& k = track.frames;
    if (k.empty())
        return {};
    if (frame <= k.front().frame)
        return k.front().pose;
    if (frame >= k.back().frame)
        return k.back().pose;
    // Finds the first key strictly after frame. The two returns above ensure that it exists and
    // has a predecessor. With keys 0, 10 and 20, frame 10 picks 10 and 20 with t = 0, which is
    // exactly the pose of key 10.
    auto next = std::upper_bound(k.begin(), k.end(), frame, [](double f, const Keyframe& kf) { return f < kf.frame; });
    const Keyframe& b = *next;
    const Keyframe& a = *(next - 1);
    double t = (frame - a.frame) / static_cast<double>(b.frame - a.frame);
    BonePose p;
    p.x = lerp(a.pose.x, b.pose.x, t);
    p.y = lerp(a.pose.y, b.pose.y, t);
    p.scaleX = lerp(a.pose.scaleX, b.pose.scaleX, t);
    p.scaleY = lerp(a.pose.scaleY, b.pose.scaleY, t);
    // Plain interpolation with no wrap-around: going from 350 to 10 passes through 180.
    p.rotation = lerp(a.pose.rotation, b.pose.rotation, t);
    p.opacity = lerp(a.pose.opacity, b.pose.opacity, t);
    // A display is an index and cannot be blended, so the earlier key's choice holds until the
    // next key is reached.
    p.display = a.pose.display;
    return p;
}

// Keeps a pointer to the movement, which must therefore outlive its use by the clock. Starting
// again while playing goes back to frame 0.
void MovementClock::start(const MovementData& movement, float frameRate, Loop loop)
{
    m_movement = &movement;
    m_rate = frameRate;
    // Default follows the movement's own flag; otherwise only Forever loops, whatever the file
    // says.
    m_loop = loop == Loop::Default ? movement.loop : loop == Loop::Forever;
    m_frame = 0;
    m_playing = true;
}

// The frame and the movement are kept, but advance does nothing more until start is called, which
// begins at 0.
void MovementClock::stop()
{
    m_playing = false;
}

// True is returned just once per start, by the step in which a movement that does not loop reaches
// its end. A looping movement never reports an end.
bool MovementClock::advance(double dt)
{
    if (!m_playing || !m_movement || dt <= 0)
        return false;
    // Frame times come from a microsecond clock, so N steps of 1/60 s may sum to a hair under N
    // frames; a thousandth of a frame absorbs that without ever ending a frame early.
    constexpr double kSlack = 1e-3;
    const double duration = m_movement->duration;
    m_frame += dt * m_rate;
    if (m_loop) {
        if (m_frame >= duration - kSlack) {
            // The remainder keeps the overshoot, even across several rounds in one long step: with
            // duration 30, frame 65 becomes 5.
            m_frame = std::fmod(m_frame, duration);
            // A frame a hair under the end passes through fmod unchanged, so it is snapped to the
            // start here: 29.9995 of 30 becomes 0 rather than showing the last frame again.
            if (duration - m_frame < kSlack)
                m_frame = 0;
        }
        return false;
    }
    if (m_frame >= duration - kSlack) {
        // Set to the exact end, so that sampling afterwards gives the final pose however far the
        // step overshot.
        m_frame = duration;
        m_playing = false;
        return true;
    }
    return false;
}

} // namespace eng::anim
