/*
 * Draws series of points and limit lines over a clock-time or counted axis, and lets mouse and
 * keys zoom, drag and query them. Setters and AppendPoint keep the points, their gaps and the
 * value ranges in step, then ask for a repaint. The visible time is the stored window while
 * m_zoomed is set, and otherwise follows the data. Render turns this state into pixels for the
 * screen, the clipboard and saved pictures alike, and records the geometry in m_layout. The mouse
 * handlers convert pixels back to times through that record, so they depend on an earlier Render.
 */
#include "CTimePlot.h"

#include "IsoTime.h"
#include "OutputFile.h"

#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#ifdef __WXGTK__
#include <cairo-svg.h>
#include <cairo.h>
#endif

#include <algorithm>
#include <cmath>
#include <ctime>
#include <iterator>
#include <memory>
#include <utility>

namespace {

// Lengths here are pixels; Render adds them up for the margins, so a larger tick or mark also
// moves the labels outward.
constexpr double kPad = 6.0;
constexpr double kTick = 4.0;
constexpr double kMarkSize = 7.0;
constexpr double kDotRadius = 2.0;
constexpr double kSwatch = 14.0;
// Share of the range added as margin: on each side for values, half of it on each side for time.
// Values 0 to 100 are drawn on -5 to 105, while 0 to 100 s shows -2.5 to 102.5 s.
constexpr double kRangeMargin = 0.05;
// Added to the width of a full clock label when working out how many time labels fit side by side.
constexpr double kMinLabelGap = 24.0;
constexpr int kMinValueTickSpacing = 36;
// Width of the clock axis while there are no points; half of it goes on each side when all points
// lie within a second.
constexpr double kEmptySpanSeconds = 60.0;
constexpr double kSecondsPerDay = 86400.0;
// Values further apart than this many pixels each get a marker: a line alone hides where they were taken.
constexpr double kSparsePixels = 8.0;
// Reach of the pointer. HoverAt divides the vertical distance by four, so this means 24 pixels
// sideways but 96 straight up or down.
constexpr double kHoverPixels = 24.0;
// Zoom factor for one wheel notch or one press of plus; minus uses the reciprocal, 1.25, so the
// two cancel out.
constexpr double kWheelZoom = 0.8;

const wxColour kAxisColour(60, 60, 60);
const wxColour kGridColour(225, 225, 225);
const wxColour kFailureColour(200, 30, 30);

// Pixel rectangle with y growing downwards, so Bottom() is the larger y and belongs to the low end
// of a value axis.
struct Box {
    double left, top, width, height;
    double Right() const { return left + width; }
    double Bottom() const { return top + height; }
};

// 1, 2 or 5 times a power of ten, so that about maxCount steps cover the range.
double NiceStep(double span, int maxCount) {
    // With a span of 23 and 5 steps, rough is 4.6 and power is 1; 1 and 2 are too small, so the
    // step is 5. The span must be above zero, as its logarithm is taken; the ranges Render passes
    // are widened first to ensure this.
    const double rough = span / std::max(1, maxCount);
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
        if (factor * power >= rough)
            return factor * power;
    }
    // Reached when rounding leaves ten times the power a hair below rough.
    return 10.0 * power;
}

// Gives the multiples of a round step between low and high, and hands the step back for the label
// decimals. For -5 to 105 with 5 steps the step is 50 and the ticks are 0, 50 and 100.
std::vector<double> ValueTicks(double low, double high, int maxCount, double& step) {
    step = NiceStep(high - low, maxCount);
    std::vector<double> ticks;
    // The small tolerance keeps a last tick that repeated adding has pushed just past high. Values
    // that are zero but for rounding become a plain 0, so no label reads "-0".
    for (double value = std::ceil(low / step) * step; value <= high + step * 1e-9; value += step)
        ticks.push_back(std::abs(value) < step * 1e-9 ? 0.0 : value);
    return ticks;
}

// Shows as many decimals as the step needs, at most six: a step of 50 gives none, 0.5 gives one,
// 0.02 gives two. Taking off 1e-9 stops a step such as 0.1 from gaining a digit through rounding
// in the logarithm.
wxString ValueText(double value, double step) {
    const int decimals = step >= 1.0 ? 0 : std::min(6, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));
    // The toolkit's own formatting follows the locale; plots show the dot of the exports.
    return wxString::FromCDouble(value, decimals);
}

// Seconds to add to UTC for local time at that very moment, so summer time is counted: 7200 where
// clocks are two hours ahead.
long LocalOffset(double seconds) {
    const std::time_t t = static_cast<std::time_t>(std::floor(seconds));
    std::tm local{};
    localtime_r(&t, &local);
#ifdef _WIN32
    // Reading the local clock fields as if they were UTC and taking off the true time leaves just
    // the offset.
    return static_cast<long>(_mkgmtime(&local) - t); // the C runtime there has no tm_gmtoff
#else
    return local.tm_gmtoff;
#endif
}

wxString LocalText(double seconds, const char* format) {
    // Floor rather than a plain cast, which would round times before 1970 up to the next second.
    const std::time_t t = static_cast<std::time_t>(std::floor(seconds));
    std::tm local{};
    localtime_r(&t, &local);
    // The formats used in this code give about ten characters at most; a longer one must still fit
    // here with its terminator.
    char text[64];
    std::strftime(text, sizeof text, format, &local);
    return wxString::FromUTF8(text);
}

// Steps on which clock labels fall naturally: seconds, minutes, hours, days, weeks, 30-day months.
constexpr double kTimeSteps[] = {1,      2,      5,       10,      15,      30,       60,      120,   300,
                                 600,    900,    1800,    3600,    7200,    10800,    21600,   43200, 86400,
                                 172800, 604800, 1209600, 2592000, 7776000, 15552000, 31536000};

// Tick positions in axis units, with the step between them, which decides how the labels are
// written. Render also fills it for a counted axis.
struct TimeTicks {
    std::vector<double> at;
    double step = 0.0;
};

// Takes the smallest step in the table that divides the range into at most maxCount parts. Two
// hours with room for 6 labels: 900 s gives 8 parts, 1800 s gives 4, so ticks come every half
// hour. The table must stay in ascending order for this search.
TimeTicks MakeTimeTicks(double low, double high, int maxCount) {
    TimeTicks ticks;
    // Stands when even a year is too short a step for the range; there may then be more than
    // maxCount ticks.
    ticks.step = *std::rbegin(kTimeSteps);
    for (const double step : kTimeSteps) {
        if ((high - low) / step <= maxCount) {
            ticks.step = step;
            break;
        }
    }
    // Steps of an hour or more count from local midnight; shorter ones fall on whole minutes anyway.
    const double offset = ticks.step > 3600.0 ? static_cast<double>(LocalOffset(low)) : 0.0;
    // Shifts to local time, rounds up to a whole step and shifts back. With an offset of 7200 and
    // six-hour steps, low = 10000 becomes 17200, rounds up to 21600 and gives a tick at 14400,
    // which is 06:00 on the local clock.
    for (double t = std::ceil((low + offset) / ticks.step) * ticks.step - offset; t <= high; t += ticks.step)
        ticks.at.push_back(t);
    return ticks;
}

// The step picks the form: dates from a day upwards, seconds below a minute, hours and minutes
// between. With three-hour steps the labels run 21:00, then the new day's date, then 03:00.
wxString TimeText(double seconds, double step) {
    if (step >= kSecondsPerDay)
        return LocalText(seconds, "%m-%d");
    if (step < 60.0)
        return LocalText(seconds, "%H:%M:%S");
    // Midnight names its day when a plot spans more than one.
    if (std::fmod(seconds + static_cast<double>(LocalOffset(seconds)), kSecondsPerDay) == 0.0)
        return LocalText(seconds, "%m-%d");
    return LocalText(seconds, "%H:%M");
}

// Ticks of a counted axis: whole numbers only.
std::vector<double> NumberTicks(double low, double high, int maxCount, double& step) {
    // A range of 0 to 3 with room for 10 labels first gets a step of 0.5; that is replaced by 1,
    // giving 0, 1, 2 and 3. Steps of 1 or more are already whole, so those ticks stay as they are.
    std::vector<double> ticks = ValueTicks(low, high, maxCount, step);
    if (step >= 1.0)
        return ticks;
    // Written back to the caller too, so that ValueText prints the labels without decimals.
    step = 1.0;
    ticks.clear();
    for (double value = std::ceil(low); value <= high; value += 1.0)
        ticks.push_back(value);
    return ticks;
}

// Linear and not clamped: a value outside low to high lands outside the target range as well. The
// target may run backwards, as value axes do: 25 of 0 to 100 onto pixels 300 to 100 gives 250. Low
// and high must differ. It serves both directions, time to pixel and pixel to time.
double Map(double value, double low, double high, double from, double to) {
    return from + (value - low) / (high - low) * (to - from);
}

void FailureMark(wxGraphicsPath& path, double x, double y) {
    // A triangle on the time axis, pointing up into the plot.
    path.MoveToPoint(x, y);
    // Larger y is further down, so the tip touches the axis and the body hangs in the strip Render
    // leaves above the time labels. Closing the subpath lets many marks share one path and one
    // fill.
    path.AddLineToPoint(x - kMarkSize / 2, y + kMarkSize);
    path.AddLineToPoint(x + kMarkSize / 2, y + kMarkSize);
    path.CloseSubpath();
}

// The drawing area: paints through the plot and passes its mouse and keys to it.
class PlotCanvas : public wxWindow {
public:
    // The layout depends on the size, so a resize must repaint everything. wxWANTS_CHARS brings
    // the arrow keys to OnKey; the panel's keyboard navigation would otherwise take them.
    PlotCanvas(wxWindow* parent, const wxString& name, const wxSize& minSize)
        : wxWindow(parent, wxID_ANY, wxDefaultPosition, minSize,
                   wxFULL_REPAINT_ON_RESIZE | wxBORDER_THEME | wxWANTS_CHARS, name) {
        SetMinSize(minSize);
        // Needed by the buffered paint DC in OnPaint, and stops the system from erasing the
        // background first, which would flicker.
        SetBackgroundStyle(wxBG_STYLE_PAINT);
    }
    bool AcceptsFocus() const override { return true; }
};

} // namespace

// Ignores NaN and infinities, so one bad value cannot spoil an axis. The first finite value sets
// both ends; later ones can widen the range but not narrow it.
void CTimePlot::Range::Include(double value) {
    if (!std::isfinite(value))
        return;
    if (empty) {
        low = high = value;
        empty = false;
        return;
    }
    low = std::min(low, value);
    high = std::max(high, value);
}

// The canvas carries the given name itself, while the panel, readout and buttons add a suffix to
// it, so several plots in one window can be told apart by name.
CTimePlot::CTimePlot(wxWindow* parent, const wxString& name, const wxSize& minSize)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, name + "Panel") {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_canvas = new PlotCanvas(this, name, minSize);
    m_canvas->SetToolTip("wheel: zoom the time, drag: move it, Home: show all");
    sizer->Add(m_canvas, 1, wxEXPAND);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // Without automatic resizing the label keeps the width the sizer gave it; long text is cut
    // with an ellipsis.
    m_readout = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                 wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END, name + "Readout");
    row->Add(m_readout, 1, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 4);
    // Creates a button and appends it to the row, so the order of the calls below is the order on
    // screen.
    auto button = [&](const wxString& label, const wxString& suffix, const wxString& tip) {
        auto* b = new wxButton(this, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT,
                               wxDefaultValidator, name + suffix);
        b->SetToolTip(tip);
        row->Add(b, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 2);
        return b;
    };
    m_buttonReset = button("Reset", "Reset", "show every point (Home)");
    m_buttonCopy = button("Copy", "Copy", "put the plot on the clipboard as a picture");
    m_buttonSave = button("Save Plot...", "Save", "save the plot as a PNG or SVG picture");
    // Stays hidden until SetSaveHandler supplies something for it to do.
    m_buttonSave->Hide();
    m_buttonReset->Disable();
    sizer->Add(row, 0, wxEXPAND | wxTOP, 2);
    SetSizer(sizer);

    // The events arrive at the canvas but are handled by this panel, so the positions in them are
    // canvas pixels, as m_layout expects.
    m_canvas->Bind(wxEVT_PAINT, &CTimePlot::OnPaint, this);
    m_canvas->Bind(wxEVT_MOUSEWHEEL, &CTimePlot::OnWheel, this);
    m_canvas->Bind(wxEVT_LEFT_DOWN, &CTimePlot::OnLeftDown, this);
    m_canvas->Bind(wxEVT_LEFT_UP, &CTimePlot::OnLeftUp, this);
    m_canvas->Bind(wxEVT_MOTION, &CTimePlot::OnMotion, this);
    m_canvas->Bind(wxEVT_LEAVE_WINDOW, &CTimePlot::OnLeave, this);
    m_canvas->Bind(wxEVT_KEY_DOWN, &CTimePlot::OnKey, this);
    // The system can take the mouse away in mid-drag without a button release; the drag has to end
    // here or later moves would go on shifting the window.
    m_canvas->Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { m_dragging = false; });
    m_buttonReset->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ResetView(); });
    m_buttonCopy->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { CopyToClipboard(); });
    m_buttonSave->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (m_saveHandler)
            m_saveHandler();
    });
}

void CTimePlot::SetSaveHandler(std::function<void()> handler) {
    m_saveHandler = std::move(handler);
    // Tests the member because the parameter has been moved from. An empty handler hides the
    // button again.
    m_buttonSave->Show(static_cast<bool>(m_saveHandler));
    Layout();
}

void CTimePlot::SetAxisTitles(const wxString& left, const wxString& right) {
    m_leftTitle = left;
    m_rightTitle = right;
    m_canvas->Refresh();
}

void CTimePlot::SetEmptyText(const wxString& text) {
    m_emptyText = text;
    m_canvas->Refresh();
}

// A title that is not empty turns the axis from clock time into plain counts, and an empty one
// turns it back. The zoom is dropped because its window is in the units of the former axis.
void CTimePlot::SetNumberAxis(const wxString& title) {
    m_numberTitle = title;
    m_zoomed = false;
    ViewChanged();
}

void CTimePlot::SetSeries(std::vector<Series> series) {
    m_series = std::move(series);
    // One gap list for each series, at the same index; Render looks them up that way.
    m_gaps.assign(m_series.size(), {});
    for (size_t i = 0; i < m_series.size(); ++i)
        UpdateGaps(i);
    // Other points: what was zoomed into may not be there any more.
    m_zoomed = false;
    // The hover holds indices into the former points, so it is cleared before the new ones are
    // shown.
    ShowHover({});
    UpdateRanges();
    ViewChanged();
}

// Limits help to set the left range, so the ranges are worked out again; the zoomed time stays as
// it is.
void CTimePlot::SetLevels(std::vector<Level> levels) {
    m_levels = std::move(levels);
    UpdateRanges();
    m_canvas->Refresh();
}

// Adds to one series without a full rescan of the ranges: a new point can only widen them. The
// gaps of that series are searched again. An unknown series index is ignored, and a zoomed view
// stays where it is.
void CTimePlot::AppendPoint(size_t series, const PlotPoint& point) {
    if (series >= m_series.size())
        return;
    m_series[series].points.push_back(point);
    UpdateGaps(series);
    Include(m_series[series], point);
    m_canvas->Refresh();
}

// Drops the points but keeps the series with their names, styles and colours, as well as the
// limits, so AppendPoint can go on with the same indices.
void CTimePlot::Clear() {
    for (Series& series : m_series)
        series.points.clear();
    m_gaps.assign(m_series.size(), {});
    m_zoomed = false;
    ShowHover({});
    UpdateRanges();
    ViewChanged();
}

// Gaps matter just where points are joined by a line, so the other styles get an empty list.
void CTimePlot::UpdateGaps(size_t series) {
    if (m_gaps.size() != m_series.size())
        m_gaps.resize(m_series.size());
    m_gaps[series] = m_series[series].style == Style::Line ? PlotView::FindGaps(m_series[series].points)
                                                           : std::vector<PlotView::Gap>();
}

// The unzoomed window, which is also the outer bound given to zoom and pan. It is wider than zero
// in each case, as Map divides by its width. Points from 0 to 1000 s give -25 to 1025 s.
PlotView::TimeWindow CTimePlot::AllTime() const {
    const bool counted = !m_numberTitle.empty();
    double timeLow = m_time.low;
    double timeHigh = m_time.high;
    if (m_time.empty) {
        // Without points a clock axis shows the minute up to now, and a counted one 0 to 1.
        timeHigh = counted ? 1.0 : static_cast<double>(std::time(nullptr));
        timeLow = counted ? 0.0 : timeHigh - kEmptySpanSeconds;
    } else if (timeHigh - timeLow < 1.0) {
        // Points at nearly the same time get fixed room around them: 30 s on each side, or one
        // count.
        const double half = counted ? 1.0 : kEmptySpanSeconds / 2;
        timeLow -= half;
        timeHigh += half;
    } else {
        const double margin = (timeHigh - timeLow) * kRangeMargin / 2;
        timeLow -= margin;
        timeHigh += margin;
    }
    return {timeLow, timeHigh};
}

// Unzoomed, the window is worked out afresh on each call, so it grows with appended points; a
// zoomed one stands still.
PlotView::TimeWindow CTimePlot::ShownTime() const {
    return m_zoomed ? m_window : AllTime();
}

// The anchor is a time, and a factor below 1 zooms in.
void CTimePlot::ZoomAt(double anchor, double factor) {
    const PlotView::TimeWindow all = AllTime();
    m_window = PlotView::Zoom(ShownTime(), anchor, factor, all);
    // Zooming out to the full width ends the zoomed state, so the view follows new points again
    // and Reset is greyed out.
    m_zoomed = m_window.Width() < all.Width();
    ViewChanged();
}

void CTimePlot::PanBy(double seconds) {
    // All the time is already in view, so there is nowhere to move to.
    if (!m_zoomed)
        return;
    m_window = PlotView::Pan(m_window, seconds, AllTime());
    ViewChanged();
}

void CTimePlot::ResetView() {
    m_zoomed = false;
    ViewChanged();
}

// Belongs after a change of m_zoomed or m_window: it keeps the Reset button in step with the state
// and asks for a repaint.
void CTimePlot::ViewChanged() {
    m_buttonReset->Enable(m_zoomed);
    m_canvas->Refresh();
}

void CTimePlot::OnWheel(wxMouseEvent& event) {
    // Whole notches: a rotation of 240 with a delta of 120 gives 2, so the factor is 0.8 squared,
    // 0.64; one notch the other way gives 1.25. The floor of 1 guards the division against a zero
    // delta.
    const int notches = event.GetWheelRotation() / std::max(1, event.GetWheelDelta());
    if (notches == 0 || event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL)
        return;
    const Layout& at = m_layout;
    // The time under the pointer, from the geometry of the last Render.
    const double anchor = Map(event.GetX(), at.left, at.left + at.width, at.time.low, at.time.high);
    ZoomAt(anchor, std::pow(kWheelZoom, notches));
}

void CTimePlot::OnLeftDown(wxMouseEvent& event) {
    // The canvas needs the focus for Home, plus, minus and the arrows to reach OnKey.
    m_canvas->SetFocus();
    m_dragging = true;
    m_dragFromX = event.GetX();
    // The window at the start of the drag. Each move is worked out from it and the starting pixel,
    // so rounding does not add up and coming back to the start restores the view.
    m_dragWindow = ShownTime();
    // Capturing the mouse keeps moves and the release coming when the pointer leaves the canvas.
    if (!m_canvas->HasCapture())
        m_canvas->CaptureMouse();
}

void CTimePlot::OnLeftUp(wxMouseEvent&) {
    m_dragging = false;
    // Releasing a capture that is not held is an error in wxWidgets, and it may have been lost
    // already.
    if (m_canvas->HasCapture())
        m_canvas->ReleaseMouse();
}

void CTimePlot::OnMotion(wxMouseEvent& event) {
    if (m_dragging && m_zoomed) {
        // With 600 s across 300 pixels, a pixel is 2 s; dragging 50 pixels right moves the window
        // 100 s back, so the points follow the pointer. An unzoomed drag moves nothing and falls
        // through to the hover.
        const double secondsPerPixel = m_dragWindow.Width() / std::max(1.0, m_layout.width);
        m_window = PlotView::Pan(m_dragWindow, -(event.GetX() - m_dragFromX) * secondsPerPixel, AllTime());
        ViewChanged();
        return;
    }
    HoverAt(event.GetPosition());
}

void CTimePlot::OnLeave(wxMouseEvent&) {
    if (!m_dragging)
        ShowHover({});
}

void CTimePlot::OnKey(wxKeyEvent& event) {
    switch (event.GetKeyCode()) {
    case WXK_HOME:
        ResetView();
        return;
    case '+':
    case WXK_NUMPAD_ADD:
        ZoomAt((ShownTime().low + ShownTime().high) / 2, kWheelZoom);
        return;
    case '-':
    case WXK_NUMPAD_SUBTRACT:
        ZoomAt((ShownTime().low + ShownTime().high) / 2, 1 / kWheelZoom);
        return;
    case WXK_LEFT:
        // A tenth of the visible width, so the stride shrinks as the view is zoomed in.
        PanBy(-ShownTime().Width() / 10);
        return;
    case WXK_RIGHT:
        PanBy(ShownTime().Width() / 10);
        return;
    default:
        // Keys not used here go on to the default handling, such as Tab moving to the buttons.
        event.Skip();
    }
}

// Takes from each series the point nearest in time, then picks the one closest to the pointer in
// pixels. Finding none within reach clears the hover. The text is returned as well as shown.
wxString CTimePlot::HoverAt(const wxPoint& position) {
    const Layout& at = m_layout;
    const double t = Map(position.x, at.left, at.left + at.width, at.time.low, at.time.high);
    Hover best;
    // Being 10 pixels aside and 80 below a point counts as hypot(10, 20), about 22.4, which is
    // within reach. On equal distances the earlier series keeps the hover.
    double bestDistance = kHoverPixels;
    for (size_t s = 0; s < m_series.size(); ++s) {
        const Series& series = m_series[s];
        const size_t index = PlotView::NearestPoint(series.points, t);
        if (index == PlotView::kNoPoint)
            continue;
        const PlotPoint& point = series.points[index];
        const double x = Map(point.x, at.time.low, at.time.high, at.left, at.left + at.width);
        double y = at.top + at.height + kMarkSize / 2; // markers sit on the time axis
        if (!point.marker && series.style != Style::Events && std::isfinite(point.y)) {
            y = series.axis == Axis::Left
                    ? Map(point.y, at.leftLow, at.leftHigh, at.top + at.height, at.top)
                    : Map(point.y, at.rightLow, at.rightHigh, at.top + at.height, at.top);
        }
        // Across the time first: a value far up the same column is still the one meant.
        const double distance = std::hypot(x - position.x, (y - position.y) / 4);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = {s, index};
        }
    }
    ShowHover(best);
    return HoverText();
}

// Checks the stored indices against the present points before using them, and gives an empty text
// if they name none. Events show just time and name, as their y is not drawn.
wxString CTimePlot::HoverText() const {
    if (m_hover.index == PlotView::kNoPoint || m_hover.series >= m_series.size() ||
        m_hover.index >= m_series[m_hover.series].points.size())
        return wxString();
    const Series& series = m_series[m_hover.series];
    const PlotPoint& point = series.points[m_hover.index];
    const wxString when =
        m_numberTitle.empty()
            ? wxString::FromUTF8(IsoTime::LocalShown(static_cast<int64_t>(std::floor(point.x))))
            : wxString::Format("#%.0f", point.x);
    if (series.style == Style::Events)
        return when + "  " + series.name;
    if (point.marker)
        return when + "  " + series.name + ": failed measurement";
    return when + "  " + series.name + " " + wxString::FromCDouble(point.y, 2);
}

void CTimePlot::ShowHover(const Hover& hover) {
    // The pointer moves far more often than the named point changes; this spares a repaint on each
    // move.
    if (hover.series == m_hover.series && hover.index == m_hover.index)
        return;
    m_hover = hover;
    m_readout->SetLabel(HoverText());
    m_canvas->Refresh();
}

// Redraws the plot at the canvas size rather than copying the screen, so zoom and hover ring
// appear as they are now.
wxBitmap CTimePlot::Picture() const {
    const wxSize size = m_canvas->GetClientSize();
    wxBitmap bitmap(size, 24);
    wxMemoryDC dc(bitmap);
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    if (gc)
        Render(*gc, size);
    // The graphics context draws through the DC and must finish first; then the DC has to let go
    // of the bitmap before it is handed out.
    gc.reset();
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

bool CTimePlot::CopyToClipboard() const {
    wxClipboardLocker locker;
    if (!locker)
        return false;
    // The clipboard takes ownership of the data object, so it is not deleted here.
    return wxTheClipboard->SetData(new wxBitmapDataObject(Picture()));
}

namespace {

#ifdef __WXGTK__
// Cairo hands over the SVG text in pieces; the closure is the string that collects them.
cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}
#endif

} // namespace

// Offers just the formats SavePicture can make on this platform, so the two conditions must stay
// alike.
wxString CTimePlot::PictureWildcard() {
#ifdef __WXGTK__
    return "PNG picture (*.png)|*.png|SVG drawing (*.svg)|*.svg";
#else
    return "PNG picture (*.png)|*.png";
#endif
}

// The picture is made completely in memory before anything is written, so a failed drawing leaves
// the target path untouched.
DataStatus CTimePlot::SavePicture(const std::string& path, PictureFormat format, bool overwrite) const {
    std::string bytes;
    if (format == PictureFormat::Png) {
        wxMemoryOutputStream stream;
        if (!Picture().ConvertToImage().SaveFile(stream, wxBITMAP_TYPE_PNG))
            return DataStatus::Fail(DataError::Io, "Cannot make a PNG picture of the plot");
        bytes.resize(stream.GetSize());
        stream.CopyTo(bytes.data(), bytes.size());
    } else {
#ifndef __WXGTK__
        // The SVG pictures come from the GTK build's drawing library, which the Windows build has not.
        return DataStatus::Fail(DataError::Io,
                                "SVG drawings are made only by the Linux build; save the plot as PNG");
#else
        const wxSize size = m_canvas->GetClientSize();
        cairo_surface_t* surface = cairo_svg_surface_create_for_stream(AppendBytes, &bytes, size.x, size.y);
        cairo_t* cairo = cairo_create(surface);
        {
            // The inner scope ends the graphics context before the cairo context it draws on is
            // destroyed.
            std::unique_ptr<wxGraphicsContext> gc(
                wxGraphicsRenderer::GetCairoRenderer()->CreateContextFromNativeContext(cairo));
            if (gc)
                Render(*gc, size);
        }
        cairo_destroy(cairo);
        // Finishing sends the last of the SVG to AppendBytes, so the status is read after it, and
        // before the surface is destroyed.
        cairo_surface_finish(surface);
        const cairo_status_t status = cairo_surface_status(surface);
        cairo_surface_destroy(surface);
        if (status != CAIRO_STATUS_SUCCESS)
            return DataStatus::Fail(DataError::Io, std::string("Cannot make an SVG picture of the plot: ") +
                                                       cairo_status_to_string(status));
#endif
    }
    return OutputFile::WriteWhole(path, bytes, overwrite);
}

// Failed measurements and events widen the time axis but not a value axis, since they are drawn on
// the time axis and their y has no place on a scale.
void CTimePlot::Include(const Series& series, const PlotPoint& point) {
    m_time.Include(point.x);
    if (point.marker || series.style == Style::Events)
        return;
    (series.axis == Axis::Left ? m_left : m_right).Include(point.y);
}

void CTimePlot::UpdateRanges() {
    // Starts from empty ranges, because Include cannot shrink them after points have gone.
    m_time = m_left = m_right = Range();
    for (const Series& series : m_series) {
        for (const PlotPoint& point : series.points)
            Include(series, point);
    }
    // The limits stay in view only beside values; alone they would make an empty plot look measured.
    if (!m_left.empty) {
        for (const Level& level : m_levels)
            m_left.Include(level.value);
    }
}

void CTimePlot::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(m_canvas);
    // The whole area, whatever part the system asked for: a resize must not leave any earlier grid.
    dc.DestroyClippingRegion();
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    if (gc)
        Render(*gc, m_canvas->GetClientSize());
}

// Works from the outside in: label sizes give the margins, the margins give the plot box, and the
// rest is drawn into that box, later parts over earlier ones. Although const, it stores m_layout
// for the mouse handlers; the pictures use the canvas size too, so the record still fits the
// screen.
void CTimePlot::Render(wxGraphicsContext& gc, const wxSize& size) const {
    gc.SetAntialiasMode(wxANTIALIAS_DEFAULT);
    gc.SetBrush(*wxWHITE_BRUSH);
    gc.SetPen(*wxTRANSPARENT_PEN);
    // Pictures and SVG drawings have no cleared window behind them, so the white ground is part of
    // the drawing.
    gc.DrawRectangle(0, 0, size.x, size.y);
    gc.SetFont(GetFont(), kAxisColour);

    double textWidth = 0.0;
    double textHeight = 0.0;
    gc.GetTextExtent("00:00:00", &textWidth, &textHeight);
    const double lineHeight = textHeight;

    // Value ranges with a margin, so no line runs along the frame.
    auto padded = [](const Range& range) {
        // Gives a range wider than zero, as Map and NiceStep need: 0 to 1 without values, one unit
        // on each side of a flat line, and 9 to 31 for values from 10 to 30.
        if (range.empty)
            return std::pair<double, double>(0.0, 1.0);
        const double span = range.high - range.low;
        const double margin = span > 1e-9 ? span * kRangeMargin : 1.0;
        return std::pair<double, double>(range.low - margin, range.high + margin);
    };
    const auto [leftLow, leftHigh] = padded(m_left);
    const auto [rightLow, rightHigh] = padded(m_right);
    const bool counted = !m_numberTitle.empty();
    const PlotView::TimeWindow shownTime = ShownTime();
    const double timeLow = shownTime.low;
    const double timeHigh = shownTime.high;
    // Events carry no values, so they alone do not call for a right axis.
    const bool rightAxis = std::any_of(m_series.begin(), m_series.end(), [](const Series& series) {
        return series.axis == Axis::Right && series.style != Style::Events;
    });

    // Room for the labels of both value axes, the time labels and the legend.
    const int valueTickCount =
        std::max(2, (size.y - static_cast<int>(4 * lineHeight)) / kMinValueTickSpacing);
    double leftStep = 0.0;
    double rightStep = 0.0;
    // The ticks come before the plot box because their widest label decides the left margin. The
    // tick count therefore rests on the window height less four text lines: 400 pixels with
    // 15-pixel text gives 340 / 36, so 9.
    const std::vector<double> leftTicks = ValueTicks(leftLow, leftHigh, valueTickCount, leftStep);
    const std::vector<double> rightTicks =
        rightAxis ? ValueTicks(rightLow, rightHigh, valueTickCount, rightStep) : std::vector<double>();
    auto widest = [&gc](const std::vector<double>& ticks, double step) {
        double widestText = 0.0;
        for (const double tick : ticks) {
            double w = 0.0;
            double h = 0.0;
            gc.GetTextExtent(ValueText(tick, step), &w, &h);
            widestText = std::max(widestText, w);
        }
        return widestText;
    };
    const bool failures = std::any_of(m_series.begin(), m_series.end(), [](const Series& series) {
        return series.style != Style::Events &&
               std::any_of(series.points.begin(), series.points.end(),
                           [](const PlotPoint& point) { return point.marker; });
    });
    // A single series without failures needs no key.
    const bool legend = m_series.size() + m_levels.size() > 1 || failures;
    Box plot;
    plot.left = kPad + lineHeight + kPad + widest(leftTicks, leftStep) + kTick + kPad;
    // Without a right axis, half a clock label is kept free so that the last time label is not cut
    // off at the edge.
    const double right = rightAxis ? kPad + lineHeight + kPad + widest(rightTicks, rightStep) + kTick + kPad
                                   : 2 * kPad + textWidth / 2;
    plot.top = kPad + (legend ? lineHeight + kPad : lineHeight / 2);
    // At least one pixel each way, so a tiny window still gives a box that can be divided by.
    plot.width = std::max(1.0, size.x - plot.left - right);
    // Kept free below the box: tick, failure mark, one line of labels and one for the title.
    plot.height = std::max(1.0, size.y - plot.top - (kTick + kMarkSize + 2 * lineHeight + 3 * kPad));

    // The padded ranges, not the raw ones, so that HoverAt finds points exactly where they are
    // drawn.
    m_layout = {plot.left, plot.top, plot.width, plot.height, leftLow,
                leftHigh,  rightLow, rightHigh,  shownTime};
    auto xOf = [&](double t) { return Map(t, timeLow, timeHigh, plot.left, plot.Right()); };
    auto yOf = [&](double v, Axis axis) {
        // The low end maps to the bottom edge, which turns the downward pixel axis into an upward
        // value axis.
        return axis == Axis::Left ? Map(v, leftLow, leftHigh, plot.Bottom(), plot.top)
                                  : Map(v, rightLow, rightHigh, plot.Bottom(), plot.top);
    };

    // Grid and value labels.
    gc.SetPen(wxPen(kGridColour));
    for (const double tick : leftTicks)
        gc.StrokeLine(plot.left, yOf(tick, Axis::Left), plot.Right(), yOf(tick, Axis::Left));
    // A plot 600 pixels wide with 50-pixel labels has room for 600 / 74, so 8.
    const int timeTickCount = std::max(1, static_cast<int>(plot.width / (textWidth + kMinLabelGap)));
    TimeTicks timeTicks;
    if (counted)
        timeTicks.at = NumberTicks(timeLow, timeHigh, timeTickCount, timeTicks.step);
    else
        timeTicks = MakeTimeTicks(timeLow, timeHigh, timeTickCount);
    for (const double t : timeTicks.at)
        gc.StrokeLine(xOf(t), plot.top, xOf(t), plot.Bottom());

    gc.SetPen(wxPen(kAxisColour));
    gc.SetBrush(*wxTRANSPARENT_BRUSH);
    gc.DrawRectangle(plot.left, plot.top, plot.width, plot.height);
    for (const double tick : leftTicks) {
        const double y = yOf(tick, Axis::Left);
        gc.StrokeLine(plot.left - kTick, y, plot.left, y);
        const wxString text = ValueText(tick, leftStep);
        double w = 0.0;
        double h = 0.0;
        gc.GetTextExtent(text, &w, &h);
        // Subtracting the text width lines the labels up at their right ends, against the ticks.
        gc.DrawText(text, plot.left - kTick - kPad / 2 - w, y - h / 2);
    }
    for (const double tick : rightTicks) {
        const double y = yOf(tick, Axis::Right);
        gc.StrokeLine(plot.Right(), y, plot.Right() + kTick, y);
        double w = 0.0;
        double h = 0.0;
        gc.GetTextExtent(ValueText(tick, rightStep), &w, &h);
        gc.DrawText(ValueText(tick, rightStep), plot.Right() + kTick + kPad / 2, y - h / 2);
    }
    // Starts below the failure marks, so a triangle does not cover a time label.
    const double labelTop = plot.Bottom() + kTick + kMarkSize + kPad / 2;
    for (const double t : timeTicks.at) {
        const double x = xOf(t);
        gc.StrokeLine(x, plot.Bottom(), x, plot.Bottom() + kTick);
        const wxString text = counted ? ValueText(t, timeTicks.step) : TimeText(t, timeTicks.step);
        double w = 0.0;
        double h = 0.0;
        gc.GetTextExtent(text, &w, &h);
        gc.DrawText(text, x - w / 2, labelTop);
    }

    // Axis titles: time below (with the dates it spans) or what is counted, values turned along their axes.
    wxString timeTitle = m_numberTitle;
    if (!counted) {
        // The dates are those of the window's edges, so zooming into one day leaves a single date
        // in the title.
        const wxString firstDay = LocalText(timeLow, "%Y-%m-%d");
        const wxString lastDay = LocalText(timeHigh, "%Y-%m-%d");
        timeTitle = wxString::FromUTF8("Local time, ") + firstDay +
                    (firstDay == lastDay ? wxString() : wxString::FromUTF8(" \xE2\x80\x93 ") + lastDay);
    }
    double w = 0.0;
    double h = 0.0;
    gc.GetTextExtent(timeTitle, &w, &h);
    gc.DrawText(timeTitle, plot.left + (plot.width - w) / 2, labelTop + lineHeight + kPad / 2);
    gc.GetTextExtent(m_leftTitle, &w, &h);
    // Turned a quarter left, the text runs upwards, so it starts half its width below the middle.
    // The right title is turned the other way and starts above the middle.
    gc.DrawText(m_leftTitle, kPad, plot.top + (plot.height + w) / 2, M_PI / 2);
    if (rightAxis) {
        gc.GetTextExtent(m_rightTitle, &w, &h);
        gc.DrawText(m_rightTitle, size.x - kPad, plot.top + (plot.height - w) / 2, -M_PI / 2);
    }

    // Limit lines, dashed, their names at the right end.
    for (const Level& level : m_levels) {
        if (m_left.empty)
            break;
        const double y = yOf(level.value, Axis::Left);
        wxPen pen(level.colour, 1, wxPENSTYLE_SHORT_DASH);
        gc.SetPen(pen);
        gc.StrokeLine(plot.left, y, plot.Right(), y);
    }

    // The series, each thinned to the columns of the plot.
    gc.Clip(plot.left - kMarkSize, plot.top - kMarkSize, plot.width + 2 * kMarkSize,
            plot.height + 2 * kMarkSize + kTick);
    const int columns = std::max(1, static_cast<int>(plot.width));
    for (size_t s = 0; s < m_series.size(); ++s) {
        const Series& series = m_series[s];
        // Gaps were found in the full points, not the thinned ones, so thinning cannot open new
        // breaks in a line.
        const std::vector<PlotView::Gap>& gaps = s < m_gaps.size() ? m_gaps[s] : std::vector<PlotView::Gap>();
        const std::vector<PlotPoint> shown = DecimateForPlot(series.points, timeLow, timeHigh, columns);
        wxGraphicsPath values = gc.CreatePath();
        wxGraphicsPath dots = gc.CreatePath();
        wxGraphicsPath marks = gc.CreatePath();
        // Few points across the plot each show where they were taken.
        const bool sparse = shown.size() * kSparsePixels <= plot.width;
        // Dots on a line are half as large again, 3 pixels instead of 2, so they stand out from
        // the 2-pixel stroke.
        const double dotRadius = series.style == Style::Dots ? kDotRadius : kDotRadius * 1.5;
        // The last point put on the line. Failed and non-finite points skip the update below, so
        // the line runs on past them unless a gap lies between its neighbours.
        const PlotPoint* previous = nullptr;
        for (size_t i = 0; i < shown.size(); ++i) {
            const PlotPoint& point = shown[i];
            const double x = xOf(point.x);
            if (point.marker || series.style == Style::Events) {
                FailureMark(marks, x, plot.Bottom());
                continue;
            }
            if (!std::isfinite(point.y))
                continue;
            const double y = yOf(point.y, series.axis);
            // A point with no line to either side needs a dot, because a path that merely moves to
            // it strokes nothing.
            if (series.style == Style::Dots || sparse || PlotView::StandsAlone(shown, gaps, i))
                dots.AddCircle(x, y, dotRadius);
            if (series.style == Style::Line) {
                if (previous != nullptr && !PlotView::SpansGap(gaps, previous->x, point.x))
                    values.AddLineToPoint(x, y);
                else
                    values.MoveToPoint(x, y);
                previous = &point;
            }
        }
        if (series.style == Style::Line) {
            // Round joins cost most of a redraw of many short segments and show no difference at this width.
            wxPen pen(series.colour, 2);
            pen.SetJoin(wxJOIN_BEVEL);
            pen.SetCap(wxCAP_BUTT);
            gc.SetPen(pen);
            // A series denser than the pixel columns is a band of vertical strokes: smoothing its edges
            // costs most of the redraw (8 of 9 ms at 100,000 points) and cannot be seen.
            if (shown.size() > static_cast<size_t>(columns))
                gc.SetAntialiasMode(wxANTIALIAS_NONE);
            gc.StrokePath(values);
            // Smoothing comes back on for the dots and marks, and for the series after this one.
            gc.SetAntialiasMode(wxANTIALIAS_DEFAULT);
        }
        gc.SetPen(*wxTRANSPARENT_PEN);
        gc.SetBrush(wxBrush(series.colour));
        gc.FillPath(dots);
        // Both kinds share the triangle shape; the colour tells an event from a failed
        // measurement.
        gc.SetBrush(wxBrush(series.style == Style::Events ? series.colour : kFailureColour));
        gc.FillPath(marks);
    }
    // The point the pointer names, ringed.
    if (m_hover.series < m_series.size() && m_hover.index < m_series[m_hover.series].points.size()) {
        const Series& series = m_series[m_hover.series];
        const PlotPoint& point = series.points[m_hover.index];
        // Makes the same choice of height as HoverAt, so the ring sits on the point the readout
        // names.
        const bool onAxis = point.marker || series.style == Style::Events || !std::isfinite(point.y);
        const double x = xOf(point.x);
        const double y = onAxis ? plot.Bottom() + kMarkSize / 2 : yOf(point.y, series.axis);
        gc.SetPen(wxPen(kAxisColour, 1));
        gc.SetBrush(*wxTRANSPARENT_BRUSH);
        gc.DrawEllipse(x - kMarkSize, y - kMarkSize, 2 * kMarkSize, 2 * kMarkSize);
    }
    // The legend and the labels outside the plot would be cut off by the clip.
    gc.ResetClip();

    // Legend along the top: a swatch and the name of each series and limit.
    gc.SetFont(GetFont(), kAxisColour);
    if (legend) {
        // Left edge of the next entry; the lambda moves it on past each name it draws.
        double x = plot.left;
        auto entry = [&](const wxString& name, const wxColour& colour, bool dashed) {
            const double y = kPad + lineHeight / 2;
            gc.SetPen(wxPen(colour, dashed ? 1 : 3, dashed ? wxPENSTYLE_SHORT_DASH : wxPENSTYLE_SOLID));
            gc.StrokeLine(x, y, x + kSwatch, y);
            double nameWidth = 0.0;
            double nameHeight = 0.0;
            gc.GetTextExtent(name, &nameWidth, &nameHeight);
            gc.DrawText(name, x + kSwatch + kPad / 2, kPad);
            x += kSwatch + kPad / 2 + nameWidth + 2 * kPad;
        };
        for (const Series& series : m_series)
            entry(series.name, series.colour, false);
        for (const Level& level : m_levels)
            entry(level.name, level.colour, true);
        if (failures) {
            wxGraphicsPath mark = gc.CreatePath();
            // The tip goes half a mark above the middle of the text line, which centres the
            // triangle on it.
            FailureMark(mark, x + kSwatch / 2, kPad + lineHeight / 2 - kMarkSize / 2);
            gc.SetPen(*wxTRANSPARENT_PEN);
            gc.SetBrush(wxBrush(kFailureColour));
            gc.FillPath(mark);
            gc.DrawText("Failed measurement", x + kSwatch + kPad / 2, kPad);
        }
    }
    // Also true when there are no series at all, so the text shows before the first SetSeries as
    // well.
    if (std::all_of(m_series.begin(), m_series.end(), [](const Series& s) { return s.points.empty(); }) &&
        !m_emptyText.empty()) {
        gc.GetTextExtent(m_emptyText, &w, &h);
        gc.DrawText(m_emptyText, plot.left + (plot.width - w) / 2, plot.top + (plot.height - h) / 2);
    }
}
