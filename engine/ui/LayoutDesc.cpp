// Layout JSON → description tree, with RapidJSON.
#include "engine/ui/LayoutDesc.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace eng::ui {

namespace {

// Checks a layout's JSON strictly and copies it over the defaults of WidgetDesc. parseLayout()
// settles syntax, version and design size first, then hands the root object to a Reader, whose
// widget() calls itself for the children. The small typed readers share one convention: a missing
// key leaves the target as it was and succeeds, while a present key of the wrong type fails. A
// failure records one message and returns false up through the whole recursion, and parseLayout()
// passes that message to its caller. Keys the code does not look up are ignored.
struct KindName {
    WidgetKind kind;
    const char* name;
};
// One table serves both directions, so widgetKindFromName() and widgetKindName() cannot disagree.
// A new kind needs a row here, or layouts naming it are refused as an unknown type.
constexpr KindName kKinds[] = {
    {WidgetKind::Widget, "Widget"},
    {WidgetKind::Layout, "Layout"},
    {WidgetKind::ImageView, "ImageView"},
    {WidgetKind::Button, "Button"},
    {WidgetKind::TextBMFont, "TextBMFont"},
    {WidgetKind::Text, "Text"},
    {WidgetKind::LoadingBar, "LoadingBar"},
    {WidgetKind::ScrollView, "ScrollView"},
    {WidgetKind::CheckBox, "CheckBox"},
};

using Value = rapidjson::Value;

/// Reads the keys of one widget object; the first problem found stops the walk.
class Reader {
public:
    std::string error;

    /// Deeper trees are refused rather than risking the stack on a damaged file.
    static constexpr int kMaxDepth = 64;

    // Fills `out` from one object, then recurses into its children. `out` should arrive
    // default-constructed, because absent keys leave it untouched. After a failure it may be half
    // filled, which is why parseLayout() drops the whole layout then.
    bool widget(const Value& v, const std::string& parentPath, WidgetDesc& out, int depth = 0)
    {
        // The root has depth 0, so depth 64 still passes and 65 is refused. This widget's own path
        // is not built yet, so the message names the parent.
        if (depth > kMaxDepth)
            return fail(parentPath, "widgets nested more than " + std::to_string(kMaxDepth) + " deep");
        if (!v.IsObject())
            return fail(parentPath, "a widget must be an object");
        // The path exists for error messages: a nameless child of "menu" becomes "menu/?", and its
        // child "ok" becomes "menu/?/ok".
        std::string path = parentPath;
        if (auto it = v.FindMember("name"); it != v.MemberEnd() && it->value.IsString())
            path += (path.empty() ? "" : "/") + std::string(it->value.GetString(), it->value.GetStringLength());
        else
            path += (path.empty() ? "" : "/") + std::string("?");
        // wrong() finds the current path through this pointer, so it must be set before the first
        // typed reader runs. It points at a local string that lives as long as this call.
        m_path = &path;

        auto type = v.FindMember("type");
        if (type == v.MemberEnd() || !type->value.IsString())
            return fail(path, "missing \"type\"");
        auto kind = widgetKindFromName(type->value.GetString());
        if (!kind)
            return fail(path, "unknown type \"" + std::string(type->value.GetString()) + "\"");
        out.kind = *kind;

        std::array<float, 2> pair{};
        // The && chain stops at the first bad key, so the error names that key and later ones are
        // not read. With several faults, the order here decides which is reported.
        bool ok = str(v, "name", out.name) && integer(v, "tag", out.tag) && optPair(v, "anchor", out.anchor)
            && optPair(v, "size", out.size) && number(v, "rotation", out.rotation) && boolean(v, "visible", out.visible)
            && integer(v, "zOrder", out.zOrder) && byte(v, "opacity", out.opacity) && rgb(v, "color", out.color)
            && optBool(v, "touchEnabled", out.touchEnabled) && boolean(v, "enabled", out.enabled)
            && str(v, "image", out.image) && str(v, "normal", out.normal) && str(v, "pressed", out.pressed)
            && str(v, "disabled", out.disabled) && str(v, "backgroundImage", out.backgroundImage)
            && str(v, "box", out.box) && str(v, "cross", out.cross) && str(v, "text", out.text)
            && str(v, "font", out.font) && number(v, "fontSize", out.fontSize) && str(v, "align", out.align)
            && str(v, "title", out.title) && str(v, "titleFont", out.titleFont) && rgb(v, "titleColor", out.titleColor)
            && optRgb(v, "backgroundColor", out.backgroundColor) && byte(v, "backgroundOpacity", out.backgroundOpacity)
            && optBool(v, "clipping", out.clipping) && number(v, "percent", out.percent)
            && optPair(v, "innerSize", out.innerSize) && boolean(v, "selected", out.selected);
        if (!ok)
            return false;

        // Position is split into two plain floats with a default of 0, 0, so it cannot go through
        // optPair() like the anchor and size.
        if (auto it = v.FindMember("position"); it != v.MemberEnd()) {
            if (!toPair(it->value, pair))
                return fail(path, "\"position\" must be [x, y]");
            out.x = pair[0];
            out.y = pair[1];
        }
        if (auto it = v.FindMember("scale"); it != v.MemberEnd()) {
            // A single number scales both axes: 2 gives scaleX = scaleY = 2. A number too large
            // for a float falls through to toPair(), which refuses it for not being an array, so
            // it ends in the error below.
            if (it->value.IsNumber() && std::fabs(it->value.GetDouble()) <= std::numeric_limits<float>::max()) {
                out.scaleX = out.scaleY = it->value.GetFloat();
            } else if (toPair(it->value, pair)) {
                out.scaleX = pair[0];
                out.scaleY = pair[1];
            } else {
                return fail(path, "\"scale\" must be a number or [sx, sy]");
            }
        }
        // Empty means the key was absent or blank; toAlign() in the reader turns that into left.
        if (!out.align.empty() && out.align != "left" && out.align != "center" && out.align != "right")
            return fail(path, "\"align\" must be \"left\", \"center\" or \"right\"");
        if (auto it = v.FindMember("direction"); it != v.MemberEnd()) {
            // A value that is not a string becomes "", which a LoadingBar refuses. Other kinds
            // accept whatever stands here, and makeWidget() does not read fillFromRight for them.
            std::string d = it->value.IsString() ? it->value.GetString() : "";
            if (out.kind == WidgetKind::LoadingBar && d != "left" && d != "right")
                return fail(path, "\"direction\" of a LoadingBar must be \"left\" or \"right\"");
            out.fillFromRight = d == "right";
        }
        if (!std::isfinite(out.percent))
            out.percent = 100;

        if (auto it = v.FindMember("children"); it != v.MemberEnd()) {
            if (!it->value.IsArray())
                return fail(path, "\"children\" must be an array");
            // Sized up front so that adding a child does not move the finished subtrees before it.
            out.children.reserve(it->value.Size());
            for (const Value& child : it->value.GetArray()) {
                out.children.emplace_back();
                // The child has already written the message with its own, longer path, so it is
                // passed up unchanged.
                if (!widget(child, path, out.children.back(), depth + 1))
                    return false;
                // The child pointed m_path at its own string, which is gone once its call returns;
                // point it back at this level's.
                m_path = &path;
            }
        }
        return true;
    }

private:
    // Null until widget() sets it, so wrong() must not be called before that.
    const std::string* m_path = nullptr;

    bool fail(const std::string& path, const std::string& what)
    {
        // The path is empty when the root is not an object or has an empty name; "root" then keeps
        // the message readable.
        error = (path.empty() ? std::string("root") : path) + ": " + what;
        return false;
    }
    bool wrong(const char* key, const char* expected)
    {
        return fail(*m_path, "\"" + std::string(key) + "\" must be " + expected);
    }

    // Leaves `out` untouched on failure, and reports nothing itself so that callers can word the
    // error for their key.
    static bool toPair(const Value& v, std::array<float, 2>& out)
    {
        // The order matters: Size() is valid on arrays only, and the elements may be indexed only
        // once the size is known to be 2.
        if (!v.IsArray() || v.Size() != 2 || !v[0].IsNumber() || !v[1].IsNumber())
            return false;
        constexpr double kMax = std::numeric_limits<float>::max();
        // Written as a negated <= so that a NaN would be refused too. A value such as 1e39 is a
        // valid double but beyond the float range of about 3.4e38.
        if (!(std::fabs(v[0].GetDouble()) <= kMax) || !(std::fabs(v[1].GetDouble()) <= kMax))
            return false;
        out = {v[0].GetFloat(), v[1].GetFloat()};
        return true;
    }
    bool str(const Value& v, const char* key, std::string& out)
    {
        auto it = v.FindMember(key);
        if (it == v.MemberEnd())
            return true;
        if (!it->value.IsString())
            return wrong(key, "a string");
        // Copied by length, so a string holding an escaped zero character is not cut short there.
        out.assign(it->value.GetString(), it->value.GetStringLength());
        return true;
    }
    bool number(const Value& v, const char* key, float& out)
    {
        auto it = v.FindMember(key);
        if (it == v.MemberEnd())
            return true;
        // Checked as the float it is stored in: 1e300 is a finite double but no float.
        if (!it->value.IsNumber() || !std::isfinite(it->value.GetDouble())
            || std::fabs(it->value.GetDouble()) > std::numeric_limits<float>::max())
            return wrong(key, "a number");
        out = it->value.GetFloat();
        return true;
    }
    bool integer(const Value& v, const char* key, int& out)
    {
        auto it = v.FindMember(key);
        if (it == v.MemberEnd())
            return true;
        // IsInt() takes whole numbers in the int range: 3 passes, while 3.0 (stored as a double)
        // and 3000000000 are refused.
        if (!it->value.IsInt())
            return wrong(key, "an integer");
        out = it->value.GetInt();
        return true;
    }
    bool byte(const Value& v, const char* key, uint8_t& out)
    {
        auto it = v.FindMember(key);
        if (it == v.MemberEnd())
            return true;
        // The range is checked before the cast, which would otherwise wrap 256 to 0 and turn full
        // opacity into none. IsInt() comes first because GetInt() requires an int.
        if (!it->value.IsInt() || it->value.GetInt() < 0 || it->value.GetInt() > 255)
            return wrong(key, "an integer 0..255");
        out = static_cast<uint8_t>(it->value.GetInt());
        return true;
    }
    bool boolean(const Value& v, const char* key, bool& out)
    {
        auto it = v.FindMember(key);
        if (it == v.MemberEnd())
            return true;
        // Strictly a JSON boolean; 0 and 1 are refused.
        if (!it->value.IsBool())
            return wrong(key, "true or false");
        out = it->value.GetBool();
        return true;
    }
    // The presence test comes first because boolean() succeeds on a missing key too. Without it,
    // an absent key would be stored as false and override the widget's own default.
    bool optBool(const Value& v, const char* key, std::optional<bool>& out)
    {
        bool b = false;
        if (v.FindMember(key) == v.MemberEnd())
            return true;
        if (!boolean(v, key, b))
            return false;
        out = b;
        return true;
    }
    bool optPair(const Value& v, const char* key, std::optional<std::array<float, 2>>& out)
    {
        auto it = v.FindMember(key);
        if (it == v.MemberEnd())
            return true;
        std::array<float, 2> p{};
        if (!toPair(it->value, p))
            return wrong(key, "a pair of numbers");
        // Assigned after the pair is proved good, so a value in `out` means the file gave a usable
        // one.
        out = p;
        return true;
    }
    bool rgb(const Value& v, const char* key, Rgb& out)
    {
        auto it = v.FindMember(key);
        if (it == v.MemberEnd())
            return true;
        const Value& a = it->value;
        if (!a.IsArray() || a.Size() != 3)
            return wrong(key, "[r, g, b]");
        // Collected apart from `out`, so a bad third component cannot leave a half-changed colour
        // behind.
        uint8_t c[3];
        for (unsigned i = 0; i < 3; ++i) {
            if (!a[i].IsInt() || a[i].GetInt() < 0 || a[i].GetInt() > 255)
                return wrong(key, "[r, g, b] with integers 0..255");
            c[i] = static_cast<uint8_t>(a[i].GetInt());
        }
        out = {c[0], c[1], c[2]};
        return true;
    }
    // Works like optBool(): an absent key must stay empty, since rgb() alone would succeed and
    // leave the default white to be stored.
    bool optRgb(const Value& v, const char* key, std::optional<Rgb>& out)
    {
        if (v.FindMember(key) == v.MemberEnd())
            return true;
        Rgb c;
        if (!rgb(v, key, c))
            return false;
        out = c;
        return true;
    }
};

} // namespace

// The comparison is exact and case-sensitive: "Button" is found, "button" is not.
std::optional<WidgetKind> widgetKindFromName(std::string_view type)
{
    for (const KindName& k : kKinds)
        if (type == k.name)
            return k.kind;
    return std::nullopt;
}

const char* widgetKindName(WidgetKind kind)
{
    for (const KindName& k : kKinds)
        if (k.kind == kind)
            return k.name;
    // Reached for a value outside the table, such as an integer cast to WidgetKind.
    return "?";
}

std::optional<LayoutDesc> parseLayout(std::string_view json, std::string& error)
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
    LayoutDesc layout;
    auto version = doc.FindMember("version");
    // A version of another type, such as the string "1", gives this same message.
    if (version == doc.MemberEnd() || !version->value.IsInt()) {
        error = "missing \"version\"";
        return std::nullopt;
    }
    layout.version = version->value.GetInt();
    // Checked before the other keys, so a file of another version is refused for its version and
    // not for a key this code reads differently.
    if (layout.version != 1) {
        error = "unsupported version " + std::to_string(layout.version);
        return std::nullopt;
    }
    // Optional: without it the 800 x 480 of LayoutDesc stays.
    if (auto it = doc.FindMember("designSize"); it != doc.MemberEnd()) {
        const Value& a = it->value;
        if (!a.IsArray() || a.Size() != 2 || !a[0].IsNumber() || !a[1].IsNumber()) {
            error = "\"designSize\" must be [w, h]";
            return std::nullopt;
        }
        layout.designWidth = a[0].GetFloat();
        layout.designHeight = a[1].GetFloat();
    }
    auto root = doc.FindMember("root");
    if (root == doc.MemberEnd()) {
        error = "missing \"root\"";
        return std::nullopt;
    }
    Reader reader;
    // With an empty parent path, the root's path starts at its own name without a leading slash.
    if (!reader.widget(root->value, "", layout.root)) {
        error = reader.error;
        return std::nullopt;
    }
    return layout;
}

} // namespace eng::ui
