/*
 * Passes the readout's calls on to the page's gauge and text control, converting 8-bit text on the
 * way, and hands the reset to a callback of the owner.
 */
#include "ResultsPageView.h"

#include "TagPageText.h"
#include "TextConv.h"

#include <utility>

ResultsPageView::ResultsPageView(wxWindow* frame, wxGauge* gauge, wxTextCtrl* text,
                                 std::function<void()> resetMonitorData)
    : m_frame(frame), m_gauge(gauge), m_text(text), m_resetMonitorData(std::move(resetMonitorData)) {}

void ResultsPageView::SetGaugeRange(int range) {
    m_gauge->SetRange(range);
}

void ResultsPageView::SetGauge(int position) {
    m_gauge->SetValue(position);
}

void ResultsPageView::ReplaceText(const char* text) {
    TagPageText::PutText(m_text, text);
}

void ResultsPageView::ClearText() {
    m_text->Clear();
}

void ResultsPageView::AppendText(const std::string& text) {
    m_text->AppendText(FromAnsi(text));
}

void ResultsPageView::RepaintNow() {
    TagPageText::RepaintNow(m_frame);
}

void ResultsPageView::ResetMonitorData() {
    // The callback must not be empty: calling an empty std::function throws
    // std::bad_function_call.
    m_resetMonitorData();
}
