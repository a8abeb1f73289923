// The firework effect.
#include "toolkit/cEffect.h"

#include "gamekit/cGameKit.h"

#include <algorithm>

eng::RefPtr<cParticale> cParticale::create(int x, int y, int dx, int dy)
{
    return eng::makeRef<cParticale>(x, y, dx, dy);
}

cParticale::cParticale(int x, int y, int dx, int dy)
    : m_iX(x)
    , m_iY(y)
    , m_iDX(dx)
    , m_iDY(dy)
{
    // Registering again is harmless; the manager keeps the file once. A file that cannot be
    // read is tried once, so a missing art file does not log a line per star.
    static bool s_unavailable = false;
    auto& animations = eng::anim::ArmatureDataManager::getInstance();
    if (!animations.hasFile(ANIMATION_FILE) && !s_unavailable && !animations.addFile(ANIMATION_FILE))
        s_unavailable = true;
    if (animations.hasFile(ANIMATION_FILE))
        m_pStar = eng::anim::Armature::create(ARMATURE);
    if (m_pStar) {
        m_pStar->getAnimation()->play(MOVEMENT, eng::anim::Loop::Once);
        m_pStar->setAnchorPoint({0, 0});
        m_pStar->setPosition(static_cast<float>(x), static_cast<float>(y));
        addChild(m_pStar, 1);
    }
}

bool cParticale::advance()
{
    if (m_iLife < 1)
        return false;
    m_iX += m_iDX;
    m_iY += m_iDY;
    if (m_pStar)
        m_pStar->setPosition(static_cast<float>(m_iX), static_cast<float>(m_iY));
    --m_iLife;
    return true;
}

cEffect* cEffect::getInstance()
{
    // Held for the whole process on purpose: screens attach and detach it, nothing frees it.
    static cEffect* instance = [] {
        eng::RefPtr<cEffect> effect = eng::makeRef<cEffect>();
        effect->retain();
        return effect.get();
    }();
    return instance;
}

void cEffect::enter(int bursts)
{
    m_iBurstsLeft = bursts;
    m_iCountdown = -1;
}

void cEffect::update()
{
    if (m_iBurstsLeft > 0) {
        if (m_iCountdown < 0) {
            m_bArmed = true;
            const int x = gamekit::cGameKit::getRandom(MAX_X);
            const int y = gamekit::cGameKit::getRandom(MAX_Y);
            fire(x, y);
            --m_iBurstsLeft;
            m_iCountdown = BURST_INTERVAL - 1;
        }
        --m_iCountdown;
    }
    // Stars made this update move at once, like the older ones.
    auto expired = [this](const eng::RefPtr<cParticale>& star) {
        if (star->advance())
            return false;
        removeChild(star.get());
        return true;
    };
    m_particles.erase(std::remove_if(m_particles.begin(), m_particles.end(), expired), m_particles.end());
}

void cEffect::reset()
{
    m_iBurstsLeft = 0;
    m_iCountdown = -1;
    m_bArmed = false;
    for (const auto& star : m_particles)
        removeChild(star.get());
    m_particles.clear();
    attachTo(nullptr);
}

void cEffect::attachTo(eng::Node* root)
{
    if (root && getParent() == root)
        return;
    eng::RefPtr<cEffect> keep(this); // the old parent may hold the last reference but ours
    removeFromParent();
    if (root)
        root->addChild(keep);
}

void cEffect::fire(int x, int y)
{
    if (!m_bArmed)
        return;
    for (int round = 0; round < STARS_PER_BURST / 4; ++round)
        for (int type = 0; type < 4; ++type)
            createStar(type, x, y);
    m_bArmed = false;
    gamekit::cGameKit::playSound(SOUND);
}

void cEffect::createStar(int type, int x, int y)
{
    // Signs of the movement by direction type: up-right, down-left, up-left, down-right.
    static constexpr int kSignX[4] = {+1, -1, -1, +1};
    static constexpr int kSignY[4] = {+1, -1, +1, -1};
    const int dx = kSignX[type] * (gamekit::cGameKit::getRandom(6) + 1);
    const int dy = kSignY[type] * (gamekit::cGameKit::getRandom(6) + 1);
    eng::RefPtr<cParticale> star = cParticale::create(x, y, dx, dy);
    addChild(star);
    m_particles.push_back(std::move(star));
}
