// The actions: timing rules and the tweens.
#include "engine/core/Action.h"

#include "engine/core/Node.h"

#include <algorithm>

namespace eng {

namespace {
/// Sums of frame times in floating point drift by a hair: 30 frames of 1/60 s must end a 0.5 s
/// delay, not leave it one frame short.
constexpr double kTimeEpsilon = 1e-6;

// Does not clamp t; callers pass 0..1. From 10 to 30 at t = 0.25 gives 15.
float lerp(float a, float b, float t)
{
    return a + (b - a) * t;
}
} // namespace

// Clearing m_stopped as well lets Repeat and RepeatForever start the same action again for each
// round.
void Action::startWithTarget(Node* target)
{
    m_target = target;
    m_stopped = false;
}

void Action::stop()
{
    m_stopped = true;
}

// --- Instant / interval ----------------------------------------------------------------------

void ActionInstant::startWithTarget(Node* target)
{
    Action::startWithTarget(target);
    m_done = false;
}

double ActionInstant::advance(double dt)
{
    if (!m_done && !m_stopped) {
        // Set before execute(), so a call that leads back into advance() does not run it a second
        // time.
        m_done = true;
        execute();
    }
    // An instant action uses no time, so the whole dt goes on to the next one.
    return dt;
}

void ActionInterval::startWithTarget(Node* target)
{
    Action::startWithTarget(target);
    m_elapsed = 0;
    m_finished = false;
}

bool ActionInterval::isDone() const
{
    return m_finished;
}

// With a duration of 0.5 and 0.48 elapsed, a dt of 0.05 brings m_elapsed to 0.53: update(1) runs
// and 0.03 is returned for the next action.
double ActionInterval::advance(double dt)
{
    if (m_stopped) {
        return 0;
    }
    if (m_finished) {
        return dt;
    }
    m_elapsed += dt;
    if (m_elapsed + kTimeEpsilon >= m_duration) {
        m_finished = true;
        update(1.f);
        // Within the epsilon m_elapsed may still lie just below m_duration; max() keeps the rest
        // from turning negative.
        return std::max(0.0, m_elapsed - m_duration);
    }
    // A zero duration has already ended in the branch above, so this never divides by zero.
    update(static_cast<float>(m_elapsed / m_duration));
    return 0;
}

// --- Simple actions --------------------------------------------------------------------------

RefPtr<DelayTime> DelayTime::create(float seconds)
{
    auto a = makeRef<DelayTime>();
    // A negative time becomes 0, which ends at the first advance; the tweens below do the same.
    a->m_duration = std::max(0.f, seconds);
    return a;
}

RefPtr<CallFunc> CallFunc::create(std::function<void()> fn)
{
    auto a = makeRef<CallFunc>();
    a->m_fn = std::move(fn);
    return a;
}

void CallFunc::execute()
{
    if (m_fn) {
        // The call may destroy the action's owner (removeFromParent, stopAllActions): keep
        // ourselves alive until it returns.
        RefPtr<CallFunc> self(this);
        // A copy is called, so state that a mutable lambda changes is lost between the rounds of a
        // Repeat.
        auto fn = m_fn;
        fn();
    }
}

RefPtr<Show> Show::create()
{
    return makeRef<Show>();
}
void Show::execute()
{
    if (m_target) {
        m_target->setVisible(true);
    }
}

RefPtr<Hide> Hide::create()
{
    return makeRef<Hide>();
}
void Hide::execute()
{
    if (m_target) {
        m_target->setVisible(false);
    }
}

RefPtr<RemoveSelf> RemoveSelf::create()
{
    return makeRef<RemoveSelf>();
}
void RemoveSelf::execute()
{
    if (m_target) {
        // If this takes the node out of the running scene, its actions are cancelled and steps
        // placed after it in a Sequence do not run.
        m_target->removeFromParent();
    }
}

// --- Composites ------------------------------------------------------------------------------

RefPtr<Sequence> Sequence::create(std::vector<RefPtr<FiniteTimeAction>> actions)
{
    auto s = makeRef<Sequence>();
    // The other methods dereference the entries without a check, so null ones are dropped here.
    std::erase(actions, nullptr);
    s->m_actions = std::move(actions);
    for (const auto& a : s->m_actions) {
        s->m_duration += a->getDuration();
    }
    return s;
}

void Sequence::startWithTarget(Node* target)
{
    Action::startWithTarget(target);
    m_index = 0;
    // Only the first action starts now. Each later one starts when its turn comes, so a tween
    // reads the position or scale the node has by then.
    if (!m_actions.empty()) {
        m_actions[0]->startWithTarget(target);
    }
}

bool Sequence::isDone() const
{
    return m_index >= m_actions.size();
}

// Loops so that one frame can finish several actions. With a 0.5 s delay before a move and a dt of
// 0.6, the delay returns 0.1 and the move advances by 0.1 in the same frame.
double Sequence::advance(double dt)
{
    // A callback further down may drop the last outside reference to this sequence while the loop
    // still uses its members.
    RefPtr<Sequence> self(this);
    while (m_index < m_actions.size()) {
        if (m_stopped) {
            return 0;
        }
        FiniteTimeAction& current = *m_actions[m_index];
        const double rest = current.advance(dt);
        if (m_stopped) {
            return 0; // a call inside stopped us (or left the scene)
        }
        if (!current.isDone()) {
            return 0;
        }
        dt = rest;
        if (++m_index < m_actions.size()) {
            m_actions[m_index]->startWithTarget(m_target);
        }
    }
    return dt;
}

void Sequence::stop()
{
    Action::stop();
    // Only the current action needs stopping: earlier ones are done and later ones have not been
    // started.
    if (m_index < m_actions.size()) {
        m_actions[m_index]->stop();
    }
}

RefPtr<Spawn> Spawn::create(std::vector<RefPtr<FiniteTimeAction>> actions)
{
    auto s = makeRef<Spawn>();
    std::erase(actions, nullptr);
    s->m_actions = std::move(actions);
    for (const auto& a : s->m_actions) {
        s->m_duration = std::max(s->m_duration, a->getDuration());
    }
    return s;
}

void Spawn::startWithTarget(Node* target)
{
    Action::startWithTarget(target);
    for (auto& a : m_actions) {
        a->startWithTarget(target);
    }
}

bool Spawn::isDone() const
{
    // True for an empty list, so a Spawn without actions is done at once.
    return std::all_of(m_actions.begin(), m_actions.end(), [](const auto& a) { return a->isDone(); });
}

// The rest is the smallest one left by the actions advanced in this step, which is that of the
// last to finish. Actions of 0.2 s and 0.5 s given a dt of 0.6 leave 0.4 and 0.1, so 0.1 is
// returned.
double Spawn::advance(double dt)
{
    RefPtr<Spawn> self(this);
    double rest = dt;
    for (auto& a : m_actions) {
        if (m_stopped) {
            return 0;
        }
        if (!a->isDone()) {
            rest = std::min(rest, a->advance(dt));
        }
    }
    return isDone() ? rest : 0;
}

void Spawn::stop()
{
    Action::stop();
    for (auto& a : m_actions) {
        a->stop();
    }
}

RefPtr<Repeat> Repeat::create(RefPtr<FiniteTimeAction> action, unsigned times)
{
    auto r = makeRef<Repeat>();
    r->m_action = std::move(action);
    // Zero rounds for a null action makes isDone() true from the start and keeps advance() from
    // dereferencing it.
    r->m_times = r->m_action ? times : 0;
    r->m_duration = r->m_action ? r->m_action->getDuration() * static_cast<float>(times) : 0;
    return r;
}

void Repeat::startWithTarget(Node* target)
{
    Action::startWithTarget(target);
    m_count = 0;
    if (m_action) {
        m_action->startWithTarget(target);
    }
}

// The rest of one round feeds the next. An action of 0.2 s given a dt of 0.5 ends two rounds and
// begins the third with 0.1 s.
double Repeat::advance(double dt)
{
    RefPtr<Repeat> self(this);
    while (m_count < m_times && !m_stopped) {
        const double rest = m_action->advance(dt);
        if (m_stopped || !m_action->isDone()) {
            return 0;
        }
        dt = rest;
        if (++m_count < m_times) {
            m_action->startWithTarget(m_target);
        }
    }
    return m_stopped ? 0 : dt;
}

void Repeat::stop()
{
    Action::stop();
    if (m_action) {
        m_action->stop();
    }
}

RefPtr<RepeatForever> RepeatForever::create(RefPtr<FiniteTimeAction> action)
{
    auto r = makeRef<RepeatForever>();
    r->m_action = std::move(action);
    return r;
}

void RepeatForever::startWithTarget(Node* target)
{
    Action::startWithTarget(target);
    if (m_action) {
        m_action->startWithTarget(target);
    }
}

// Carries the rest over like Repeat: an inner action of 0.1 s given a dt of 0.25 ends twice and is
// 0.05 s into its third round when the step returns.
void RepeatForever::step(float dt)
{
    if (!m_action) {
        return;
    }
    RefPtr<RepeatForever> self(this);
    double rest = dt;
    // Without a duration the inner action would restart forever within one frame.
    const bool oncePerFrame = m_action->getDuration() <= 0;
    while (!m_stopped) {
        rest = m_action->advance(rest);
        if (m_stopped || !m_action->isDone()) {
            return;
        }
        m_action->startWithTarget(m_target);
        // The action has already been restarted, so the next frame begins a fresh round.
        if (oncePerFrame || rest <= 0) {
            return;
        }
    }
}

void RepeatForever::stop()
{
    Action::stop();
    if (m_action) {
        m_action->stop();
    }
}

// --- Tweens ----------------------------------------------------------------------------------

RefPtr<MoveTo> MoveTo::create(float seconds, Vec2 to)
{
    auto a = makeRef<MoveTo>();
    a->m_duration = std::max(0.f, seconds);
    a->m_to = to;
    return a;
}
void MoveTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // Read at the start and not in create(), so the move begins wherever the node is when its turn
    // comes.
    m_from = target ? target->getPosition() : Vec2{};
}
void MoveTo::update(float t)
{
    if (m_target) {
        m_target->setPosition(lerp(m_from.x, m_to.x, t), lerp(m_from.y, m_to.y, t));
    }
}

RefPtr<MoveBy> MoveBy::create(float seconds, Vec2 delta)
{
    auto a = makeRef<MoveBy>();
    a->m_duration = std::max(0.f, seconds);
    a->m_delta = delta;
    return a;
}
void MoveBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    m_from = target ? target->getPosition() : Vec2{};
}
void MoveBy::update(float t)
{
    if (m_target) {
        // Computed from the start position each time, so rounding does not add up over frames. Two
        // MoveBy running together on one node therefore overwrite each other and do not sum.
        m_target->setPosition(m_from + m_delta * t);
    }
}

RefPtr<ScaleTo> ScaleTo::create(float seconds, float sx, float sy)
{
    auto a = makeRef<ScaleTo>();
    a->m_duration = std::max(0.f, seconds);
    a->m_toX = sx;
    a->m_toY = sy;
    return a;
}
void ScaleTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (target) {
        m_fromX = target->getScaleX();
        m_fromY = target->getScaleY();
    }
}
void ScaleTo::update(float t)
{
    if (m_target) {
        m_target->setScale(lerp(m_fromX, m_toX, t), lerp(m_fromY, m_toY, t));
    }
}

RefPtr<RotateTo> RotateTo::create(float seconds, float degrees)
{
    auto a = makeRef<RotateTo>();
    a->m_duration = std::max(0.f, seconds);
    a->m_to = degrees;
    return a;
}
void RotateTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    m_from = target ? target->getRotation() : 0;
}
void RotateTo::update(float t)
{
    if (m_target) {
        // Blends the plain numbers and does not look for the shorter way round: from 350 to 10 it
        // turns back through 340 degrees.
        m_target->setRotation(lerp(m_from, m_to, t));
    }
}

RefPtr<RotateBy> RotateBy::create(float seconds, float degrees)
{
    auto a = makeRef<RotateBy>();
    a->m_duration = std::max(0.f, seconds);
    a->m_delta = degrees;
    return a;
}
void RotateBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    m_from = target ? target->getRotation() : 0;
}
void RotateBy::update(float t)
{
    if (m_target) {
        m_target->setRotation(m_from + m_delta * t);
    }
}

RefPtr<FadeTo> FadeTo::create(float seconds, uint8_t opacity)
{
    auto a = makeRef<FadeTo>();
    a->m_duration = std::max(0.f, seconds);
    a->m_to = opacity;
    return a;
}
void FadeTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    m_from = target ? target->getOpacity() : 255;
}
void FadeTo::update(float t)
{
    if (m_target) {
        const float v = lerp(m_from, m_to, t);
        // Adding 0.5 rounds to the nearest value, as the cast cuts off the fraction: halfway from
        // 255 to 0 is 127.5 and gives 128. The clamp holds 255.5 at 255, which the cast could not
        // represent.
        m_target->setOpacity(static_cast<uint8_t>(std::clamp(v + 0.5f, 0.f, 255.f)));
    }
}

// With 0 seconds the delay ends at its first advance and the call follows in that same step.
RefPtr<Sequence> delayThenCall(float seconds, std::function<void()> fn)
{
    return Sequence::create({DelayTime::create(seconds), CallFunc::create(std::move(fn))});
}

} // namespace eng
