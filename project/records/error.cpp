/*
 * Turns a project error into its display text and gives the blocked payload its deep copy and its
 * comparison by value. `ProjectError::message()` visits the payload with `Message`, and the
 * overload for the payload's type builds the text with the small helpers above it. A blocked error
 * holds another error, so its overload calls `message()` again and puts the cause's text in front
 * of its own details.
 */
#include "project/records/error.hpp"

#include <fmt/format.h>

#include "platform/check.hpp"
#include "platform/quoted.hpp"

namespace hv::records {

namespace errors {

Blocked::Blocked(std::vector<Difference> dimensions_in, ProjectError cause_in,
                 std::set<std::string> affected_assemblies_in,
                 std::map<std::string, std::string> contributors_in)
    : dimensions(std::move(dimensions_in)),
      cause(std::make_unique<ProjectError>(std::move(cause_in))),
      affected_assemblies(std::move(affected_assemblies_in)),
      contributors(std::move(contributors_in)) {}

// Makes a second cause on the heap, so the two errors can be changed or destroyed apart. `other`
// must still hold its cause: one that was moved from has a null pointer here.
Blocked::Blocked(const Blocked& other)
    : dimensions(other.dimensions),
      cause(std::make_unique<ProjectError>(*other.cause)),
      affected_assemblies(other.affected_assemblies),
      contributors(other.contributors) {}

Blocked& Blocked::operator=(const Blocked& other) {
  // The temporary copy is an rvalue, so this picks the move assignment and does not call itself.
  // If copying throws, `*this` still has its old value.
  if (this != &other) *this = Blocked(other);
  return *this;
}

// Defined here because `std::unique_ptr` needs the complete `ProjectError` to delete it, and the
// header defines `Blocked` before that class.
Blocked::~Blocked() = default;

// Compares the causes by value. The pointers' own comparison would look at addresses and call a
// copy unequal to its source.
bool operator==(const Blocked& a, const Blocked& b) {
  HV_CHECK(a.cause && b.cause, "a blocked error keeps its cause");
  return a.dimensions == b.dimensions && *a.cause == *b.cause &&
         a.affected_assemblies == b.affected_assemblies && a.contributors == b.contributors;
}

}  // namespace errors

namespace {

using platform::quoted_text;

// Elements between `open` and `close`, separated by a comma and a space.
template <class Range, class Write>
std::string joined(const Range& range, char open, char close, Write write) {
  // Parentheses matter: braces would make a string of two characters, the number 1 and `open`.
  std::string out(1, open);
  bool first = true;
  for (const auto& element : range) {
    // The separator goes in front of each element but the first, so an empty range gives `[]` and
    // one element gets no comma.
    if (!first) out += ", ";
    first = false;
    out += write(element);
  }
  out += close;
  return out;
}

// The set is already sorted and free of duplicates, so b, a, b prints as {"a", "b"}.
std::string quoted_set(const std::set<std::string>& ids) {
  return joined(ids, '{', '}', [](const std::string& id) { return quoted_text(id); });
}

std::string conflict_text(const Conflict& c) {
  // A doubled brace in a format string prints as one.
  return fmt::format("Conflict {{ id: {}, base: {}, head: {}, proposal: {} }}", quoted_text(c.id),
                     quoted_text(c.base), quoted_text(c.head), quoted_text(c.proposal));
}

std::string difference_text(const Difference& d) {
  return fmt::format("Difference {{ id: {}, base: {}, head: {}, proposed: {} }}", quoted_text(d.id),
                     shape_diagnostic(d.base), shape_diagnostic(d.head),
                     shape_diagnostic(d.proposed));
}

// The visitor for the payload variant. `std::visit` needs a match for each alternative, so a new
// payload type without an overload here does not compile.
struct Message {
  std::string operator()(const errors::LayoutInvalid& e) const {
    return fmt::format("layout for {} failed validation ({})", quoted_text(e.assembly), e.reason);
  }
  std::string operator()(const errors::TooManyOccurrences& e) const {
    // Only the count comes from the payload; the limit is part of the text.
    return fmt::format("cannot expand {} occurrences, limit is 65536", e.count);
  }
  std::string operator()(const errors::Io& e) const {
    // Without a file the text stops here, and `next` is not shown even when it is set.
    if (e.file.empty()) return "project I/O: " + e.error.text();
    // The full stop closes this sentence so that `next` can follow as one of its own.
    std::string out = fmt::format("project I/O: {}: {}.", quoted_text(e.file), e.error.text());
    if (!e.next.empty()) out += " " + e.next;
    return out;
  }
  std::string operator()(const errors::InvalidJson& e) const {
    return "invalid JSON: " + e.error.text();
  }
  std::string operator()(const errors::Invalid& e) const { return e.message; }
  std::string operator()(const errors::MissingComponent& e) const {
    return "missing component " + quoted_text(e.id);
  }
  std::string operator()(const errors::Cycle& e) const {
    return "cycle through " + quoted_text(e.id);
  }
  std::string operator()(const errors::InvalidDimensions& e) const {
    return "invalid dimensions or empty assembly for " + quoted_text(e.id);
  }
  // The pin and plate ids stand without quotes in this message, and the sizes print as whole
  // micrometres, unconverted.
  std::string operator()(const errors::Clearance& e) const {
    return fmt::format(
        "pin {} ({} \u00b5m) and plate {} ({} \u00b5m bore) require at least {} \u00b5m "
        "diametral clearance",
        e.pin, e.pin_um, e.plate, e.bore_um, e.min_um);
  }
  // The pairs are a vector, so they print in the order given, repeats included.
  std::string operator()(const errors::AlreadyAssigned& e) const {
    return "already assigned (component, assignee): " +
           joined(e.parts, '[', ']', [](const auto& pair) {
             return fmt::format("({}, {})", quoted_text(pair.first), quoted_text(pair.second));
           });
  }
  std::string operator()(const errors::OutOfScope& e) const {
    return "out of scope, missing, duplicate or changed definition type: " + quoted_set(e.parts);
  }
  std::string operator()(const errors::Divergent& e) const {
    return fmt::format(
        "divergent edits to {} \u2014 compare with head and submit a revised proposal",
        joined(e.conflicts, '[', ']', conflict_text));
  }
  std::string operator()(const errors::Blocked& e) const {
    // Must come before the cause is dereferenced below.
    HV_CHECK(e.cause != nullptr, "a blocked error keeps its cause");
    return fmt::format("{} \u2014 affected assemblies {}, dimensions {}, contributors by part {}",
                       e.cause->message(), quoted_set(e.affected_assemblies),
                       joined(e.dimensions, '[', ']', difference_text),
                       joined(e.contributors, '{', '}', [](const auto& entry) {
                         return fmt::format("{}: {}", quoted_text(entry.first),
                                            quoted_text(entry.second));
                       }));
  }
  std::string operator()(const errors::UnknownAssignment&) const {
    return "unknown, revoked, modified or already merged assignment";
  }
  std::string operator()(const errors::StaleApproval&) const {
    return "approval does not match the current head, reviewer and proposed result \u2014 review "
           "again";
  }
  std::string operator()(const errors::PartChanged&) const {
    return "the part changed on main \u2014 refresh and confirm your draft";
  }
  std::string operator()(const errors::FitChanged&) const {
    return "a declared fit changed on main \u2014 refresh and confirm your draft";
  }
  std::string operator()(const errors::History&) const {
    return "project history or checksum failed validation";
  }
};

}  // namespace

std::string ProjectError::message() const { return std::visit(Message{}, payload_); }

}  // namespace hv::records
