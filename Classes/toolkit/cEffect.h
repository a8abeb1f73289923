// The firework celebration of the level-complete screen and of a won battle: bursts at random
// points, each throwing twenty animated stars out along the four diagonals, with a firework
// sound per burst. One long-lived node, driven frame by frame by the screen that shows it.
#pragma once

#include "engine/anim/Armature.h"
#include "engine/core/Node.h"

#include <vector>

/// One star: a position and a speed in the effect node's space, and a number of updates left.
class cParticale : public eng::Node {
public:
    static constexpr int LIFE = 19;
    static constexpr const char* ANIMATION_FILE = "starEffect/starEffect.ExportJson";
    static constexpr const char* ARMATURE = "starEffect";
    static constexpr const char* MOVEMENT = "zoom-in";

    /// A star at (x, y) moving by (dx, dy) per update, playing the star animation once.
    static eng::RefPtr<cParticale> create(int x, int y, int dx, int dy);
    cParticale(int x, int y, int dx, int dy);

    /// One step: moves the star and counts its life down. False, and nothing moves, once the
    /// life is over (the 20th call).
    bool advance();

    int m_iX, m_iY; ///< current position
    int m_iDX, m_iDY; ///< movement per update
    int m_iLife = LIFE;
    /// The star animation (none when its file is missing: the star then moves unseen).
    eng::RefPtr<eng::anim::Armature> m_pStar;
};

class cEffect : public eng::Node {
public:
    static constexpr int STARS_PER_BURST = 20;
    static constexpr int BURST_INTERVAL = 16; ///< updates from one burst to the next
    static constexpr int MAX_X = 785, MAX_Y = 465;
    static constexpr const char* SOUND = "sounds/sfxFirework.wav";

    /// The shared effect node, created on first request and kept for the process.
    static cEffect* getInstance();

    /// Starts a show of `bursts` bursts, the first on the next update. During a show it restarts
    /// the count; stars already flying go on.
    void enter(int bursts);
    /// One animation step; the showing screen calls it every frame.
    using eng::Node::update;
    void update();
    /// Puts the effect under `root` (a showing screen's layout), taking it off the screen it was
    /// on before: the next screen is built while the previous one still holds it, and a node
    /// that still has a parent cannot be added elsewhere. A null root only detaches it.
    void attachTo(eng::Node* root);

    /// Ends any show at once: no bursts left, every star gone, off its screen (tests, which
    /// start each case as a new process would).
    void reset();

    int getBurstsLeft() const { return m_iBurstsLeft; }
    const std::vector<eng::RefPtr<cParticale>>& getParticles() const { return m_particles; }

private:
    void fire(int x, int y);
    void createStar(int type, int x, int y);

    std::vector<eng::RefPtr<cParticale>> m_particles; ///< in creation order
    int m_iBurstsLeft = 0;
    int m_iCountdown = -1; ///< updates until the next burst; negative: fire on the next update
    bool m_bArmed = false;
};
