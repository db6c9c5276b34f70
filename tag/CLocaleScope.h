#pragma once

#include <clocale>
#include <locale.h>

// Switches the calling thread to the C locale while it lives: report numbers keep their decimal point and
// dates their English month names even when the toolkit has set the user's locale.
class CLocaleScope {
public:
    CLocaleScope();
    ~CLocaleScope();
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
#ifdef _WIN32 // win/CLocaleScopeWin.cpp: a locale of the thread's own, set to "C" and back
    int m_previousMode;
    char m_previousLocale[256];
#else
    locale_t m_cLocale;
    locale_t m_previous;
#endif
};
