/*
 * Puts a parts client error into words twice over: as the sentence shown to the user and as a
 * debug form that names the kind and its fields. Both functions visit the variant with one lambda
 * for each kind, so a new kind without a lambda in both does not compile. Both write a time limit
 * through limit_seconds_text and so show the same number.
 */
#include "workbench/library/parts_client_error.hpp"

#include <fmt/format.h>

#include "platform/overloaded.hpp"
#include "platform/quoted.hpp"

namespace hv::library {

std::string limit_seconds_text(std::chrono::nanoseconds limit) {
  const double seconds = static_cast<double>(limit.count()) / 1e9;
  // Rounds to tenths, so 15050 ms gives "15.1" and 5 ms gives "0.0", which the next step shortens
  // to "0".
  std::string text = fmt::format("{:.1f}", seconds);
  // Cuts the two characters ".0" and no other zeros: "120.0" becomes "120".
  if (text.ends_with(".0")) text.resize(text.size() - 2);
  return text;
}

std::string parts_client_error_text(const PartsClientError& error) {
  using E = PartsClientError;
  // std::visit needs the same return type from all lambdas, which is why the fixed sentences are
  // wrapped in std::string.
  return std::visit(
      platform::Overloaded{
          [](const E::Offline& e) {
            return fmt::format("Offline, or {} cannot be reached: {}", e.site, e.message);
          },
          [](const E::Failed& e) { return e.message; },
          [](const E::TimedOut& e) {
            return fmt::format("The parts client did not finish within {} s and was stopped.",
                               limit_seconds_text(e.limit));
          },
          [](const E::TooMuchOutput& e) {
            return fmt::format("The parts client wrote too much on {}; it was stopped.", e.stream);
          },
          [](const E::UnexpectedOutput& e) {
            return fmt::format("Unexpected output from the parts client: {}", e.detail);
          },
          [](const E::CouldNotStart& e) {
            return fmt::format("Could not start the parts client: {}", e.detail);
          },
          [](const E::Busy&) { return std::string("Another library request is running."); },
          [](const E::Cancelled&) { return std::string("Cancelled."); },
          [](const E::Refused& e) { return e.message; },
      },
      static_cast<const E::variant&>(error));
}

std::string debug_text(const PartsClientError& error) {
  using E = PartsClientError;
  // Quotes and escapes the texts, so a quote or tab inside a message cannot be mistaken for part
  // of the form.
  const auto q = platform::quoted_text;
  return std::visit(
      platform::Overloaded{
          [&](const E::Offline& e) {
            // Doubled braces are how fmt prints a single brace.
            return fmt::format("Offline {{ site: {}, message: {} }}", q(e.site), q(e.message));
          },
          [&](const E::Failed& e) { return fmt::format("Failed({})", q(e.message)); },
          [](const E::TimedOut& e) {
            return fmt::format("TimedOut({}s)", limit_seconds_text(e.limit));
          },
          [&](const E::TooMuchOutput& e) { return fmt::format("TooMuchOutput({})", q(e.stream)); },
          [&](const E::UnexpectedOutput& e) {
            return fmt::format("UnexpectedOutput({})", q(e.detail));
          },
          [&](const E::CouldNotStart& e) { return fmt::format("CouldNotStart({})", q(e.detail)); },
          [](const E::Busy&) { return std::string("Busy"); },
          [](const E::Cancelled&) { return std::string("Cancelled"); },
          [&](const E::Refused& e) { return fmt::format("Refused({})", q(e.message)); },
      },
      static_cast<const E::variant&>(error));
}

}  // namespace hv::library
