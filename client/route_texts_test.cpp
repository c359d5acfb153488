/*
 * Pins the exact wording of the route texts with one table: five kinds of text for each of three
 * routes, fifteen rows in all. One loop sends each row to the function its kind names and compares
 * the whole string, so a change of wording in route_texts.cpp must be repeated here.
 */
#include "client/route_texts.hpp"

#include <string>

#include <gtest/gtest.h>

namespace hv::client {
namespace {

TEST(RouteTexts, FifteenTextsOfTheThreeRoutes) {
  const ComputeRoute local = ComputeRoute::Local{};
  const ComputeRoute remote = ComputeRoute::Remote{"a@h:2222"};
  const ComputeRoute simulated = ComputeRoute::Simulated{};
  // Names the function under test; the two short kinds are one function called with either flag
  // value.
  enum class Text { label, prism, profile, short_profile, short_prism };
  struct Case {
    const char* name;
    // Points at one of the three routes above, which outlive the table.
    const ComputeRoute* route;
    Text text;
    const char* expected;
  };
  // The middle dot is written as its two UTF-8 bytes, so the comparison does not depend on how the
  // compiler reads this source. The space after each escape also ends it: a hex escape takes in
  // all hex digits that follow, and the C of "CPU" is one.
  const Case cases[] = {
      {"label, local", &local, Text::label, "Local native worker"},
      {"label, remote", &remote, Text::label, "remote worker a@h:2222"},
      {"label, simulated", &simulated, Text::label,
       "Simulated remote worker (demo option, no network)"},
      {"prism, local", &local, Text::prism,
       "Analytic prism \xc2\xb7 native worker \xc2\xb7 CPU f64 \xc2\xb7 not a general solid "
       "kernel"},
      {"prism, remote", &remote, Text::prism,
       "Analytic prism \xc2\xb7 remote worker a@h:2222 \xc2\xb7 CPU f64"},
      {"prism, simulated", &simulated, Text::prism,
       "Simulated result \xc2\xb7 simulated remote worker, no network"},
      {"profile, local", &local, Text::profile,
       "Extruded profile \xc2\xb7 native worker \xc2\xb7 CPU \xc2\xb7 exact area and volume, "
       "faceted display mesh"},
      {"profile, remote", &remote, Text::profile,
       "Extruded profile \xc2\xb7 remote worker a@h:2222 \xc2\xb7 CPU \xc2\xb7 exact area and "
       "volume, faceted display mesh"},
      {"profile, simulated", &simulated, Text::profile,
       "Simulated result \xc2\xb7 simulated remote worker, no network"},
      {"short profile, local", &local, Text::short_profile,
       "Extruded profile \xc2\xb7 native worker \xc2\xb7 faceted display mesh: curved walls are "
       "approximated"},
      {"short profile, remote", &remote, Text::short_profile,
       "Extruded profile \xc2\xb7 remote worker a@h:2222 \xc2\xb7 faceted display mesh: curved "
       "walls are approximated"},
      {"short profile, simulated", &simulated, Text::short_profile,
       "Simulated result \xc2\xb7 simulated remote worker"},
      {"short prism, local", &local, Text::short_prism,
       "Analytic prism \xc2\xb7 native worker \xc2\xb7 not a general solid kernel"},
      {"short prism, remote", &remote, Text::short_prism,
       "Analytic prism \xc2\xb7 remote worker a@h:2222"},
      {"short prism, simulated", &simulated, Text::short_prism,
       "Simulated result \xc2\xb7 simulated remote worker"},
  };
  for (const auto& c : cases) {
    // Adds the row's name to a failure, which would otherwise show only the shared line in the
    // loop.
    SCOPED_TRACE(c.name);
    const ComputeRoute& r = *c.route;
    switch (c.text) {
      case Text::label:
        EXPECT_EQ(compute_route_label(r), c.expected);
        break;
      case Text::prism:
        EXPECT_EQ(analytic_prism_provenance(r), c.expected);
        // The prism and profile rows also run result_provenance, so both of its branches are
        // checked on all three routes without rows of their own.
        EXPECT_EQ(result_provenance(r, false), c.expected);
        break;
      case Text::profile:
        EXPECT_EQ(extruded_profile_provenance(r), c.expected);
        EXPECT_EQ(result_provenance(r, true), c.expected);
        break;
      case Text::short_profile:
        EXPECT_EQ(short_provenance(r, true), c.expected);
        break;
      case Text::short_prism:
        EXPECT_EQ(short_provenance(r, false), c.expected);
        break;
    }
  }
}

}  // namespace
}  // namespace hv::client
