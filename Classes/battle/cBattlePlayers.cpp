// The names of the two sides.
#include "battle/cBattlePlayers.h"

#include "campaign/cProfiler.h"
#include "network/cGameUser.h"
#include "toolkit/cUtils.h"

namespace battleplayers {

// Both lookups read the shared session afresh on each call and store nothing, so an answer can
// change as users join or leave.
std::string myName()
{
    const cGameUser* session = cGameUser::getInstance();
    if (session->m_pMyUser && !session->m_pMyUser->m_strName.empty())
        return session->m_pMyUser->m_strName;
    return cProfiler::getInstance()->m_strUserName;
}

std::string rivalName()
{
    const cGameUser* session = cGameUser::getInstance();
    const cUser* other = session->m_pOtherUser.get();
    // Holding a record is not enough: without a positive id and a seat, the computer's name is
    // used.
    if (other && other->m_iId > 0 && session->m_pRoom && session->m_pRoom->isInRoom(other->m_iId))
        return other->m_strName.empty() ? "#" + std::to_string(other->m_iId)
                                        : other->m_strName; // as the boards show it
    return cUtils::getText("TXT_COMPUTER");
}

} // namespace battleplayers
