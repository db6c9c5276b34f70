/*
 * Shows a tag's memory as a virtual list that stores no row text. Show builds a TagImage from the
 * results and sets the row count; the control then asks OnGetItemText for the cells it draws.
 */
#include "CBankView.h"

#include "MonitorResults.h"
#include "TagLayout.h"

namespace {
// The values are column indexes, so their order must match the AppendColumn calls.
enum Column { kBank, kBlock, kAddress, kWord, kBytes };
constexpr int kBytesPerBlock = 4;
} // namespace

CBankView::CBankView(wxWindow* parent, const wxSize& size)
    : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, size,
                 wxLC_REPORT | wxLC_VIRTUAL | wxLC_SINGLE_SEL | wxBORDER_THEME, wxDefaultValidator, "banks") {
    AppendColumn("Bank");
    AppendColumn("Block", wxLIST_FORMAT_RIGHT);
    AppendColumn("Address");
    AppendColumn("Word");
    AppendColumn("Bytes");
}

void CBankView::Show(const MonitorResults& results) {
    m_image = TagImage::FromResults(results);
    m_userFirstBlock = results.UserFirstBlock();
    SetItemCount(TagImage::kBlockCount);
    for (int column = kBank; column <= kBytes; ++column)
        SetColumnWidth(column, wxLIST_AUTOSIZE_USEHEADER);
    Refresh();
}

void CBankView::Clear() {
    // m_userFirstBlock may keep its old value: with no rows nothing reads it, and Show sets it
    // again.
    m_image = TagImage();
    SetItemCount(0);
    Refresh();
}

wxString CBankView::OnGetItemText(long item, long column) const {
    const int block = static_cast<int>(item);
    const uint32_t word = m_image.Block(block);
    switch (column) {
    case kBank:
        if (block < TagLayout::kMonregFirstBlock)
            return "UID";
        if (block < TagLayout::kMondatFirstBlock)
            return "MONREG";
        return block >= m_userFirstBlock ? "USER" : "MONDAT";
    case kBlock:
        return wxString::Format("%d", block);
    case kAddress:
        // Block 5 starts at byte 5 * 4 = 20, shown as 0x014.
        return wxString::Format("0x%03X", block * kBytesPerBlock);
    case kWord:
        return wxString::Format("%08X", word);
    case kBytes:
        // The lowest byte comes first: the word 12345678 is shown as 78 56 34 12.
        return wxString::Format("%02X %02X %02X %02X", word & 0xFF, (word >> 8) & 0xFF, (word >> 16) & 0xFF,
                                word >> 24);
    default:
        return {};
    }
}
