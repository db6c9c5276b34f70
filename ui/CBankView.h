#pragma once
// The tag's memory beside the report, for the engineer who checks a register: one row per block of the
// four banks with its bank, block number, byte address, 32-bit word and its bytes (byte 0 first).

#include "TagImage.h"

#include <wx/listctrl.h>

struct MonitorResults;

class CBankView : public wxListCtrl {
public:
    CBankView(wxWindow* parent, const wxSize& size);

    // The blocks a readout of these results read (the others are zero); monArea places the USER bank.
    void Show(const MonitorResults& results);
    void Clear();

    // The row's text in a column, as shown.
    wxString OnGetItemText(long item, long column) const override;

private:
    TagImage m_image;
    int m_userFirstBlock = TagImage::kBlockCount;
};
