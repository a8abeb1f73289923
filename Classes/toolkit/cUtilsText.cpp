// The text table and the current language.
#include "toolkit/cUtils.h"

#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"

#include <pugixml.hpp>

#include <cstring>
#include <memory>
#include <string>

namespace {

/// The one not-found mark: its address, not its (empty) contents, tells it apart.
const char kNotFound[1] = {'\0'};

int m_iLanguage = 0; ///< the current language: 0 "en", 1 "vi"
/// The text table, parsed on the first lookup and kept; all languages live in the one document,
/// so a language switch needs no reload.
std::unique_ptr<pugi::xml_document> m_textDataDoc;

pugi::xml_document& textTable()
{
    if (!m_textDataDoc) {
        m_textDataDoc = std::make_unique<pugi::xml_document>();
        // A missing, unreadable or empty file gives an empty table: every lookup then reports
        // not found, which the screens handle (they keep or empty their labels).
        auto bytes = eng::FileUtils::getInstance().readBytes("text/text.xml");
        if (bytes && !bytes->empty()) {
            const pugi::xml_parse_result parsed
                = m_textDataDoc->load_buffer(bytes->data(), bytes->size(), pugi::parse_default, pugi::encoding_auto);
            // What was read before the error stays usable; the file needs fixing all the same.
            if (!parsed)
                eng::logOnce("text-table-parse", eng::LogLevel::Warn,
                    std::string("text/text.xml: ") + parsed.description() + " at byte "
                        + std::to_string(parsed.offset));
        }
    }
    return *m_textDataDoc;
}

} // namespace

const char* cUtils::notFoundMark()
{
    return kNotFound;
}

const char* cUtils::getText(const char* id)
{
    if (!id)
        return kNotFound;
    const pugi::xml_node params = textTable().child("params");
    const char* language = LANGUAGE_NAME[m_iLanguage];
    for (pugi::xml_node text = params.child("text"); text; text = text.next_sibling("text")) {
        if (std::strcmp(text.attribute("id").value(), id) != 0)
            continue;
        const pugi::xml_attribute translation = text.attribute(language);
        return translation ? translation.value() : kNotFound;
    }
    return kNotFound;
}

void cUtils::setLanguage(int language)
{
    m_iLanguage = (language == 1) ? 1 : 0;
}

int cUtils::getCurrentLanguage()
{
    return m_iLanguage;
}

const char* cUtils::getLanguageName(int language)
{
    return LANGUAGE_NAME[language == 1 ? 1 : 0];
}

void cUtils::unloadTextTable()
{
    m_textDataDoc.reset();
}
