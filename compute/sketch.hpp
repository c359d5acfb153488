// Sketch records: named points with their current positions, named constraints between them and
// an optional drag. They are the payload of the worker operation "sketch" (schema
// "xy-offset-nm-v1") and the input of the offset solver (compute/sketch_solve.hpp).
//
// Reading checks the JSON form only; limits, identifiers and references are checked afterwards by
// `check_sketch_bounds`. Lists keep the order in which they were built or read.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace hv::compute {

// The axis a relation, loop or free group lies on. The value is the axis byte of the digest.
enum class Axis : std::uint8_t {
  x = 0,  // horizontal coordinate
  y = 1,  // vertical coordinate
};

struct Point {
  std::string id;
  std::array<std::int64_t, 2> xy_nm{};  // x then y

  friend bool operator==(const Point&, const Point&) = default;
};

// The point that the user drags and the position asked for it.
struct Drag {
  std::string point;
  std::array<std::int64_t, 2> xy_nm{};

  friend bool operator==(const Drag&, const Drag&) = default;
};

// What a constraint holds. Each kind carries exactly its own fields; the variant's index is the
// kind's index 0 to 4 (fixed, horizontal, vertical, coincident, offset).
struct Relation {
  // The point's coordinate on `axis` is `at_nm`.
  struct Fixed {
    Axis axis = Axis::x;
    std::string point;
    std::int64_t at_nm = 0;
    friend bool operator==(const Fixed&, const Fixed&) = default;
  };
  // `a` and `b` have the same y.
  struct Horizontal {
    std::string a;
    std::string b;
    friend bool operator==(const Horizontal&, const Horizontal&) = default;
  };
  // `a` and `b` have the same x.
  struct Vertical {
    std::string a;
    std::string b;
    friend bool operator==(const Vertical&, const Vertical&) = default;
  };
  // `a` and `b` have the same x and the same y.
  struct Coincident {
    std::string a;
    std::string b;
    friend bool operator==(const Coincident&, const Coincident&) = default;
  };
  // `b`'s coordinate on `axis` minus `a`'s is `delta_nm`.
  struct Offset {
    Axis axis = Axis::x;
    std::string a;
    std::string b;
    std::int64_t delta_nm = 0;
    friend bool operator==(const Offset&, const Offset&) = default;
  };

  std::variant<Fixed, Horizontal, Vertical, Coincident, Offset> kind;

  friend bool operator==(const Relation&, const Relation&) = default;
};

struct Constraint {
  std::string id;  // conflicts and redundancies name the constraint by it
  Relation relation;

  friend bool operator==(const Constraint&, const Constraint&) = default;
};

// Equal sketches have equal lists element by element, in order, and equal drags.
struct Sketch {
  std::vector<Point> points;
  std::vector<Constraint> constraints;
  std::optional<Drag> drag;

  friend bool operator==(const Sketch&, const Sketch&) = default;
};

}  // namespace hv::compute
