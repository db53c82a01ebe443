#pragma once
// A few plain SVG elements written as text, and the axis arithmetic the
// pictures share. No drawing library: a browser draws the result.
#include <string>
#include <vector>

struct Svg {
  double width = 0.0;
  double height = 0.0;
  std::string body;
};

// Starts a picture with a white background and a <title>.
void svgBegin(Svg& svg, double width, double height, const std::string& title);
// The whole document.
std::string svgEnd(const Svg& svg);

// Numbers as SVG attributes: at most two decimals, no trailing zeros.
std::string svgNumber(double value);
// Text with &, <, > and quotes escaped.
std::string svgEscape(const std::string& text);

// attributes is inserted as it stands, e.g. "class=\"particle\" fill=\"red\"".
void svgRect(Svg& svg, double x, double y, double w, double h, const std::string& attributes);
void svgCircle(Svg& svg, double cx, double cy, double r, const std::string& attributes);
void svgLine(Svg& svg, double x1, double y1, double x2, double y2, const std::string& attributes);
void svgPolyline(Svg& svg, const std::vector<double>& xy, const std::string& attributes);
void svgPolygon(Svg& svg, const std::vector<double>& xy, const std::string& attributes);
void svgPath(Svg& svg, const std::string& d, const std::string& attributes);
// anchor: "start", "middle" or "end".
void svgText(Svg& svg, double x, double y, const std::string& text, const std::string& anchor,
             const std::string& attributes);

// Round tick values (1, 2, 2.5 or 5 times a power of ten) covering [low, high],
// about `wanted` of them; a zero-width range is widened first.
struct Ticks {
  double low = 0.0;   // first tick, at or below the range
  double high = 0.0;  // last tick, at or above the range
  double step = 1.0;
  std::vector<double> values;
};
Ticks niceTicks(double low, double high, int wanted);
// A tick label with as many decimals as the step needs.
std::string tickLabel(double value, double step);

// A sequential colour (dark blue through green to yellow) for t in [0, 1].
std::string rampColour(double t);
