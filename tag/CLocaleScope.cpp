/*
 * Gives the calling thread a C locale and later its previous one back, so both ends must run on
 * the same thread.
 */
#include "CLocaleScope.h"

CLocaleScope::CLocaleScope()
    : m_cLocale(newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr))), m_previous(nullptr) {
    if (m_cLocale != nullptr) {
        m_previous = uselocale(m_cLocale);
    }
}

CLocaleScope::~CLocaleScope() {
    if (m_cLocale != nullptr) {
        // The previous locale is restored first, because a locale still in use must not be freed.
        uselocale(m_previous);
        freelocale(m_cLocale);
    }
}
