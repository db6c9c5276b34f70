#pragma once
// The program keeps its texts as 8-bit Windows-1252 strings; the toolkit wants Unicode.
// These functions are the window's only crossing point between the two, through the program's one
// conversion (ShownText.h).

#include <string>
#include <wx/string.h>

wxString FromAnsi(const char* text);
wxString FromAnsi(const std::string& text);
std::string ToAnsi(const wxString& text);
