// The one table of status texts: for each code the text the exported functions put into errtxt and the
// text a link instance shows in currentText (USERINST::state).
#ifndef DRAVLINK_STATUSTEXTS_H
#define DRAVLINK_STATUSTEXTS_H

struct StatusTextRow {
    int code;
    const char* hostText; // errtxt
    bool hostReplaceable; // errtxt shows the entry setErrTxt can replace, not hostText itself
    const char* linkText; // currentText
    int linkSlot;         // slot in USERINST::linkTexts, -1 when the code has none
    bool linkShowsSlot;   // currentText shows the slot (replaceable per link), not linkText itself
};

constexpr int kStatusTextRows = 21;
constexpr const char* kUnknownStatusText = "Unknown error";

extern const StatusTextRow kStatusTextTable[kStatusTextRows];

// Row of code (-1 shares the row of 104); -1 when the code has no row.
int statusTextRowOf(int code);
// What a function returns for code: the codes of a success with a remark (114, 115, 116) return 0.
int reportedStatus(int code);

#endif
