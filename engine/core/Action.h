// Actions: things a node does over time (wait, call, move, fade, scale, in sequence or in
// parallel). The Director advances them once per frame with the frame's dt, never with the wall
// clock. An action runs on one node once; build a new one to run again. Leaving the running scene
// cancels a node's actions, so a delayed call never fires on a screen that is gone.
//
//   node->runAction(Sequence::create({DelayTime::create(0.5f), CallFunc::create([] { ... })}));
#pragma once

#include "engine/core/Ref.h"
#include "engine/core/Types.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

namespace eng {

class Node;

class Action : public Ref {
public:
    /// Binds the action to its node and resets its progress (the node calls this).
    virtual void startWithTarget(Node* target);
    /// Advances by `dt` seconds.
    virtual void step(float dt) = 0;
    virtual bool isDone() const = 0;
    /// Cancels the action; it never advances again.
    virtual void stop();

    Node* getTarget() const { return m_target; }
    bool isStopped() const { return m_stopped; }
    int getTag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

protected:
    Node* m_target = nullptr; ///< not owned: the node owns its actions
    bool m_stopped = false;
    int m_tag = -1;

private:
    friend class Node;
    friend class Scheduler;
    /// Frame in which the action was started: it first advances in the frame after, so a delay
    /// counts only time that passes after it was asked for.
    uint64_t m_startFrame = 0;
    bool m_started = false;
};

/// An action with a known duration (0 for instant actions).
class FiniteTimeAction : public Action {
public:
    float getDuration() const { return m_duration; }
    void step(float dt) override { advance(dt); }
    /// Advances by `dt` and returns the part of it not used because the action finished
    /// (0 while it is still going). Sequences hand that rest to the next action, so timing stays
    /// exact across a chain.
    virtual double advance(double dt) = 0;

protected:
    float m_duration = 0;
};

/// Runs once, at its first step.
class ActionInstant : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    bool isDone() const override { return m_done; }
    double advance(double dt) override;

protected:
    virtual void execute() = 0;

private:
    bool m_done = false;
};

/// Runs for its duration; update(t) receives the progress 0..1.
class ActionInterval : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    bool isDone() const override;
    double advance(double dt) override;
    double getElapsed() const { return m_elapsed; }

protected:
    /// Progress 0..1 (1 exactly on the last step).
    virtual void update(float t) = 0;

private:
    double m_elapsed = 0;
    bool m_finished = false;
};

class DelayTime : public ActionInterval {
public:
    static RefPtr<DelayTime> create(float seconds);

protected:
    void update(float) override { }
};

class CallFunc : public ActionInstant {
public:
    static RefPtr<CallFunc> create(std::function<void()> fn);

protected:
    void execute() override;

private:
    std::function<void()> m_fn;
};

/// Shows or hides its node, or removes it from its parent.
class Show : public ActionInstant {
public:
    static RefPtr<Show> create();

protected:
    void execute() override;
};
class Hide : public ActionInstant {
public:
    static RefPtr<Hide> create();

protected:
    void execute() override;
};
class RemoveSelf : public ActionInstant {
public:
    static RefPtr<RemoveSelf> create();

protected:
    void execute() override;
};

/// Runs its actions one after the other.
class Sequence : public FiniteTimeAction {
public:
    static RefPtr<Sequence> create(std::vector<RefPtr<FiniteTimeAction>> actions);
    static RefPtr<Sequence> create(std::initializer_list<RefPtr<FiniteTimeAction>> actions)
    {
        return create(std::vector<RefPtr<FiniteTimeAction>>(actions));
    }

    void startWithTarget(Node* target) override;
    bool isDone() const override;
    double advance(double dt) override;
    void stop() override;

private:
    std::vector<RefPtr<FiniteTimeAction>> m_actions;
    std::size_t m_index = 0;
};

/// Runs its actions together; done when the longest is done.
class Spawn : public FiniteTimeAction {
public:
    static RefPtr<Spawn> create(std::vector<RefPtr<FiniteTimeAction>> actions);
    static RefPtr<Spawn> create(std::initializer_list<RefPtr<FiniteTimeAction>> actions)
    {
        return create(std::vector<RefPtr<FiniteTimeAction>>(actions));
    }

    void startWithTarget(Node* target) override;
    bool isDone() const override;
    double advance(double dt) override;
    void stop() override;

private:
    std::vector<RefPtr<FiniteTimeAction>> m_actions;
};

/// Runs its action `times` times.
class Repeat : public FiniteTimeAction {
public:
    static RefPtr<Repeat> create(RefPtr<FiniteTimeAction> action, unsigned times);

    void startWithTarget(Node* target) override;
    bool isDone() const override { return m_count >= m_times; }
    double advance(double dt) override;
    void stop() override;

private:
    RefPtr<FiniteTimeAction> m_action;
    unsigned m_times = 0;
    unsigned m_count = 0;
};

/// Restarts its action whenever it ends, until stopped. An action of zero duration runs once per
/// frame.
class RepeatForever : public Action {
public:
    static RefPtr<RepeatForever> create(RefPtr<FiniteTimeAction> action);

    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override { return false; }
    void stop() override;

private:
    RefPtr<FiniteTimeAction> m_action;
};

class MoveTo : public ActionInterval {
public:
    static RefPtr<MoveTo> create(float seconds, Vec2 to);
    void startWithTarget(Node* target) override;

protected:
    void update(float t) override;
    Vec2 m_from;
    Vec2 m_to;
};

class MoveBy : public ActionInterval {
public:
    static RefPtr<MoveBy> create(float seconds, Vec2 delta);
    void startWithTarget(Node* target) override;

protected:
    void update(float t) override;

private:
    Vec2 m_from;
    Vec2 m_delta;
};

class ScaleTo : public ActionInterval {
public:
    static RefPtr<ScaleTo> create(float seconds, float scale) { return create(seconds, scale, scale); }
    static RefPtr<ScaleTo> create(float seconds, float sx, float sy);
    void startWithTarget(Node* target) override;

protected:
    void update(float t) override;

private:
    float m_fromX = 1, m_fromY = 1, m_toX = 1, m_toY = 1;
};

class RotateTo : public ActionInterval {
public:
    static RefPtr<RotateTo> create(float seconds, float degrees);
    void startWithTarget(Node* target) override;

protected:
    void update(float t) override;

private:
    float m_from = 0, m_to = 0;
};

class RotateBy : public ActionInterval {
public:
    static RefPtr<RotateBy> create(float seconds, float degrees);
    void startWithTarget(Node* target) override;

protected:
    void update(float t) override;

private:
    float m_from = 0, m_delta = 0;
};

class FadeTo : public ActionInterval {
public:
    static RefPtr<FadeTo> create(float seconds, uint8_t opacity);
    void startWithTarget(Node* target) override;

protected:
    void update(float t) override;

private:
    uint8_t m_from = 255;
    uint8_t m_to = 255;
};

/// Fades to fully opaque / fully transparent.
struct FadeIn {
    static RefPtr<FadeTo> create(float seconds) { return FadeTo::create(seconds, 255); }
};
struct FadeOut {
    static RefPtr<FadeTo> create(float seconds) { return FadeTo::create(seconds, 0); }
};

/// Delay-then-call in one expression.
RefPtr<Sequence> delayThenCall(float seconds, std::function<void()> fn);

} // namespace eng
