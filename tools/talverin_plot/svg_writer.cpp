#include "tools/talverin_plot/svg_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

void svgBegin(Svg& svg, double width, double height, const std::string& title) {
  svg.width = width;
  svg.height = height;
  svg.body.clear();
  svg.body += "<title>" + svgEscape(title) + "</title>\n";
  svgRect(svg, 0, 0, width, height, "fill=\"white\"");
}

std::string svgEnd(const Svg& svg) {
  const std::string w = svgNumber(svg.width);
  const std::string h = svgNumber(svg.height);
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "\" height=\"" + h +
         "\" viewBox=\"0 0 " + w + " " + h +
         "\" font-family=\"DejaVu Sans, Arial, Helvetica, sans-serif\" font-size=\"12\">\n" + svg.body +
         "</svg>\n";
}

std::string svgNumber(double value) {
  if (!std::isfinite(value)) return "0";
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", value);
  std::string s = text;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  if (s == "-0") s = "0";
  return s;
}

std::string svgEscape(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

void svgRect(Svg& svg, double x, double y, double w, double h, const std::string& attributes) {
  svg.body += "<rect x=\"" + svgNumber(x) + "\" y=\"" + svgNumber(y) + "\" width=\"" + svgNumber(w) +
              "\" height=\"" + svgNumber(h) + "\" " + attributes + "/>\n";
}

void svgCircle(Svg& svg, double cx, double cy, double r, const std::string& attributes) {
  svg.body += "<circle cx=\"" + svgNumber(cx) + "\" cy=\"" + svgNumber(cy) + "\" r=\"" + svgNumber(r) + "\" " +
              attributes + "/>\n";
}

void svgLine(Svg& svg, double x1, double y1, double x2, double y2, const std::string& attributes) {
  svg.body += "<line x1=\"" + svgNumber(x1) + "\" y1=\"" + svgNumber(y1) + "\" x2=\"" + svgNumber(x2) +
              "\" y2=\"" + svgNumber(y2) + "\" " + attributes + "/>\n";
}

namespace {
std::string pointList(const std::vector<double>& xy) {
  std::string points;
  for (std::size_t k = 0; k + 1 < xy.size(); k += 2) {
    if (!points.empty()) points += ' ';
    points += svgNumber(xy[k]) + "," + svgNumber(xy[k + 1]);
  }
  return points;
}
}  // namespace

void svgPolyline(Svg& svg, const std::vector<double>& xy, const std::string& attributes) {
  svg.body += "<polyline points=\"" + pointList(xy) + "\" fill=\"none\" " + attributes + "/>\n";
}

void svgPolygon(Svg& svg, const std::vector<double>& xy, const std::string& attributes) {
  svg.body += "<polygon points=\"" + pointList(xy) + "\" " + attributes + "/>\n";
}

void svgPath(Svg& svg, const std::string& d, const std::string& attributes) {
  svg.body += "<path d=\"" + d + "\" " + attributes + "/>\n";
}

void svgText(Svg& svg, double x, double y, const std::string& text, const std::string& anchor,
             const std::string& attributes) {
  svg.body += "<text x=\"" + svgNumber(x) + "\" y=\"" + svgNumber(y) + "\" text-anchor=\"" + anchor + "\"" +
              (attributes.empty() ? "" : " " + attributes) + ">" + svgEscape(text) + "</text>\n";
}

Ticks niceTicks(double low, double high, int wanted) {
  if (!std::isfinite(low) || !std::isfinite(high)) low = high = 0.0;
  if (high < low) std::swap(low, high);
  if (high - low < 1e-12 * std::max(1.0, std::fabs(high))) {
    const double pad = std::fabs(high) > 0.0 ? 0.1 * std::fabs(high) : 1.0;
    low -= pad;
    high += pad;
  }
  const double raw = (high - low) / std::max(1, wanted);
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  double step = power * 10.0;
  for (const double m : {1.0, 2.0, 2.5, 5.0, 10.0}) {
    if (power * m >= raw) {
      step = power * m;
      break;
    }
  }
  Ticks ticks;
  ticks.step = step;
  ticks.low = std::floor(low / step + 1e-9) * step;
  ticks.high = std::ceil(high / step - 1e-9) * step;
  const int count = static_cast<int>(std::lround((ticks.high - ticks.low) / step));
  for (int k = 0; k <= count; ++k) ticks.values.push_back(ticks.low + k * step);
  return ticks;
}

std::string tickLabel(double value, double step) {
  int decimals = 0;
  while (decimals < 6 && std::fabs(step * std::pow(10.0, decimals) - std::round(step * std::pow(10.0, decimals))) > 1e-6)
    ++decimals;
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, std::fabs(value) < step * 1e-9 ? 0.0 : value);
  return text;
}

std::string rampColour(double t) {
  // Perceptually ordered stops, dark to light.
  static const int stops[][3] = {{68, 1, 84}, {59, 82, 139}, {33, 145, 140}, {94, 201, 98}, {253, 231, 37}};
  t = std::clamp(std::isfinite(t) ? t : 0.0, 0.0, 1.0);
  const double at = t * 4.0;
  const int k = std::min(3, static_cast<int>(at));
  const double f = at - k;
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x",
                static_cast<int>(std::lround(stops[k][0] + f * (stops[k + 1][0] - stops[k][0]))),
                static_cast<int>(std::lround(stops[k][1] + f * (stops[k + 1][1] - stops[k][1]))),
                static_cast<int>(std::lround(stops[k][2] + f * (stops[k + 1][2] - stops[k][2]))));
  return text;
}
