// Readable gtest output for the edge and path records. Included by tests only.
#pragma once

#include <ostream>

#include "curves/intersections.hpp"
#include "curves/path.hpp"

namespace hv::curves {

// gtest finds PrintTo by argument-dependent lookup, so these overloads must stay in the namespace
// of the types they print.
inline void PrintTo(EdgeError e, std::ostream* os) { *os << debug_text(e); }
inline void PrintTo(const ArcError& e, std::ostream* os) { *os << debug_text(e); }
inline void PrintTo(const PathError& e, std::ostream* os) { *os << debug_text(e); }

inline void PrintTo(const IntegerBox& b, std::ostream* os) {
  *os << "(" << b.min_x << ", " << b.min_y << ", " << b.max_x << ", " << b.max_y << ")";
}

inline void PrintTo(const Contact& c, std::ostream* os) {
  // Indexed by the enumerator's value, so the order here must follow the enum's, and a new
  // enumerator needs an entry too.
  static constexpr const char* kNames[] = {"Start", "Interior", "End"};
  *os << "(" << kNames[static_cast<int>(c.first)] << ", " << kNames[static_cast<int>(c.second)]
      << (c.tangent ? ", tangent)" : ")");
}

inline void PrintTo(const EdgeIntersection& r, std::ostream* os) {
  // An overlap is printed alone, without its contacts.
  if (r.overlap) {
    *os << "Overlap";
    return;
  }
  *os << "Contacts[";
  // Contacts follow one another with no separator, and an empty list prints as Contacts[].
  for (const Contact& c : r.contacts) PrintTo(c, os);
  *os << "]";
}

inline void PrintTo(const WindingStep& w, std::ostream* os) {
  *os << (w.off_edge ? "(off edge, " : "(on edge, ") << w.contribution << ")";
}

}  // namespace hv::curves
