/*
 * Converts features between the sketch model and the lines of a part file, and turns failed checks
 * into errors that carry a position. Writing visits the shape and prints its fields in a fixed
 * order. Reading starts from decoded optional fields: the kind word selects a set of required
 * fields, and once the presence check has passed, the rest of the conversion dereferences those
 * fields without further tests. The converted list is then checked as a whole against the sketch,
 * because sources, repeated names and sketch entities cannot be judged from one line. The word
 * tables serve both directions, with the enum value as the index.
 */
#include "workbench/session/part_files/part_file_features.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/overloaded.hpp"

namespace hv::part_files {
namespace {

using K = PartFileV23ErrorKind;
using records::FeatureFields;
using sketch::Feature;
using sketch::FeatureKind;

// The order must match FeatureKind: the writer indexes this table with the enum value and the
// reader casts the found index back. "fillet" at index 2 is therefore the kind with value 2, and
// moving a word would change the meaning of existing files.
constexpr std::array<std::string_view, 6> kKindWords = {
    "hole", "cut_extrude", "fillet", "linear_pattern", "circular_pattern", "mirror"};
// Indexed by HoleEnd in the same two directions, so "from_top" stands for value 1.
constexpr std::array<std::string_view, 4> kEndWords = {"through", "from_top", "from_bottom",
                                                       "counterbore"};
// Indexed by Face; used for the side a counterbore enters from.
constexpr std::array<std::string_view, 2> kFaceWords = {"top", "bottom"};
// Indexed by Axis; used for the "across" field of a mirror.
constexpr std::array<std::string_view, 2> kAxisWords = {"x", "y"};

// The position travels in `number` and not in the text, so callers pass only the words that follow
// it, such as "has the unknown kind ...". The version is set to 5 for each error made here.
PartFileV23Error feature_error(std::size_t position, std::string text) {
  PartFileV23Error e;
  e.version = 5;
  e.kind = K::feature;
  e.text = std::move(text);
  e.number = position;
  return e;
}

// The match is exact, including case. The result doubles as the enum value, so "bottom" in
// kFaceWords gives 1; an unknown word gives nullopt.
template <std::size_t N>
std::optional<std::size_t> word_index(const std::array<std::string_view, N>& words,
                                      std::string_view word) {
  const auto* at = std::ranges::find(words, word);
  if (at == words.end()) return std::nullopt;
  return static_cast<std::size_t>(at - words.begin());
}

// Lists the allowed words for a refusal, with "or" before the last and no comma there: the axis
// words give "x" or "y", and the end words give "through", "from_top", "from_bottom" or
// "counterbore".
template <std::size_t N>
std::string word_choice(const std::array<std::string_view, N>& words) {
  std::string out;
  for (std::size_t i = 0; i < N; ++i) {
    if (i != 0) out += i + 1 == N ? " or " : ", ";
    out += fmt::format("\"{}\"", words[i]);
  }
  return out;
}

// The stem of the kind and a number from 1 without a leading zero, as the feature list names.
bool is_feature_name(std::string_view name, FeatureKind kind) {
  const std::string_view stem = sketch::feature_name_stem(kind);
  if (!name.starts_with(stem)) return false;
  const std::string_view digits = name.substr(stem.size());
  // A first digit other than 0 rules out both the number 0 and leading zeros, so each number has
  // one spelling. Nine digits at most keep the value far below the limit of the 64-bit integer it
  // is parsed into.
  if (digits.empty() || digits.size() > 9 || digits.front() == '0') return false;
  std::uint64_t n = 0;
  // from_chars stops at the first character that is not a digit and still reports success, so the
  // end pointer must be compared too; without that, "12a" would pass as 12.
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  return ec == std::errc{} && end == digits.data() + digits.size();
}

// The fields a kind carries, in the order of FeatureFields after "suppressed".
constexpr std::size_t kFieldCount = 21;
using Presence = std::array<bool, kFieldCount>;

// The place of each field in this list is the index wanted_fields uses, for example 2 for
// depth_nm, 9 for sources and 20 for at_nm. All entries are plain bools, so the compiler will not
// notice a swapped pair; a new field needs its index and kFieldCount changed together.
Presence present_fields(const FeatureFields& f) {
  return {f.circles.has_value(),
          f.end.has_value(),
          f.depth_nm.has_value(),
          f.counterbore_diameter_nm.has_value(),
          f.counterbore_depth_nm.has_value(),
          f.counterbore_entry.has_value(),
          f.loop.has_value(),
          f.corner_radius_nm.has_value(),
          f.corners.has_value(),
          f.sources.has_value(),
          f.count.has_value(),
          f.step_x_nm.has_value(),
          f.step_y_nm.has_value(),
          f.count2.has_value(),
          f.step2_x_nm.has_value(),
          f.step2_y_nm.has_value(),
          f.center_x_nm.has_value(),
          f.center_y_nm.has_value(),
          f.skipped.has_value(),
          f.across.has_value(),
          f.at_nm.has_value()};
}

// Gives the exact set a kind must carry. `with_depth` matters only for a cut, whose depth is
// optional: the caller passes whether a depth is there, so either answer matches, while on a
// fillet a depth still counts as a field too many.
Presence wanted_fields(FeatureKind kind, bool with_depth) {
  switch (kind) {
    case FeatureKind::hole:
      // The first six entries are the hole's fields, and the fifteen not listed are false. All six
      // are required for every hole end, including the counterbore fields of a hole that has no
      // counterbore.
      return {true, true, true, true, true, true};
    case FeatureKind::cut_extrude: {
      Presence p{};
      p[2] = with_depth;
      p[6] = p[7] = true;
      return p;
    }
    case FeatureKind::fillet: {
      Presence p{};
      p[8] = true;
      return p;
    }
    case FeatureKind::linear_pattern: {
      Presence p{};
      // Index 9 is the sources, 10 to 12 the first direction and 13 to 15 the second. The second
      // direction is required as well, even when it adds no copies.
      for (const std::size_t i : {9, 10, 11, 12, 13, 14, 15}) p[i] = true;
      return p;
    }
    case FeatureKind::circular_pattern: {
      Presence p{};
      for (const std::size_t i : {9, 10, 16, 17, 18}) p[i] = true;
      return p;
    }
    case FeatureKind::mirror: {
      Presence p{};
      for (const std::size_t i : {9, 19, 20}) p[i] = true;
      return p;
    }
  }
  return {};
}

std::string kind_article(FeatureKind kind) {
  switch (kind) {
    case FeatureKind::hole:
      return "a hole";
    case FeatureKind::cut_extrude:
      return "a cut";
    case FeatureKind::fillet:
      return "a fillet";
    case FeatureKind::linear_pattern:
      return "a linear pattern";
    case FeatureKind::circular_pattern:
      return "a circular pattern";
    case FeatureKind::mirror:
      return "a mirror";
  }
  return {};
}

std::string quoted_list(const std::vector<std::string>& names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i != 0) out += ", ";
    out += fmt::format("\"{}\"", names[i]);
  }
  return out;
}

template <class T>
std::string number_list(const std::vector<T>& numbers) {
  return fmt::format("{}", fmt::join(numbers, ", "));
}

// The suffix goes inside the key: an empty one gives "count" and "step_x_nm", while "2" gives
// "count2" and "step2_x_nm". Both directions of a linear pattern thus share one format.
std::string direction_fields(const sketch::PatternDirection& d, std::string_view suffix) {
  return fmt::format("\"count{0}\": {1}, \"step{0}_x_nm\": {2}, \"step{0}_y_nm\": {3}", suffix,
                     d.count, d.step.x, d.step.y);
}

}  // namespace

// The three fields common to all kinds come first and the fields of the shape follow. Key order
// and spacing are part of the format, since an accepted file must be written again byte for byte.
// Doubled braces are fmt's escape for a single one.
std::string write_feature_line(const Feature& feature) {
  const std::string head = fmt::format(
      "    {{\"name\": \"{}\", \"kind\": \"{}\", \"suppressed\": {}", feature.name,
      kKindWords[static_cast<std::size_t>(feature.kind())], feature.suppressed);
  const std::string body = std::visit(
      platform::Overloaded{
          [](const sketch::Hole& h) {
            return fmt::format(
                "\"circles\": [{}], \"end\": \"{}\", \"depth_nm\": {}, "
                "\"counterbore_diameter_nm\": {}, \"counterbore_depth_nm\": {}, "
                "\"counterbore_entry\": \"{}\"",
                number_list(h.circles), kEndWords[static_cast<std::size_t>(h.end)], h.depth_nm,
                h.counterbore.diameter_nm, h.counterbore.depth_nm,
                kFaceWords[static_cast<std::size_t>(h.counterbore.entry)]);
          },
          [](const sketch::CutExtrude& c) {
            std::string out = fmt::format("\"loop\": {}", c.loop);
            // An absent depth is written as a missing key, not as 0 or null, and feature_of
            // carries the absence back into the optional. When present, it stands between the loop
            // and the corner radius.
            if (c.depth_nm) out += fmt::format(", \"depth_nm\": {}", *c.depth_nm);
            out += fmt::format(", \"corner_radius_nm\": {}", c.corner_radius_nm);
            return out;
          },
          [](const sketch::Fillet& f) {
            std::string out = "\"corners\": [";
            for (std::size_t i = 0; i < f.corners.size(); ++i) {
              if (i != 0) out += ", ";
              // A corner is stored under its reference name, the text that parse_point_ref turns
              // back into a reference on reading.
              out += fmt::format("{{\"at\": \"{}\", \"radius_nm\": {}}}",
                                 sketch::point_ref_name(f.corners[i].corner),
                                 f.corners[i].radius_nm);
            }
            return out + "]";
          },
          [](const sketch::LinearPattern& p) {
            return fmt::format("\"sources\": [{}], {}, {}", quoted_list(p.sources),
                               direction_fields(p.first, ""), direction_fields(p.second, "2"));
          },
          [](const sketch::CircularPattern& p) {
            return fmt::format(
                "\"sources\": [{}], \"count\": {}, \"center_x_nm\": {}, \"center_y_nm\": {}, "
                "\"skipped\": [{}]",
                quoted_list(p.sources), p.count, p.center.x, p.center.y, number_list(p.skipped));
          },
          [](const sketch::Mirror& m) {
            return fmt::format("\"sources\": [{}], \"across\": \"{}\", \"at_nm\": {}",
                               quoted_list(m.sources),
                               kAxisWords[static_cast<std::size_t>(m.across)], m.at_nm);
          },
      },
      feature.shape);
  return head + ", " + body + "}";
}

// The checks build on each other: the kind must be known before its field set can be compared, and
// the field set must match before any optional is dereferenced. The first failure ends the
// conversion, so a line with several mistakes reports only the earliest.
std::expected<Feature, PartFileV23Error> feature_of(std::size_t position,
                                                    const FeatureFields& f) {
  const auto refuse = [&](std::string text) {
    return std::unexpected(feature_error(position, std::move(text)));
  };
  const auto kind_index = word_index(kKindWords, f.kind);
  if (!kind_index) {
    return refuse(fmt::format("has the unknown kind {}; a kind is {}", quoted_value(f.kind),
                              word_choice(kKindWords)));
  }
  const auto kind = static_cast<FeatureKind>(*kind_index);
  // Equality refuses a foreign field as well as a missing one. It also guarantees that the
  // dereferences in the switch below have a value; only a cut's depth_nm may still be empty, and
  // that one is tested where it is used.
  if (present_fields(f) != wanted_fields(kind, f.depth_nm.has_value())) {
    return refuse("does not have exactly the fields of " + kind_article(kind));
  }
  if (!is_feature_name(f.name, kind)) {
    return refuse(fmt::format("is named {}; {} is named {} and a number from 1",
                              quoted_value(f.name), kind_article(kind),
                              sketch::feature_name_stem(kind)));
  }
  // The lengths a feature uses are stored lengths; a field its end does not use keeps any value.
  const auto length = [&](std::string_view key,
                          std::uint64_t nm) -> std::expected<void, PartFileV23Error> {
    // A bad length becomes a `size` error instead of a `feature` error. Here the position is part
    // of the text, as in "feature 3 depth_nm", and the reason goes into `length`.
    if (const auto refusal = stored_length_refusal(nm)) {
      PartFileV23Error e;
      e.version = 5;
      e.kind = K::size;
      e.text = fmt::format("feature {} {}", position, key);
      e.length = *refusal;
      return std::unexpected(std::move(e));
    }
    return {};
  };
  const auto word = [&]<std::size_t N>(std::string_view key, const std::string& value,
                                       const std::array<std::string_view, N>& words)
      -> std::expected<std::size_t, PartFileV23Error> {
    // Returns the index for the caller to cast, so "from_bottom" becomes 2 and then the HoleEnd of
    // that value. The refusal names the key, the value found and the allowed words.
    if (const auto i = word_index(words, value)) return *i;
    return std::unexpected(feature_error(
        position, fmt::format("has the {} {}; it is {}", key, quoted_value(value),
                              word_choice(words))));
  };
  Feature feature{f.name, {}, f.suppressed};
  switch (kind) {
    case FeatureKind::hole: {
      const auto end = word("end", *f.end, kEndWords);
      if (!end) return std::unexpected(end.error());
      const auto entry = word("counterbore_entry", *f.counterbore_entry, kFaceWords);
      if (!entry) return std::unexpected(entry.error());
      sketch::Hole hole{{f.circles->begin(), f.circles->end()},
                        static_cast<sketch::HoleEnd>(*end),
                        *f.depth_nm,
                        {*f.counterbore_diameter_nm, *f.counterbore_depth_nm,
                         static_cast<sketch::Face>(*entry)}};
      // Which lengths are checked depends on the end: the depth for from_top and from_bottom, the
      // two counterbore lengths for counterbore, and none for through. The unchecked values are
      // still copied into the hole, so that writing it again gives the same line.
      if (hole.end == sketch::HoleEnd::from_top || hole.end == sketch::HoleEnd::from_bottom) {
        if (auto ok = length("depth_nm", hole.depth_nm); !ok) return std::unexpected(ok.error());
      }
      if (hole.end == sketch::HoleEnd::counterbore) {
        if (auto ok = length("counterbore_diameter_nm", hole.counterbore.diameter_nm); !ok) {
          return std::unexpected(ok.error());
        }
        if (auto ok = length("counterbore_depth_nm", hole.counterbore.depth_nm); !ok) {
          return std::unexpected(ok.error());
        }
      }
      feature.shape = std::move(hole);
      break;
    }
    case FeatureKind::cut_extrude: {
      if (f.depth_nm) {
        if (auto ok = length("depth_nm", *f.depth_nm); !ok) return std::unexpected(ok.error());
      }
      // A radius of 0 is accepted without the length check; other values must pass it like any
      // stored length.
      if (*f.corner_radius_nm != 0) {
        if (auto ok = length("corner_radius_nm", *f.corner_radius_nm); !ok) {
          return std::unexpected(ok.error());
        }
      }
      feature.shape = sketch::CutExtrude{*f.loop, f.depth_nm, *f.corner_radius_nm};
      break;
    }
    case FeatureKind::fillet: {
      sketch::Fillet fillet;
      for (std::size_t i = 0; i < f.corners->size(); ++i) {
        const records::CornerFields& c = (*f.corners)[i];
        const auto at = sketch::parse_point_ref(c.at);
        // Parsing alone is not enough, because a reference can parse and still be of a kind that
        // is neither a corner nor a point. Corners are counted from 1 in the messages.
        if (!at || (at->kind != sketch::PointRefKind::corner &&
                    at->kind != sketch::PointRefKind::point)) {
          return refuse(fmt::format(
              "corner {} names {}, which is not an outline corner (R4.sw, R4.se, R4.ne, R4.nw or "
              "P3)",
              i + 1, quoted_value(c.at)));
        }
        if (auto ok = length(fmt::format("corner {} radius_nm", i + 1), c.radius_nm); !ok) {
          return std::unexpected(ok.error());
        }
        fillet.corners.push_back({*at, c.radius_nm});
      }
      feature.shape = std::move(fillet);
      break;
    }
    // Counts, steps and centers of patterns are taken over as they stand. Their ranges, and
    // whether the sources exist, are left to check_file_features, which sees the whole list.
    case FeatureKind::linear_pattern:
      feature.shape = sketch::LinearPattern{{f.sources->begin(), f.sources->end()},
                                            {*f.count, {*f.step_x_nm, *f.step_y_nm}},
                                            {*f.count2, {*f.step2_x_nm, *f.step2_y_nm}}};
      break;
    case FeatureKind::circular_pattern:
      feature.shape = sketch::CircularPattern{{f.sources->begin(), f.sources->end()},
                                              *f.count,
                                              {*f.center_x_nm, *f.center_y_nm},
                                              {f.skipped->begin(), f.skipped->end()}};
      break;
    case FeatureKind::mirror: {
      const auto across = word("across", *f.across, kAxisWords);
      if (!across) return std::unexpected(across.error());
      feature.shape =
          sketch::Mirror{{f.sources->begin(), f.sources->end()}, static_cast<sketch::Axis>(*across),
                         *f.at_nm};
      break;
    }
  }
  return feature;
}

std::expected<void, PartFileV23Error> check_file_features(const sketch::PartSketch& sketch,
                                                          const sketch::FeatureList& list) {
  // The bar is an index of a feature in the list, so with three features 0 to 2 are accepted and 3
  // is refused. In an empty list no value is accepted.
  if (list.rollback && *list.rollback >= list.features.size()) {
    PartFileV23Error e;
    e.version = 5;
    e.kind = K::rollback;
    e.number = *list.rollback;
    return std::unexpected(std::move(e));
  }
  const auto checked = sketch::check_features(sketch, list);
  if (checked) return {};
  const sketch::FeatureError& error = checked.error();
  using E = sketch::FeatureErrorKind;
  // The feature the failure concerns: the first of its name, or for a repeated name the second.
  std::size_t at = 0;
  bool seen = false;
  // The model reports a failure by name, and this loop finds its position. With the names A, B, A
  // and a duplicate_name failure for A, the first match sets `seen`, and the second sets `at` to 2
  // and stops, so the message says position 3. For other failures the first match ends the loop.
  for (std::size_t i = 0; i < list.features.size(); ++i) {
    if (list.features[i].name != error.name) continue;
    at = i;
    if (error.kind != E::duplicate_name || seen) break;
    seen = true;
  }
  // Null only for an empty list. A name that matches nothing leaves `at` at 0, the first feature.
  const Feature* feature = at < list.features.size() ? &list.features[at] : nullptr;
  const auto refuse = [&](std::string text) {
    return std::unexpected(feature_error(at + 1, fmt::format("({}) {}", error.name, text)));
  };
  switch (error.kind) {
    case E::missing_entity: {
      if (feature == nullptr) break;
      // The same failure needs different words for each kind: a hole needs a circle, a cut accepts
      // several outline entities, and what remains is reported as a corner the sketch does not
      // have.
      switch (feature->kind()) {
        case FeatureKind::hole:
          return refuse(fmt::format("names sketch entity {}, which is missing or not a circle",
                                    error.entity));
        case FeatureKind::cut_extrude:
          return refuse(fmt::format(
              "names sketch entity {}, which is missing or not a line, arc, rectangle, slot or "
              "circle",
              error.entity));
        default:
          return refuse(fmt::format("names a corner of sketch entity {}, which the sketch does "
                                    "not have",
                                    error.entity));
      }
    }
    case E::missing_source: {
      if (feature == nullptr) break;
      const bool circular = feature->kind() == FeatureKind::circular_pattern;
      // Only the pattern and mirror shapes have a `sources` member. The requires test lets one
      // lambda visit every shape and gives null for those without it.
      const auto* sources = std::visit(
          [](const auto& shape) -> const std::vector<std::string>* {
            if constexpr (requires { shape.sources; }) {
              return &shape.sources;
            } else {
              return nullptr;
            }
          },
          feature->shape);
      // A missing_source failure also covers a source listed twice, so counting separates the two:
      // the sources A, A give 2 for A and the "more than once" text. A count of 1 means that the
      // name matches no usable earlier feature.
      if (sources != nullptr && std::ranges::count(*sources, error.other) > 1) {
        return refuse(fmt::format("copies {} more than once", quoted_value(error.other)));
      }
      return refuse(fmt::format("copies {}, which is no {} before it", quoted_value(error.other),
                                circular ? "hole" : "hole or pocket"));
    }
    case E::invalid_value:
      return refuse("has a length, count or position out of range");
    case E::duplicate_name:
      // Bypasses `refuse` because the text already contains the name, which would otherwise appear
      // twice.
      return std::unexpected(
          feature_error(at + 1, fmt::format("is named {} like an earlier feature", error.name)));
    case E::too_many_items:
      return refuse(fmt::format("names more than {} circles, corners or sources",
                                sketch::kMaxFeatureItems));
    default:
      break;
  }
  // Reached by the failures without a case above, and by entity or source failures when there is
  // no feature to point at. The error uses the model's own text and kind `features`, and sets no
  // position.
  PartFileV23Error e;
  e.version = 5;
  e.kind = K::features;
  e.text = sketch::feature_error_text(error);
  return std::unexpected(std::move(e));
}

}  // namespace hv::part_files
