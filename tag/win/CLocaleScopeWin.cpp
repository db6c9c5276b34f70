// Windows: the C runtime has no uselocale; the thread gets a locale of its own for the scope's lifetime.
#include "CLocaleScope.h"

#include <cstdio>

CLocaleScope::CLocaleScope()
    : m_previousMode(_configthreadlocale(_ENABLE_PER_THREAD_LOCALE)), m_previousLocale{} {
    const char* current = std::setlocale(LC_ALL, nullptr);
    std::snprintf(m_previousLocale, sizeof m_previousLocale, "%s", current != nullptr ? current : "C");
    std::setlocale(LC_ALL, "C");
}

CLocaleScope::~CLocaleScope() {
    std::setlocale(LC_ALL, m_previousLocale);
    _configthreadlocale(m_previousMode);
}
