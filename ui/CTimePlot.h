#pragma once
// A plot of values over time, drawn with the toolkit's graphics context: a time axis of local clock
// labels, a value axis on the left and, for series that need it, a second one on the right, horizontal
// limit lines, and marks on the time axis for points without a value (failed measurements, events).
// Series keep every point; each paint thins them to what the plot's pixel columns can show.

#include "PlotDecimation.h"

#include <vector>
#include <wx/colour.h>
#include <wx/string.h>
#include <wx/window.h>

class wxGraphicsContext;

class CTimePlot : public wxWindow {
public:
    enum class Axis { Left, Right };
    enum class Style {
        Line,  // values joined by a line, markers on the time axis
        Dots,  // values as dots, markers on the time axis
        Events // every point a mark on the time axis
    };
    struct Series {
        wxString name;
        wxColour colour;
        Axis axis = Axis::Left;
        Style style = Style::Line;
        std::vector<PlotPoint> points; // x: seconds since 1970 (or a number, see SetNumberAxis), sorted
    };
    struct Level {
        wxString name;
        double value = 0.0; // on the left axis
        wxColour colour;
    };

    CTimePlot(wxWindow* parent, const wxString& name, const wxSize& minSize);

    void SetAxisTitles(const wxString& left, const wxString& right);
    // Shown in the middle when no series has a point.
    void SetEmptyText(const wxString& text);
    // Counts along the horizontal axis instead of dating: the points' x are numbers (a sample's row
    // number), and title says what is counted and why there are no times. An empty title dates again.
    void SetNumberAxis(const wxString& title);
    const wxString& GetNumberAxisTitle() const { return m_numberTitle; }
    void SetSeries(std::vector<Series> series);
    void SetLevels(std::vector<Level> levels);
    // Adds a point behind the last one of a series and repaints (a measurement as it arrives).
    void AppendPoint(size_t series, const PlotPoint& point);
    void Clear();

    const std::vector<Series>& GetSeries() const { return m_series; }
    const std::vector<Level>& GetLevels() const { return m_levels; }

    // Draws the whole plot into size; the paint handler and the redraw benchmark use it.
    void Render(wxGraphicsContext& gc, const wxSize& size) const;

private:
    struct Range {
        double low = 0.0;
        double high = 0.0;
        bool empty = true;
        void Include(double value);
    };

    void OnPaint(wxPaintEvent& event);
    void UpdateRanges();
    void Include(const Series& series, const PlotPoint& point);

    std::vector<Series> m_series;
    std::vector<Level> m_levels;
    wxString m_leftTitle;
    wxString m_rightTitle;
    wxString m_emptyText;
    wxString m_numberTitle;
    Range m_time;
    Range m_left;
    Range m_right;
};
