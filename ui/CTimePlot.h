#pragma once
// A plot of values over time, drawn with the toolkit's graphics context: a time axis of local clock
// labels, a value axis on the left and, for series that need it, a second one on the right, horizontal
// limit lines, and marks on the time axis for points without a value (failed measurements, events).
// Series keep every point; each paint thins them to what the plot's pixel columns can show.
//
// The plot can be explored: the mouse wheel zooms the time axis around the pointer, dragging pans it,
// "Reset" or the Home key shows everything again, and hovering names the time and value of the nearest
// point. "Copy" puts the picture on the clipboard; "Save Plot..." asks the plot's owner where to write it
// (the owner holds the file questions) and SavePicture writes it as PNG or SVG.

#include "DataStatus.h"
#include "PlotDecimation.h"
#include "PlotView.h"

#include <functional>
#include <string>
#include <vector>
#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/panel.h>
#include <wx/string.h>

class wxButton;
class wxGraphicsContext;
class wxStaticText;

class CTimePlot : public wxPanel {
public:
    enum class Axis { Left, Right };
    enum class Style {
        Line,  // values joined by a line (not across gaps), markers on the time axis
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
    enum class PictureFormat { Png, Svg };
    // The save dialog's file types, in PictureFormat's order (Windows: PNG only).
    static wxString PictureWildcard();

    // The drawing area is named name, its buttons name + "Reset", "Copy", "Save" and the line naming the
    // point under the pointer name + "Readout".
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

    // Draws the whole plot into size; the paint handler, the pictures and the redraw benchmark use it.
    void Render(wxGraphicsContext& gc, const wxSize& size) const;

    // The time window shown, and the one that shows every point.
    PlotView::TimeWindow ShownTime() const;
    PlotView::TimeWindow AllTime() const;
    bool IsZoomed() const { return m_zoomed; }
    // factor below 1 zooms in; anchor is the time that keeps its place.
    void ZoomAt(double anchor, double factor);
    void PanBy(double seconds);
    void ResetView();

    // Names the point nearest to a position in the drawing area (its coordinates), or nothing when no
    // point is near; returns the text shown.
    wxString HoverAt(const wxPoint& position);
    wxString HoverText() const;

    wxWindow* Canvas() const { return m_canvas; }
    wxBitmap Picture() const;
    bool CopyToClipboard() const;
    DataStatus SavePicture(const std::string& path, PictureFormat format, bool overwrite) const;
    // What "Save Plot..." does; without one the button stays hidden.
    void SetSaveHandler(std::function<void()> handler);

private:
    struct Range {
        double low = 0.0;
        double high = 0.0;
        bool empty = true;
        void Include(double value);
    };
    // Where the last paint put things, for the mouse.
    struct Layout {
        double left = 0.0, top = 0.0, width = 1.0, height = 1.0;
        double leftLow = 0.0, leftHigh = 1.0, rightLow = 0.0, rightHigh = 1.0;
        PlotView::TimeWindow time;
    };
    struct Hover {
        size_t series = 0;
        size_t index = PlotView::kNoPoint;
    };

    void OnPaint(wxPaintEvent& event);
    void OnWheel(wxMouseEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);
    void OnKey(wxKeyEvent& event);
    void UpdateRanges();
    void UpdateGaps(size_t series);
    void Include(const Series& series, const PlotPoint& point);
    void ShowHover(const Hover& hover);
    void ViewChanged();

    wxWindow* m_canvas = nullptr;
    wxButton* m_buttonReset = nullptr;
    wxButton* m_buttonCopy = nullptr;
    wxButton* m_buttonSave = nullptr;
    wxStaticText* m_readout = nullptr;
    std::function<void()> m_saveHandler;

    std::vector<Series> m_series;
    std::vector<std::vector<PlotView::Gap>> m_gaps; // per series
    std::vector<Level> m_levels;
    wxString m_leftTitle;
    wxString m_rightTitle;
    wxString m_emptyText;
    wxString m_numberTitle;
    Range m_time;
    Range m_left;
    Range m_right;

    bool m_zoomed = false;
    PlotView::TimeWindow m_window;
    bool m_dragging = false;
    int m_dragFromX = 0;
    PlotView::TimeWindow m_dragWindow;
    Hover m_hover;
    mutable Layout m_layout;
};
