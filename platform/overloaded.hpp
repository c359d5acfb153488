// `Overloaded`: one visitor made of several lambdas, for `std::visit`. Nothing here fails.
#pragma once

namespace hv::platform {

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace hv::platform
