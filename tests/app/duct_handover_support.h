#pragma once
// Handovers of duct runs written as the 2D application hands them over, for
// the end-to-end tests of duct fittings: the drawing head and one figure
// text per duct part.
#include <sstream>
#include <string>
#include <vector>

// The drawing, its spec lists, the duct layer and the sheet "1F", as the
// bundled example writes them (data/base/examples/office-floor/), for the
// drawing `name` (its start-up file reads "<name>.zmn" from "<name>.mid").
inline std::string DuctHandoverHead(const std::string& name) {
  return "handover 1\nstartup vamo.ini\n  ZumenFileName=" + name +
         ".zmn\n  ZumenID=1\n  Action=NEW\n  Sheet1=1F\nmiddle " + name + R"(.mid id=1
drawing
  unit=1
  scale=1
global 1
  kind=1
  specKind=8193
  ductSpec=1,1,給気,SA
global 1
  kind=1
  specKind=8194
  ductSpec=1,1,給気,SA
layer 10
  number=10
  name=空調ダクト
  kind=4
group
  name=G
  read=1
sheet
  name=1F
  floorName=1F
  floorLevel=0
  read=1
)";
}

// One duct figure of the handover: element, part code and name, length
// (0: none), points (a fitting's centre first, then its ports), its
// connections and its links, its size values and shape values (empty:
// none) and its size class (2 rectangular, 3 round); a line on the duct
// layer stands for its drawing. A connection written "R:..." is a round
// one.
struct DuctPart {
  int element;
  const char* code;
  const char* name;
  double length;
  std::string points;
  std::vector<std::string> connections;
  std::vector<std::string> links;
  std::string sizeValues = "";
  int sizeClass = 2;
  std::string shapeValues = "";
};

inline std::string DuctFigure(const DuctPart& p) {
  std::ostringstream s;
  s << "figure\n  kind=8193\n  class=8704\n  category=2\n  element=" << p.element << "\n";
  s << "prim\n  kind=2\n  layer=10\n  lineFont=1\n  start=0,0\n  end=1,0\n";
  s << "attr\n  kind=8193\n  code=" << p.code << "\n  name=" << p.name << "\n  sizeClass=" << p.sizeClass
    << "\n  specIndex=0\n";
  if (p.length > 0.0) s << "  length=" << p.length << "\n";
  if (!p.sizeValues.empty()) s << "  sizeValues=" << p.sizeValues << "\n";
  if (!p.shapeValues.empty()) s << "  shapeValues=" << p.shapeValues << "\n";
  s << "  points=" << p.points << "\n";
  for (const std::string& c : p.connections) {
    if (c.compare(0, 2, "R:") == 0) {
      s << "  roundConnection=" << c.substr(2) << "\n";
    } else {
      s << "  rectConnection=" << c << "\n";
    }
  }
  for (const std::string& l : p.links) s << "  link=" << l << "\n";
  s << "end\n";
  return s.str();
}
