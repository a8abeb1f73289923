// The Director: frame loop, scene replacement, input queue; and the scheduler and dispatcher it
// owns.
#include "engine/core/Director.h"

#include "engine/core/Action.h"
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/Scheduler.h"
#include "engine/core/TaskQueue.h"
#include "engine/render/Label.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"

#include <algorithm>
#include <cmath>

namespace eng {

// --- Scheduler -------------------------------------------------------------------------------

void Scheduler::add(Node* node)
{
    // m_inScheduler mirrors membership of m_nodes, which makes repeated adds harmless without a
    // search. The list holds plain pointers, so a node must be removed before it is destroyed.
    if (!node->m_inScheduler) {
        node->m_inScheduler = true;
        m_nodes.push_back(node);
    }
}

void Scheduler::remove(Node* node)
{
    if (node->m_inScheduler) {
        node->m_inScheduler = false;
        std::erase(m_nodes, node);
    }
}

void Scheduler::clear()
{
    for (Node* n : m_nodes) {
        // The flags must fall together with the list; a node left flagged would be ignored by a
        // later add().
        n->m_inScheduler = false;
    }
    m_nodes.clear();
}

// Runs in three passes over a snapshot: scheduled callbacks of the nodes, then their actions, then
// removal of nodes with no work left. A node added during the tick is not in the snapshot and
// waits for the next one.
void Scheduler::tick(float dt, uint64_t frame)
{
    // Hold every node for the whole tick: a callback may remove (and so release) any of them.
    std::vector<RefPtr<Node>> nodes;
    nodes.reserve(m_nodes.size());
    for (Node* n : m_nodes) {
        nodes.emplace_back(n);
    }

    for (const auto& node : nodes) {
        if (!node->m_running || node->m_schedules.empty()) {
            continue;
        }
        // Callbacks may add, replace or erase entries of this node, which would invalidate
        // iterators. The keys are copied and each entry is looked up again just before its turn;
        // one erased meanwhile is skipped.
        std::vector<std::string> keys;
        keys.reserve(node->m_schedules.size());
        for (const auto& e : node->m_schedules) {
            keys.push_back(e.key);
        }
        for (const auto& key : keys) {
            if (!node->m_running) {
                break;
            }
            auto it = std::find_if(node->m_schedules.begin(), node->m_schedules.end(),
                [&](const Node::ScheduleEntry& e) { return e.key == key; });
            // An entry started in this very frame does not count this frame's dt, which passed
            // before it was scheduled.
            if (it == node->m_schedules.end() || it->startFrame == frame) {
                continue;
            }
            it->elapsed += dt;
            // The small tolerance lets a sum that rounding left just short of the interval fire
            // now instead of a frame late. An interval of zero or less fires every tick.
            if (it->interval > 0 && it->elapsed + 1e-6 < it->interval) {
                continue;
            }
            const float elapsed = static_cast<float>(it->elapsed);
            // The surplus is handed to the callback, not carried over: with interval 0.1 and dt
            // 0.06 it fires at 0.12, receives 0.12 and starts again from 0.
            it->elapsed = 0;
            auto fn = it->fn; // the entry may be replaced or erased by the call
            fn(elapsed);
        }
    }

    for (const auto& node : nodes) {
        if (!node->m_running || node->m_actions.empty()) {
            continue;
        }
        // A copy, because a step may run or stop actions on the same node. Those started in this
        // frame are filtered out below by their start frame.
        const auto actions = node->m_actions;
        for (const auto& action : actions) {
            if (!node->m_running) {
                break;
            }
            if (action->isStopped() || !action->m_started || action->m_startFrame == frame || action->isDone()) {
                continue;
            }
            action->step(dt);
        }
        // Finished actions are dropped only after the loop over this node's actions, not from
        // inside a step.
        node->removeFinishedActions();
    }

    for (const auto& node : nodes) {
        // Work is checked after both passes, so a node that got a new schedule or action from a
        // callback stays registered.
        if (node->m_inScheduler && !node->hasScheduleWork()) {
            remove(node.get());
        }
    }
}

// --- EventDispatcher -------------------------------------------------------------------------

namespace {
// Appends the subtree in back-to-front order and leaves out an invisible node with all its
// descendants. The first loop stops at the first child that is not negative, so children must be
// sorted by z-order: children at -1, 0 and 2 give -1, node, 0, 2.
void collect(Node* node, std::vector<Node*>& out)
{
    if (!node->isVisible()) {
        return;
    }
    const auto& children = node->getChildren();
    std::size_t i = 0;
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) {
        collect(children[i].get(), out);
    }
    out.push_back(node);
    for (; i < children.size(); ++i) {
        collect(children[i].get(), out);
    }
}
} // namespace

// Walks that order backwards, so the topmost node comes first, and keeps only nodes with a touch
// or key listener. The result holds references, so handlers may detach nodes while the caller
// iterates.
std::vector<RefPtr<Node>> EventDispatcher::frontToBack(Node* root)
{
    std::vector<Node*> order;
    if (root) {
        collect(root, order);
    }
    std::vector<RefPtr<Node>> result;
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        if (!(*it)->getTouchListeners().empty() || !(*it)->getKeyListeners().empty()) {
            result.emplace_back(*it);
        }
    }
    return result;
}

// A Began is offered front to back, and listeners that return true claim the touch id. Later
// phases go straight to those claimants, wherever the finger has moved, without searching the
// scene again.
void EventDispatcher::dispatchTouch(Scene* scene, TouchPhase phase, Vec2 location, int id)
{
    if (phase == TouchPhase::Began) {
        // A began without the end of the previous touch of this id: finish the old one first.
        if (m_touches.count(id)) {
            dispatchTouch(scene, TouchPhase::Cancelled, m_touches[id].touch.location, id);
        }
        Active active;
        active.touch.id = id;
        active.touch.location = active.touch.previousLocation = active.touch.startLocation = location;
        for (const auto& node : frontToBack(scene)) {
            bool swallowed = false;
            // Copied so that a handler may add or remove listeners on this node during the loop.
            const auto listeners = node->getTouchListeners();
            for (const auto& l : listeners) {
                if (!node->isRunning() || !l->isEnabled() || !l->onTouchBegan) {
                    continue;
                }
                if (l->onTouchBegan(active.touch)) {
                    active.claims.push_back({l, node});
                    // A claim without swallowing lets the touch travel on, so several listeners
                    // can hold the same id. A swallowing claim also ends the search among this
                    // node's remaining listeners.
                    if (l->isSwallowTouches()) {
                        swallowed = true;
                        break;
                    }
                }
            }
            if (swallowed) {
                break;
            }
        }
        // An unclaimed touch is not stored, so its later moves and its end are ignored.
        if (!active.claims.empty()) {
            m_touches[id] = std::move(active);
        }
        return;
    }

    auto it = m_touches.find(id);
    if (it == m_touches.end()) {
        return; // nobody claimed it
    }
    it->second.touch.previousLocation = it->second.touch.location;
    it->second.touch.location = location;
    // Touch and claims are copied, and a finished touch is erased, before any handler runs.
    // Handlers can then start or clear touches without invalidating what this loop reads.
    const Touch touch = it->second.touch;
    const auto claims = it->second.claims;
    if (phase != TouchPhase::Moved) {
        m_touches.erase(it);
    }
    for (const auto& c : claims) {
        // A claimant that has left the running scene gets no more callbacks, even for the end of
        // its touch.
        if (!c.node->isRunning()) {
            continue;
        }
        const auto& fn = phase == TouchPhase::Moved ? c.listener->onTouchMoved
            : phase == TouchPhase::Ended            ? c.listener->onTouchEnded
                                                    : c.listener->onTouchCancelled;
        if (fn) {
            // The callback is copied so that a handler which replaces its own function does not
            // destroy it while it runs.
            auto call = fn;
            call(touch);
        }
    }
}

// Keys have no claim or swallow step: every enabled listener with a matching callback is called,
// front to back, as long as its node is running.
void EventDispatcher::dispatchKey(Scene* scene, KeyCode code, bool pressed)
{
    for (const auto& node : frontToBack(scene)) {
        const auto listeners = node->getKeyListeners();
        for (const auto& l : listeners) {
            if (!node->isRunning() || !l->isEnabled()) {
                continue;
            }
            auto fn = pressed ? l->onKeyPressed : l->onKeyReleased;
            if (fn) {
                fn(code);
            }
        }
    }
}

// The first enabled listener whose onHover accepts the point decides. Nodes without an onHover do
// not block those behind them.
Node* EventDispatcher::hoverTarget(Scene* scene, Vec2 point)
{
    for (const auto& node : frontToBack(scene)) {
        if (!node->isRunning())
            continue;
        for (const auto& l : node->getTouchListeners()) {
            if (l->isEnabled() && l->onHover && l->onHover(point))
                return node.get();
        }
    }
    return nullptr;
}

// --- Director --------------------------------------------------------------------------------

Director& Director::getInstance()
{
    // Never destroyed: scenes may still be alive while other singletons go away at exit.
    static Director* director = new Director();
    return *director;
}

Director::Director()
    : m_scheduler(std::make_unique<Scheduler>())
    , m_dispatcher(std::make_unique<EventDispatcher>())
{
}

Director::~Director() = default;

void Director::setDesignResolution(float width, float height, ResolutionPolicy policy)
{
    if (width <= 0 || height <= 0) {
        logError("Director: design resolution must be positive");
        return;
    }
    m_designSize = {width, height};
    m_policy = policy;
    // The visible size is derived from the design size, the frame size and the policy, so it is
    // refreshed whenever one of them changes.
    updateVisibleSize();
    updateContentScale();
}

void Director::setFrameSize(float width, float height)
{
    m_frameSize = {width, height};
    updateVisibleSize();
    updateContentScale();
}

void Director::updateVisibleSize()
{
    m_visibleSize = m_designSize;
    if (m_policy != ResolutionPolicy::KeepProportions || !(m_frameSize.width > 0) || !(m_frameSize.height > 0))
        return;
    // The exact design proportions keep the design size itself, not a size one rounding away.
    const float wide = m_frameSize.width * m_designSize.height;
    // Compares the two aspect ratios by cross-multiplication, then extends one design side and
    // keeps the other. For an 800 x 480 design, a 1600 x 900 frame gives 853.3 x 480 and a 1024 x
    // 768 frame gives 800 x 600.
    const float tall = m_frameSize.height * m_designSize.width;
    if (wide > tall)
        m_visibleSize.width = m_designSize.height * m_frameSize.width / m_frameSize.height;
    else if (tall > wide)
        m_visibleSize.height = m_designSize.width * m_frameSize.height / m_frameSize.width;
}

Size Director::runningSceneSize() const
{
    return m_running ? m_running->getContentSize() : m_visibleSize;
}

// Returns the area, in design units, that fills the frame, and where the scene's origin lies in
// it. Drawing and both coordinate conversions use it, so they agree on what is under a pixel.
Director::View Director::viewFor(Size sceneSize) const
{
    if (m_policy != ResolutionPolicy::KeepProportions || !(sceneSize.width > 0) || !(sceneSize.height > 0)
        || !(m_frameSize.width > 0) || !(m_frameSize.height > 0))
        return {m_designSize, {0, 0}};
    if (sceneSize == m_visibleSize)
        return {m_visibleSize, {0, 0}};
    // A scene laid out for an earlier window: the largest uniform fit, centred.
    const float scale = std::min(m_frameSize.width / sceneSize.width, m_frameSize.height / sceneSize.height);
    // For an 800 x 480 scene in a 1600 x 900 frame the scale is min(2, 1.875) = 1.875, the area
    // 853.3 x 480 and the offset 26.7 to the left.
    const Size area{m_frameSize.width / scale, m_frameSize.height / scale};
    return {area, {(area.width - sceneSize.width) / 2, (area.height - sceneSize.height) / 2}};
}

void Director::setHighResolution(bool allowed)
{
    m_highResolution = allowed;
    updateContentScale();
}

namespace {
/// Children first, so that a widget measuring its label sees the label already re-measured.
void tellContentScale(Node* node)
{
    if (!node) {
        return;
    }
    // The handlers may change the tree, so the node is held by reference and its child list is
    // copied.
    RefPtr<Node> keep(node);
    const auto children = node->getChildren();
    for (const auto& child : children) {
        tellContentScale(child.get());
    }
    node->onContentScaleChanged();
}
} // namespace

void Director::updateContentScale()
{
    float frameScale = 1;
    if (m_designSize.width > 0 && m_designSize.height > 0 && m_frameSize.width > 0 && m_frameSize.height > 0) {
        frameScale = std::min(m_frameSize.width / m_designSize.width, m_frameSize.height / m_designSize.height);
    }
    // High resolution starts at 1.5 times the design size. At 1600 x 900 over 800 x 480 the frame
    // scale is 1.875, so content uses 2 and text floor(7.5) / 4 = 1.75; text is capped at 4.
    const bool high = m_highResolution && frameScale >= 1.5f;
    const float content = high ? 2.f : 1.f;
    // Text follows the window in quarter steps, so dragging a window's edge does not render
    // every label again at each pixel.
    const float text = high ? std::min(4.f, std::floor(frameScale * 4) / 4) : 1.f;
    if (content == m_contentScale && text == m_textScale) {
        return;
    }
    m_contentScale = content;
    m_textScale = text;
    // The shared scales are set before any node is told, so that whatever a node measures or loads
    // again already uses the new values. The pending scene is told as well, since it may have been
    // built at the old scale.
    TextureCache::getInstance().setContentScale(content);
    BitmapFont::setContentScale(content);
    tellContentScale(m_running.get());
    tellContentScale(m_pending.get());
}

// Frame pixels count down from the top and design units up from the bottom, hence fh - y. With an
// 800 x 480 design stretched over 1600 x 960, pixel (400, 240) becomes (200, 360). A frame side
// that is not positive falls back to the view's own size, so nothing divides by zero.
Vec2 Director::frameToDesign(Vec2 pixel) const
{
    const View view = viewFor(runningSceneSize());
    const float fw = m_frameSize.width > 0 ? m_frameSize.width : view.area.width;
    const float fh = m_frameSize.height > 0 ? m_frameSize.height : view.area.height;
    return {pixel.x * view.area.width / fw - view.offset.x, (fh - pixel.y) * view.area.height / fh - view.offset.y};
}

Vec2 Director::designToFrame(Vec2 design) const
{
    const View view = viewFor(runningSceneSize());
    const float fw = m_frameSize.width > 0 ? m_frameSize.width : view.area.width;
    const float fh = m_frameSize.height > 0 ? m_frameSize.height : view.area.height;
    // Exact inverse of frameToDesign(): the offset is added before scaling here and subtracted
    // after scaling there.
    return {(design.x + view.offset.x) * fw / view.area.width, fh - (design.y + view.offset.y) * fh / view.area.height};
}

void Director::runWithScene(RefPtr<Scene> scene)
{
    if (!scene) {
        logError("Director::runWithScene: no scene");
        return;
    }
    // The scene starts at once only when none is running and no frame is in progress; otherwise it
    // waits for the switch inside step().
    if (!m_running && !m_inFrame) {
        m_pending = std::move(scene);
        applyPendingScene();
        return;
    }
    replaceScene(std::move(scene));
}

void Director::replaceScene(RefPtr<Scene> scene)
{
    if (!scene) {
        logError("Director::replaceScene: no scene");
        return;
    }
    // Only the last scene asked for before the switch is entered; an earlier pending one is
    // dropped.
    m_pending = std::move(scene);
}

void Director::applyPendingScene()
{
    if (!m_pending) {
        return;
    }
    // Taken out of m_pending first, so that a replaceScene() made while the scenes exit and enter
    // is kept for the next switch.
    RefPtr<Scene> next = std::move(m_pending);
    m_pending.reset();
    m_dispatcher->clear();
    if (m_running) {
        // The local reference keeps the old scene alive through exitTree(), while m_running is
        // already empty for any code that asks during the exit.
        RefPtr<Scene> old = std::move(m_running);
        m_running.reset();
        old->exitTree();
    }
    m_hovered.reset();
    m_running = std::move(next);
    m_running->enterTree();
}

void Director::startAnimation()
{
    if (!m_animating) {
        m_animating = true;
        m_lastFrameMicros = -1; // the time spent stopped is not a frame's dt
    }
}

void Director::injectTouch(TouchPhase phase, float x, float y, int touchId)
{
    QueuedInput in;
    in.phase = phase;
    in.location = {x, y};
    in.touchId = touchId;
    m_input.push_back(in);
}

void Director::injectTouchInFrame(TouchPhase phase, float px, float py, int touchId)
{
    // Converted now, with the view current at injection, although the touch is dispatched later.
    const Vec2 d = frameToDesign({px, py});
    injectTouch(phase, d.x, d.y, touchId);
}

void Director::injectPointerInFrame(float px, float py)
{
    m_pointerInside = true;
    // Kept in frame pixels, unlike a touch, because updateHover() converts it every frame. A still
    // pointer therefore follows changes of the scene or the window size.
    m_pointerPixel = {px, py};
}

void Director::injectPointerLeft()
{
    m_pointerInside = false;
}

void Director::updateHover(float dt)
{
    Node* target = nullptr;
    if (m_pointerInside && m_running && !m_dispatcher->isTouchHeld())
        target = EventDispatcher::hoverTarget(m_running.get(), frameToDesign(m_pointerPixel));
    // m_hovered holds a reference, so a new node cannot reuse the old one's address and pass for
    // it. The time starts at 0 in the frame the target changes and grows from the next one.
    if (target == m_hovered.get()) {
        m_hoverSeconds += target ? dt : 0;
        return;
    }
    m_hovered = RefPtr<Node>(target);
    m_hoverSeconds = 0;
}

void Director::injectKey(KeyCode code, bool pressed)
{
    QueuedInput in;
    in.isKey = true;
    in.key = code;
    in.pressed = pressed;
    m_input.push_back(in);
}

void Director::dispatchInput()
{
    // Only what was queued before the frame began: input injected by a handler waits.
    std::deque<QueuedInput> batch;
    batch.swap(m_input);
    for (const auto& in : batch) {
        // A handler can leave the Director without a running scene; the rest of the batch is then
        // dropped.
        if (!m_running) {
            break;
        }
        RefPtr<Scene> scene = m_running;
        if (in.isKey) {
            m_dispatcher->dispatchKey(scene.get(), in.key, in.pressed);
        } else {
            m_dispatcher->dispatchTouch(scene.get(), in.phase, in.location, in.touchId);
        }
    }
}

void Director::step(float dt)
{
    // Also refuses a nested call, so a callback that calls step() cannot run a frame inside a
    // frame.
    if (!m_animating || m_ended || m_inFrame) {
        return;
    }
    // Written as !(dt >= 0) so that NaN is caught along with negative values.
    if (!(dt >= 0) || dt > 3600) {
        dt = 0; // a broken clock must not run timers backwards or make them jump
    }
    m_inFrame = true;
    ++m_frames;
    m_lastDt = dt;

    mainQueue().drain();
    dispatchInput();
    m_scheduler->tick(dt, m_frames);
    // The switch comes after input and timers, so their callbacks finish on the old scene. Hover
    // and drawing follow it and already see the new one.
    applyPendingScene();
    updateHover(dt);

    if (m_renderer) {
        const View view = viewFor(runningSceneSize());
        m_renderer->beginFrame(view.area, m_clearColor);
        if (m_running) {
            m_running->visit(*m_renderer, Affine::translation(view.offset.x, view.offset.y));
        }
        m_renderer->endFrame();
    }
    m_inFrame = false;
    // An end() called during the frame takes effect only here, after the frame has been drawn.
    if (m_endRequested) {
        applyEnd();
    }
}

void Director::drawFrame()
{
    if (!m_animating || m_ended) {
        return;
    }
    const int64_t now = clock().nowMicros();
    // The first frame after a start has no previous time and uses the nominal interval. Later
    // frames are limited to 0.25 s, so a stall of two seconds advances timers and actions by a
    // quarter of a second only.
    double dt = m_interval;
    if (m_lastFrameMicros >= 0) {
        dt = std::clamp((now - m_lastFrameMicros) / 1e6, 0.0, 0.25);
    }
    m_lastFrameMicros = now;
    step(static_cast<float>(dt));
}

void Director::end()
{
    m_endRequested = true;
    if (!m_inFrame) {
        applyEnd();
    }
}

void Director::applyEnd()
{
    if (m_ended) {
        return;
    }
    m_endRequested = false;
    m_pending.reset();
    m_hovered.reset();
    m_dispatcher->clear();
    if (m_running) {
        RefPtr<Scene> old = std::move(m_running);
        m_running.reset();
        old->exitTree();
    }
    m_ended = true;
    // The callbacks run after the scene has left and m_ended is set, so an end() from one of them
    // returns without repeating anything. Moving the list out first lets a callback change
    // m_endCallbacks during the loop.
    auto callbacks = std::move(m_endCallbacks);
    m_endCallbacks.clear();
    for (auto& fn : callbacks) {
        fn();
    }
}

void Director::reset()
{
    mainQueue().clear(); // a task left by one session must not run in the next
    m_pending.reset();
    m_hovered.reset();
    m_pointerInside = false;
    m_hoverSeconds = 0;
    m_dispatcher->clear();
    if (m_running) {
        RefPtr<Scene> old = std::move(m_running);
        m_running.reset();
        old->exitTree();
    }
    // Cleared after the scene's exit, so work or input added by exit handlers is discarded too.
    m_scheduler->clear();
    m_input.clear();
    m_endCallbacks.clear();
    m_endRequested = false;
    m_ended = false;
    m_keyboardNavigation = false;
    m_animating = true;
    m_inFrame = false;
    m_interval = 1.0 / 60;
    m_lastFrameMicros = -1;
    m_frames = 0;
    m_lastDt = 0;
    m_designSize = {800, 480};
    m_frameSize = {800, 480};
    m_policy = ResolutionPolicy::StretchToFill;
    // Sizes and policy must be set before the derived values are refreshed. With frame and design
    // both 800 x 480 the scales return to 1, and nodes are told only if that is a change.
    updateVisibleSize();
    m_highResolution = true;
    updateContentScale();
    m_clearColor = {0, 0, 0, 255};
    m_renderer = nullptr;
}

} // namespace eng
