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

int g_language = 0; ///< m_iLanguage: 0 "en", 1 "vi"
/// m_textDataDoc: parsed on the first lookup and kept; all languages live in the one document,
/// so a language switch needs no reload.
std::unique_ptr<pugi::xml_document> g_textDoc;

pugi::xml_document& textTable()
{
    if (!g_textDoc) {
        g_textDoc = std::make_unique<pugi::xml_document>();
        // A missing, unreadable or empty file gives an empty table: every lookup then reports
        // not found, which the screens handle (they keep or empty their labels).
        auto bytes = eng::FileUtils::getInstance().readBytes("text/text.xml");
        if (bytes && !bytes->empty()) {
            const pugi::xml_parse_result parsed =
                g_textDoc->load_buffer(bytes->data(), bytes->size(), pugi::parse_default, pugi::encoding_auto);
            // What was read before the error stays usable; the file needs fixing all the same.
            if (!parsed)
                eng::logOnce("text-table-parse", eng::LogLevel::Warn,
                             std::string("text/text.xml: ") + parsed.description() + " at byte " +
                                 std::to_string(parsed.offset));
        }
    }
    return *g_textDoc;
}

} // namespace

const char* cUtils::notFoundMark() { return kNotFound; }

const char* cUtils::getText(const char* id)
{
    if (!id)
        return kNotFound;
    const pugi::xml_node params = textTable().child("params");
    const char* language = LANGUAGE_NAME[g_language];
    for (pugi::xml_node text = params.child("text"); text; text = text.next_sibling("text")) {
        if (std::strcmp(text.attribute("id").value(), id) != 0)
            continue;
        const pugi::xml_attribute translation = text.attribute(language);
        return translation ? translation.value() : kNotFound;
    }
    return kNotFound;
}

void cUtils::setLanguage(int language) { g_language = (language == 1) ? 1 : 0; }

int cUtils::getCurrentLanguage() { return g_language; }

const char* cUtils::getLanguageName(int language) { return LANGUAGE_NAME[language == 1 ? 1 : 0]; }

void cUtils::unloadTextTable() { g_textDoc.reset(); }
