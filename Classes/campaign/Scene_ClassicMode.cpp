// The campaign play scene.
#include "campaign/Scene_ClassicMode.h"

#include "app/cScreenNames.h"
#include "board/cKovalo.h"
#include "campaign/cProfiler.h"
#include "campaign/cRMSGame.h"
#include "kdx/System.h"
#include "kdx/kdxUtils.h"
#include "toolkit/cBoardCursor.h"

#include "engine/platform/PlatformShell.h"
#include "engine/render/DrawNode.h"
#include "engine/ui/Button.h"
#include "engine/ui/LoadingBar.h"

#include <string>

namespace {

constexpr int CELL = cKovalo::CELL_SIZE;

/// The full time of the level, for the timer bar: the band's seconds, 120 above level 40.
int fullTime(int level)
{
    const int seconds = cKovalo::levelSeconds(level);
    return seconds > 0 ? seconds : cKovalo::levelSeconds(1);
}

} // namespace

bool Scene_ClassicMode::init()
{
    kdx::kdxUtils::bInActionPhase = true;
    if (!initScreen(LAYOUT))
        return false;
    eng::Node* root = getRoot();
    kdx::kdxUtils::setTextureButton(root, "btnCoin", "icon_coin.png", "icon_coin.png", "icon_coin.png");
    align("imgLevel", 4, 1);
    align("btnPause", 6, 3);
    align("imgHeart", 6, 1);
    align("btnCoin", 6, 1);
    align("imgProcessBar", 5, 1);

    m_pBoard = playBoard();
    paintCard();
    updateText();

    const eng::Size visible = visibleSize();
    const eng::Vec2 parked(visible.width / 2 - 80, visible.height / 2);
    eng::anim::ArmatureDataManager::getInstance().addFile(EFFECT_FILE);
    for (auto& effect : m_pEffects) {
        effect = eng::anim::Armature::create("matching_effect");
        if (!effect)
            continue; // the log says why; pairs are removed without the burst
        // Centred on the removed tile's centre.
        effect->setAnchorPoint({0.5f, 0.5f});
        effect->getAnimation()->playWithIndex(0);
        effect->setPosition(parked);
        effect->setVisible(false);
        addChild(effect, MARKER_Z);
    }
    for (auto* markers : {&m_pSelection, &m_pHint})
        for (auto& marker : *markers) {
            marker = eng::Sprite::create("selected.png");
            if (!marker)
                marker = eng::Sprite::create();
            marker->setPosition(parked);
            marker->setVisible(false);
            addChild(marker, MARKER_Z);
        }

    enableTouches(true);
    cBoardCursor::attach(this); // the board with keys and a gamepad
    kdx::kdxUtils::playMusic(kdx::kdxUtils::getTitleMusic(cProfiler::getInstance()->m_iMusicTrack), true);
    if (auto* coin = find<eng::ui::Button>("btnCoin")) {
        kdx::kdxUtils::setTextureButton(coin, "icon_coin.png", "", "");
        coin->setEnabled(false);
    }
    // The clock stood still while the level was off screen (a pause, a restart, the screens
    // between a deal and here): it starts a fresh second now.
    m_pBoard->m_iLastMatchTime = m_pBoard->m_iLastTick = cKovalo::nowMillis();
    updateTimer();
    eng::platformShell().showBanner();
    return true;
}

cKovalo* Scene_ClassicMode::playBoard()
{
    return cKovalo::getInstance();
}

void Scene_ClassicMode::tickBoard()
{
    m_pBoard->update();
}

int Scene_ClassicMode::fullSeconds() const
{
    return fullTime(m_pBoard->m_iLevel);
}

void Scene_ClassicMode::onEnter()
{
    cScreen::onEnter();
    kdx::kdxUtils::bInGamePlay = true;
}

void Scene_ClassicMode::onExit()
{
    kdx::kdxUtils::bInGamePlay = false;
    cScreen::onExit();
}

std::string Scene_ClassicMode::tilePicture(int kind)
{
    return std::to_string(cProfiler::getInstance()->m_iThemeId) + "/a" + std::to_string(kind + 1) + ".png";
}

void Scene_ClassicMode::paintCard()
{
    for (int r = 0; r < cKovalo::ROWS; ++r)
        for (int c = 0; c < cKovalo::COLS; ++c) {
            const int tag = c + cKovalo::COLS * r;
            removeChildByTag(tag);
            const cCell& cell = *m_pBoard->m_arrMap[r][c];
            // An empty cell keeps its sprite (every tag exists after a repaint) but needs no
            // picture: the ring of a board that followed a battle carries kinds of any byte.
            const bool empty = cell.m_iState == cCell::STATE_EMPTY;
            eng::RefPtr<eng::Sprite> tile = empty ? nullptr : eng::Sprite::create(tilePicture(cell.m_iType));
            if (!tile)
                tile = eng::Sprite::create();
            tile->setAnchorPoint({0, 0});
            tile->setPosition(
                float(m_pBoard->m_iOriginX + CELL * cell.m_iCol), float(m_pBoard->m_iOriginY + CELL * cell.m_iRow));
            tile->setVisible(!empty);
            addChild(tile, 100 + c - cKovalo::COLS * r, tag);
        }
}

void Scene_ClassicMode::updateText()
{
    eng::Node* root = getRoot();
    kdx::kdxUtils::setObjectBitmapText(root, "bmlLevel", m_pBoard->m_iLevel);
    kdx::kdxUtils::setObjectBitmapText(root, "bmlScore", m_pBoard->m_iScore);
    // Lives drop to -1 for the frame before the level ends; the label shows no sign.
    kdx::kdxUtils::setObjectBitmapText(root, "bmlLife", m_pBoard->m_iLife < 0 ? 0 : m_pBoard->m_iLife);
    kdx::kdxUtils::setObjectBitmapText(root, "bmlCoin", m_pBoard->m_iCoin);
    m_pBoard->m_bHudDirty = false;
}

void Scene_ClassicMode::drawLine(eng::Node* layer, float x1, float y1, float x2, float y2, int tag)
{
    eng::RefPtr<eng::DrawNode> segment = eng::DrawNode::create();
    segment->drawSegment({x1, y1}, {x2, y2}, 2, {0, 1, 0, 1});
    layer->addChild(segment, PATH_Z, tag);
}

void Scene_ClassicMode::drawPath()
{
    const cPathPoint* path = m_pBoard->m_pPath;
    for (int i = 0; i < 3; ++i) {
        if (!m_pBoard->m_bLineA[i])
            continue;
        const float dx = float(m_pBoard->m_iOriginX + m_pBoard->m_iSegDX[i] + CELL / 2);
        const float dy = float(m_pBoard->m_iOriginY + m_pBoard->m_iSegDY[i] + CELL / 2);
        drawLine(this, dx + float(CELL * path[i].m_iCol), dy + float(CELL * path[i].m_iRow),
            dx + float(CELL * path[i + 1].m_iCol), dy + float(CELL * path[i + 1].m_iRow), PATH_TAG);
    }
}

void Scene_ClassicMode::showEffect(int index, int x, int y)
{
    eng::anim::Armature* effect = m_pEffects[index].get();
    if (!effect)
        return;
    effect->setPosition(float(x), float(y));
    effect->setVisible(true);
    effect->getAnimation()->playWithIndex(0);
}

void Scene_ClassicMode::placeSelectionMarkers()
{
    const int x[2] = {m_pBoard->m_iSel1X, m_pBoard->m_iSel2X};
    const int y[2] = {m_pBoard->m_iSel1Y, m_pBoard->m_iSel2Y};
    const bool shown[2] = {m_pBoard->m_bSel1Shown, m_pBoard->m_bSel2Shown};
    for (int i = 0; i < 2; ++i) {
        m_pSelection[i]->setPosition(float(x[i] - 1), float(y[i] + 1));
        m_pSelection[i]->setVisible(shown[i]);
    }
}

bool Scene_ClassicMode::leaveWhenOver()
{
    if (m_pBoard->m_iGameState == 2)
        openScreen(screens::SAVE_ME);
    else if (m_pBoard->m_iGameState == 1)
        openScreen(screens::LEVEL_COMPLETE);
    else
        return false;
    return true;
}

bool Scene_ClassicMode::onTouchBegan(const eng::Touch& touch)
{
    if (leaveWhenOver())
        return true;
    const eng::Vec2 at = touch.getLocation();
    m_pBoard->onTouchBegan(static_cast<int>(at.x - float(m_pBoard->m_iOriginX)),
        static_cast<int>(at.y - float(m_pBoard->m_iOriginY)), false);

    // The board marks the tiles of a pair removed by this touch; the path is drawn for that
    // pair only (a later selection while it is still on screen draws nothing more).
    const bool removed = m_pBoard->m_bGone1 || m_pBoard->m_bGone2;
    if (removed && m_pBoard->m_pPath) {
        drawPath();
        m_pBoard->m_iLastMatchTime = cKovalo::nowMillis();
    }
    if (m_pBoard->m_bHudDirty)
        updateText();
    if (m_pBoard->m_bGone1) {
        showEffect(0, m_pBoard->m_iGone1X, m_pBoard->m_iGone1Y);
        m_pBoard->m_bGone1 = false;
    }
    if (m_pBoard->m_bGone2) {
        showEffect(1, m_pBoard->m_iGone2X, m_pBoard->m_iGone2Y);
        m_pBoard->m_bGone2 = false;
    }
    placeSelectionMarkers();
    if (removed)
        paintCard();
    return true;
}

void Scene_ClassicMode::updateTimer()
{
    const int full = fullSeconds();
    kdx::kdxUtils::setObjectBitmapText(
        getRoot(), "bmlTimer", std::to_string(m_pBoard->m_iTime) + "/" + std::to_string(full));
    if (auto* bar = find<eng::ui::LoadingBar>("processBar"))
        bar->setPercent(float(static_cast<int>(float(m_pBoard->m_iTime) / float(full) * 100)));
}

void Scene_ClassicMode::updateHint()
{
    if (!m_pBoard->m_bHintShown) {
        for (auto& marker : m_pHint)
            marker->setVisible(false);
        return;
    }
    if (m_pBoard->m_iHintCol1 == -1)
        return;
    const int cols[2] = {m_pBoard->m_iHintCol1, m_pBoard->m_iHintCol2};
    const int rows[2] = {m_pBoard->m_iHintRow1, m_pBoard->m_iHintRow2};
    const bool lit = kdx::System::currentTimeMillis() % 1000 <= 499; // a blink once a second
    for (int i = 0; i < 2; ++i) {
        m_pHint[i]->setPosition(float(m_pBoard->m_iOriginX + CELL * cols[i] + CELL / 2),
            float(m_pBoard->m_iOriginY + CELL * rows[i] + CELL / 2));
        m_pHint[i]->setVisible(lit);
    }
}

void Scene_ClassicMode::onFrame(float)
{
    if (kdx::kdxUtils::m_bShowIGM) {
        // Back from the background during the level: it comes back paused.
        kdx::kdxUtils::m_bShowIGM = false;
        openScreen(screens::IN_GAME_MENU);
        return;
    }
    tickBoard();
    updateTimer();
    if (leaveWhenOver())
        return;

    if (m_pBoard->m_bLineA[0] || m_pBoard->m_bLineA[1] || m_pBoard->m_bLineA[2]) {
        if (++m_pBoard->m_iLineTickA > PATH_FRAMES) {
            removeChildrenByTag(PATH_TAG);
            m_pBoard->m_bLineA = {};
            m_pBoard->m_iLineTickA = 0;
            m_pBoard->m_pPath = nullptr;
        }
    }
    updateHint();

    // Level 1 teaches by itself: after a while without a pair the hint shows, free of charge.
    if (m_pBoard->m_iLevel <= 1 && cKovalo::millisSince(m_pBoard->m_iLastMatchTime) > AUTO_HINT_MS
        && !m_pBoard->m_bHintShown) {
        m_pBoard->m_bContinue = true;
        m_pBoard->m_bHintShown = !m_pBoard->isEnd(m_pBoard->m_arrMap);
        if (!m_pBoard->m_bHintShown)
            m_pBoard->m_iLastMatchTime = cKovalo::nowMillis(); // a board without a pair: ask later
    }
}

bool Scene_ClassicMode::useHint()
{
    if (m_pBoard->m_iCoin < HINT_ITEM_PRICE)
        return false;
    // A board without a pair has nothing to show: the coins are not taken for it.
    if (m_pBoard->isEnd(m_pBoard->m_arrMap))
        return false;
    m_pBoard->m_bContinue = true;
    m_pBoard->m_bHintShown = true;
    m_pBoard->decreaseCoin(HINT_ITEM_PRICE);
    updateText();
    kdx::kdxUtils::playSound("sounds/sfxCoin.wav");
    updateHint();
    return true;
}

bool Scene_ClassicMode::useTime()
{
    if (m_pBoard->m_iCoin < TIME_ITEM_PRICE)
        return false;
    m_pBoard->m_bContinue = true;
    m_pBoard->useTimeItem();
    m_pBoard->decreaseCoin(TIME_ITEM_PRICE);
    updateText();
    kdx::kdxUtils::playSound("sounds/sfxCoin.wav");
    updateTimer();
    return true;
}

bool Scene_ClassicMode::useSwap()
{
    if (m_pBoard->m_iLife < 1)
        return false;
    m_pBoard->m_bContinue = true;
    m_pBoard->repairMatrix(m_pBoard->m_arrMap);
    // The reshuffle moved the selected tiles away; their marks go with them.
    m_pBoard->m_iSel1Col = m_pBoard->m_iSel1Row = m_pBoard->m_iSel2Col = m_pBoard->m_iSel2Row = -1;
    m_pBoard->m_bSel1Shown = m_pBoard->m_bSel2Shown = false;
    placeSelectionMarkers();
    m_pBoard->m_iLife -= 1;
    cRMSGame::getInstance()->save();
    paintCard();
    updateText();
    kdx::kdxUtils::playSound("sounds/sfxLoseLife.wav");
    return true;
}

void Scene_ClassicMode::pause()
{
    cRMSGame::getInstance()->saveLevelUnderWay();
    openScreen(screens::IN_GAME_MENU);
}

bool Scene_ClassicMode::onButton(const std::string& name)
{
    // The items make their own sound when they work and none when they cannot, except the
    // reshuffle without lives, which clicks.
    if (name == "btnHintItem") {
        useHint();
        return false;
    }
    if (name == "btnTimeItem") {
        useTime();
        return false;
    }
    if (name == "btnSwapItem")
        return !useSwap();
    if (name == "btnPause") {
        pause();
        return true;
    }
    return name != "btnCoin";
}

void Scene_ClassicMode::onBackKey()
{
    pause();
    kdx::kdxUtils::playSoundFeedback();
}
