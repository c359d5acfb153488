// The feature list of a version 5 part file: one line per feature, every field of its kind
// written whatever its end or depth, so that a part reads back exactly as it was saved; and the
// checks of the decoded lines, each refusal naming the feature by its 1-based position.
//
// The checks come in two steps: `feature_of` the form of one line (its kind's fields, the enum
// words, the name's form, the lengths it uses), `check_file_features` what the list means for
// its sketch (the model's own checks, placed at the feature they concern). Every function here is
// pure.
#pragma once

#include <cstddef>
#include <expected>
#include <string>

#include "project/records/part_feature_records.hpp"
#include "workbench/session/part_files/part_file_v23.hpp"
#include "workbench/sketch/features.hpp"
#include "workbench/sketch/model.hpp"

namespace hv::part_files {

static_assert(records::kMaxPartFeatures == sketch::kMaxFeatures);
static_assert(records::kMaxPartFeatureItems == sketch::kMaxFeatureItems);
static_assert(records::kMaxPartPatternCount == sketch::kMaxPatternCount);

// One feature line, with its four-space indent, without separator or line feed.
[[nodiscard]] std::string write_feature_line(const sketch::Feature& feature);

// The feature of one decoded line, or its refusal (a `feature` or `size` error of version 5).
[[nodiscard]] std::expected<sketch::Feature, PartFileV23Error> feature_of(
    std::size_t position, const records::FeatureFields& fields);

// The decoded list against its sketch: the rollback bar inside the list, then `check_features`,
// its first failure as a positioned refusal.
[[nodiscard]] std::expected<void, PartFileV23Error> check_file_features(
    const sketch::PartSketch& sketch, const sketch::FeatureList& list);

}  // namespace hv::part_files
