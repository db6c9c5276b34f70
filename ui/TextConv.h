#pragma once
// The program keeps its texts as 8-bit Windows-1252 strings; the toolkit wants Unicode.
// These two functions are the only crossing point between the two.

#include <string>
#include <wx/string.h>

wxString FromAnsi(const char* text);
wxString FromAnsi(const std::string& text);
std::string ToAnsi(const wxString& text);
