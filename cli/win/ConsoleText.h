#pragma once
// Windows: what the program writes is UTF-8, in pipes and files as on Linux. A console shows the bytes it
// is given in its output code page (an OEM page such as 437 unless someone changed it), where "°C" would
// read "┬░C"; so when standard output or standard error is a console, its page is made UTF-8 for the run
// and given back at exit (the console is shared with the shell that started the program).
void UseUtf8Console();
