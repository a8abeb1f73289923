// The key focus: reachable buttons, moving between them, pressing them with keys, the mark.
#include "engine/ui/KeyFocus.h"

#include "engine/core/Clock.h"
#include "engine/core/Director.h"
#include "engine/platform/TextField.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/CheckBox.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace eng::ui {

namespace {

/// The nodes in drawing order (hidden subtrees left out), as the touch dispatch walks them.
void drawOrder(Node* node, std::vector<Node*>& out)
{
    if (!node->isVisible())
        return;
    const auto& children = node->getChildren();
    std::size_t i = 0;
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i)
        drawOrder(children[i].get(), out);
    out.push_back(node);
    for (; i < children.size(); ++i)
        drawOrder(children[i].get(), out);
}

/// What a key can press: buttons, check boxes and text fields.
bool isTarget(Node* n)
{
    if (dynamic_cast<Button*>(n) || dynamic_cast<CheckBox*>(n)) {
        auto* w = static_cast<Widget*>(n);
        return w->isTouchEnabled() && w->isEnabled();
    }
    return dynamic_cast<TextField*>(n) != nullptr;
}

/// Whether a touch at `p` would be taken by `n`'s widget handling.
bool takesTouchAt(Node* n, Vec2 p)
{
    auto* w = dynamic_cast<Widget*>(n);
    return w && w->isTouchEnabled() && w->isEnabled() && w->hitTestWorld(p);
}

Vec2 centreOf(const Node* n)
{
    const Size& s = n->getContentSize();
    return n->convertToWorldSpace({s.width / 2, s.height / 2});
}

Node* topOf(Node* n)
{
    while (n->getParent())
        n = n->getParent();
    return n;
}

bool contains(const std::vector<Node*>& list, const Node* n)
{
    return n && std::find(list.begin(), list.end(), n) != list.end();
}

} // namespace

RefPtr<KeyFocus> KeyFocus::create()
{
    return makeRef<KeyFocus>();
}

KeyFocus::KeyFocus()
{
    auto keys = KeyListener::create();
    // The listeners belong to this node, so capturing `this` cannot outlive it.
    keys->onKeyPressed = [this](KeyCode k) { handleKey(k, true); };
    keys->onKeyReleased = [this](KeyCode k) { handleKey(k, false); };
    addKeyListener(keys);
    auto touches = TouchListener::create();
    touches->onTouchBegan = [](const Touch& t) {
        if (t.id != TOUCH_ID)
            Director::getInstance().setKeyboardNavigation(false);
        return false; // only looks; the touch goes on to what is under it
    };
    addTouchListener(touches);
}

void KeyFocus::setArea(Area* area)
{
    if (m_area && m_onArea)
        m_area->onAreaFocus(false);
    m_area = area;
    m_onArea = area != nullptr;
    if (m_area)
        m_area->onAreaFocus(true);
}

bool KeyFocus::isAreaFocused() const
{
    return m_area != nullptr && m_onArea && !isAreaCovered();
}

bool KeyFocus::isAreaCovered() const
{
    if (!m_area)
        return false;
    const Vec2 centre = m_area->areaCentre();
    std::vector<Node*> order;
    drawOrder(topOf(const_cast<KeyFocus*>(this)), order);
    return std::any_of(order.begin(), order.end(), [&](Node* n) { return takesTouchAt(n, centre); });
}

bool KeyFocus::isShowing() const
{
    return m_enabled && Director::getInstance().isKeyboardNavigation();
}

std::vector<Node*> KeyFocus::reachable() const
{
    std::vector<Node*> result;
    Node* root = topOf(const_cast<KeyFocus*>(this));
    std::vector<Node*> order;
    drawOrder(root, order);
    // Layout order: depth first through the children as they are kept (z, then insertion).
    std::vector<Node*> stack{root};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        if (!n->isVisible())
            continue;
        const auto& children = n->getChildren();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back(it->get());
        if (!isTarget(n) || !n->isRunning())
            continue;
        const Vec2 c = centreOf(n);
        // The front-most node a tap at the centre would reach must be the target itself.
        for (auto it = order.rbegin(); it != order.rend(); ++it) {
            if (*it == n) {
                if (dynamic_cast<Widget*>(n) ? takesTouchAt(n, c) : n->hitTest(c))
                    result.push_back(n);
                break;
            }
            if (takesTouchAt(*it, c))
                break;
        }
    }
    return result;
}

Node* KeyFocus::focused() const
{
    if (isAreaFocused())
        return nullptr;
    const std::vector<Node*> list = reachable();
    if (contains(list, m_focused.get()))
        return m_focused.get();
    for (auto it = m_covered.rbegin(); it != m_covered.rend(); ++it)
        if (contains(list, it->get()))
            return it->get();
    return list.empty() ? nullptr : list.front();
}

void KeyFocus::rememberFocus()
{
    if (!m_focused)
        return;
    std::erase_if(m_covered, [&](const RefPtr<Node>& n) { return n.get() == m_focused.get(); });
    m_covered.push_back(m_focused);
    if (m_covered.size() > 8)
        m_covered.erase(m_covered.begin());
}

void KeyFocus::focusNode(Node* node)
{
    // While the area is covered the buttons of the cover take turns, and the area keeps its
    // claim for when the cover goes.
    const bool toArea = node == nullptr && m_area != nullptr;
    if (m_area && toArea != m_onArea && !isAreaCovered()) {
        m_onArea = toArea;
        m_area->onAreaFocus(toArea);
    }
    if (node)
        m_focused = RefPtr<Node>(node);
}

void KeyFocus::move(Move how)
{
    std::vector<Node*> list = reachable();
    Node* current = focused();
    if (current && current != m_focused.get())
        rememberFocus(); // covered by a dialog: come back to it when the dialog goes
    if (current)
        m_focused = RefPtr<Node>(current);

    // The Tab order: the area first, then the buttons; nullptr stands for the area.
    std::vector<Node*> cycle;
    if (m_area && !isAreaCovered())
        cycle.push_back(nullptr);
    cycle.insert(cycle.end(), list.begin(), list.end());
    if (cycle.empty())
        return;
    auto at = std::find(cycle.begin(), cycle.end(), isAreaFocused() ? nullptr : current);
    const std::size_t index = at == cycle.end() ? 0 : static_cast<std::size_t>(at - cycle.begin());

    Move order = how;
    if (current && how != Move::Next && how != Move::Previous) {
        // The nearest button in the arrow's direction: distance along it, sideways offset
        // counted twice, so a button straight ahead wins over a nearer one off to the side.
        const Vec2 from = centreOf(current);
        Node* best = nullptr;
        float bestScore = 0;
        for (Node* n : list) {
            if (n == current)
                continue;
            const Vec2 d = centreOf(n) - from;
            float ahead = 0, aside = 0;
            switch (how) {
            case Move::Left:
                ahead = -d.x, aside = std::fabs(d.y);
                break;
            case Move::Right:
                ahead = d.x, aside = std::fabs(d.y);
                break;
            case Move::Up:
                ahead = d.y, aside = std::fabs(d.x);
                break;
            default:
                ahead = -d.y, aside = std::fabs(d.x);
                break;
            }
            if (ahead < 1)
                continue;
            const float score = ahead + 2 * aside;
            if (!best || score < bestScore) {
                best = n;
                bestScore = score;
            }
        }
        if (best) {
            focusNode(best);
            return;
        }
    }
    if (how == Move::Right || how == Move::Down)
        order = Move::Next;
    else if (how == Move::Left || how == Move::Up)
        order = Move::Previous;
    const std::size_t n = cycle.size();
    const std::size_t next = order == Move::Next ? (index + 1) % n : (index + n - 1) % n;
    focusNode(cycle[next]);
}

void KeyFocus::press(bool pressed)
{
    Director& d = Director::getInstance();
    if (pressed) {
        Node* target = focused();
        if (!target)
            return;
        m_focused = RefPtr<Node>(target);
        m_pressAt = centreOf(target);
        m_pressing = true;
        d.injectTouch(TouchPhase::Began, m_pressAt.x, m_pressAt.y, TOUCH_ID);
    } else if (m_pressing) {
        m_pressing = false;
        d.injectTouch(TouchPhase::Ended, m_pressAt.x, m_pressAt.y, TOUCH_ID);
    }
}

bool KeyFocus::handleKey(KeyCode key, bool pressed)
{
    if (!m_enabled)
        return false;
    Director& d = Director::getInstance();
    const bool navigation = key == KeyCode::Tab || key == KeyCode::BackTab || key == KeyCode::Left
        || key == KeyCode::Right || key == KeyCode::Up || key == KeyCode::Down || key == KeyCode::Enter
        || key == KeyCode::Space;
    if (!navigation) {
        if (m_area)
            m_area->onShortcutKey(key, pressed);
        return false;
    }
    Node* defaultButton = nullptr;
    if (pressed && !d.isKeyboardNavigation() && key == KeyCode::Enter && !isAreaFocused())
        defaultButton = reachableDefault();
    if (defaultButton) {
        // Enter on a screen with a default button (Play, Yes, Next) presses it at once.
        d.setKeyboardNavigation(true);
        focusNode(defaultButton);
    } else if (pressed && !d.isKeyboardNavigation()) {
        // The first key only shows where the focus is; it moves or presses nothing, and its
        // release is not passed on either.
        d.setKeyboardNavigation(true);
        m_showingKey = key;
        return true;
    }
    if (!pressed && key == m_showingKey) {
        m_showingKey = KeyCode::None;
        return true;
    }
    if (pressed)
        m_showingKey = KeyCode::None;
    if (isAreaFocused() && key != KeyCode::Tab && key != KeyCode::BackTab) {
        m_area->onAreaKey(key, pressed);
        return true;
    }
    if (key == KeyCode::Enter || key == KeyCode::Space) {
        if (pressed) {
            if (m_pressing)
                return true; // the other key is already holding a press
            m_pressKey = key;
            press(true);
        } else if (key == m_pressKey) {
            press(false);
        }
        return true;
    }
    if (!pressed)
        return true;
    switch (key) {
    case KeyCode::Tab:
        move(Move::Next);
        break;
    case KeyCode::BackTab:
        move(Move::Previous);
        break;
    case KeyCode::Left:
        move(Move::Left);
        break;
    case KeyCode::Right:
        move(Move::Right);
        break;
    case KeyCode::Up:
        move(Move::Up);
        break;
    default:
        move(Move::Down);
        break;
    }
    return true;
}

Node* KeyFocus::reachableDefault() const
{
    if (m_defaults.empty())
        return nullptr;
    const std::vector<Node*> nodes = reachable();
    for (const std::string& name : m_defaults)
        for (Node* n : nodes)
            if (n->getName() == name)
                return n;
    return nullptr;
}

void KeyFocus::draw(Renderer& renderer, const Affine&)
{
    if (!isShowing())
        return;
    const Node* target = focused();
    if (!target)
        return;
    // A rounded frame just outside the button: a dark brown rim under a golden line that glows
    // softly, like the game's outlined lettering.
    const Rect box = target->getWorldBoundingBox();
    const float grow = 6;
    // Kept inside the visible area (a button at an edge gets its frame just inside it).
    const float edge = 5; // the widest line's radius
    const Size visible = Director::getInstance().getVisibleSize();
    const float x0 = std::max(edge, box.minX() - grow), y0 = std::max(edge, box.minY() - grow);
    const float x1 = std::min(visible.width - edge, box.maxX() + grow);
    const float y1 = std::min(visible.height - edge, box.maxY() + grow);
    // Wide buttons are pills: follow their round ends; square ones get rounded corners.
    const float w = x1 - x0, h = y1 - y0;
    const float r = std::max(w, h) > 1.5f * std::min(w, h) ? std::min(w, h) / 2 : std::min(w, h) * 0.3f;
    std::vector<Vec2> path;
    constexpr int steps = 6;
    constexpr float pi = std::numbers::pi_v<float>;
    const Vec2 corners[4] = {{x1 - r, y1 - r}, {x0 + r, y1 - r}, {x0 + r, y0 + r}, {x1 - r, y0 + r}};
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i <= steps; ++i) {
            const float a = (static_cast<float>(c) + static_cast<float>(i) / steps) * pi / 2;
            path.push_back({corners[c].x + r * std::cos(a), corners[c].y + r * std::sin(a)});
        }
    const double seconds = static_cast<double>(clock().nowMicros()) / 1e6;
    const float glow = 0.5f + 0.5f * static_cast<float>(std::sin(seconds * 2 * std::numbers::pi / 1.2));
    const Color4F rim{70 / 255.f, 36 / 255.f, 12 / 255.f, 1};
    const Color4F line{1, (214 + 36 * glow) / 255.f, (60 + 140 * glow) / 255.f, 1};
    for (const auto& [radius, colour] : {std::pair{5.f, rim}, std::pair{3.f, line}})
        for (std::size_t i = 0; i < path.size(); ++i)
            renderer.drawSegment(path[i], path[(i + 1) % path.size()], radius, colour);
}

} // namespace eng::ui
