#pragma once
// The program keeps its texts as 8-bit Windows-1252 strings; the toolkit wants Unicode.
// These functions are the window's only crossing point between the two, through the program's one
// conversion (ShownText.h).

#include <string>
#include <wx/string.h>

wxString FromAnsi(const char* text);
wxString FromAnsi(const std::string& text);
std::string ToAnsi(const wxString& text);
// The data module speaks UTF-8; a text that is not (a file name) falls back to the system's encoding.
wxString FromDataText(const std::string& text);
