/*
 * Turns the route a job runs on into the text shown for its result. Each text function passes its
 * own three texts to one shared chooser, which picks by the alternative the route holds and puts
 * the endpoint's label into the remote one; result_provenance only forwards to one of the two long
 * forms. Nothing is stored between calls, so they can come in any order.
 */
#include "client/route_texts.hpp"

#include <fmt/format.h>

#include <string_view>

namespace hv::client {
namespace {

// One operation's three texts, by variant; a Remote text holds "{}" for the label.
struct RouteTexts {
  std::string_view local;
  std::string_view remote;
  std::string_view simulated;
};

// Simulated is the fall-through case, so a fourth alternative added to ComputeRoute would still
// compile and read as simulated.
std::string route_text(const ComputeRoute& route, const RouteTexts& texts) {
  if (std::holds_alternative<ComputeRoute::Local>(route)) return std::string(texts.local);
  if (const auto* remote = std::get_if<ComputeRoute::Remote>(&route)) {
    // The pattern is picked at run time, so fmt cannot check it while compiling and needs
    // fmt::runtime; a malformed one would throw here. The label is an argument, so braces inside
    // it are copied as they are: "remote worker {}" with "a@h:2222" gives "remote worker
    // a@h:2222".
    return fmt::format(fmt::runtime(texts.remote), remote->label);
  }
  return std::string(texts.simulated);
}

constexpr std::string_view kSimulatedResult = "Simulated result · simulated remote worker";

}  // namespace

std::string compute_route_label(const ComputeRoute& route) {
  return route_text(route, {"Local native worker", "remote worker {}",
                            "Simulated remote worker (demo option, no network)"});
}

std::string analytic_prism_provenance(const ComputeRoute& route) {
  return route_text(route, {"Analytic prism · native worker · CPU f64 · not a general solid kernel",
                            "Analytic prism · remote worker {} · CPU f64",
                            "Simulated result · simulated remote worker, no network"});
}

std::string extruded_profile_provenance(const ComputeRoute& route) {
  return route_text(
      route,
      {"Extruded profile · native worker · CPU · exact area and volume, faceted display mesh",
       "Extruded profile · remote worker {} · CPU · exact area and volume, faceted display mesh",
       "Simulated result · simulated remote worker, no network"});
}

std::string short_provenance(const ComputeRoute& route, bool extruded_profile) {
  if (extruded_profile) {
    return route_text(route, {"Extruded profile · native worker · faceted display mesh: curved "
                              "walls are approximated",
                              "Extruded profile · remote worker {} · faceted display mesh: "
                              "curved walls are approximated",
                              kSimulatedResult});
  }
  return route_text(route, {"Analytic prism · native worker · not a general solid kernel",
                            "Analytic prism · remote worker {}", kSimulatedResult});
}

std::string result_provenance(const ComputeRoute& route, bool extruded_profile) {
  return extruded_profile ? extruded_profile_provenance(route) : analytic_prism_provenance(route);
}

}  // namespace hv::client
