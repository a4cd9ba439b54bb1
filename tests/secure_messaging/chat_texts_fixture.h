#pragma once

// The app's localisation (English) and the chat texts that follow it, installed as the app shell does,
// so the chat engine reads the current chat texts.

#include "ql_localization/language.h"
#include "ql_localization/language_store.h"
#include "ql_localization/localization.h"
#include "ql_secure_messaging/l10n/chat_localization.h"

namespace ql::test {

struct ChatTexts {
    ChatTexts() : language(store), localization(language, {QStringLiteral("en-US")}), chat(localization)
    {
        ChatLocalization::setInstance(&chat);
    }
    ~ChatTexts() { ChatLocalization::setInstance(nullptr); }

    MemoryLanguageStore store;
    Language language;
    Localization localization;
    ChatLocalization chat;
};

} // namespace ql::test
