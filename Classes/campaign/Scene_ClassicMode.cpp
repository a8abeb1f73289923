// The campaign play scene.
#include "campaign/Scene_ClassicMode.h"
#include "campaign/cCampaignEconomy.h"
#include "campaign/cCampaignRun.h"

#include "app/cScreenNames.h"
#include "board/cKovalo.h"
#include "campaign/cProfiler.h"
#include "campaign/cSavedProgress.h"
#include "gamekit/System.h"
#include "gamekit/cGameKit.h"
#include "toolkit/cBoardCursor.h"
#include "toolkit/cSlideSign.h"
#include "toolkit/cTileMotion.h"
#include "toolkit/cUtils.h"

#include "engine/platform/PlatformShell.h"
#include "engine/render/DrawNode.h"
#include "engine/ui/Button.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace {

/// The full time of the level, for the timer bar: the band's seconds, 120 above level 40.
int fullTime(int level)
{
    const int seconds = cCampaignRun::levelSeconds(level);
    return seconds > 0 ? seconds : cCampaignRun::levelSeconds(1);
}

/// The board whose level card was shown last: a card shows once per deal, not again when the
/// level is resumed from the pause menu.
struct CardShown {
    bool any = false;
    int dealTime = 0;
    int level = 0;
    std::array<int, cKovalo::CELLS> kinds{};

    static std::array<int, cKovalo::CELLS> kindsOf(const cKovalo& board)
    {
        std::array<int, cKovalo::CELLS> kinds{};
        for (int i = 0; i < cKovalo::CELLS; ++i)
            kinds[i] = board.m_arrMap[i / cKovalo::COLS][i % cKovalo::COLS]->m_iType;
        return kinds;
    }
    bool isFor(const cCampaignRun& run) const
    {
        return any && dealTime == run.m_iDealTime && level == run.m_iLevel && kinds == kindsOf(run.board());
    }
    void remember(const cCampaignRun& run)
    {
        any = true;
        dealTime = run.m_iDealTime;
        level = run.m_iLevel;
        kinds = kindsOf(run.board());
    }
};
CardShown g_cardShown;

constexpr const char* CARD_TITLE_FONT = "fonts/pony.fnt";
constexpr const char* CARD_TEXT_FONT = "fonts/body.fnt";
constexpr const char* NOTICE_FONT = "fonts/body.fnt";
constexpr eng::Color3B BROWN{90, 50, 20};

/// A label of `text`, scaled down (never up past `most`) to fit `width`.
eng::RefPtr<eng::ui::TextBMFont> fittedLabel(const std::string& text, const char* font, float width, float most)
{
    eng::RefPtr<eng::ui::TextBMFont> label = eng::ui::TextBMFont::create(text, font);
    const float w = label->getContentSize().width;
    label->setScale(w > 0 ? std::min(most, width / w) : most);
    return label;
}

} // namespace

bool Scene_ClassicMode::init()
{
    gamekit::cGameKit::bInActionPhase = true;
    if (!initScreen(LAYOUT))
        return false;
    eng::Node* root = getRoot();
    gamekit::cGameKit::setTextureButton(root, "btnCoin", "icon_coin.png", "icon_coin.png", "icon_coin.png");
    align("imgLevel", 4, 1);
    align("btnPause", 6, 3);
    align("imgHeart", 6, 1);
    align("btnCoin", 6, 1);
    align("imgProcessBar", 5, 1);
    fitBar("imgTopBar", 1);
    align("imgScore", 4, 3);
    for (const char* item : {"btnHintItem", "btnTimeItem", "btnSwapItem"})
        align(item, 5, 3);

    // The background goes under the board; the rest of the layout (bars, numbers, buttons)
    // over it, so that paths through the ring, markers and bursts pass under the bars.
    if (eng::ui::Widget* background = find("imgBackground")) {
        eng::RefPtr<eng::Node> keep(background);
        const eng::Vec2 at
            = convertToNodeSpace(background->getParent()->convertToWorldSpace(background->getPosition()));
        background->removeFromParent();
        keep->setPosition(at);
        addChild(keep, BACKGROUND_Z);
    }
    getRoot()->setLocalZOrder(HUD_Z);

    m_pBoard = playBoard();
    m_pRun = playRun();
    m_view.placeOnScreen(visibleSize().width, visibleSize().height);
    redrawTiles();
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
    cBoardCursor::attach(this, m_view); // the board with keys and a gamepad
    gamekit::cGameKit::playMusic(gamekit::cGameKit::getTitleMusic(cProfiler::getInstance()->m_iMusicTrack), true);
    if (auto* coin = find<eng::ui::Button>("btnCoin")) {
        gamekit::cGameKit::setTextureButton(coin, "icon_coin.png", "", "");
        coin->setEnabled(false);
    }
    // The clock stood still while the level was off screen (a pause, a restart, the screens
    // between a deal and here): it starts a fresh second now.
    m_pRun->m_iLastMatchTime = m_pRun->m_iLastTick = cKovalo::nowMillis();
    updateTimer();
    updateItems();
    // A level that starts (a new deal, nothing taken yet) shows its card once.
    const bool fresh = m_pBoard->board().removed() == 0 && m_pRun->m_iTime >= fullSeconds();
    if (fresh && showsLevelCard() && !g_cardShown.isFor(*m_pRun)) {
        g_cardShown.remember(*m_pRun);
        showLevelCard();
    }
    eng::platformShell().showBanner();
    return true;
}

cKovalo* Scene_ClassicMode::playBoard()
{
    return cKovalo::getInstance();
}

cCampaignRun* Scene_ClassicMode::playRun()
{
    return cCampaignRun::getInstance();
}

void Scene_ClassicMode::tickBoard()
{
    m_pRun->update();
}

void Scene_ClassicMode::applyTouch(const std::optional<cTake>& take)
{
    m_pRun->applyTouch(take);
}

int Scene_ClassicMode::fullSeconds() const
{
    return fullTime(m_pRun->m_iLevel);
}

void Scene_ClassicMode::showLevelCard()
{
    const eng::Size visible = visibleSize();
    const eng::Vec2 centre(visible.width / 2, visible.height / 2);
    m_pCard = eng::Node::create();
    if (eng::RefPtr<eng::Sprite> panel = eng::Sprite::create("panel.png")) {
        panel->setScale(440 / panel->getContentSize().width, 250 / panel->getContentSize().height);
        panel->setPosition(centre);
        m_pCard->addChild(panel);
    }
    const std::string title = std::string(cUtils::getText("TXT_LEVEL")) + " " + std::to_string(m_pRun->m_iLevel);
    eng::RefPtr<eng::ui::TextBMFont> heading = fittedLabel(title, CARD_TITLE_FONT, 380, 1.0f);
    heading->setName("lblCardLevel");
    heading->setColor(BROWN);
    heading->setPosition(centre + eng::Vec2(0, 84));
    m_pCard->addChild(heading);
    const cSlideSign::Slide slide = cSlideSign::slideOf(m_pRun->m_iLevel);
    eng::RefPtr<eng::Node> arrows = cSlideSign::createArrows(slide, 110);
    arrows->setPosition(centre + eng::Vec2(0, 8));
    m_pCard->addChild(arrows);
    eng::RefPtr<eng::ui::TextBMFont> words
        = fittedLabel(cUtils::getText(cSlideSign::textId(slide)), CARD_TEXT_FONT, 370, 1.0f);
    words->setName("lblCardSlide");
    words->setColor(BROWN);
    words->setPosition(centre + eng::Vec2(0, -72));
    m_pCard->addChild(words);
    addChild(m_pCard, CARD_Z);
    m_fCardLeft = CARD_SECONDS;
}

void Scene_ClassicMode::closeLevelCard()
{
    if (!m_pCard)
        return;
    m_pCard->removeFromParent();
    m_pCard = nullptr;
    // The level's clock starts now: the card took none of its time.
    m_pRun->m_iLastTick = m_pRun->m_iLastMatchTime = cKovalo::nowMillis();
}

void Scene_ClassicMode::onKeyPressed(eng::KeyCode key)
{
    closeLevelCard();
    cScreen::onKeyPressed(key);
}

void Scene_ClassicMode::refuse(const char* textId, std::string_view button)
{
    gamekit::cGameKit::playSound(REFUSAL_SOUND);
    if (m_pNotice)
        m_pNotice->removeFromParent();
    m_pNotice = eng::Node::create();
    eng::RefPtr<eng::ui::TextBMFont> text = fittedLabel(cUtils::getText(textId), NOTICE_FONT, 300, 0.8f);
    text->setName("lblNotice");
    const eng::Size size = text->getContentSize();
    const float w = size.width * text->getScaleX() + 24, h = size.height * text->getScaleY() + 10;
    eng::RefPtr<eng::DrawNode> back = eng::DrawNode::create();
    back->drawSolidRect({-w / 2, -h / 2}, {w / 2, h / 2}, {0.1f, 0.06f, 0.02f, 0.85f});
    m_pNotice->addChild(back);
    m_pNotice->addChild(text);
    // Above the button, inside the window.
    eng::Vec2 at(visibleSize().width / 2, 100);
    if (eng::ui::Widget* b = find(button)) {
        const eng::Rect box = b->getWorldBoundingBox();
        at = convertToNodeSpace({box.midX(), box.maxY() + h / 2 + 6});
    }
    at.x = std::clamp(at.x, w / 2 + 4, visibleSize().width - w / 2 - 4);
    m_pNotice->setPosition(at);
    addChild(m_pNotice, NOTICE_Z);
    m_fNoticeLeft = NOTICE_SECONDS;
}

void Scene_ClassicMode::updateItems()
{
    const struct {
        const char* name;
        bool usable;
    } items[] = {
        {"btnHintItem", cCampaignEconomy::getInstance()->m_iCoin >= HINT_ITEM_PRICE && !m_pBoard->m_bHintShown},
        {"btnTimeItem", cCampaignEconomy::getInstance()->m_iCoin >= TIME_ITEM_PRICE},
        {"btnSwapItem", m_pRun->m_iLife >= 1},
    };
    for (const auto& item : items)
        if (auto* button = find<eng::ui::Button>(item.name)) {
            // Still enabled: a press on an item that cannot work says why.
            button->setBright(item.usable);
            button->setCascadeColorEnabled(true);
            button->setColor(item.usable ? eng::Color3B{255, 255, 255} : eng::Color3B{120, 120, 120});
        }
}

void Scene_ClassicMode::onEnter()
{
    cScreen::onEnter();
    gamekit::cGameKit::bInGamePlay = true;
}

void Scene_ClassicMode::onExit()
{
    gamekit::cGameKit::bInGamePlay = false;
    cScreen::onExit();
}

std::string Scene_ClassicMode::tilePicture(int kind)
{
    return std::to_string(cProfiler::getInstance()->m_iThemeId) + "/a" + std::to_string(kind + 1) + ".png";
}

void Scene_ClassicMode::redrawTiles()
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
            tile->setPosition(float(m_view.cornerX(cell.m_iCol)), float(m_view.cornerY(cell.m_iRow)));
            tile->setVisible(!empty);
            addChild(tile, 100 + c - cKovalo::COLS * r, tag);
        }
}

void Scene_ClassicMode::updateText()
{
    eng::Node* root = getRoot();
    gamekit::cGameKit::setObjectBitmapText(root, "bmlLevel", m_pRun->m_iLevel);
    gamekit::cGameKit::setObjectBitmapText(root, "bmlScore", m_pRun->m_iScore);
    // Lives drop to -1 for the frame before the level ends; the label shows no sign.
    gamekit::cGameKit::setObjectBitmapText(root, "bmlLife", m_pRun->m_iLife < 0 ? 0 : m_pRun->m_iLife);
    gamekit::cGameKit::setObjectBitmapText(root, "bmlCoin", cCampaignEconomy::getInstance()->m_iCoin);
    m_pRun->m_bHudDirty = false;
}

void Scene_ClassicMode::drawLine(eng::Node* layer, float x1, float y1, float x2, float y2, int tag)
{
    eng::RefPtr<eng::DrawNode> segment = eng::DrawNode::create();
    segment->drawSegment({x1, y1}, {x2, y2}, 2, {0, 1, 0, 1});
    layer->addChild(segment, PATH_Z, tag);
}

void Scene_ClassicMode::drawPath(const cTake& take)
{
    // A second pair within the first one's time adds its segments; all go together.
    m_path.show(take.points(), m_view);
    for (const cPathSegment& s : m_path.segments())
        drawLine(this, float(s.x1), float(s.y1), float(s.x2), float(s.y2), PATH_TAG);
}

// Restarts the burst at the new place, even if it is still playing for an earlier pair. An index
// whose armature could not be created is skipped.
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
    const std::array<cBoardView::Marker, 2> markers = m_view.selectionMarkers(*m_pBoard);
    for (std::size_t i = 0; i < markers.size(); ++i) {
        if (markers[i].shown)
            m_pSelection[i]->setPosition(float(markers[i].x - 1), float(markers[i].y + 1));
        m_pSelection[i]->setVisible(markers[i].shown);
    }
}

bool Scene_ClassicMode::leaveWhenOver()
{
    if (m_pRun->m_iGameState == 2)
        openScreen(screens::SAVE_ME);
    else if (m_pRun->m_iGameState == 1)
        openScreen(screens::LEVEL_COMPLETE);
    else
        return false;
    return true;
}

bool Scene_ClassicMode::onTouchBegan(const eng::Touch& touch)
{
    if (leaveWhenOver())
        return true;
    // The card goes with the first tap, which plays on as any other.
    closeLevelCard();
    m_motion.remember(*m_pBoard);
    const eng::Vec2 at = touch.getLocation();
    m_pBoard->onTouchBegan(m_view.cellAt(at.x, at.y));
    applyTouch(m_pBoard->m_touchTake);

    // The path is drawn for a pair this touch removed only (a later selection while it is still
    // on screen draws nothing more), and its bursts play on the two cells.
    const std::optional<cTake>& take = m_pBoard->m_touchTake;
    const bool removed = take && take->taken;
    if (removed) {
        drawPath(*take);
        m_pRun->m_iLastMatchTime = cKovalo::nowMillis();
    }
    if (m_pRun->m_bHudDirty)
        updateText();
    if (removed) {
        showEffect(0, m_view.centreX(take->pair.first.col), m_view.centreY(take->pair.first.row));
        showEffect(1, m_view.centreX(take->pair.second.col), m_view.centreY(take->pair.second.row));
    }
    placeSelectionMarkers();
    if (removed) {
        redrawTiles();
        // The tiles the slide (and a reshuffle of a board left without a pair) moved travel
        // to their new cells; the board is in its new state already.
        m_motion.start(*m_pBoard, m_view, *this, *take);
    } else if (take && take->reshuffled) {
        // A refused pair on a board left without a pair (one restored so): the tiles the
        // reshuffle after it moved travel to their new cells too.
        redrawTiles();
        m_motion.startReshuffle(*m_pBoard, m_view, *this);
    }
    updateItems();
    return true;
}

void Scene_ClassicMode::updateTimer()
{
    const int full = fullSeconds();
    gamekit::cGameKit::setObjectBitmapText(
        getRoot(), "bmlTimer", std::to_string(m_pRun->m_iTime) + "/" + std::to_string(full));
    if (auto* bar = find<eng::ui::LoadingBar>("processBar"))
        bar->setPercent(float(static_cast<int>(float(m_pRun->m_iTime) / float(full) * 100)));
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
    const bool lit = gamekit::System::currentTimeMillis() % 1000 <= 499; // a blink once a second
    for (int i = 0; i < 2; ++i) {
        m_pHint[i]->setPosition(float(m_view.centreX(cols[i])), float(m_view.centreY(rows[i])));
        m_pHint[i]->setVisible(lit);
    }
}

void Scene_ClassicMode::onFrame(float dt)
{
    m_motion.step(dt, *this);
    if (m_pNotice && (m_fNoticeLeft -= dt) <= 0) {
        m_pNotice->removeFromParent();
        m_pNotice = nullptr;
    }
    if (m_pCard) {
        // The level waits for its card.
        m_pRun->m_iLastTick = m_pRun->m_iLastMatchTime = cKovalo::nowMillis();
        if ((m_fCardLeft -= dt) <= 0)
            closeLevelCard();
    }
    if (gamekit::cGameKit::m_bShowIGM) {
        // Back from the background during the level: it comes back paused.
        gamekit::cGameKit::m_bShowIGM = false;
        openScreen(screens::IN_GAME_MENU);
        return;
    }
    tickBoard();
    updateTimer();
    if (leaveWhenOver())
        return;

    if (m_path.tick()) {
        removeChildrenByTag(PATH_TAG);
        m_pBoard->m_pPath = nullptr;
    }
    updateHint();
    if (m_pRun->m_bHudDirty)
        updateText();
    updateItems();

    // Level 1 teaches by itself: after a while without a pair the hint shows, free of charge.
    if (m_pRun->m_iLevel <= 1 && cKovalo::millisSince(m_pRun->m_iLastMatchTime) > AUTO_HINT_MS
        && !m_pBoard->m_bHintShown) {
        m_pRun->m_bContinue = true;
        m_pBoard->m_bHintShown = !m_pBoard->isEnd(m_pBoard->m_arrMap);
        if (!m_pBoard->m_bHintShown)
            m_pRun->m_iLastMatchTime = cKovalo::nowMillis(); // a board without a pair: ask later
    }
}

bool Scene_ClassicMode::useHint()
{
    // A board without a pair has nothing to show: the coins are not taken for it.
    if (m_pBoard->isEnd(m_pBoard->m_arrMap))
        return false;
    m_pRun->m_bContinue = true;
    m_pBoard->m_bHintShown = true;
    cCampaignEconomy::getInstance()->decreaseCoin(HINT_ITEM_PRICE);
    updateText();
    gamekit::cGameKit::playSound("sounds/sfxCoin.wav");
    updateHint();
    return true;
}

bool Scene_ClassicMode::useTime()
{
    m_pRun->m_bContinue = true;
    m_pRun->useTimeItem();
    cCampaignEconomy::getInstance()->decreaseCoin(TIME_ITEM_PRICE);
    updateText();
    gamekit::cGameKit::playSound("sounds/sfxCoin.wav");
    updateTimer();
    return true;
}

bool Scene_ClassicMode::useSwap()
{
    m_pRun->m_bContinue = true;
    m_pBoard->reshuffle();
    // The reshuffle moved the selected tiles away; their marks go with them.
    m_pBoard->m_iSel1Col = m_pBoard->m_iSel1Row = m_pBoard->m_iSel2Col = m_pBoard->m_iSel2Row = -1;
    placeSelectionMarkers();
    m_pRun->m_iLife -= 1;
    cSavedProgress::getInstance()->save();
    redrawTiles();
    updateText();
    gamekit::cGameKit::playSound("sounds/sfxLoseLife.wav");
    return true;
}

void Scene_ClassicMode::pause()
{
    cSavedProgress::getInstance()->saveLevelUnderWay();
    openScreen(screens::IN_GAME_MENU);
}

bool Scene_ClassicMode::onButton(const std::string& name)
{
    closeLevelCard();
    // The items make their own sound: a coin or a lost life when they work, the refusal when
    // they cannot be paid for; the hint item does nothing while its pair is on show.
    if (name == "btnHintItem") {
        if (m_pBoard->m_bHintShown)
            refuse("TXT_HINT_SHOWING", name);
        else if (cCampaignEconomy::getInstance()->m_iCoin < HINT_ITEM_PRICE)
            refuse("TXT_NOT_ENOUGH_COINS", name);
        else
            useHint();
        updateItems();
        return false;
    }
    if (name == "btnTimeItem") {
        if (cCampaignEconomy::getInstance()->m_iCoin < TIME_ITEM_PRICE)
            refuse("TXT_NOT_ENOUGH_COINS", name);
        else
            useTime();
        updateItems();
        return false;
    }
    if (name == "btnSwapItem") {
        if (m_pRun->m_iLife < 1) {
            refuse("TXT_NO_LIVES_LEFT", name);
        } else {
            m_motion.remember(*m_pBoard);
            if (useSwap()) // the tiles travel to the cells the reshuffle gave them
                m_motion.startReshuffle(*m_pBoard, m_view, *this);
        }
        updateItems();
        return false;
    }
    if (name == "btnPause") {
        pause();
        return true;
    }
    return name != "btnCoin";
}

void Scene_ClassicMode::onBackKey()
{
    pause();
    gamekit::cGameKit::playSoundFeedback();
}
